#!/bin/bash
# Fuzzes the terminal input decoder with libFuzzer and AddressSanitizer for
# a bounded time. Arguments: the binary and the bundled drive (unused here);
# the decoder is built from the sources with clang++.
set -euo pipefail
src="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${TERMINAL_FUZZ_SECONDS:-10}"
if ! command -v clang++ >/dev/null; then
  echo "clang++ not found: cannot build the fuzz target" >&2
  exit 1
fi
work="$(mktemp -d /tmp/terminal-fuzz.XXXXXX)"
trap 'rm -rf "$work"' EXIT
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$src" "$src/host/terminal/terminal_input.cpp" "$src/host/terminal/terminal_cp437.cpp" "$src/host/front_end.cpp" "$src/tests/fuzz/terminal_input_fuzz.cpp" \
  -o "$work/fuzz"
mkdir -p "$work/corpus"
# Seeds: keys, function keys, Alt, an SGR and an X10 mouse report, UTF-8.
printf '\001abc\r\177' >"$work/corpus/keys"
printf '\003\033[A\033[1;5P\033[15~\033OP\033[Z' >"$work/corpus/function"
printf '\002\033x\033O\033\033[' >"$work/corpus/alt"
printf '\005\033[<0;10;5M\033[<0;10;5m\033[M !!' >"$work/corpus/mouse"
printf '\007\303\251\342\224\200\033[O' >"$work/corpus/utf8"
cd "$work"
"$work/fuzz" -max_total_time="$seconds" -max_len=256 -rss_limit_mb=1024 "$work/corpus" 2>"$work/log" || {
  tail -40 "$work/log" >&2
  exit 1
}
tail -3 "$work/log"
