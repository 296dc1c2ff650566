#!/bin/bash
# Every signal of kill -l whose default action ends the process, real-time
# ones and the crash signals included: in the editor in a real terminal
# (tmux) the terminal is given back and the typed note is in RESCUE.sod; a
# --render leaves neither its output nor a part of it; an --import leaves
# the sound folder as it was. Each ends with exit code 128 + the signal's
# number. SIGKILL cannot be caught; SIGXFSZ is ignored on purpose
# (signals_limits.sh). The signals are shared out among lanes that run side
# by side, each with a drive of its own.
# Usage: signals_every.sh BINARY BUNDLED_DRIVE
set -u
. "$(dirname "$0")/lib/tmux_session.sh"
e2e_setup every-signal-e2e "$@"
# The crash signals dump no core into the folder the suite runs in.
ulimit -c 0
LANES=4

# The signals whose default is to end the process, as kill -l lists them
# (by number).
ending_signals() {
  local n name
  for n in $(kill -l | grep -o '[0-9]*)' | tr -d ')'); do
    name=$(kill -l "$n")
    case $name in
      KILL | XFSZ | CHLD | CONT | STOP | TSTP | TTIN | TTOU | URG | WINCH) ;;
      *) echo "$n" ;;
    esac
  done
}

# Byte at an offset of a file, in decimal.
byte_at() { od -An -tu1 -j "$2" -N1 "$1" | tr -d ' '; }
ROW0_TRACK1=219  # song row 0, track 1
C4=72

# A note typed in the editor, then signal $1 (a number): checked as above.
editor_stops_with() {
  local n=$1 name songs=$ROOT/editor/songdata
  name=SIG$(kill -l "$1")
  rm -f "$songs"/RESCUE.*
  e2e_start
  wait_for "Press any key to continue..." || fail "$name: introduction window not shown"
  send x
  wait_for "Song name for edit : " || fail "$name: base screen not shown"
  send c 4
  wait_for "C 4" || fail "$name: typed note not shown"
  kill -"$n" "$(program_pid)"
  wait_for "EXIT=" || fail "$name: program did not end"
  pane | grep -q "^EXIT=$((128 + n))$" || fail "$name: exit code not $((128 + n))"
  expect_restored "$name"
  [ "$(byte_at "$songs/RESCUE.sod" $ROW0_TRACK1)" = $C4 ] || fail "$name: RESCUE.sod does not hold the typed note"
  pane | grep -qF "the unsaved song was saved as" || fail "$name: the rescue is not told"
  ls "$songs" | grep -qi '\.tmp' && fail "$name: a temporary file was left"
  return 0
}

# Waits up to E2E_WAIT seconds for a file matching the pattern.
wait_for_file() { wait_until "$E2E_WAIT" compgen -G "$1" >/dev/null; }

# Signal $1 to a render that has begun writing its output.
render_stops_with() {
  local n=$1 name out=$WORK/render$lane code
  name="--render, SIG$(kill -l "$1")"
  mkdir -p "$out"
  "$BIN" --root="$ROOT" --render=DEMO2 --loops=50 --out="$out/song.wav" 2>"$out/err" &
  local pid=$!
  wait_for_file "$out/song.wav.part-*" || fail "$name: no part file while rendering"
  kill -"$n" $pid
  wait $pid
  code=$?
  [ $code = $((128 + n)) ] || fail "$name: exit code $code, not $((128 + n))"
  [ -z "$(ls -A "$out" | grep -v '^err$')" ] || fail "$name: left $(ls "$out")"
  grep -q "stopped by signal $n" "$out/err" || fail "$name: the stop is not told"
  rm -rf "$out"
}

# The names and bytes of the sound folder's files, and the order the drive
# lists them in (its .order file), less .keep, which the drive's first write
# into the folder adds at the end as a name it did not know.
sound_folder() {
  local sounds=$ROOT/editor/sound
  (cd "$sounds" && ls -A | sort && cat -- $(ls -A | grep -vx '\.order' | sort) | md5sum)
  [ -e "$sounds/.order" ] && grep -vx '\.keep' "$sounds/.order"
}

# Signal $1 to an import that has begun writing sounds.
import_stops_with() {
  local n=$1 name before code
  name="--import, SIG$(kill -l "$1")"
  before=$(sound_folder)
  "$BIN" --root="$ROOT" --import="$WORK/bank.ibk" >/dev/null 2>"$WORK/import$lane.err" &
  local pid=$!
  wait_for_file "$ROOT/editor/sound/I00[0-9].bn0" || fail "$name: no sound written while importing"
  kill -"$n" $pid
  wait $pid
  code=$?
  [ $code = $((128 + n)) ] || fail "$name: exit code $code, not $((128 + n))"
  [ "$(sound_folder)" = "$before" ] || fail "$name: the sound folder changed"
  grep -q "stopped by signal $n" "$WORK/import$lane.err" || fail "$name: the stop is not told"
}

# Lane $1 of $LANES: every LANES-th signal, from its own drive, in sessions
# named apart from the other lanes'.
run_lane() {
  local lane=$1 i=0 n
  ROOT=$WORK/drive$lane
  cp -r "$DRIVE" "$ROOT"
  RUNS=$((lane * 1000))
  for n in $(ending_signals); do
    if [ $((i++ % LANES)) = "$lane" ]; then
      editor_stops_with "$n"
      render_stops_with "$n"
      import_stops_with "$n"
    fi
  done
}

# A bank of 128 instruments (I000 .. I127), so an import takes a while.
{
  printf 'IBK\x1a'
  for ((i = 0; i < 128; i++)); do printf '\x21\x21\x3f\x00\xf0\xf0\xf0\xf0\x00\x00\x0e\0\0\0\0\0'; done
  for ((i = 0; i < 128; i++)); do printf 'I%03d\0\0\0\0\0' $i; done
} >"$WORK/bank.ibk"

count=$(ending_signals | wc -l)
[ "$count" -ge 47 ] || fail "only $count ending signals found in kill -l"
pids=()
for ((lane = 0; lane < LANES; lane++)); do
  run_lane "$lane" >"$WORK/lane$lane.out" 2>&1 &
  pids+=($!)
done
failed=0
for ((lane = 0; lane < LANES; lane++)); do
  wait "${pids[$lane]}" || { failed=1; cat "$WORK/lane$lane.out"; }
done
[ $failed = 0 ] || exit 1
echo "signals_every: ok ($count signals)"
