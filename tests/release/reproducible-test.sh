#!/usr/bin/env bash
# Two builds of the same sources, in two folders of different names and
# depths, give byte-identical executables: the build the tests run
# (BUILD/win32, BUILD/win64, made in the checkout) and one made here from a
# copy of the sources elsewhere.
#   reproducible-test.sh BUILD
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
built=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/second/build-here
mkdir -p "$tree"
# The sources as they stand, committed or not, without build output.
(cd "$root" && git ls-files -z --cached --others --exclude-standard | xargs -0 tar -cf -) | tar -xf - -C "$tree"
status=0
for arch in i686:win32 x86_64:win64; do
    build=${arch#*:}
    cmake -S "$tree" -B "$tree/out/$build" -DCMAKE_BUILD_TYPE=MinSizeRel \
        -DCMAKE_TOOLCHAIN_FILE="$tree/cmake/mingw-${arch%:*}.cmake" >/dev/null
    cmake --build "$tree/out/$build" -j "$(nproc)" --target run-korvane >/dev/null
    a=$built/$build/run-korvane.exe b=$tree/out/$build/run-korvane.exe
    if cmp "$a" "$b"; then
        echo "$build/run-korvane.exe: identical, sha256 $(sha256sum <"$a" | cut -c1-16)..."
    else
        echo "FAIL: $build/run-korvane.exe differs between $a and $b"
        status=1
    fi
done
exit $status
