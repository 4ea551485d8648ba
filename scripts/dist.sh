#!/usr/bin/env bash
# make dist: the package players download. A zip of the shipped 32-bit exe
# and a guide in Russian, and beside it the SHA-256 of the zip and the exe.
# The same commit gives the same bytes: dates come from the commit, the
# order and the permissions are fixed.
#   dist.sh BUILD_DIR OUT_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1 out=$2
version=$(sed -n 's/^#define PRODUCT_VERSION "\([^"]*\)".*/\1/p' "$root/resources/Product.h")
name=run-korvane-$version-win32
epoch=$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 1767225600)

stage=$out/$name
mkdir -p "$out"
rm -rf "$stage" "$out/$name.zip" "$out/$name.sha256"
mkdir "$stage"
cp "$build/win32/run-korvane.exe" "$stage/"
# Notepad on any Windows reads UTF-8 with a byte-order mark and CRLF.
{ printf '\xEF\xBB\xBF'; sed 's/$/\r/' "$root/docs/guide-ru.txt"; } >"$stage/README-ru.txt"
chmod 644 "$stage"/*
touch -d "@$epoch" "$stage"/*
(cd "$stage" && TZ=UTC zip -q -X -D "../$name.zip" run-korvane.exe README-ru.txt)
(cd "$out" && sha256sum "$name.zip" "$name/run-korvane.exe" >"$name.sha256")
echo "made $out/$name.zip and $out/$name.sha256"
