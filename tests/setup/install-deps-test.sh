#!/usr/bin/env bash
# The set-up's decision, with stub apt-get, dpkg, sudo and friends on PATH:
# nothing on this machine is installed or changed.
set -euo pipefail
# Each case sets what it asks for: one asked for by the caller (as the
# README suggests, to force the emulated lane) must not reach the others.
unset KORVANE_EMULATE_I386
script=$(realpath "$(dirname "$0")/../../scripts/install-deps.sh")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin=$work/bin log=$work/log
mkdir "$bin"
for tool in bash env grep cat awk head; do ln -s "$(command -v $tool)" "$bin/$tool"; done
stub() { printf '#!%s\n%s\n' "$(command -v bash)" "$2" >"$bin/$1"; chmod +x "$bin/$1"; }
stub id 'echo "$STUB_UID"'
stub apt-get 'echo "apt-get $*" >>"$STUB_LOG"'
stub localedef 'echo "localedef $*" >>"$STUB_LOG"'
stub tee 'echo "tee $*" >>"$STUB_LOG"; cat >"$1"'
# STUB_INSTALLED: package[=version] ...
stub dpkg-query 'for p in $STUB_INSTALLED; do
    [[ ${p%%=*} == "${@: -1}" ]] || continue
    if [[ $* == *Version* ]]; then echo "${p#*=}"; else echo "install ok installed"; fi; exit 0
done; exit 1'
stub dpkg "case \$1 in
    --print-foreign-architectures) echo \"\$STUB_ARCHS\" ;;
    --compare-versions) exec $(command -v dpkg) \"\$@\" ;;
    *) echo \"dpkg \$*\" >>\"\$STUB_LOG\" ;;
esac"
stub locale 'echo "$STUB_LOCALES"'
sudo_stub='echo "sudo $1" >>"$STUB_LOG"; exec "$@"'

failures=0
fail() { echo "FAIL: $case: $*"; failures=$((failures + 1)); }

# run CASE UID WITH_SUDO INSTALLED ARCHS LOCALES -- GROUPS...
run() {
    case=$1
    rm -f "$log" "$bin/sudo"
    [[ $3 == sudo ]] && stub sudo "$sudo_stub"
    set +e
    rm -rf "$work/etc" && mkdir -p "$work/etc/apt/sources.list.d" "$work/etc/apt/preferences.d"
    printf 'VERSION_CODENAME=%s\n' "${RELEASE:-bookworm}" >"$work/etc/os-release"
    printf 'deb [arch=amd64] http://mirror.example/debian %s main\n' "${RELEASE:-bookworm}" >"$work/etc/apt/sources.list"
    out=$(STUB_UID=$2 STUB_INSTALLED=$4 STUB_ARCHS=$5 STUB_LOCALES=$6 STUB_LOG=$log PATH=$bin \
          KORVANE_I386_PROBE=${I386:-true} KORVANE_APT_ETC=$work/etc/apt KORVANE_OS_RELEASE=$work/etc/os-release \
          "$bin/bash" "$script" "${@:8}" 2>"$work/err")
    rc=$?
    set -e
    err=$(cat "$work/err")
    calls=$(cat "$log" 2>/dev/null || true)
}

all="make cmake g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 wine64 wine32:i386 xvfb fonts-liberation fonts-wine locales"

run root 0 nosudo "make" "" "C" -- build wine
[[ $rc == 0 ]] || fail "exit $rc: $err"
[[ $out == "installing, for the Windows cross-compilers, Wine "*"cmake g++-mingw-w64-i686-win32"*"wine32:i386"*"(and the i386 architecture) (and the ru_RU.UTF-8 locale)" ]] || fail "says: $out"
[[ $out != *" make "* ]] || fail "installs make, which is there"
expected="dpkg --add-architecture i386
apt-get update -qq
apt-get install -y -qq --no-install-recommends cmake g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 wine64 wine32:i386 xvfb fonts-liberation fonts-wine locales
localedef -i ru_RU -f UTF-8 ru_RU.UTF-8"
[[ $calls == "$expected" ]] || fail "ran: $calls"

