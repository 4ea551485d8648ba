#!/usr/bin/env bash
# make run: the launcher under Wine. On a desktop (DISPLAY set) it opens
# there; without one it runs in Xvfb, saves a screenshot and exits.
set -euo pipefail
build=$(realpath "$1")
wine=$(dirname "$(realpath "$0")")/wine.sh
# The shipped 32-bit build; the 64-bit one of the same sources where this
# kernel cannot run i386 programs.
launcher=$build/win32/run-korvane.exe
if ! "$wine" i386 2>/dev/null; then
    echo "this kernel cannot run 32-bit programs: showing the 64-bit build instead"
    launcher=$build/win64/run-korvane.exe
fi

if [[ -n ${DISPLAY:-} ]]; then
    state=$build/run-desktop
    "$wine" up "$state" "$DISPLAY"
    trap '"$wine" down "$state"' EXIT
    "$wine" exec "$state" "$launcher"
else
    state=$build/run-xvfb
    "$wine" up "$state"
    trap '"$wine" down "$state"' EXIT
    "$wine" exec "$state" "$launcher" &
    shot=$build/screenshot.png
    "$wine" exec "$state" "$build/wintests/shot.exe" "Z:${shot//\//\\}"
    wait
    echo "no display: the window was shown in Xvfb; screenshot: $shot"
fi
