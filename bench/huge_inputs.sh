#!/bin/bash
# Inputs of any size are refused by their size before they are read: a
# 2 GiB --from-text and a 2 GiB --import of each bank kind (sparse files, so
# they take no disk) must each end with exit code 1 and a message within
# 0.1 s and 50 MB of memory (the peak resident size /usr/bin/time reports).
# Nothing may be written into the drive.
# Usage: bench/huge_inputs.sh [BINARY [BUNDLED_DRIVE]]
set -u
HERE=$(cd "$(dirname "$0")/.." && pwd)
BIN=${1:-$HERE/build/sambrelovintrax}
DRIVE=${2:-$(dirname "$BIN")/drive}
WORK=$(mktemp -d /tmp/sambre-huge-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
cp -r "$DRIVE" "$WORK/drive"
before=$(cd "$WORK/drive" && find . -type f | sort | xargs md5sum)
MAX_SECONDS=0.1
MAX_KB=$((50 * 1024))
failed=0

# Runs the program on one huge input; prints its time and memory.
measure() {
  local what=$1
  shift
  /usr/bin/time -f "%e %M" -o "$WORK/time" "$BIN" "$@" 2>"$WORK/err" >/dev/null
  local code=$?
  # (time puts "Command exited with non-zero status" first)
  read -r seconds kb < <(tail -n 1 "$WORK/time")
  local verdict=ok
  [ "$code" = 1 ] || verdict="exit code $code, not 1"
  grep -q "more than" "$WORK/err" || verdict="no message of its size: $(head -c 200 "$WORK/err")"
  awk -v s="$seconds" -v m="$MAX_SECONDS" 'BEGIN { exit !(s > m) }' && verdict="slower than $MAX_SECONDS s"
  [ "$kb" -le "$MAX_KB" ] || verdict="more than $MAX_KB KB"
  printf "  %-22s %5.2f s %7d KB  %s\n" "$what" "$seconds" "$kb" "$verdict"
  [ "$verdict" = ok ] || failed=1
}

echo "2 GiB inputs (at most $MAX_SECONDS s and $MAX_KB KB each):"
truncate -s 2G "$WORK/huge.txt"
measure "--from-text" --from-text="$WORK/huge.txt" --out="$WORK/HUGE.sod"
for kind in sbi ibk bnk op2 tmb wopl; do
  truncate -s 2G "$WORK/huge.$kind"
  measure "--import of .$kind" --root="$WORK/drive" --import="$WORK/huge.$kind"
done
after=$(cd "$WORK/drive" && find . -type f | sort | xargs md5sum)
[ "$before" = "$after" ] || { echo "  the drive changed"; failed=1; }
[ ! -e "$WORK/HUGE.sod" ] || { echo "  --from-text wrote a song"; failed=1; }
exit $failed
