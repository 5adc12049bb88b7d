#!/usr/bin/env bash
# Sets up, builds and runs every test: the native build with CTest, then the
# Qt-free library cross-built for Windows (its tests run under Wine when it is
# installed). Set CORVANE_SKIP_WINDOWS=1 to leave the cross build out.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$here/tools/build.sh"
build="${CORVANE_BUILD_DIR:-$here/build}"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"

if [ "${CORVANE_SKIP_WINDOWS:-0}" != 1 ]; then
    win="$here/build-windows"
    cmake -S "$here" -B "$win" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
        -DCORVANE_CORE_ONLY=ON -DCORVANE_WERROR=ON -DCORVANE_BUILD_BENCH=OFF >/dev/null
    ninja -C "$win" -j"$(nproc)"
    if command -v wine64 >/dev/null || command -v wine >/dev/null; then
        export WINEDEBUG=-all WINEPREFIX="$win/wineprefix"
        ctest --test-dir "$win" --output-on-failure
    else
        echo "[test] Windows build compiled; Wine is not installed, its tests were not run"
    fi
fi
echo "[test] all tests passed"
