#!/bin/bash
# Fuzzes the song file parser with libFuzzer and AddressSanitizer for a
# bounded time. Arguments: the binary and the bundled drive (unused here);
# the parser is built from the sources with clang++.
set -euo pipefail
src="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${SONGS_FUZZ_SECONDS:-20}"
if ! command -v clang++ >/dev/null; then
  echo "clang++ not found: cannot build the fuzz target" >&2
  exit 1
fi
work="$(mktemp -d /tmp/songs-fuzz.XXXXXX)"
trap 'rm -rf "$work"' EXIT
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$src" "$src/formats/song_image.cpp" "$src/tests/fuzz/song_image_fuzz.cpp" -o "$work/fuzz"
mkdir -p "$work/corpus"
# Seeds: the demo songs if built, and well-formed files of 0 and 1 pages.
if [ -n "${2:-}" ] && [ -d "$2/editor/songdata" ]; then
  find "$2/editor/songdata" -iname '*.sod' -exec cp {} "$work/corpus/" \;
fi
for pages in 0 1; do
  size=$((3670 + 320 * pages))
  head -c "$size" /dev/zero | tr '\0' '\376' >"$work/corpus/seed$pages"
  printf "\\x$(printf %02x $pages)" | dd of="$work/corpus/seed$pages" bs=1 seek=218 conv=notrunc status=none
done
cd "$work"
"$work/fuzz" -max_total_time="$seconds" -max_len=45000 -rss_limit_mb=1024 "$work/corpus" 2>"$work/log" || {
  tail -40 "$work/log" >&2
  exit 1
}
tail -3 "$work/log"
