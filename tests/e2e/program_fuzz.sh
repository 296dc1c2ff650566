#!/bin/bash
# Fuzzes the whole program with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer for a bounded time: keys, mouse events and a
# song through start-up and the command loop, on the virtual clock, with
# the drive held in memory. Arguments: the binary and the bundled drive
# (unused); the program is built from the sources with clang++.
#   PROGRAM_FUZZ_SECONDS  how long to fuzz (default 10)
#   PROGRAM_FUZZ_KEEP     a folder that keeps the corpus and any crash
#                         found, across runs (default: none, all removed)
set -euo pipefail
export LC_ALL=C  # the seeds are bytes, not characters
src="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${PROGRAM_FUZZ_SECONDS:-10}"
if ! command -v clang++ >/dev/null; then
  echo "clang++ not found: cannot build the fuzz target" >&2
  exit 1
fi
work="$(mktemp -d /tmp/program-fuzz.XXXXXX)"
trap 'rm -rf "$work"' EXIT
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -I"$src")
# The program's folders, one object each, built side by side.
mkdir -p "$work/obj"
sources=()
for dir in pc console song listing sound player screens songfiles editor shell formats; do
  sources+=("$src/$dir"/*.cpp)
done
sources+=("$src/tests/fuzz/program_fuzz.cpp")
printf '%s\n' "${sources[@]}" | xargs -P "${JOBS:-6}" -I{} sh -c \
  'clang++ "$@" -c "{}" -o "'"$work"'/obj/$(echo "{}" | md5sum | cut -c1-12).o"' _ "${flags[@]}"
clang++ -fsanitize=fuzzer,address,undefined "$work"/obj/*.o -o "$work/fuzz"

corpus="${PROGRAM_FUZZ_KEEP:-$work}/corpus"
artifacts="${PROGRAM_FUZZ_KEEP:-$work}/crashes"
mkdir -p "$corpus" "$artifacts"
# Seeds: an empty song with a short session of notes, cursor keys and
# screens; the same with the mouse; and the key and mouse sequence that
# once made the editor spin (a note, a key that is no note, the button
# held on a cell, an arrow).
seed() { printf "$(printf '\\x%02x\\x%02x' $((${#1} % 256)) $((${#1} / 256)))%s" "$1" >"$corpus/$2"; }
seed 'c4d#3.  '$'\xf0\x50\xf0\x48\xf0\x51\xf0\x49\xf0\x4d\xf0\x4b\xf0\x47\xf0\x52''xP' keys
seed $'\xf0\x19\x1b\xf0\x14\x1b\xf0\x30\x1b\xf0\x32\x1b\xf0\x1f\x1b\xf0\x2e\x1b\xf0\x11\r' screens
seed $'\xf1\x19\x07\xf2\xf4\xf1\x13\x03\xf2\xf4\xf1\x02\x0a\xf2\xf4\x1b\xf1\x02\x04\xf2\xf4\x1b' mouse
seed 'c4x'$'\xf1\x19\x07\xf2\xf0\x48\xf5\x40\xf4''d4' held_button
cd "$work"
"$work/fuzz" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$artifacts/" "$corpus" 2>"$work/log" || {
  tail -40 "$work/log" >&2
  exit 1
}
tail -3 "$work/log"
