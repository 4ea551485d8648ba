#!/usr/bin/env bash
# The release package: what the zip holds, the guide's encoding, the
# checksums, and the same bytes from two runs.
#   dist-test.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
version=$(sed -n 's/^#define PRODUCT_VERSION "\([^"]*\)".*/\1/p' "$root/resources/Product.h")
name=run-korvane-$version-win32
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$root/scripts/dist.sh" "$build" "$work/one" >/dev/null
sleep 1  # a later clock must not change the bytes
"$root/scripts/dist.sh" "$build" "$work/two" >/dev/null
zip=$work/one/$name.zip
[[ -f $zip ]] || { echo "FAIL: no $name.zip"; exit 1; }

[[ $(unzip -Z1 "$zip") == $'run-korvane.exe\nREADME-ru.txt' ]] || fail "the zip holds: $(unzip -Z1 "$zip" | tr '\n' ' ')"
unzip -p "$zip" run-korvane.exe | cmp -s - "$build/win32/run-korvane.exe" || fail "the zip's exe is not the shipped build"

unzip -p "$zip" README-ru.txt >"$work/guide.txt"
[[ $(head -c3 "$work/guide.txt" | od -An -tx1 | tr -d ' ') == efbbbf ]] || fail "the guide has no UTF-8 byte-order mark"
iconv -f UTF-8 -t UTF-8 "$work/guide.txt" >/dev/null 2>&1 || fail "the guide is not UTF-8"
lines=$(wc -l <"$work/guide.txt")
crlf=$(grep -c $'\r$' "$work/guide.txt" || true)
[[ $lines -gt 20 && $crlf == "$lines" ]] || fail "$crlf of $lines lines end in CRLF"
for phrase in "Запустить" "Открыть" "ps2client.exe -h 192.168.0.10 execee host:/korvane.elf" "korvane.elf" \
    "короткое имя"; do
    grep -qF "$phrase" "$work/guide.txt" || fail "the guide does not say: $phrase"
done

(cd "$work/one" && sha256sum --quiet -c "$name.sha256") || fail "the checksums do not match"
[[ $(wc -l <"$work/one/$name.sha256") == 2 ]] || fail "the checksum file should list the zip and the exe"
cmp -s "$zip" "$work/two/$name.zip" || fail "two runs gave different zips"
cmp -s "$work/one/$name.sha256" "$work/two/$name.sha256" || fail "two runs gave different checksum files"

((failures == 0)) && echo "$name.zip: two files, guide in UTF-8 with BOM and CRLF, checksums match, reproducible"
exit $((failures > 0))