run sudo 1000 sudo "" "i386" "ru_RU.utf8" -- test
[[ $rc == 0 ]] || fail "exit $rc: $err"
[[ $out == "installing with sudo, for GoogleTest, X11 headers, zip tools and iproute2 for a network of the tests' own: g++ googletest libgtest-dev libx11-dev g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix zip unzip iproute2" ]] || fail "says: $out"
expected="sudo env
apt-get update -qq
sudo env
apt-get install -y -qq --no-install-recommends g++ googletest libgtest-dev libx11-dev g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix zip unzip iproute2"
[[ $calls == "$expected" ]] || fail "ran: $calls"

run sudo-locale-only 1000 sudo "$all" "i386" "C" -- build wine
[[ $rc == 0 && $calls == "sudo localedef
localedef -i ru_RU -f UTF-8 ru_RU.UTF-8" ]] || fail "exit $rc, ran: $calls"

run neither 1000 nosudo "" "" "C" -- build wine
[[ $rc == 1 ]] || fail "exit $rc"
[[ -z $calls && -z $out ]] || fail "ran: $calls, said: $out"
[[ $err == *"neither root nor sudo"*"dpkg --add-architecture i386"*"apt-get install make cmake"*"wine32:i386"*"localedef"* ]] || fail "told: $err"

# A kernel that refuses i386 programs: Wine's 32-bit half runs emulated,
# by QEMU 10. Debian 12 takes it from its backports suite, on the mirror
# it already uses, and nothing else from there.
I386=false run refuses-i386 0 nosudo "$all qemu-user=1:7.2+dfsg-7" "i386" "ru_RU.utf8" -- build wine
[[ $rc == 0 && $out == "installing, for QEMU 10 "*"(from bookworm-backports, that package only): qemu-user/bookworm-backports" ]] || fail "exit $rc, said: $out"
[[ $calls == *"apt-get install -y -qq --no-install-recommends qemu-user/bookworm-backports" ]] || fail "ran: $calls"
[[ $calls == "tee "*"apt-get update"* ]] || fail "updates before adding the suite: $calls"
[[ $(cat "$work/etc/apt/sources.list.d/run-korvane-bookworm-backports.sources") == *"URIs: http://mirror.example/debian"*"Suites: bookworm-backports"* ]] || fail "the suite's source"
pins=$(cat "$work/etc/apt/preferences.d/run-korvane-bookworm-backports")
[[ $pins == "Package: *"*"Pin-Priority: -1"*"Package: qemu-user"*"Pin-Priority: 500" ]] || fail "pins: $pins"
RELEASE=trixie I386=false run refuses-i386-debian13 0 nosudo "$all" "i386" "ru_RU.utf8" -- build wine
[[ $rc == 0 && $out == "installing, for QEMU 10 "*"refuses i386 programs: qemu-user" ]] || fail "exit $rc, said: $out"
[[ $calls != *tee* && -z $(ls "$work/etc/apt/preferences.d") ]] || fail "adds a suite on Debian 13: $calls"
# Emulation asked for on a kernel that runs i386: the line says who chose it.
KORVANE_EMULATE_I386=1 I386=false run emulation-asked-for 0 nosudo "$all" "i386" "ru_RU.utf8" -- build wine
[[ $rc == 0 && $out == *"QEMU 10 to run Wine's 32-bit half, as KORVANE_EMULATE_I386=1 asks for it"* ]] || fail "exit $rc, said: $out"
[[ $out != *"refuses"* ]] || fail "blames the kernel: $out"
I386=false run refuses-i386-build-only 0 nosudo "$all" "i386" "ru_RU.utf8" -- build
[[ $rc == 0 && -z $out && -z $calls ]] || fail "wants the emulator without Wine: $out"
I386=false run refuses-i386-has-emulator 0 nosudo "$all qemu-user=1:10.0.2+ds-2" "i386" "ru_RU.utf8" -- build wine
[[ $rc == 0 && -z $out && -z $calls ]] || fail "exit $rc, said: $out, ran: $calls"

for uid in 0 1000; do
    run "nothing-missing-$uid" $uid nosudo "$all" "i386" "ru_RU.utf8" -- build wine
    [[ $rc == 0 && -z $out && -z $err && -z $calls ]] || fail "exit $rc, said: $out $err, ran: $calls"
done

((failures == 0)) && echo "set-up decisions: all cases pass"
exit $((failures > 0))
