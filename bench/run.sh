#!/usr/bin/env bash
# make bench: the benchmark driver in a Wine session of its own.
set -euo pipefail
build=$(realpath "$1")
root=$(dirname "$(realpath "$0")")/..
wine=$root/tests/wine/wine.sh
state=$build/bench-wine
winpath() { local p=${1//\//\\}; echo "Z:$p"; }

mkdir -p "$build/bench-work"
# The 32-bit pair only where the kernel runs it natively: emulated, it
# would measure the emulator.
i386=0
"$root/scripts/runs-i386.sh" && i386=1
"$wine" up "$state" $((i386 ? 32 : 64)) </dev/null >/dev/null 2>&1
trap '"$wine" down "$state"' EXIT
KORVANE_I386=$i386 \
KORVANE_EXE64=$(winpath "$build/win64/run-korvane.exe") \
KORVANE_FLOOR64=$(winpath "$build/win64/floor.exe") \
KORVANE_EXE32=$(winpath "$build/win32/run-korvane.exe") \
KORVANE_FLOOR32=$(winpath "$build/win32/floor.exe") \
KORVANE_STANDIN=$(winpath "$build/wintests/standin/ps2client.exe") \
KORVANE_WORKDIR=$(winpath "$build/bench-work") \
LC_ALL=C.UTF-8 \
    "$wine" exec "$state" "$build/wintests/bench.exe" 2>&1 | grep -v '^wine: Read access'
