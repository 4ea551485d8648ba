#!/usr/bin/env bash
# Runs a command behind the Wine lanes where this machine emulates i386:
# the 32-bit lanes are then the longest of the run, and work that is not
# what the run waits for at its end (the fuzzer, the second build) takes
# the CPU only while they wait. Never a Wine lane: a lane's tests wait
# with limits scaled to its build's pace, which a lane kept behind would
# miss (a 64-bit lane run so once missed keys typed into the launcher).
# Where i386 runs natively, no lane is longer for it, and the command runs
# as it is.
#   behind.sh COMMAND [ARGS...]
here=$(dirname "$(realpath "$0")")
"$here/../scripts/runs-i386.sh" || exec nice -n 10 "$@"
exec "$@"
