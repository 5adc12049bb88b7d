#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Prepares a Debian 12 machine (as root) to build and test Corvane:
#  - installs the Debian packages the build, the tests and the virtual board need;
#  - fetches Squirrel 3.1 from Debian's squirrel3 source package, checks both
#    tarballs against known hashes, applies Debian's patches and leaves the
#    source in third_party/squirrel3 for CMake to build as a static library.
# Running it again only checks what is already there.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
sq_dir="$here/third_party/squirrel3"
sq_version="3.1-8.2+deb13u1"
sq_orig="squirrel3_3.1.orig.tar.gz"
sq_orig_sha="51942b8638a97b673e34ecf3ca50304996fa99bbdbfa7fe93d9744e6769b2f95"
sq_debian="squirrel3_${sq_version}.debian.tar.xz"
sq_debian_sha="b10cb376268a6d3c6339d7a72aa5905aa799b7bebf33c59bebc07a025f63aca9"

packages=(
    build-essential cmake ninja-build pkg-config git patch xz-utils ca-certificates
    qtbase5-dev qttools5-dev qttools5-dev-tools
    libfuse3-dev fuse3 libblkid-dev dosfstools
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    mame-data python3
    libstb-dev
    xvfb xauth imagemagick
    zlib1g-dev libgcrypt20-dev libsqlite3-dev
    g++-mingw-w64-x86-64 libz-mingw-w64-dev libgcrypt-mingw-w64-dev libgpg-error-mingw-w64-dev
    clang-format
    dpkg-dev file   # cpack: the Debian package and its dependencies (dpkg-shlibdeps)
    help2man        # corvane-cli(1) from its --help
    lintian appstream desktop-file-utils man-db bash-completion   # the package's checkers
    clang-14 libclang-rt-14-dev llvm-14
    qttranslations5-l10n
    qemu-system-x86 nbdkit nbdkit-plugin-dev mtools cpio kmod   # tests/kernel (the guest's kernel
                                                                # and busybox are fetched, not installed)
)

log() { printf '[setup] %s\n' "$*"; }

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
    local missing=()
    for p in "${packages[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        log "Debian packages: all present"
        return
    fi
    log "installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
}

system_squirrel() {
    # Some distributions package Squirrel 3 (libsquirrel-dev); CMake prefers it.
    [ -f /usr/include/squirrel3/squirrel.h ] || [ -f /usr/include/squirrel.h ]
}

# The mirror is read from this machine's own apt configuration.
debian_mirrors() {
    local f
    {
        for f in /etc/apt/sources.list.d/*.sources; do
            [ -f "$f" ] && awk '/^URIs:/{for (i = 2; i <= NF; i++) print $i}' "$f"
        done
        for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
            [ -f "$f" ] && awk '$1 == "deb" {for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) {print $i; break}}' "$f"
        done
    } | sort -u
}

fetch_squirrel() {
    if system_squirrel; then
        log "Squirrel: using the system's library"
        return
    fi
    if [ -f "$sq_dir/.corvane-ready" ] && [ "$(cat "$sq_dir/.corvane-ready")" = "$sq_version" ]; then
        log "Squirrel: source ready in third_party/squirrel3"
        return
    fi
    local work
    work=$(mktemp -d)
    trap 'rm -rf "$work"' RETURN
    mkdir -p "$work/lists/partial" "$work/dl"
    local list="$work/sources.list" m suite
    : >"$list"
    while read -r m; do
        [ -n "$m" ] || continue
        case "$m" in
        *security*) suite="trixie-security" ;;
        *) suite="trixie" ;;
        esac
        echo "deb-src $m $suite main" >>"$list"
    done < <(debian_mirrors)
    [ -s "$list" ] || { echo "no Debian mirror found in the apt configuration" >&2; exit 1; }
    local aptopts=(-o "Dir::Etc::sourcelist=$list" -o "Dir::Etc::sourceparts=-"
        -o "Dir::State::Lists=$work/lists" -o "APT::Get::List-Cleanup=0"
        -o "APT::Sandbox::User=root")
    log "Squirrel: fetching Debian source package squirrel3 $sq_version"
    apt-get "${aptopts[@]}" -qq update
    # The .dsc may be missing from the pool; the two tarballs still arrive.
    (cd "$work/dl" && apt-get "${aptopts[@]}" -qq source --download-only "squirrel3=$sq_version" >/dev/null 2>&1) || true
    [ -f "$work/dl/$sq_orig" ] && [ -f "$work/dl/$sq_debian" ] || {
        echo "could not download the squirrel3 source tarballs" >&2
        exit 1
    }
    (cd "$work/dl" && printf '%s  %s\n%s  %s\n' "$sq_orig_sha" "$sq_orig" "$sq_debian_sha" "$sq_debian" |
        sha256sum --check --quiet) || {
        echo "squirrel3 tarballs do not match the expected hashes" >&2
        exit 1
    }
    mkdir -p "$work/src"
    tar xzf "$work/dl/$sq_orig" -C "$work/src"
    local top
    top=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d | head -n 1)
    tar xJf "$work/dl/$sq_debian" -C "$top"
    local p
    while read -r p; do
        case "$p" in '' | '#'*) continue ;; esac
        patch -d "$top" -p1 --quiet <"$top/debian/patches/$p"
    done <"$top/debian/patches/series"
    rm -rf "$sq_dir"
    mkdir -p "$(dirname "$sq_dir")"
    mv "$top" "$sq_dir"
    echo "$sq_version" >"$sq_dir/.corvane-ready"
    log "Squirrel: source ready in third_party/squirrel3"
}

install_packages
fetch_squirrel
