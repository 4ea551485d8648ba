#!/usr/bin/env bash
# Exits 0 when this kernel runs i386 programs, 1 when it refuses them.
#   runs-i386.sh [DIR]   tries in DIR (a folder that allows running programs;
#                        TMPDIR or /tmp when not given)
# Some virtual machines refuse them although the kernel was built for them;
# the only sure answer is to try. The program is the smallest i386 ELF that
# exits with 0, written here so the answer needs nothing installed.
# KORVANE_EMULATE_I386=1 answers "refuses" anyway: the emulated path, tried
# and timed on a machine that runs i386 natively.
set -euo pipefail
[[ ${KORVANE_EMULATE_I386:-} == 1 ]] && exit 1
probe=$(mktemp -p "${1:-${TMPDIR:-/tmp}}" i386-probe.XXXXXX)
trap 'rm -f "$probe"' EXIT
printf '\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x5d\x00\x00\x00\x5d\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00\x31\xdb\xb8\x01\x00\x00\x00\xcd\x80' >"$probe"
chmod +x "$probe"
"$probe" 2>/dev/null || exit 1
