#!/bin/bash
# The editor in its own window on an X server (Xvfb), driven as a person
# drives it: keys and clicks sent with xdotool, the window's cells read back
# from the X server (window_probe). A note typed into a clicked cell, Alt-B
# opens the arrangement and the right button leaves it, a click on a track
# switch toggles it, the title names the song, AltGr types the characters of
# a German layout, and closing the window with an unsaved song leaves
# RESCUE.sod holding it, as does the display going away. Started without a
# terminal, the editor chooses the window by itself. Blocks marked by the
# Ctrl keys and by a drag show in colours of their own.
# Usage: window_session.sh BINARY BUNDLED_DRIVE
set -u
# The helpers of the terminal scripts (waits, checks, cells of rows) work on
# the window as well: here the "pane" is what the window shows.
. "$(dirname "$0")/lib/tmux_session.sh"
BIN=$1
DRIVE=$2
PROBE=$(dirname "$BIN")/tests/window_probe
WORK=$(mktemp -d /tmp/sambre-window-e2e-XXXXXX)
ROOT=$WORK/drive
cp -r "$DRIVE" "$ROOT"
SONGS=$ROOT/editor/songdata
XVFB_PID=""
PROGRAM_PID=""
WID=""
cleanup() {
  [ -n "$PROGRAM_PID" ] && kill "$PROGRAM_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
pane() { [ -n "$WID" ] && "$PROBE" text "$WID"; }

# An X server of its own, on a screen on which the window opens at twice
# the text screen's 720x400. Its display number is taken above the low ones
# that the window unit tests' servers take and free all the time, so no
# server of theirs, going away, can take this one's socket with it.
. "$(dirname "$0")/lib/xvfb.sh"
start_xvfb $((100 + $$ % 500))
SCALE=2
CELL_W=$((9 * SCALE))
CELL_H=$((16 * SCALE))

# Starts the program without a terminal (standard input from /dev/null)
# with the options given, and waits for its window.
# Under heavy load Xvfb now and then refuses one connection; the program
# then says "no display answers" and ends with 2, and is started once more.
start() {
  local attempt
  for attempt in 1 2; do
    "$BIN" --root="$ROOT" --quick-start --audio=none --midi=none "$@" </dev/null >"$WORK/out" 2>"$WORK/err" &
    PROGRAM_PID=$!
    WID=""
    wait_until "$E2E_WAIT" window_or_refused
    [ -n "$WID" ] && break
    grep -qF "no display answers" "$WORK/err" || break
  done
  [ -n "$WID" ] || fail "no window appeared: $(cat "$WORK/err")"
  xdotool windowfocus --sync "$WID"
}
window_or_refused() { find_window || grep -qF "no display answers" "$WORK/err"; }
find_window() { WID=$(xdotool search --name '^Sambrelovintrax' 2>/dev/null | head -1); [ -n "$WID" ]; }

row_attrs() { "$PROBE" attrs "$WID" "$1"; }

# The middle of cell column $1, row $2 in window pixels.
cell_x() { echo $((($1 - 1) * CELL_W + CELL_W / 2)); }
cell_y() { echo $((($2 - 1) * CELL_H + CELL_H / 2)); }
point_at() { xdotool mousemove --window "$WID" "$(cell_x "$1")" "$(cell_y "$1" "$2")"; }
# A click as a person makes it: press, a moment, release; button $3 (1 left, 3 right).
click() {
  point_at "$1" "$2"
  xdotool mousedown "${3:-1}"
  sleep 0.1
  xdotool mouseup "${3:-1}"
  sleep 0.1
}
# The pointer away from the cells looked at.
park_pointer() { point_at 1 12; sleep 0.1; }

# Waits for the program to end; its exit code in EXIT_CODE.
wait_exit() {
  wait_until "$E2E_WAIT" bash -c "! kill -0 $PROGRAM_PID 2>/dev/null" || fail "the program did not end"
  wait "$PROGRAM_PID"
  EXIT_CODE=$?
  PROGRAM_PID=""
}

byte_at() { od -An -tu1 -j "$2" -N1 "$1" | tr -d ' '; }
C4=72
TRACK5_LINE3=$((219 + 3 * 20 + 4))  # song row 3, track 5 in a song file

# --- without a terminal the window is chosen; the title names the song ----
start
wait_for "Press any key to continue..." || fail "introduction window not shown"
[ "$(xdotool getwindowname "$WID")" = "Sambrelovintrax - Temp" ] || fail "title: $(xdotool getwindowname "$WID")"
xdotool key x
wait_for "Wait note or command" || fail "pattern editor not shown"
shows "╔═════╗╔═══" || fail "the frames' double lines are not drawn"

# --- a click on track 5, line 3 (column 26, row 8), then a note -----------
click 26 8
xdotool key c 4
wait_until "$E2E_WAIT" test "$(cells 26 8 3)" = "C 4" || fail "the note did not land in track 5, line 3: $(cells 10 8 70)"

# --- Alt-B opens the arrangement; the right button leaves it --------------
park_pointer
xdotool key alt+b
wait_for "Build   ║" || fail "Alt-B did not open the arrangement"
click 40 12 3
wait_gone "Build   ║" || fail "the right button did not leave the arrangement"
wait_for "Wait note or command" || fail "pattern editor not back after the arrangement"

# --- a click on track 16's switch block (column 71, row 4) toggles it -----
park_pointer
ALL_ON=$(row_attrs 4)
click 71 4
park_pointer
wait_until "$E2E_WAIT" test "$(row_attrs 4)" != "$ALL_ON" || fail "the click on track 16's block changed nothing"
click 71 4
park_pointer
wait_until "$E2E_WAIT" test "$(row_attrs 4)" = "$ALL_ON" || fail "a second click did not switch track 16 on again"

# --- closing the window rescues the unsaved song -----------------------------
"$PROBE" close "$WID"
wait_exit
[ "$EXIT_CODE" = 129 ] || fail "exit code after closing the window: $EXIT_CODE"
grep -qF RESCUE.sod "$WORK/err" || fail "no rescue message: $(cat "$WORK/err")"
[ -f "$SONGS/RESCUE.sod" ] || fail "RESCUE.sod not written"
[ "$(byte_at "$SONGS/RESCUE.sod" $TRACK5_LINE3)" = $C4 ] || fail "RESCUE.sod does not hold the typed note"

# --- --window with no display says so and exits 2 ------------------------
env -u DISPLAY -u WAYLAND_DISPLAY "$BIN" --window --root="$ROOT" --audio=none --midi=none </dev/null >/dev/null 2>"$WORK/err"
[ $? = 2 ] || fail "--window without a display did not exit 2"
grep -qF "display" "$WORK/err" || fail "--window without a display did not say so: $(cat "$WORK/err")"

# --- a display that does not answer: said, exit 2 (not an unseen window) --
DISPLAY=:$((XVFB_NUMBER + 1)) timeout 20 "$BIN" --window --root="$ROOT" --audio=none --midi=none </dev/null \
  >/dev/null 2>"$WORK/err"
[ $? = 2 ] || fail "--window on a display that does not answer did not exit 2"
grep -qF "no display answers at DISPLAY=:$((XVFB_NUMBER + 1))" "$WORK/err" ||
  fail "--window on a display that does not answer did not say so: $(cat "$WORK/err")"

# --- a font that cannot be read is named, and the window never opens ------
"$BIN" --window --font="$WORK/no-such.psf" --root="$ROOT" --audio=none --midi=none </dev/null >/dev/null 2>"$WORK/err"
[ $? = 2 ] || fail "an unreadable --font did not exit 2"
grep -qF "no-such.psf" "$WORK/err" || fail "an unreadable --font was not named: $(cat "$WORK/err")"

# --- --window from a script, then Alt-Q and Y end it with 0 ---------------
start --window
wait_for "Press any key to continue..." || fail "introduction window not shown with --window"
xdotool key x
wait_for "Wait note or command" || fail "pattern editor not shown with --window"

# --- blocks: Ctrl keys mark one, a drag marks one, in colours of their own -
# The background of column $1 in the row of attributes $2 (a blank cell
# shows no foreground to read).
bg_at() { echo "$2" | cut -d' ' -f"$1" | cut -c1; }
xdotool key c 4 d 4
wait_until "$E2E_WAIT" test "$(cells 10 6 3)" = "D 4" || fail "the notes for the block were not typed"
park_pointer
NEVER_MARKED=$(row_attrs 5)
xdotool key Home ctrl+b Down Right ctrl+e Down
wait_for "Block 2 tracks x 2 lines" || fail "Ctrl-B and Ctrl-E did not mark a block: $(cells 48 23 31)"
park_pointer
ROW5=$(row_attrs 5)
ROW7=$(row_attrs 7)
for column in 10 12 14 16; do
  [ "$(bg_at "$column" "$ROW5")" = 7 ] || fail "column $column of row 5 is not marked: $ROW5"
done
[ "$(bg_at 18 "$ROW5")" = 3 ] || fail "track 3 of row 5 is marked: $ROW5"
[ "$(bg_at 14 "$ROW7")" = 4 ] || fail "the cursor cell is not the cursor's colour: $ROW7"
xdotool key ctrl+u
wait_for "Wait note or command" || fail "Ctrl-U did not unmark the block"
park_pointer
wait_until "$E2E_WAIT" test "$(row_attrs 5)" = "$NEVER_MARKED" || fail "row 5 unmarked is not as never marked: $(row_attrs 5)"
# A drag with the left button from track 1, line 0 to track 3, line 1.
point_at 10 5
xdotool mousedown 1
sleep 0.1
point_at 16 5
sleep 0.1
point_at 18 6
sleep 0.1
xdotool mouseup 1
wait_for "Block 3 tracks x 2 lines" || fail "a drag did not mark a block: $(cells 48 23 31)"
park_pointer
ROW6=$(row_attrs 6)
[ "$(bg_at 10 "$ROW6")" = 7 ] && [ "$(bg_at 20 "$ROW6")" = 7 ] || fail "the dragged block is not shown: $ROW6"
[ "$(bg_at 10 "$(row_attrs 5)")" = 4 ] || fail "the cursor is not on the cell the drag began on"
# The other block keys arrive from the keyboard as well.
xdotool key ctrl+k Right Right Right Right ctrl+v
wait_until "$E2E_WAIT" test "$(cells 26 6 3)" = "D 4" || fail "Ctrl-K, Ctrl-V did not paste: $(cells 10 6 40)"
for step in "ctrl+t C#4" "ctrl+g C 4" "ctrl+r C 5" "ctrl+f C 4" "ctrl+x  - " "ctrl+z C 4" "ctrl+w  - "; do
  xdotool key "${step%% *}"
  wait_until "$E2E_WAIT" test "$(cells 10 5 3)" = "${step#* }" || fail "${step%% *}: track 1 reads '$(cells 10 5 3)'"
done
xdotool key Right ctrl+o
wait_until "$E2E_WAIT" test "$(cells 14 5 3)" = "C 4" || fail "Ctrl-O did not mix the copy in: $(cells 10 5 40)"
xdotool key ctrl+u
wait_for "Wait note or command" || fail "Ctrl-U did not unmark the dragged block"

# --- on a German layout AltGr types its characters; left Alt is Alt -------
setxkbmap de || fail "setxkbmap de failed"
xdotool key alt+w
wait_for "New song name :" || fail "Alt-W did not ask for a name on a German layout"
xdotool type 'a@{[]}\b'
wait_for "New song name : a@{[]}\b" || fail "AltGr's characters not typed: $(cells 1 25 40)"
xdotool key Escape
wait_for "Wait note or command" || fail "pattern editor not back after the name"
setxkbmap us

xdotool key alt+q
wait_for "TERMINATE PROGRAM" || fail "Alt-Q did not open the quit dialog"
xdotool key y
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "exit code after quitting: $EXIT_CODE"

# --- the display goes away under the editor: the song is rescued ---------
rm -f "$SONGS"/RESCUE.*
start
wait_for "Press any key to continue..." || fail "introduction window not shown"
xdotool key x
wait_for "Wait note or command" || fail "pattern editor not shown"
xdotool key d 4
wait_until "$E2E_WAIT" test "$(cells 10 5 3)" = "D 4" || fail "the note typed is not shown: $(cells 10 5 10)"
kill "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null
XVFB_PID=""
wait_exit
[ "$EXIT_CODE" = 129 ] || fail "exit code after the display went away: $EXIT_CODE"
[ "$(byte_at "$SONGS/RESCUE.sod" 219)" = 74 ] || fail "RESCUE.sod does not hold the note typed before the display went"
echo "window_session: ok"
