#!/bin/bash
# Notes typed in a terminal on keyboards that are not US: with
# --keyboard=fr the AZERTY top row without Shift gives the octave digits,
# with --keyboard=de Shift-3 (where a US keyboard has "#") gives the sharp
# beside the German "#" key; a song name takes the characters as typed.
# The song's default octave is 2, so a digit read wrongly shows.
# Usage: keyboard_layouts.sh BINARY BUNDLED_DRIVE
set -u
. "$(dirname "$0")/lib/tmux_session.sh"
e2e_setup layouts-e2e "$@"
# DEMO1 with default octave 2 (byte 17 of a song file).
printf '\002' | dd of="$ROOT/editor/songdata/DEMO1.sod" bs=1 seek=17 conv=notrunc 2>/dev/null

# The note cell of track 1 on page line $1 reads $2.
expect_cell() {
  wait_cells 10 $((5 + $1)) 3 "$2" || fail "$LAYOUT: line $1 shows '$(cells 10 $((5 + $1)) 3)', not '$2'"
}

# Starts the editor with --keyboard=$1 and brings it to the pattern editor.
start_editor() {
  LAYOUT=$1
  e2e_start --keyboard="$1"
  wait_for "Press any key to continue..." || fail "$1: introduction window not shown"
  send x
  wait_for " Wait note or command " || fail "$1: pattern editor not shown"
}
# The same, with DEMO1 loaded.
start_on() {
  start_editor "$1"
  send M-l
  wait_for "DEMO1" || fail "$1: the picker does not list DEMO1"
  send Enter
  wait_for "Song name for edit : DEMO1" || fail "$1: DEMO1 not loaded"
}

# A new song's name takes the characters as the layout types them.
start_editor fr
send M-w
wait_for "New song name :" || fail "fr: Alt-W did not ask for a name"
send -l "é'&"
wait_for "New song name : é'&" || fail "fr: the name did not take the characters typed: $(row 25)"
send Escape

start_on fr
send d Enter
expect_cell 0 "D 2"
send -l "c'"
expect_cell 1 "C 4"
send -l 'g-'
expect_cell 2 "G 6"
send -l 'f#é'
expect_cell 3 "F#2"
send -l 'a&'
expect_cell 4 "A 1"
send -l 'eà'
expect_cell 5 "E 0"
send -l 'c4'  # with Shift, an AZERTY key types its digit
expect_cell 6 "C 4"

start_on de
send -l 'c4'
expect_cell 0 "C 4"
send -l 'g6'
expect_cell 1 "G 6"
send -l 'f#2'
expect_cell 2 "F#2"
send -l 'f§2'
expect_cell 3 "F#2"
send -l 'c'"'"
expect_cell 4 "C 2"

start_on us
send -l 'f#2'
expect_cell 0 "F#2"
send -l 'c$'
expect_cell 1 "C 2"
send -l "c'"
expect_cell 2 "C 2"
send M-q
wait_for "TERMINATE PROGRAM" || fail "Alt-Q did not open the quit dialog"
send y
wait_for "EXIT=0" || fail "the editor did not end"
echo PASS
