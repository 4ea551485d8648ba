#!/usr/bin/env bash
# make run: the launcher under Wine. On a desktop (DISPLAY set) it opens
# there; without one it runs in Xvfb, saves a screenshot and exits.
set -euo pipefail
build=$(realpath "$1")
wine=$(dirname "$(realpath "$0")")/wine.sh
# The shipped 32-bit build, emulated where the kernel refuses i386 programs.
launcher=$build/win32/run-korvane.exe
if ! "$(dirname "$wine")/../../scripts/runs-i386.sh"; then
    echo "this kernel refuses i386 programs: the shipped 32-bit launcher runs under emulation" \
         "(qemu-i386) and takes some seconds to appear"
fi

if [[ -n ${DISPLAY:-} ]]; then
    state=$build/run-desktop
    "$wine" up "$state" 32 "$DISPLAY"
    trap '"$wine" down "$state"' EXIT
    "$wine" exec "$state" "$launcher"
else
    state=$build/run-xvfb
    "$wine" up "$state" 32
    trap '"$wine" down "$state"' EXIT
    "$wine" exec "$state" "$launcher" &
    shot=$build/screenshot.png
    "$wine" exec "$state" "$build/wintests/shot.exe" "Z:${shot//\//\\}"
    wait
    echo "no display: the window was shown in Xvfb; screenshot: $shot"
fi
