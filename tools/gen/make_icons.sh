#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders app/icons/corvane.svg into the program's icons: PNGs of 256, 128,
# 64, 48, 32 and 16 pixels (the Linux desktop entry's icon) and corvane.ico
# holding all six as 32-bit images (the Windows icon group IDI_ICON1).
# Needs ImageMagick's convert (Debian package imagemagick). The output is
# stripped of time stamps, so the same drawing gives the same files.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
icons="$here/app/icons"
sizes=(256 128 64 48 32 16)
pngs=()
for s in "${sizes[@]}"; do
    out="$icons/corvane-$s.png"
    # Drawn large, then scaled down: small sizes stay sharp.
    convert -background none -density 384 "$icons/corvane.svg" -resize "${s}x${s}" \
        -strip -define png:exclude-chunks=date,time -define png:color-type=6 "PNG32:$out"
    pngs+=("$out")
done
convert "${pngs[@]}" -strip "$icons/corvane.ico"
echo "[icons] ${pngs[*]##*/} corvane.ico"
