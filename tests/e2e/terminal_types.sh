#!/bin/bash
# Every terminal type the front end supports shows the whole pattern editor
# (the words of the command column and the sixteen track switches, also
# where eight colours fold a bright colour onto its own background) and the
# texts of the other screens. Keys of
# the rxvt and Linux-console kind (Shift-F1 as ESC [ 23 ~) and Alt letters
# sent as CSI-u or modifyOtherKeys work too, keypad transmit mode is on while
# the program runs and off after it, and a larger terminal shows the screen
# centred. A terminal type that cannot address the cursor, or none, is
# refused with a message.
# Usage: terminal_types.sh BINARY BUNDLED_DRIVE
set -u
export LC_ALL=C.UTF-8  # columns of the pane counted in characters
. "$(dirname "$0")/lib/tmux_session.sh"
e2e_setup types-e2e "$@"

WORDS=(Play Delet Build MI/SB Copy Table Load Write)
SWITCH="▌"

# Row $1 holds $2 track switch blocks.
switches_shown() { [ "$(row "$1" | grep -o "$SWITCH" | wc -l)" = "$2" ]; }

# The editor's command column and switches, with the screen's top-left
# cell at column $2, row $3 of the pane; $1 names the case.
expect_editor_readable() {
  local name=$1 left=$2 top=$3 i word
  wait_for "Wait note or command" || fail "$name: pattern editor not shown"
  for i in "${!WORDS[@]}"; do
    word=${WORDS[$i]}
    cells_read $((left + 1)) $((top + 4 + 2 * i)) ${#word} "$word" ||
      fail "$name: command column shows \"$(cells $((left + 1)) $((top + 4 + 2 * i)) 5)\", not $word"
  done
  switches_shown $((top + 3)) 16 || fail "$name: track switches not all shown: $(row $((top + 3)))"
}

for term in xterm screen linux xterm-256color tmux-256color; do
  e2e_start_with "$term" --quick-start
  wait_for "Press any key to continue..." || fail "$term: introduction window not shown"
  send x
  expect_editor_readable "$term" 1 1
  # Keypad transmit mode is on where the type has it: out of it some
  # terminals send Delete as ESC [ P, F1's form.
  keypad_wanted=00
  [ -n "$(tput -T "$term" smkx)" ] && keypad_wanted=11
  [ "$(keypad_modes)" = "$keypad_wanted" ] || fail "$term: keypad transmit modes $(keypad_modes), not $keypad_wanted"
  # Track 11 off by the rxvt/Linux-console Shift-F1, on again by the xterm one.
  before=$(coloured_row 4)
  send -l $'\e[23~'
  wait_until "$E2E_WAIT" eval '[ "$(coloured_row 4)" != "$before" ]' || fail "$term: ESC [ 23 ~ did not switch track 11"
  send -l $'\e[1;2P'
  wait_until "$E2E_WAIT" eval '[ "$(coloured_row 4)" = "$before" ]' || fail "$term: Shift-F1 did not switch track 11 back"
  switches_shown 4 16 || fail "$term: a switched-off track's block is not shown"
  # Alt-B as CSI-u opens the arrangement editor; Esc comes back.
  send -l $'\e[98;3u'
  wait_for "    1-1" || fail "$term: CSI-u Alt-B did not open the arrangement"
  send Escape
  expect_editor_readable "$term after Alt-B" 1 1
  # The other screens' texts read back too: help, routing, voices.
  for screen in "H: EDITOR:|E X I T" "M-m:Midi and Blaster|------->" "M-s:Modulator multiplier|Sound number for edit"; do
    keys=${screen%%:*}
    texts=${screen#*:}
    send "$keys"
    wait_for "${texts%%|*}" || fail "$term: $keys shows no \"${texts%%|*}\""
    shows "${texts#*|}" || fail "$term: $keys shows no \"${texts#*|}\""
    send Escape
    wait_for "Wait note or command" || fail "$term: Esc did not leave the screen of $keys"
  done
  # Alt-Q as modifyOtherKeys opens the quit dialog.
  send -l $'\e[27;3;113~'
  wait_for "TERMINATE PROGRAM" || fail "$term: modifyOtherKeys Alt-Q did not open the quit dialog"
  send y
  wait_for "EXIT=" || fail "$term: program did not end"
  expect_restored "$term"
done

# A 100x31 terminal: the screen in its middle, from column 11 and row 4.
e2e_start_with tmux-256color --quick-start
"${TMUX_CMD[@]}" resize-window -t "$SESSION" -x 100 -y 31
wait_for "Press any key to continue..." || fail "introduction window not shown at 100x31"
send x
expect_editor_readable "100x31" 11 4
[ "$(cells 11 28 6)" = "[PgUp/" ] || fail "help line not centred: $(row 28)"
# A terminal that cannot place the cursor, or no type at all, is refused
# with one message before anything is drawn.
for term in dumb ""; do
  e2e_start_with "$term" --quick-start
  wait_for "EXIT=" || fail "TERM=\"$term\": the program did not end"
  shows "sambrelovintrax: cannot use the terminal type \"$term\"" || fail "TERM=\"$term\": no refusal"
  shows "EXIT=1" || fail "TERM=\"$term\": not exit code 1"
  expect_restored "TERM=\"$term\""
done
echo "PASS terminal types"
