#!/bin/bash
# The ways out and the limits of the host, in a real terminal (tmux): every
# signal that would end the process gives the terminal back and rescues the
# song; SIGXFSZ is ignored, so a write past a file-size limit fails with a
# message and the old song stays whole; a song only listened to needs no
# rescue; standard output that is not a terminal, and a recording that
# cannot be written, stop the start with exit code 2; a render past the
# file-size limit fails and leaves no partial file.
# Usage: signals_limits.sh BINARY BUNDLED_DRIVE
set -u
. "$(dirname "$0")/lib/tmux_session.sh"
e2e_setup limits-e2e "$@"
SONGS=$ROOT/editor/songdata

# Waits for the base screen of a program just started.
to_base_screen() {
  wait_for "Press any key to continue..." || fail "$1: introduction window not shown"
  send x
  wait_for "Song name for edit : " || fail "$1: base screen not shown"
}

# Ends the program with signal $1 and checks its exit code.
stop_with() {
  kill -"$1" "$(program_pid)"
  wait_for "EXIT=" || fail "SIG$1: program did not end"
  local expected=$((128 + $(kill -l "$1")))
  pane | grep -q "^EXIT=$expected$" || fail "SIG$1: exit code not $expected"
}

# Byte at an offset of a file, in decimal.
byte_at() { od -An -tu1 -j "$2" -N1 "$1" | tr -d ' '; }
ROW0_TRACK1=219  # song row 0, track 1
C4=72

# --- every ending signal: terminal given back, the unsaved song rescued ---
for sig in HUP INT QUIT TERM USR1 USR2 ALRM PIPE XCPU VTALRM PROF; do
  rm -f "$SONGS"/RESCUE.*
  e2e_start
  to_base_screen "SIG$sig"
  send c 4
  wait_for "C 4" || fail "SIG$sig: typed note not shown"
  stop_with "$sig"
  expect_restored "SIG$sig"
  [ "$(byte_at "$SONGS/RESCUE.sod" $ROW0_TRACK1)" = $C4 ] || fail "SIG$sig: RESCUE.sod does not hold the typed note"
done
rm -f "$SONGS"/RESCUE.*

# --- SIGXFSZ is ignored; Alt-W past the file-size limit says why ---------
# The old song file (smaller than the limit) must stay as it was.
cp "$SONGS/DEMO1.sod" "$SONGS/LIMIT.sod"
cp "$SONGS/LIMIT.sod" "$WORK/limit.orig"
RUNS=$((RUNS + 1))
previous=$SESSION
SESSION=e2e$RUNS
"${TMUX_CMD[@]}" new-session -d -s "$SESSION" -x 80 -y 25 \
  "ulimit -f 4; TERM=tmux-256color '$BIN' --root='$ROOT' --audio=none --midi=none --quick-start; echo EXIT=\$?;
   stty -a | tr ' ' '\n' | grep -x -e icanon -e -icanon -e echo -e -echo | tr '\n' ' '; echo; sleep 60"
"${TMUX_CMD[@]}" kill-session -t "$previous"
to_base_screen "file-size limit"
kill -XFSZ "$(program_pid)"
send c 4
wait_for "C 4" || fail "SIGXFSZ ended the program or stopped its keys"
send M-w
wait_for "New song name" || fail "Alt-W did not ask the new song's name"
send LIMIT Enter
wait_for "Overwrite?" || fail "Alt-W did not ask before writing over LIMIT.sod"
send y
wait_for "file too large" || fail "no reason shown for a write past the file-size limit"
pane | grep -qF "Write error" || fail "no write error shown past the file-size limit"
cmp -s "$SONGS/LIMIT.sod" "$WORK/limit.orig" || fail "the old song changed by a failed write"
[ ! -e "$SONGS/LIMIT.tmp" ] || fail "a temporary file was left by a failed write"
send x
wait_gone "file too large" || fail "write error window did not close"
stop_with HUP
expect_restored "file-size limit"
# The rescue meets the same limit, and says so.
pane | grep -qF "could not be rescued" || fail "a rescue past the file-size limit is not reported"
[ ! -e "$SONGS/RESCUE.tmp" ] || fail "a failed rescue left a temporary file"
rm -f "$SONGS"/RESCUE.* "$SONGS"/LIMIT.*

# --- a song only listened to needs no rescue -----------------------------
e2e_start
to_base_screen "play only"
send M-l
wait_for "DEMO1" || fail "picker does not list DEMO1"
send Enter
wait_for "Song name for edit : DEMO1" || fail "DEMO1 not loaded"
send M-p
wait_for "ESC - stop play" || fail "Alt-P did not play"
send Escape
wait_gone "ESC - stop play" || fail "Esc did not stop the play"
stop_with HUP
[ ! -e "$SONGS/RESCUE.sod" ] || fail "a song only listened to was rescued"

# --- the start stops with exit code 2 ------------------------------------
e2e_start ">$WORK/screen.out"
wait_for "EXIT=" || fail "standard output not a terminal: program did not stop"
pane | grep -q "^EXIT=2$" || fail "standard output not a terminal: exit code not 2"
pane | grep -qF "standard output is not a terminal" || fail "standard output not a terminal: no message"
for record in --midi-record --opl-record; do
  e2e_start "$record=$WORK/no/such/take"
  wait_for "EXIT=" || fail "$record to an unwritable path: program did not stop"
  pane | grep -q "^EXIT=2$" || fail "$record to an unwritable path: exit code not 2"
  pane | grep -qF "cannot write $WORK/no/such/take" || fail "$record to an unwritable path: no message"
done

# --- a render past the file-size limit ----------------------------------
(ulimit -f 64; exec "$BIN" --root="$ROOT" --render="$SONGS/DEMO1.sod" --out="$WORK/demo.wav" 2>"$WORK/render.err")
code=$?
[ "$code" = 1 ] || fail "render past the file-size limit: exit code $code, not 1"
grep -q "^sambrelovintrax: cannot write $WORK/demo.wav" "$WORK/render.err" || fail "render past the limit: no message"
ls "$WORK" | grep -q "demo.wav" && fail "render past the file-size limit left a file"
echo "signals_limits: ok"
