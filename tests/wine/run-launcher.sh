#!/usr/bin/env bash
# make run: the launcher under Wine. On a desktop (DISPLAY set) it opens
# there; without one it runs in Xvfb, saves a screenshot and exits.
set -euo pipefail
build=$(realpath "$1")
wine=$(dirname "$(realpath "$0")")/wine.sh
launcher=$build/win64/run-korvane.exe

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
