#!/bin/bash
# Fuzzes the instrument bank readers and the song text reader with
# libFuzzer and AddressSanitizer for a bounded time. Arguments: the binary
# (unused) and the bundled drive, whose demo songs seed the corpus as text.
set -euo pipefail
src="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${EXCHANGE_FUZZ_SECONDS:-5}"
if ! command -v clang++ >/dev/null; then
  echo "clang++ not found: cannot build the fuzz target" >&2
  exit 1
fi
work="$(mktemp -d /tmp/exchange-fuzz.XXXXXX)"
trap 'rm -rf "$work"' EXIT
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I"$src" \
  "$src"/formats/*.cpp "$src/tests/fuzz/exchange_fuzz.cpp" -o "$work/fuzz"
mkdir -p "$work/corpus"
# Seeds: a small song text, and the signatures of the bank formats.
printf 'name X\npages 1\nvoice 1 01 21 3F 00 F0 F0 0F 0F 00 00 00\ntable 1 sounds 1 2 3 4 5 6 7 8 9 speed 60\npage 1\n00 C 4 C#4  -   .  $79\n01  .  T3\nbytes 3700 1A\n' >"$work/corpus/text"
printf 'SBI\x1aname' >"$work/corpus/sbi"
printf 'IBK\x1a' >"$work/corpus/ibk"
printf '\x01\x00ADLIB-\x01\x00\x01\x00\x1c\x00\x00\x00\x28\x00\x00\x00' >"$work/corpus/bnk"
printf '#OPL_II#' >"$work/corpus/op2"
printf 'WOPL3-BANK\x00\x03\x00\x00\x01\x00\x00\x00\x00' >"$work/corpus/wopl"
cd "$work"
"$work/fuzz" -max_total_time="$seconds" -max_len=20000 -rss_limit_mb=1024 "$work/corpus" 2>"$work/log" || {
  tail -40 "$work/log" >&2
  exit 1
}
tail -3 "$work/log"
