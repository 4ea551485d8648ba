#!/usr/bin/env bash
# Installs, with apt-get, whatever of the named package groups is missing.
# Quiet when everything is there already.
set -euo pipefail

declare -A groups=(
    [build]="make cmake g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64"
    [wine]="wine64 xvfb fonts-liberation locales"
    [test]="g++ googletest libgtest-dev g++-mingw-w64-x86-64-posix"
    [fuzz]="clang libclang-rt-14-dev"
)

wanted=()
for group in "$@"; do
    for pkg in ${groups[$group]:?unknown group $group}; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || wanted+=("$pkg")
    done
done

if ((${#wanted[@]})); then
    echo "installing: ${wanted[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${wanted[@]}" >/dev/null
fi

# The Russian locale gives Wine the 1251 ANSI code page in the tests.
if [[ " $* " == *" wine "* ]] && ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
    sed -i 's/^# *\(ru_RU.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' >>/etc/locale.gen
    locale-gen >/dev/null
fi
