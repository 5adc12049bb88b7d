#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program against boards that see only sectors, through a real Linux
# kernel: Debian 12's own kernel boots in QEMU (TCG) with three boards as
# usb-storage devices, each served over NBD by nbdkit with the board plugin
# (tools/vboard/nbdkit_board.cpp), and runs tests/kernel/cases.sh with
# corvane-cli. Every configuration boots once:
#   fixed     firmware, EHCI (high speed), vfat with flush   all cases
#   anywhere  firmware, UHCI (full speed), vfat with flush   all cases
#   fixed     firmware, UHCI (full speed), vfat defaults     the GB cases
# (The mount options change only the kernel's own writes: the program's
# commands go past the cache either way.)
# After each boot the boards' saves, the flash chip and the firmware name are
# checked on the host, and the sector logs show that every command sector
# landed in the command file's own sectors.
#
# The kernel and busybox packages are fetched with apt-get download into
# CORVANE_KERNEL_CACHE (default /var/cache/corvane/kernel) and unpacked there;
# nothing is installed. Prints "N passed, N failed" last; exits 1 on a failure.
# CORVANE_KERNEL_KEEP=1 keeps the work folder (logs, console output);
# CORVANE_KERNEL_ONLY="NAME ..." boots only the configurations named;
# CORVANE_KERNEL_CLI=PATH puts another build's corvane-cli in the guest (to
# measure an older link).
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build="${CORVANE_BUILD_DIR:-$root/build}"
cache="${CORVANE_KERNEL_CACHE:-/var/cache/corvane/kernel}"

passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "[kernel] FAIL: $*"; }
summary() { echo "$passed passed, $failed failed"; }
die() { echo "[kernel] $*"; failed=$((failed + 1)); summary; exit 1; }

for tool in qemu-system-x86_64 nbdkit cpio modprobe apt-get dpkg; do
    command -v "$tool" >/dev/null || die "$tool is missing (tools/setup.sh installs it)"
done
ninja -C "$build" corvane-cli corvane-nbdboard corvane-mkcart >/dev/null ||
    die "cannot build corvane-cli, corvane-nbdboard and corvane-mkcart in $build"
cli="${CORVANE_KERNEL_CLI:-$build/app/cli/corvane-cli}"
plugin="$build/tools/vboard/corvane-nbdboard.so"
mkcart="$build/tools/mkcart/corvane-mkcart"

# --- Debian's kernel and busybox, fetched once ---
mkdir -p "$cache" || die "cannot make $cache"
kernel_package() {
    apt-cache depends linux-image-amd64 2>/dev/null |
        sed -n 's/.*Depends: \(linux-image-[0-9].*-amd64\)$/\1/p' | head -n1
}
kpkg=$(kernel_package)
if [ -z "$kpkg" ]; then
    apt-get update -qq >/dev/null 2>&1
    kpkg=$(kernel_package)
