#!/bin/bash
# Playing live in a real terminal (tmux): with --live=record, a JACK MIDI
# keyboard (python's rtmidi, on a JACK server's dummy backend) plays G3
# while the song plays; after Esc the note stands on the cursor's track of
# a row of page 1, and Ctrl-Z takes the whole take back. F1 typed during
# the play switches track 1 off in the header.
# Usage: live_play.sh BINARY BUNDLED_DRIVE
set -u
export LC_ALL=C.UTF-8
. "$(dirname "$0")/lib/tmux_session.sh"
e2e_setup live-e2e "$@"
. "$(dirname "$0")/lib/jack_keyboard.sh"
start_jack live-e2e 256
# The first row of the page area (rows 5..20) whose track 1 cell reads $1.
page_shows() { for r in $(seq 5 20); do cells_read 10 "$r" 3 "$1" && return 0; done; return 1; }
# Track 1's switch block in the header: its colours as tmux shows them.
switch_block() { coloured_row 4 | sed 's/\x1b\[[0-9;]*m/|&/g' | head -c 400; }

e2e_start_with tmux-256color --quick-start --midi-in=jack --live=record --midi=none
wait_for "Press any key to continue..." || fail "introduction window not shown"
send x
wait_for " Wait note or command " || fail "status prompt missing"
start_keyboard 0.05 || fail "the keyboard could not connect"
before=$(switch_block)
send M-p
wait_for "ESC - stop play" || fail "Alt-P did not play"
sleep 0.4
play_note 55
sleep 0.4
send F1
sleep 0.5
after=$(switch_block)
[ "$before" != "$after" ] || fail "F1 during the play did not change track 1's switch block"
send Escape
wait_gone "ESC - stop play" || fail "Esc did not stop the play"
wait_until "$E2E_WAIT" page_shows "G 2" || fail "the played note is not on track 1: $(pane | sed -n 5,20p)"
send C-z
wait_until "$E2E_WAIT" shows "Undo: live recording" || fail "Ctrl-Z did not undo the take"
page_shows "G 2" && fail "the take is still on the page after Ctrl-Z"
send M-q
wait_for "TERMINATE PROGRAM" || fail "Alt-Q did not open the quit dialog"
send y
wait_for "EXIT=0" || fail "the editor did not end"
echo "PASS"
