#!/usr/bin/env bash
# Installs, with apt-get, whatever of the named package groups is missing:
# as root directly, otherwise through sudo. Only the installation and the
# locale run as root; the caller goes on building as itself. Quiet when
# everything is there already.
set -euo pipefail

declare -A groups=(
    [build]="make cmake g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64"
    [wine]="wine64 wine32:i386 xvfb fonts-liberation fonts-wine locales"
    [test]="g++ googletest libgtest-dev libx11-dev g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix zip unzip"
    [fuzz]="clang libclang-rt-14-dev"
    [dist]="zip"
)
declare -A why=(
    [build]="the Windows cross-compilers"
    [wine]="Wine (32- and 64-bit), Xvfb and fonts to run the launcher"
    [test]="GoogleTest, X11 headers and zip tools"
    [fuzz]="the fuzzer"
    [dist]="zip for the release package"
)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# The emulator is wanted with Wine only where the kernel refuses i386
# programs (the tests name their own probe).
runs_i386=${KORVANE_I386_PROBE:-$(dirname "$0")/runs-i386.sh}
if [[ " $* " == *" wine "* ]] && ! "$runs_i386"; then groups[wine]+=" qemu-user-static"; fi

wanted=() reasons=()
for group in "$@"; do
    missing=false
    for pkg in ${groups[$group]:?unknown group $group}; do
        installed "$pkg" || { wanted+=("$pkg"); missing=true; }
    done
    $missing && reasons+=("${why[$group]}")
done

# 32-bit Wine comes from the i386 architecture, added as Debian's Wine
# instructions do; the Russian locale gives Wine the 1251 code page.
add_i386=false need_locale=false
if [[ " $* " == *" wine "* ]]; then
    dpkg --print-foreign-architectures | grep -qx i386 || add_i386=true
    locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$' || need_locale=true
fi
$need_locale && reasons+=("the Russian locale for the code-page tests")

if ((${#wanted[@]} == 0)) && ! $add_i386 && ! $need_locale; then exit 0; fi

if [[ $(id -u) == 0 ]]; then
    as_root=()
elif command -v sudo >/dev/null; then
    as_root=(sudo)
else
    echo "run-korvane needs root to install what is missing, and there is neither root nor sudo." >&2
    $add_i386 && echo "  as root: dpkg --add-architecture i386" >&2
    ((${#wanted[@]})) && echo "  as root: apt-get update && apt-get install ${wanted[*]}" >&2
    $need_locale && echo "  as root: localedef -i ru_RU -f UTF-8 ru_RU.UTF-8" >&2
    exit 1
fi

what=${wanted[*]:-}
$add_i386 && what+=" (and the i386 architecture)"
$need_locale && what+=" (and the ru_RU.UTF-8 locale)"
list=$(printf '%s, ' "${reasons[@]}")
echo "installing${as_root[*]:+ with sudo}, for ${list%, }: ${what# }"
$add_i386 && "${as_root[@]}" dpkg --add-architecture i386
if ((${#wanted[@]})) || $add_i386; then
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
fi
if ((${#wanted[@]})); then
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${wanted[@]}" >/dev/null
fi
if $need_locale; then
    "${as_root[@]}" localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
fi
