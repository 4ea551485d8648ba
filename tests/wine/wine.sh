#!/usr/bin/env bash
# One Wine session for the tests: our own prefix, our own Xvfb display.
#   wine.sh up STATE_DIR 32|64 [DISPLAY]
#                 make the prefix if needed, start a wineserver and, unless a
#                 display is given, an Xvfb of our own. A 32 session runs
#                 32-bit programs too: natively where the kernel allows,
#                 otherwise with Wine's 32-bit loader under qemu-i386.
#                 With KORVANE_WINE_TEMPLATE naming a template's folder, a
#                 new prefix is cloned from it instead of being made anew.
#   wine.sh template DIR   make a prefix for sessions to be cloned from
#   wine.sh exec STATE_DIR PROGRAM [ARGS...]   run a Windows program there
#   wine.sh how   say in one line how 32-bit programs run on this machine
#   wine.sh down STATE_DIR    stop this session's wineserver and Xvfb, by pid
set -euo pipefail

here=$(dirname "$(realpath "$0")")
cmd=$1
state=
if [[ $cmd != how ]]; then state=$(realpath -m "$2"); shift 2; fi

export WINEPREFIX=$state/prefix
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
WINESERVER=/usr/lib/wine/wineserver64
export WINESERVER

why_emulated() {
    if [[ ${KORVANE_EMULATE_I386:-} == 1 ]]; then echo "KORVANE_EMULATE_I386=1 asks for it"; else echo "this kernel refuses i386 programs"; fi
}

# Wine's 64-bit loader starts a 32-bit program by running the loader named
# `wine` in the folder its own file is in, and finds its libraries relative
# to that folder. A folder holding a copy of it (a copy: the loader resolves
# links), a `wine` that runs the real 32-bit loader under the emulator, and
# links to the system's libraries is all the emulation needs: nothing is
# registered on the machine.
emulated_loader() {
    local root=$state/emulated
    if ! command -v qemu-i386 >/dev/null; then
        echo "$(why_emulated), and qemu-i386 is missing (package qemu-user, QEMU 8.1 or later)" >&2
        exit 1
    fi
    mkdir -p "$root/lib/wine"
    cp -u /usr/lib/wine/wine64 "$root/lib/wine/wine64"
    # QEMU 8.1 and later place Wine's reservations where asked, so the guest
    # space needs no cap: with QEMU 10, -R 0x81000000 changed neither the
    # prefix's set-up nor a launcher's start measurably.
    printf '#!/bin/sh\nexec qemu-i386 /usr/lib/wine/wine "$@"\n' >"$root/lib/wine/wine"
    chmod +x "$root/lib/wine/wine"
    ln -sfn /usr/lib/x86_64-linux-gnu "$root/lib/x86_64-linux-gnu"
    ln -sfn /usr/lib/i386-linux-gnu "$root/lib/i386-linux-gnu"
    ln -sfn /usr/share "$root/share"
    echo "$root/lib/wine/wine64"
}

# Wine's programs run with the kernel's address randomisation off. Debian
# builds Wine without its preloader, so the 64-bit loader sits at 0x7d000000
# with nothing reserved above it, and the kernel starts its heap anywhere in
# the 1 GiB after it: about one start in a thousand the heap grows into
# 0x7ffe0000, the page every Windows process needs ("failed to map the
# shared user data"), and the start fails with ERROR_INTERNAL_ERROR.
# Processes started from these inherit the setting.
wine() { setarch -R "$WINELOADER" "$@"; }

# One persistent server for the whole run: the tests start many short
# processes. It keeps no standard stream of ours open. Wine's own services
# start now, away from our caller's output: a service started later by a
# test would hold the test's output open, and the test would race it.
begin_session() {
    "$WINESERVER" -p </dev/null >/dev/null 2>&1 || true
    wine wineboot -i </dev/null >"$state/wineboot.log" 2>&1
}

# Making a prefix writes 1.3 GB and takes seconds of CPU; a lane of the
# tests needs one of its own. So one is made, and each session's is cloned
# from it: Wine's own DLLs and programs (the bulk, never written after the
# prefix is made) as hard links, everything else, the registry among it,
# copied, so that nothing one session writes reaches another.
clone_prefix() {
    local from=$1 to=$2 shared=(system32 syswow64 winsxs)
    rm -rf "$to.part"
    mkdir -p "$to.part"
    (cd "$from" && tar -cf - "${shared[@]/#/--exclude=./drive_c/windows/}" .) | tar -xf - -C "$to.part"
    for dir in "${shared[@]}"; do cp -al "$from/drive_c/windows/$dir" "$to.part/drive_c/windows/$dir"; done
    mv "$to.part" "$to"
}

