#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the whole Windows side from a clone, on Debian 12:
#  - the packages and Squirrel (tools/setup.sh);
#  - the static Qt for MinGW-w64 in its cache (tools/qt-mingw.sh; built once,
#    about half an hour or more, then reused);
#  - the Windows build in build-windows/ (corvane.exe, corvane-cli.exe and the
#    tests), and the zip build-windows/packages/corvane-<version>-win64.zip.
#   bash tools/windows.sh          build and package
#   bash tools/windows.sh --test   also run the Windows tests under Wine (the
#                                  end-to-end ones need a native build in
#                                  build/ for the virtual board, and root)
# CORVANE_WINDOWS_BUILD_DIR moves build-windows; CORVANE_JOBS sets ninja's -j.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
win="${CORVANE_WINDOWS_BUILD_DIR:-$here/build-windows}"
jobs="${CORVANE_JOBS:-$(nproc)}"
run_tests=0
[ "${1:-}" = "--test" ] && run_tests=1

log() { printf '[windows] %s\n' "$*"; }

bash "$here/tools/setup.sh"
bash "$here/tools/qt-mingw.sh"
qt=$(bash "$here/tools/qt-mingw.sh" --prefix)

host=()
native="${CORVANE_BUILD_DIR:-$here/build}"
if [ -x "$native/tools/vboard/corvane-vboard" ]; then
    host=(-DCORVANE_HOST_BUILD="$native")
fi
log "configuring $win with the static Qt in $qt"
cmake -S "$here" -B "$win" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
    -DCORVANE_CORE_ONLY=OFF -DQt5_DIR="$qt/lib/cmake/Qt5" -DCORVANE_WERROR=ON \
    -DCORVANE_BUILD_BENCH=OFF "${host[@]}" >/dev/null
ninja -C "$win" -j"$jobs"
(cd "$win" && cpack -G ZIP >/dev/null)
version=$(sed -n 's/^CPACK_PACKAGE_VERSION:[A-Z]*=//p; s/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' \
    "$win/CPackConfig.cmake" | head -n 1)
log "package: $win/packages/corvane-$version-win64.zip"

if [ "$run_tests" = 1 ]; then
    if ! dpkg-query -W -f='${Status}' wine64 2>/dev/null | grep -q 'install ok installed'; then
        log "installing Wine for the Windows tests"
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends wine64 >/dev/null
    fi
    # Wine names files on Linux in the locale's character set: UTF-8, so
    # that every Windows name can be made.
    export WINEDEBUG=-all WINEPREFIX="$win/wineprefix" LC_ALL=C.UTF-8
    ctest --test-dir "$win" --output-on-failure
fi