fi
[ -n "$kpkg" ] || die "apt knows no linux-image-amd64"
kver=${kpkg#linux-image-}
tree="$cache/$kver"
if [ ! -f "$tree/.unpacked" ]; then
    (cd "$cache" && apt-get download "$kpkg" busybox-static >/dev/null 2>&1) ||
        die "apt-get download $kpkg busybox-static failed"
    rm -rf "$tree" && mkdir -p "$tree"
    for deb in "$cache"/"$kpkg"_*.deb "$cache"/busybox-static_*.deb; do
        dpkg -x "$deb" "$tree" || die "cannot unpack $deb"
    done
    touch "$tree/.unpacked"
fi
kernel="$tree/boot/vmlinuz-$kver"
[ -f "$kernel" ] || die "no kernel image in $tree"

work=$(mktemp -d /tmp/corvane-kernel.XXXXXX)
nbd_pids=()
cleanup() {
    local pid
    for pid in "${nbd_pids[@]}"; do kill "$pid" 2>/dev/null; done
    if [ "${CORVANE_KERNEL_KEEP:-0}" = 1 ]; then echo "[kernel] kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

# --- the cartridges ---
fx="$work/initrd/fixtures"
mkdir -p "$fx"
"$mkcart" gb -o "$fx/gb.gb" --mbc mbc5 --rom-size 512K --ram-size 32K --sav --seed 11 >/dev/null &&
    "$mkcart" gba -o "$fx/gba.gba" --rom-size 4M --save flash128k --code CVTB --sav --seed 12 >/dev/null &&
    "$mkcart" gb -o "$fx/flash.gb" --mbc mbc5 --rom-size 256K --seed 13 >/dev/null ||
    die "corvane-mkcart failed"
head -c 32768 /dev/urandom >"$fx/gb-new.sav"
head -c 131072 /dev/urandom >"$fx/gba-new.sav"

# --- the guest's initramfs ---
ird="$work/initrd"
mkdir -p "$ird/bin" "$ird/lib/modules" "$ird/opt/corvane"
cp "$tree/bin/busybox" "$ird/bin/busybox"
cp "$here/init.sh" "$ird/init" && chmod 755 "$ird/init"
cp "$here/cases.sh" "$ird/cases.sh"
cp "$cli" "$ird/opt/corvane/" && cp -r "$build/app/cli/mapper" "$ird/opt/corvane/"
for lib in $(ldd "$cli" | awk '/=> \//{print $3} /^\t\/lib/{print $1}'); do
    mkdir -p "$ird$(dirname "$lib")" && cp -L "$lib" "$ird$lib"
done
[ -e "$ird/lib64/ld-linux-x86-64.so.2" ] || { mkdir -p "$ird/lib64" && cp -L /lib64/ld-linux-x86-64.so.2 "$ird/lib64/"; }
depmod -b "$tree" "$kver" || die "depmod failed"
: >"$ird/lib/modules/load.order"
for mod in ehci-pci uhci-hcd usb-storage sd_mod vfat nls_cp437 nls_ascii nls_utf8 nls_iso8859-1; do
    modprobe -d "$tree" -S "$kver" --show-depends "$mod" | while read -r kind path _; do
        [ "$kind" = insmod ] || continue
        name=$(basename "$path")
        grep -qx "$name" "$ird/lib/modules/load.order" && continue
        cp "$path" "$ird/lib/modules/$name" && echo "$name" >>"$ird/lib/modules/load.order"
    done
done
grep -q usb-storage "$ird/lib/modules/load.order" || die "modules.dep does not resolve usb-storage"
(cd "$ird" && find . | cpio -o -H newc --quiet | gzip -1 >"$work/initrd.gz") || die "cpio failed"

# boot CONFIG MODE CONTROLLER MOUNT CASES
boot() {
    local name=$1 mode=$2 hc=$3 mount=$4 cases=$5
    case " ${CORVANE_KERNEL_ONLY:-$name} " in *" $name "*) ;; *) return ;; esac
    local d="$work/$name" board
    mkdir -p "$d"
    cp "$fx/gb.sav" "$d/gb.sav" && cp "$fx/gba.sav" "$d/gba.sav"
    local qemu=(qemu-system-x86_64 -M pc -accel tcg -cpu max -m 512 -nodefaults -no-reboot -nographic
        -serial "file:$d/console.log" -monitor none -kernel "$kernel" -initrd "$work/initrd.gz"
        -append "console=ttyS0 panic=-1 quiet corvane.mount=$mount corvane.cases=$cases corvane.boards=3")
    if [ "$hc" = ehci ]; then
        qemu+=(-device usb-ehci,id=hc)
    else
        qemu+=(-device piix3-usb-uhci,id=hc)
    fi
    nbd_pids=()
    for board in gb gba gbf; do
        local args=()
        case $board in
        gb) args=(cart="$fx/gb.gb" save="$d/gb.sav" label=BOARD_GB) ;;
        gba) args=(cart="$fx/gba.gba" save="$d/gba.sav" label=BOARD_GBA) ;;
        gbf) args=(flash=8 erased=1 flash-size=256K erase-ms=100 save="$d/gbf.sav"
            rom-out="$d/gbf.rom" firmware=OLD_FW label=BOARD_GBF) ;;
        esac
        nbdkit -f --exit-with-parent -U "$d/$board.sock" "$plugin" mode="$mode" \
            log="$d/$board.log" "${args[@]}" 2>"$d/$board.err" &
        nbd_pids+=($!)
        qemu+=(-drive "if=none,id=$board,format=raw,file.driver=nbd,file.server.type=unix,file.server.path=$d/$board.sock"
            -device "usb-storage,bus=hc.0,drive=$board,removable=on")
    done
    for board in gb gba gbf; do
        for _ in $(seq 100); do [ -S "$d/$board.sock" ] && break; sleep 0.1; done
    done
    local start=$SECONDS
    timeout 600 "${qemu[@]}" </dev/null >"$d/qemu.out" 2>&1
    local rc=$?
    local pid
    for pid in "${nbd_pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
    nbd_pids=()
    echo "[kernel] $name: $mode firmware, $hc, vfat $mount: guest ran $((SECONDS - start)) s"
    [ $rc -eq 0 ] && grep -q "GUEST done" "$d/console.log" || {
        fail "$name: the guest did not finish (qemu exit $rc)"
        tail -n 30 "$d/console.log" "$d/qemu.out"
        return
    }

    # The guest's cases.
    local line
    while read -r line; do
        case "$line" in
        "CASE "*" ok") pass ;;
        "CASE "*) fail "$name: ${line#CASE }"
            grep "| " "$d/console.log" | tail -n 20 ;;
        esac
    done < <(tr -d '\r' <"$d/console.log" | grep -a "^CASE ")
    grep -a "^GUEST \(no\|could\)" "$d/console.log" && fail "$name: guest set-up"

    # The boards after the run, byte for byte.
    host() { if cmp -s "$2" "$3"; then pass; else fail "$name: $1 ($2 differs from $3)"; fi; }
    host "host GB save" "$d/gb.sav" "$fx/gb-new.sav"
    if [ "$cases" = all ]; then
        host "host GBA save" "$d/gba.sav" "$fx/gba-new.sav"
        host "host flash chip" "$d/gbf.rom" "$fx/flash.gb"
        if grep -q "firmware KRV_PCB02_FW303" "$d/gbf.err"; then pass; else
            fail "$name: the board's firmware after the update: $(tail -n1 "$d/gbf.err")"
        fi
    fi
    # Every sector that reached a board as a command was written to the
    # command file's own sectors, and none was a bad one.
    for board in gb gba gbf; do
        if grep "to the board" "$d/$board.log" | grep -qv "  CMD.CMD +"; then
            fail "$name: $board: command sectors outside CMD.CMD:"
            grep "to the board" "$d/$board.log" | grep -v "  CMD.CMD +" | head -n 5
        elif ! grep -q "(0 bad)" "$d/$board.err"; then
            fail "$name: $board: bad command sectors: $(tail -n1 "$d/$board.err")"
        else
            pass
        fi
    done
}

boot fixed-ehci-flush fixed ehci flush all
boot anywhere-uhci-flush anywhere uhci flush all
boot fixed-uhci-defaults fixed uhci defaults short

summary
[ "$failed" -eq 0 ]
