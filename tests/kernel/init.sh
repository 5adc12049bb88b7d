#!/bin/busybox sh
# SPDX-License-Identifier: GPL-3.0-or-later
# /init of the test guest: loads the USB storage and vfat modules, mounts
# every board as the desktop's udisks would (vfat under /media/LABEL, with
# flush unless the kernel command line says corvane.mount=defaults), runs
# /cases.sh, unmounts (so that the kernel's last writes reach the boards) and
# powers the guest off. Everything goes to the serial console.
/bin/busybox --install -s /bin
export PATH=/bin:/opt/corvane HOME=/root
mkdir -p /proc /sys /dev /tmp /run/lock /media /root
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev

opts=flush
case " $(cat /proc/cmdline) " in
*" corvane.mount=defaults "*) opts=defaults ;;
esac
boards=$(sed -n 's/.* corvane.boards=\([0-9]*\).*/\1/p' /proc/cmdline)

# Modules in the order modules.dep gives (tests/kernel/run.sh wrote it).
while read -r m; do
    insmod "/lib/modules/$m" || echo "GUEST could not load $m"
done </lib/modules/load.order

# The boards enumerate in their own time.
n=0
while [ "$(ls /sys/block | grep -c '^sd')" -lt "${boards:-1}" ] && [ $n -lt 300 ]; do
    sleep 0.1
    n=$((n + 1))
done
sleep 0.5
for dev in /sys/block/sd*; do
    name=${dev##*/}
    # busybox has no blkid: the label of a FAT16 volume's boot sector (the
    # program itself asks libblkid), read past the cache so that no read-ahead
    # of the whole device shows in the boards' logs.
    label=$(dd if="/dev/$name" bs=512 count=1 iflag=direct 2>/dev/null |
        dd bs=1 skip=43 count=11 2>/dev/null | tr -d ' ')
    [ -n "$label" ] || { echo "GUEST no label on $name"; continue; }
    mkdir -p "/media/$label"
    # udisks: uid, gid, shortname=mixed, utf8, showexec, flush
    if [ "$opts" = flush ]; then
        mount -t vfat -o shortname=mixed,utf8=1,showexec,flush "/dev/$name" "/media/$label"
    else
        mount -t vfat "/dev/$name" "/media/$label"
    fi && echo "GUEST mounted /dev/$name at /media/$label ($opts, $(cat $dev/removable) removable)"
done

sh /cases.sh
for m in /media/*; do
    umount "$m" || echo "GUEST could not unmount $m"
done
echo "GUEST done"
poweroff -f
