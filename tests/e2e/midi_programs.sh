#!/bin/bash
# The MIDI programs screen in a real terminal (tmux): Ctrl-P opens it over
# the editor, the arrows and PgDn give channel 11 the acoustic bass, Esc
# leaves it, Alt-W writes the song with its instruments, and the song text
# of the file says so; Ctrl-Z takes the visit back.
# Usage: midi_programs.sh BINARY BUNDLED_DRIVE
set -u
export LC_ALL=C.UTF-8  # columns of the pane counted in characters
. "$(dirname "$0")/lib/tmux_session.sh"
e2e_setup midi-programs-e2e "$@"
SONGS=$ROOT/editor/songdata

e2e_start
wait_for "Press any key to continue..." || fail "introduction window not shown"
send x
wait_for " Wait note or command " || fail "editor not shown"

send C-p
wait_for "MIDI programs" || fail "Ctrl-P did not open the MIDI programs"
wait_cells 13 14 37 "  10  D      none     nothing is sent" || fail "channel 10 line: '$(cells 13 14 37)'"
for _ in 1 2 3 4 5 6 7 8 9 10; do send Down; done
send Right
wait_for "Acoustic Grand Piano" || fail "Right did not give channel 11 the first program"
send NPage NPage NPage NPage
wait_for "Acoustic Bass" || fail "PgDn did not step channel 11 by eight"
wait_cells 13 15 24 "  11           33     Ac" || fail "channel 11 line: '$(cells 13 15 24)'"
send Escape
wait_gone "MIDI programs" || fail "Esc did not leave the MIDI programs"
wait_for " Wait note or command " || fail "editor not back"

send M-w
wait_for "New song name" || fail "Alt-W did not ask the new song's name"
send BASS Enter
wait_for "Song name for edit : BASS" || fail "the song was not written as BASS"
[ -s "$SONGS/BASS.sod" ] || fail "BASS.sod not written"
"$BIN" --root="$ROOT" --to-text=BASS | grep -qx "program 11 33" || fail "the song text has no 'program 11 33'"

send C-z
wait_for " Undo: MIDI programs " || fail "Ctrl-Z did not take back the visit"
send C-p
wait_cells 13 15 37 "  11         none     nothing is sent" || fail "channel 11 after the undo: '$(cells 13 15 37)'"
send Escape
wait_gone "MIDI programs" || fail "Esc did not leave the MIDI programs"

send M-q
wait_for "TERMINATE PROGRAM" || fail "Alt-Q did not open the quit dialog"
send Y
wait_for "EXIT=0" || fail "program did not end with exit code 0"
echo "midi programs: ok"
