#!/bin/bash
# Writing a loaded song under a new name from the keyboard, in a real
# terminal (tmux): Alt-L loads DEMO1, Ctrl-N asks a new name, a note is
# typed, Alt-W writes NEW.sod; DEMO1.sod stays byte for byte as it was.
# Usage: songs_new_name.sh BINARY BUNDLED_DRIVE
set -u
. "$(dirname "$0")/lib/tmux_session.sh"
e2e_setup songs-new-name-e2e "$@"
SONGS=$ROOT/editor/songdata
cp "$SONGS/DEMO1.sod" "$WORK/demo1.orig"

e2e_start --no-mouse --autosave=0
wait_for "Press any key to continue..." || fail "introduction window not shown"
send x
wait_for "Song name for edit : " || fail "base screen not shown"
send M-l
wait_for "DEMO1" || fail "Alt-L lists no DEMO1"
send Enter
wait_for "Song name for edit : DEMO1" || fail "DEMO1 not loaded"
send C-n
wait_for "New song name :" || fail "Ctrl-N does not ask for a name"
send "NEW" Enter
wait_for "Song name for edit : NEW" || fail "the new name is not shown"
send c 4
wait_for "C 4" || fail "typed note not shown"
send M-w
wait_until "$E2E_WAIT" test -s "$SONGS/NEW.sod" || fail "Alt-W wrote no NEW.sod: $(ls "$SONGS")"
hides "Overwrite?" || fail "a new file asked a question"
cmp -s "$SONGS/DEMO1.sod" "$WORK/demo1.orig" || fail "DEMO1.sod was changed"
[ -e "$SONGS/DEMO1.bak" ] && fail "DEMO1.sod was written over (a DEMO1.bak is there)"
cmp -s "$SONGS/NEW.sod" "$WORK/demo1.orig" && fail "NEW.sod does not hold the typed note"
send M-q
wait_for "Are you really sure" || fail "no quit question"
send y
wait_for "EXIT=0" || fail "the program did not end with exit code 0"
echo "OK"
