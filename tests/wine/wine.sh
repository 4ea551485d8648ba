#!/usr/bin/env bash
# One Wine session for the tests: our own prefix, our own Xvfb display.
#   wine.sh up STATE_DIR [DISPLAY]   make the prefix if needed, start a wineserver
#                             and, unless a display is given, an Xvfb of our own
#   wine.sh exec STATE_DIR PROGRAM [ARGS...]   run a Windows program in that session
#   wine.sh exec32 STATE_DIR PROGRAM [ARGS...] the same, for a test of a 32-bit
#                             program: exits 77 (skipped) where i386 cannot run
#   wine.sh i386              exit 0 when this kernel runs 32-bit Wine, else
#                             say why and exit 77
#   wine.sh down STATE_DIR    stop this session's wineserver and Xvfb, by pid
set -euo pipefail

cmd=$1
state=
if [[ $cmd != i386 ]]; then state=$(realpath -m "$2"); shift 2; fi

export WINEPREFIX=$state/prefix
export WINELOADER=/usr/lib/wine/wine64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
WINESERVER=/usr/lib/wine/wineserver64
export WINESERVER

# 32-bit Windows programs run in Wine's 32-bit loader, an i386 Linux program.
i386() {
    local wine32=/usr/lib/wine/wine
    if [[ ! -e $wine32 ]]; then
        echo "wine32:i386 is not installed ($wine32 is missing)" >&2
        return 1
    fi
    local out rc=0
    out=$("$wine32" --version 2>&1) || rc=$?
    if ((rc == 126)); then
        echo "this kernel cannot run i386 programs, so the 32-bit tests are skipped ($out)" >&2
        return 77
    fi
    ((rc == 0)) || { echo "$wine32 --version failed: $out" >&2; return 1; }
}

case $cmd in
i386)
    i386
    ;;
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
        # Large enough for the window at 200 %.
        Xvfb ":$n" -screen 0 1600x1200x24 -nolisten tcp >"$state/xvfb.log" 2>&1 &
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
    # The title bar's glyphs come from Marlett (Debian's fonts-wine), which
    # this Wine does not pick up from its own font folder.
    cp -u /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    ;;
exec32)
    i386 || exit
    ;&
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
