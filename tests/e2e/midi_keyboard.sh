#!/bin/bash
# Notes from a MIDI keyboard in a real terminal (tmux): a JACK server on its
# dummy backend, the editor with --midi-in=jack, and a keyboard (python's
# rtmidi) that plays C3 and C#3 into the editor's port: the cells show them
# on successive lines.
# Usage: midi_keyboard.sh BINARY BUNDLED_DRIVE
set -u
export LC_ALL=C.UTF-8
. "$(dirname "$0")/lib/tmux_session.sh"
e2e_setup midi-in-e2e "$@"
. "$(dirname "$0")/lib/jack_keyboard.sh"
start_jack midi-in-e2e 1024

e2e_start_with tmux-256color --quick-start --midi-in=jack
wait_for "Press any key to continue..." || fail "introduction window not shown"
send x
wait_for " Wait note or command " || fail "status prompt missing"
start_keyboard || fail "the keyboard could not connect"
play_note 60
wait_cells 10 5 3 "C 3" || fail "line 0 shows '$(cells 10 5 3)', not 'C 3'"
play_note 61
wait_cells 10 6 3 "C#3" || fail "line 1 shows '$(cells 10 6 3)', not 'C#3'"
cells_read 10 7 3 " - " || fail "line 2 changed"
send M-q
wait_for "TERMINATE PROGRAM" || fail "Alt-Q did not open the quit dialog"
send y
wait_for "EXIT=0" || fail "the editor did not end"
echo "PASS"
