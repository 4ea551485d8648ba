#!/usr/bin/env bash
# Runs a command behind the 32-bit Wine lanes where this machine emulates
# i386: those are then the longest of the run, and work that is not what
# the run waits for at its end (the fuzzer, the second build, the 64-bit
# lanes) takes the CPU only while they wait. Where i386 runs natively, no
# lane is longer than the others for it, and the command runs as it is.
#   behind.sh COMMAND [ARGS...]
here=$(dirname "$(realpath "$0")")
"$here/../scripts/runs-i386.sh" || exec nice -n 10 "$@"
exec "$@"
