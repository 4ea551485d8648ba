#!/usr/bin/env bash
# Installs, with apt-get, whatever of the named package groups is missing:
# as root directly, otherwise through sudo. Only the installation and the
# locale run as root; the caller goes on building as itself. Quiet when
# everything is there already.
set -euo pipefail

declare -A groups=(
    [build]="make cmake g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64"
    [wine]="wine64 wine32:i386 xvfb fonts-liberation fonts-wine locales"
    [test]="g++ googletest libgtest-dev libx11-dev g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix zip unzip iproute2"
    [fuzz]="clang libclang-rt-dev"
    [dist]="zip"
)
declare -A why=(
    [build]="the Windows cross-compilers"
    [wine]="Wine (32- and 64-bit), Xvfb and fonts to run the launcher"
    [test]="GoogleTest, X11 headers, zip tools and iproute2 for a network of the tests' own"
    [fuzz]="the fuzzer"
    [dist]="zip for the release package"
)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# Where apt keeps its lists of sources, and which release this is (the
# tests point both elsewhere).
apt_etc=${KORVANE_APT_ETC:-/etc/apt}
codename=$(. "${KORVANE_OS_RELEASE:-/etc/os-release}" && echo "${VERSION_CODENAME:-}")

# The first mirror this machine's apt takes the release itself from, in
# either format of sources list.
release_mirror() {
    local f
    for f in "$apt_etc"/sources.list "$apt_etc"/sources.list.d/*.list; do
        [[ -f $f ]] || continue
        awk -v s="$codename" '$1 == "deb" { i = 2; if ($2 ~ /^\[/) while ($i !~ /\]$/) i++; if ($(i + 2) == s) { print $(i + 1); exit } }' "$f"
    done
    for f in "$apt_etc"/sources.list.d/*.sources; do
        [[ -f $f ]] || continue
        awk -v s="$codename" 'BEGIN { RS = ""; FS = "\n" }
            { uri = ""; ok = 0
              for (i = 1; i <= NF; i++) {
                  if ($i ~ /^URIs:/) { split($i, u, " "); uri = u[2] }
                  if ($i ~ /^Suites:/) { n = split($i, w, " "); for (j = 2; j <= n; j++) if (w[j] == s) ok = 1 }
              }
              if (ok && uri != "") { print uri; exit } }' "$f"
    done
}

# The emulator is wanted with Wine only where the kernel refuses i386
# programs (the tests name their own probe). It must be QEMU 8.1 or later,
# where Wine's start-up takes seconds, not minutes, and seldom crashes:
# Debian 13 has 10 in its main suite, Debian 12 in its backports suite.
runs_i386=${KORVANE_I386_PROBE:-$(dirname "$0")/runs-i386.sh}
want_emulator=false backports=
if [[ " $* " == *" wine "* ]] && ! "$runs_i386"; then
    version=$(dpkg-query -W -f='${Version}' qemu-user 2>/dev/null || true)
    if ! installed qemu-user || ! dpkg --compare-versions "$version" ge 1:8.1; then
        want_emulator=true
        [[ $codename == bookworm ]] && backports=bookworm-backports
    fi
fi

wanted=() reasons=()
for group in "$@"; do
    missing=false
    for pkg in ${groups[$group]:?unknown group $group}; do
        installed "$pkg" || { wanted+=("$pkg"); missing=true; }
    done
    $missing && reasons+=("${why[$group]}")
done
if $want_emulator; then
    wanted+=("qemu-user${backports:+/$backports}")
    because="this kernel refuses i386 programs"
    [[ ${KORVANE_EMULATE_I386:-} == 1 ]] && because="KORVANE_EMULATE_I386=1 asks for it"
    reasons+=("QEMU 10 to run Wine's 32-bit half, as $because${backports:+ (from $backports, that package only)}")
fi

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
    [[ -n $backports ]] && echo "  as root: add the $backports suite to apt's sources (for qemu-user only)" >&2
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
# The backports suite, from the release's own mirror, for the emulator
# alone: pinned so that nothing else is ever taken from it.
if [[ -n $backports ]]; then
    mirror=$(release_mirror | head -n 1)
    [[ -n $mirror ]] || { echo "no apt source for $codename to take $backports from" >&2; exit 1; }
    printf 'Types: deb\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
        "$mirror" "$backports" | "${as_root[@]}" tee "$apt_etc/sources.list.d/run-korvane-$backports.sources" >/dev/null
    printf 'Package: *\nPin: release n=%s\nPin-Priority: -1\n\nPackage: qemu-user\nPin: release n=%s\nPin-Priority: 500\n' \
        "$backports" "$backports" | "${as_root[@]}" tee "$apt_etc/preferences.d/run-korvane-$backports" >/dev/null
fi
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
