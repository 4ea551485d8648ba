#!/usr/bin/env bash
# Two builds of the same sources, in two folders of different names and
# depths, give byte-identical executables.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for tree in "$work/a" "$work/second/build-here"; do
    mkdir -p "$tree"
    # The sources as they stand, committed or not, without build output.
    (cd "$root" && git ls-files -z --cached --others --exclude-standard | xargs -0 tar -cf -) | tar -xf - -C "$tree"
    for arch in i686:win32 x86_64:win64; do
        cmake -S "$tree" -B "$tree/out/${arch#*:}" -DCMAKE_BUILD_TYPE=MinSizeRel \
            -DCMAKE_TOOLCHAIN_FILE="$tree/cmake/mingw-${arch%:*}.cmake" >/dev/null
        cmake --build "$tree/out/${arch#*:}" -j "$(nproc)" --target run-korvane >/dev/null
    done
done
for build in win32 win64; do
    a=$work/a/out/$build/run-korvane.exe b=$work/second/build-here/out/$build/run-korvane.exe
    if cmp "$a" "$b"; then
        echo "$build/run-korvane.exe: identical, sha256 $(sha256sum <"$a" | cut -c1-16)..."
    else
        echo "FAIL: $build/run-korvane.exe differs between the two builds"
        status=1
    fi
done
exit $status
