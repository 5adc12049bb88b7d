#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds a static Qt 5.15 for 64-bit Windows (MinGW-w64) from Debian 12's
# qtbase-opensource-src source package and installs it into a cache folder
# outside the checkout, reused by every later Windows build:
#   bash tools/qt-mingw.sh           build it unless the cache already has it
#   bash tools/qt-mingw.sh --prefix  only print the cache folder (Qt5_DIR is
#                                    <prefix>/lib/cmake/Qt5); exit 1 if absent
# Only what the window program needs is built: Core, Gui, Widgets, Test, the
# Windows platform plugin and the Windows styles. CORVANE_QT_CACHE moves the
# cache root (default /var/cache/corvane).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
qt_version="5.15.8"
deb_version="5.15.8+dfsg-11+deb12u3"
qt_orig="qtbase-opensource-src_5.15.8+dfsg.orig.tar.xz"
qt_orig_sha="d1c61b777850c2953862a8d52c7afb56350a99b23af763beb44c51c6fe8c0e38"
qt_debian="qtbase-opensource-src_${deb_version}.debian.tar.xz"
qt_debian_sha="07c7f0f7df5336ebbf3a7121dcd30c9b83112af6c76454c78b5ef3f02c7067d0"
jobs=${CORVANE_QT_JOBS:-2}

# Debian's MinGW-w64 compilers default to the win32 thread model, in which
# <mutex> has no std::mutex (QtTest needs it); the posix ones do. Debian's
# repacked source leaves out the Wintab header, so tablet events stay off.
qt_options=(
    -xplatform win32-g++ -device-option CROSS_COMPILE=x86_64-w64-mingw32-
    -static -static-runtime -release -opensource -confirm-license
    -nomake examples -nomake tests -no-compile-examples
    -no-opengl -no-dbus -no-icu -no-openssl
    -no-feature-network -no-feature-sql -no-feature-xml -no-feature-concurrent
    -no-feature-printer -no-feature-tabletevent
    -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-harfbuzz
)
key=$(printf '%s\n' "$deb_version" "${qt_options[@]}" | sha256sum | cut -c1-12)
cache_root=${CORVANE_QT_CACHE:-/var/cache/corvane}
prefix="$cache_root/qt-$qt_version-mingw-static-$key"

log() { printf '[qt-mingw] %s\n' "$*"; }

ready() { [ -f "$prefix/.corvane-ready" ] && [ -f "$prefix/lib/cmake/Qt5/Qt5Config.cmake" ]; }

if [ "${1:-}" = "--prefix" ]; then
    echo "$prefix"
    ready
    exit
fi

if ready; then
    log "static Qt for Windows ready in $prefix"
    exit 0
fi

mkdir -p "$cache_root"
# One build at a time: a second run waits and then finds the cache.
exec 9>"$cache_root/.qt-mingw-$key.lock"
if ! flock -n 9; then
    log "another build of the same Qt is running; waiting for it"
    flock 9
fi
if ready; then
    log "static Qt for Windows ready in $prefix"
    exit 0
fi

# The compilers and tools (Debian packages) from the project's own set-up.
bash "$here/tools/setup.sh"
for tool in x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-g++-posix make perl python3 flock; do
    command -v "$tool" >/dev/null || {
        echo "missing $tool: run tools/setup.sh first" >&2
        exit 1
    }
done

start=$(date +%s)
work="$cache_root/build-qt-$qt_version-$key"
rm -rf "$work" "$prefix"
mkdir -p "$work/dl" "$work/bin"
trap 'rm -rf "$work"' EXIT

# The source tarballs, checked against their known hashes.
bash "$here/tools/setup.sh" --fetch-source qtbase-opensource-src "$deb_version" bookworm \
    "$work/dl" "$qt_orig" "$qt_orig_sha" "$qt_debian" "$qt_debian_sha"
log "unpacking"
tar xJf "$work/dl/$qt_orig" -C "$work"
src="$work/qtbase-everywhere-src-$qt_version"
tar xJf "$work/dl/$qt_debian" -C "$src"
# Debian's series lists the fixes taken from upstream (crashes, security
# fixes; several in code the Windows build compiles) before its own
# Linux- and packaging-specific changes, which do not concern Windows.
while read -r p; do
    case "$p" in
    '# Debian specific'*) break ;;
    '' | '#'*) continue ;;
    esac
    patch -d "$src" -p1 --quiet <"$src/debian/patches/$p"
done <"$src/debian/patches/series"

# The posix-thread-model compilers under the plain names Qt's mkspec calls.
ln -s "$(command -v x86_64-w64-mingw32-gcc-posix)" "$work/bin/x86_64-w64-mingw32-gcc"
ln -s "$(command -v x86_64-w64-mingw32-g++-posix)" "$work/bin/x86_64-w64-mingw32-g++"
export PATH="$work/bin:$PATH"

mkdir -p "$work/build"
cd "$work/build"
log "configuring for win32-g++ into $prefix"
"$src/configure" -prefix "$prefix" "${qt_options[@]}" >"$work/configure.log" 2>&1 || {
    tail -n 40 "$work/configure.log" >&2
    echo "Qt's configure failed" >&2
    exit 1
}
log "building with make -j$jobs (about half an hour on two idle cores)"
make -j"$jobs" >"$work/make.log" 2>&1 || {
    tail -n 40 "$work/make.log" >&2
    echo "building Qt failed" >&2
    exit 1
}
make install >"$work/install.log" 2>&1 || {
    tail -n 40 "$work/install.log" >&2
    echo "installing Qt failed" >&2
    exit 1
}
# The licence and the source's origin travel with the Windows package.
mkdir -p "$prefix/share/corvane"
cp "$src/LICENSE.LGPL3" "$src/LICENSE.GPL3" "$prefix/share/corvane/"
cp "$src/debian/copyright" "$prefix/share/corvane/debian-copyright"
printf '%s\n' "Debian source package qtbase-opensource-src $deb_version" \
    "(Debian's fixes from upstream applied), configured with:" "${qt_options[@]}" \
    >"$prefix/share/corvane/qt-source.txt"
echo "$deb_version $key" >"$prefix/.corvane-ready"
end=$(date +%s)
log "static Qt for Windows ready in $prefix"
log "build took $(((end - start) / 60)) min $(((end - start) % 60)) s"
