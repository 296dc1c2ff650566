#!/bin/bash
# Notes typed into the pattern editor in a real terminal (tmux): the cells
# show them, the cursor moves down after each, PgDn and the arrows cross
# page boundaries, and the beat column numbers the rows of the page shown.
# Usage: editor_notes.sh BINARY BUNDLED_DRIVE
set -u
export LC_ALL=C.UTF-8  # columns of the pane counted in characters
. "$(dirname "$0")/lib/tmux_session.sh"
e2e_setup editor-e2e "$@"

# The note cell of track $1 on page line $2 reads $3.
expect_cell() {
  wait_cells $((4 * $1 + 6)) $((5 + $2)) 3 "$3" ||
    fail "track $1 line $2 shows '$(cells $((4 * $1 + 6)) $((5 + $2)) 3)', not '$3'"
}

# The status line names page $1 and the beat column starts at row $2.
expect_page() {
  wait_cells 9 23 $((7 + ${#1})) "  Page $1" || fail "status line does not name page $1"
  [ "$(cells 75 5 5 | tr -d ' ')" = "$2" ] || fail "beat column of line 0 is not $2"
  [ "$(cells 75 20 5 | tr -d ' ')" = "$(($2 + 15))" ] || fail "beat column of line 15 is not $(($2 + 15))"
}

e2e_start

wait_for "Press any key to continue..." || fail "introduction window not shown"
send x
wait_for "  1   2   3   4   5   6   7   8   9   10  11  12  13  14  15  16  Beat" || fail "track header missing"
wait_for " Wait note or command " || fail "status prompt missing"
expect_page 1 0
expect_cell 1 0 " - "
[ "$(cells 2 5 4)" = "Play" ] || fail "command column missing"

send c 4
expect_cell 1 0 "C 4"
send -l 'F#2'
expect_cell 1 1 "F#2"
send .
expect_cell 1 2 " ♫ "

# The cursor is on line 3; PgDn keeps the line on the next page.
send NPage
expect_page 2 16
expect_cell 1 0 " - "
send a 3
expect_cell 1 3 "A 3"

# Right, then up across the top of page 2 onto the last line of page 1.
send Right Up Up Up Up Up
expect_page 1 0
expect_cell 1 0 "C 4"
send e 5
# The note on the last line moved the cursor onto page 2.
expect_page 2 16
expect_cell 1 3 "A 3"

send Home
expect_page 1 0
expect_cell 2 15 "E 5"
send Up
expect_page 125 1984

send M-q
wait_for "TERMINATE PROGRAM" || fail "Alt-Q did not open the quit dialog"
send Y
wait_for "EXIT=0" || fail "program did not end with exit code 0"
echo "editor notes: ok"
