#!/bin/bash
# Every signal of kill -l whose default action ends the process, real-time
# ones and the crash signals included, in a real terminal (tmux): the
# terminal is given back, the typed note is in RESCUE.sod and the exit code
# is 128 + the signal's number. SIGKILL cannot be caught; SIGXFSZ is
# ignored on purpose (signals_limits.sh). The signals are shared out among
# lanes that run side by side, each with a drive of its own.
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

# Lane $1 of $LANES: every LANES-th signal, from its own drive, in sessions
# named apart from the other lanes'.
run_lane() {
  local lane=$1 i=0 n
  ROOT=$WORK/drive$lane
  cp -r "$DRIVE" "$ROOT"
  RUNS=$((lane * 1000))
  for n in $(ending_signals); do
    if [ $((i++ % LANES)) = "$lane" ]; then editor_stops_with "$n"; fi
  done
}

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
