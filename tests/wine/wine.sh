#!/usr/bin/env bash
# One Wine session for the tests: our own prefix, our own Xvfb display.
#   wine.sh up STATE_DIR [DISPLAY]   make the prefix if needed, start a wineserver
#                             and, unless a display is given, an Xvfb of our own
#   wine.sh exec STATE_DIR PROGRAM [ARGS...]   run a Windows program in that session
#   wine.sh down STATE_DIR    stop this session's wineserver and Xvfb, by pid
set -euo pipefail

cmd=$1 state=$(realpath -m "$2")
shift 2

export WINEPREFIX=$state/prefix
export WINELOADER=/usr/lib/wine/wine64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
WINESERVER=/usr/lib/wine/wineserver64
export WINESERVER

case $cmd in
up)
    mkdir -p "$state"
    managed=Y
    if [[ -n ${1:-} ]]; then
        echo "$1" >"$state/display"
    else
        # A display of our own: the first free number from 91 up. No window
        # manager runs there, so Wine draws the frames itself.
        managed=N
        n=91
        while [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]]; do n=$((n + 1)); done
        Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$state/xvfb.log" 2>&1 &
        echo $! >"$state/xvfb.pid"
        echo ":$n" >"$state/display"
        for _ in $(seq 100); do [[ -e /tmp/.X11-unix/X$n ]] && break; sleep 0.1; done
    fi
    export DISPLAY=$(cat "$state/display")
    # One persistent server for the whole run: the tests start many short
    # processes. It keeps no standard stream of ours open.
    mkdir -p "$WINEPREFIX"
    "$WINESERVER" -p </dev/null >/dev/null 2>&1 || true
    # Start Wine's own services now, away from our caller's output: a
    # service started later by a test would hold the test's output open.
    "$WINELOADER" wineboot -i </dev/null >"$state/wineboot.log" 2>&1
    "$WINELOADER" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d $managed /f </dev/null >/dev/null 2>&1
    ;;
exec)
    DISPLAY=$(cat "$state/display") exec "$WINELOADER" "$@"
    ;;
down)
    "$WINESERVER" -k 2>/dev/null || true
    if [[ -f $state/xvfb.pid ]]; then
        kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true
        rm -f "$state/xvfb.pid"
    fi
    ;;
*)
    echo "usage: wine.sh up|exec|down STATE_DIR ..." >&2
    exit 2
    ;;
esac