# The 32-bit loader for a session of these bits, and the pace it runs at.
choose_loader() {
    [[ -e /usr/lib/wine/wine ]] || { echo "wine32:i386 is not installed (/usr/lib/wine/wine is missing)" >&2; exit 1; }
    loader=/usr/lib/wine/wine64 pace=1
    if [[ $1 == 32 ]] && ! "$here/../../scripts/runs-i386.sh" "$state"; then
        loader=$(emulated_loader)
        # How much slower the emulated program is to start and to answer.
        pace=10
    fi
}

case $cmd in
how)
    if "$here/../../scripts/runs-i386.sh"; then
        echo "32-bit programs run natively"
    else
        echo "32-bit programs run under emulation ($(qemu-i386 --version 2>/dev/null | head -n 1 || echo "qemu-i386 missing")): $(why_emulated)"
    fi
    ;;
template)
    # Made once (under another name until it is whole), with the 32-bit
    # loader as this machine runs it: the prefix's 32-bit half is set up by
    # 32-bit programs.
    [[ -d $WINEPREFIX ]] && exit 0
    mkdir -p "$state"
    choose_loader 32
    export WINELOADER=$loader WINEPREFIX=$WINEPREFIX.part
    rm -rf "$WINEPREFIX"
    wine wineboot -i </dev/null >"$state/wineboot.log" 2>&1
    cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    # Its server gone, the registry is all on disk.
    "$WINESERVER" -w
    mv "$WINEPREFIX" "$state/prefix"
    ;;
up)
    bits=$1
    mkdir -p "$state"
    choose_loader "$bits"
    echo "$loader" >"$state/loader"
    echo "$pace" >"$state/pace"
    managed=Y
    if [[ -n ${2:-} ]]; then
        echo "$2" >"$state/display"
    else
        # A display of our own, numbered by the X server itself: two
        # sessions coming up at once (ctest starts the 32- and 64-bit ones
        # side by side) once both chose the same free number by looking,
        # and shared one display. No window manager runs there, so Wine
        # draws the frames itself.
        managed=N
        rm -f "$state/display"
        # The number's file is emptied here, before the wait below reads it:
        # emptied in the background child, a number an earlier run left
        # could pass the wait first.
        exec 3>"$state/display.number"
        # Large enough for the window at 200 %.
        Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp >"$state/xvfb.log" 2>&1 &
        echo $! >"$state/xvfb.pid"
        exec 3>&-
        for _ in $(seq 100); do [[ -s $state/display.number ]] && break; sleep 0.1; done
        [[ -s $state/display.number ]] || { echo "Xvfb did not start: $(cat "$state/xvfb.log")" >&2; exit 1; }
        echo ":$(tr -d '[:space:]' <"$state/display.number")" >"$state/display"
    fi
    export DISPLAY=$(cat "$state/display") WINELOADER=$loader
    if [[ ! -d $WINEPREFIX && -n ${KORVANE_WINE_TEMPLATE:-} ]]; then
        clone_prefix "$(realpath "$KORVANE_WINE_TEMPLATE")/prefix" "$WINEPREFIX"
    fi
    mkdir -p "$WINEPREFIX"
    begin_session
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d $managed /f </dev/null >/dev/null 2>&1
    # The title bar's glyphs come from Marlett (Debian's fonts-wine), which
    # this Wine does not pick up from its own font folder.
    cp -u /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    ;;
exec)
    # The test drivers scale their waits by KORVANE_PACE.
    export DISPLAY=$(cat "$state/display") WINELOADER=$(cat "$state/loader") KORVANE_PACE=$(cat "$state/pace")
    # The display scale the program is to meet (KORVANE_DPI, 96 unless
    # told). Wine 10 fixes it for a whole session, from LogPixels as the
    # session's first process reads it; so a session of another scale is
    # ended and a new one begun at the new scale, as `up` begins one.
    dpi=${KORVANE_DPI:-96}
    if [[ $(cat "$state/dpi" 2>/dev/null || echo 96) != "$dpi" ]]; then
        wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f </dev/null >/dev/null 2>&1
        "$WINESERVER" -k
        "$WINESERVER" -w
        begin_session
        echo "$dpi" >"$state/dpi"
    fi
    # Wine starts helpers from the program (the desktop's explorer among
    # them) with its output, and they may outlive it: a reader of that
    # output (ctest) would wait for them. So it goes through a file, passed
    # on as it is written until the program is gone.
    out=$(mktemp -p "$state" exec.XXXXXX)
    setarch -R "$WINELOADER" "$@" <&0 >"$out" 2>&1 &
    program=$!
    tail -n +1 -s 0.2 -f --pid=$program "$out"
    status=0
    wait $program || status=$?
    rm -f "$out"
    exit $status
    ;;
down)
    "$WINESERVER" -k 2>/dev/null || true
    if [[ -f $state/xvfb.pid ]]; then
        kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true
        rm -f "$state/xvfb.pid"
    fi
    ;;
*)
    echo "usage: wine.sh template|up|exec|how|down ..." >&2
    exit 2
    ;;
esac
