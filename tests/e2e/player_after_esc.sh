#!/bin/bash
# An Esc that leaves a screen does not stop the next play, in a real
# terminal (tmux): END set after page 1 in the arrangement, then Esc in the
# arrangement, the help and the tables, each followed by Alt-P, which plays
# the whole page up to its last row.
# Usage: player_after_esc.sh BINARY BUNDLED_DRIVE
set -u
export LC_ALL=C.UTF-8
. "$(dirname "$0")/lib/tmux_session.sh"
e2e_setup player-esc-e2e "$@"

# The highest row index the play window (rows 22..24) showed while the
# stop hint stood, in $highest.
watch_play() {
  highest=-1
  local i index
  for ((i = 0; i < E2E_WAIT * 20; i++)); do
    shows "ESC - stop play..." || return 0
    for index in $(pane | sed -n 22,24p | grep -oE '[0-9]+ *║?$' | grep -oE '[0-9]+'); do
      [ "$index" -gt "$highest" ] && highest=$index
    done
    sleep 0.05
  done
  fail "the play did not end"
}
# Alt-P after the screen left with Esc ($1 names it) plays rows 0..15.
expect_whole_page_played() {
  wait_for " Wait note or command " || fail "$1: the editor does not come back after Esc"
  send M-p
  wait_for "ESC - stop play..." || fail "$1: Alt-P shows no stop hint"
  watch_play
  [ "$highest" = 15 ] || fail "after Esc in $1 the play stopped at row $highest, not after row 15"
  wait_for " Wait note or command " || fail "$1: the editor does not come back after playing"
}

e2e_start --no-mouse
wait_for "Press any key to continue..." || fail "no introduction window"
send x
wait_for " Wait note or command " || fail "no editor"
send M-b
wait_for "   Build   " || fail "Alt-B shows no arrangement"
send Down End Escape
expect_whole_page_played "the arrangement"
send h
wait_for "HELP" || fail "h shows no help"
send Escape
expect_whole_page_played "the help"
send M-t
wait_gone " Wait note or command " || fail "Alt-T shows no tables"
send Escape
expect_whole_page_played "the tables"
send M-q
wait_for "Are you really sure" || fail "no quit question"
send y
wait_for "EXIT=0" || fail "the program did not end with exit code 0"
echo "OK"
