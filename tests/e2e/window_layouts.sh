#!/bin/bash
# Notes typed in the window on French, German and Dvorak layouts (set with
# setxkbmap on an X server of its own): the octave digit is read from the
# key where a US keyboard has it, with or without Shift, "#" as the layout
# types it or from Shift-3, and the letters as the layout types them. The
# song's default octave is 2, so a digit read wrongly shows.
# Usage: window_layouts.sh BINARY BUNDLED_DRIVE
set -u
. "$(dirname "$0")/lib/tmux_session.sh"
BIN=$1
DRIVE=$2
PROBE=$(dirname "$BIN")/tests/window_probe
WORK=$(mktemp -d /tmp/sambre-window-layouts-XXXXXX)
ROOT=$WORK/drive
cp -r "$DRIVE" "$ROOT"
# DEMO1 with default octave 2 (byte 17 of a song file).
printf '\002' | dd of="$ROOT/editor/songdata/DEMO1.sod" bs=1 seek=17 conv=notrunc 2>/dev/null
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

# An X server of its own; -noreset keeps the layout setxkbmap gives it
# when a client leaves. Its display number lies above those of the other
# window tests.
. "$(dirname "$0")/lib/xvfb.sh"
start_xvfb $((700 + $$ % 200)) -noreset

"$BIN" --window --root="$ROOT" --quick-start --audio=none --midi=none </dev/null >"$WORK/out" 2>"$WORK/err" &
PROGRAM_PID=$!
find_window() { WID=$(xdotool search --name '^Sambrelovintrax' 2>/dev/null | head -1); [ -n "$WID" ]; }
wait_until "$E2E_WAIT" find_window || fail "no window appeared: $(cat "$WORK/err")"
xdotool windowfocus --sync "$WID"
wait_for "Press any key to continue..." || fail "introduction window not shown"
xdotool key x
wait_for "Wait note or command" || fail "pattern editor not shown"
xdotool key alt+l
wait_for "DEMO1" || fail "the picker does not list DEMO1"
xdotool key Return
wait_for "Song name for edit : DEMO1" || fail "DEMO1 not loaded"

LINE=0
# The keys (xdotool key names of the layout's keysyms) enter the note that
# the next line of track 1 then shows.
note() {
  local want=$1
  shift
  xdotool key "$@"
  wait_cells 10 $((5 + LINE)) 3 "$want" ||
    fail "$LAYOUT: $* shows '$(cells 10 $((5 + LINE)) 3)' on line $LINE, not '$want'"
  LINE=$((LINE + 1))
}
layout() {
  LAYOUT="$*"
  setxkbmap "$@" || fail "setxkbmap $* failed"
}

layout fr
note "D 2" d Return
note "C 4" c apostrophe  # the key of 4 without Shift
note "G 6" g minus       # the key of 6
note "F#2" f numbersign eacute
note "C 4" c 4           # Shift with the key of 4
note "A 1" a ampersand   # the key labelled A (where Q is on a US keyboard), the key of 1

layout de
note "C 4" c 4
note "G 6" g 6
note "F#2" f numbersign 2
note "F#2" f section 2  # Shift-3, where a US keyboard has "#"

layout us -variant dvorak
note "C 4" c 4
note "G 6" g 6
note "F#2" f numbersign 2

layout us
note "C 2" c dollar  # Shift-4 on a US keyboard is no digit, as ever
note "F#2" f numbersign 2
echo PASS
