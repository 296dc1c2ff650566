#!/bin/bash
# The editing screens in a real terminal (tmux): open a screen from the
# pattern editor, change one thing, leave, and see the change where it
# shows: the routing on the reopened mapping screen, an arrangement entry,
# a voice byte, and a copied page in the editor.
# Usage: screens_roundtrip.sh BINARY BUNDLED_DRIVE
set -u
BIN=$1
DRIVE=$2
TMUX_CMD=(tmux -L screens-e2e -f /dev/null)
WORK=$(mktemp -d /tmp/sambre-screens-e2e-XXXXXX)
ROOT=$WORK/drive
cp -r "$DRIVE" "$ROOT"
SESSION=screens

cleanup() {
  "${TMUX_CMD[@]}" kill-server 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

pane() { "${TMUX_CMD[@]}" capture-pane -p -t "$SESSION"; }
send() { "${TMUX_CMD[@]}" send-keys -t "$SESSION" "$@"; }
fail() {
  echo "FAIL: $*"
  echo "--- pane:"
  pane
  exit 1
}
# Waits up to $2 seconds (default 5) for the text to be on the pane.
wait_for() {
  local text=$1 limit=${2:-5} i
  for ((i = 0; i < limit * 20; i++)); do
    pane | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  return 1
}
wait_gone() {
  local text=$1 i
  for ((i = 0; i < 100; i++)); do
    pane | grep -qF -- "$text" || return 0
    sleep 0.05
  done
  return 1
}

HELP="[Home]-First note"
"${TMUX_CMD[@]}" new-session -d -s "$SESSION" -x 80 -y 25 \
  "TERM=tmux-256color '$BIN' --root='$ROOT' --quick-start --audio=none --midi=none; echo EXIT=\$?; sleep 60"
wait_for "Press any key to continue..." 10 || fail "introduction window not shown"
send x
wait_for "$HELP" || fail "pattern editor not shown"

# Mapping: track 1 from output 17 to 18, seen again on the reopened screen.
send M-m
wait_for "Midi and Blaster" || fail "Alt-M did not open the mapping screen"
wait_for "  1   ------->  17" || fail "track 1 not on output 17"
send Right
wait_for "  1   ------->  18" || fail "right did not step the output"
send Escape
wait_gone "Midi and Blaster" || fail "ESC did not leave the mapping screen"
wait_for "$HELP" || fail "editor not back after the mapping screen"
send M-m
wait_for "Midi and Blaster" || fail "Alt-M did not reopen the mapping screen"
wait_for "  1   ------->  18" || fail "the new routing is not kept"
send Escape
wait_gone "Midi and Blaster" || fail "ESC did not leave the mapping screen again"

# Arrangement: entry 1 from page 1 to page 2, kept when reopened.
send M-b
wait_for "Build" || fail "Alt-B did not open the arrangement editor"
wait_for "    1-1" || fail "entry 1 not shown"
send Right
wait_for "    1-2" || fail "right did not step entry 1"
send Escape
wait_gone "   Build" || fail "ESC did not leave the arrangement editor"
send M-b
wait_for "    1-2" || fail "the arrangement change is not kept"
send Escape
wait_gone "   Build" || fail "ESC did not leave the arrangement editor again"

# Voice editor: modulator multiplier of channel 1 from 0 to 1, kept.
send M-s
wait_for "Sound number for edit : 1" || fail "Alt-S did not open the voice editor"
wait_for "Modulator multiplier     :  0 " || fail "multiplier not 0 after the reset"
send Right
wait_for "Modulator multiplier     :  1 " || fail "right did not step the byte"
send Escape
wait_gone "Sound number for edit" || fail "ESC did not leave the voice editor"
send M-s
wait_for "Modulator multiplier     :  1 " || fail "the voice change is not kept"
send Escape
wait_gone "Sound number for edit" || fail "ESC did not leave the voice editor again"

# Page copy: a note on page 1 is on page 2 after the copy, not before.
wait_for "$HELP" || fail "editor not back"
send c 4
wait_for "C 4" || fail "typed note not shown"
send PageDown
wait_for "Page 2 " || fail "PgDn did not show page 2"
pane | grep -qF "C 4" && fail "page 2 is not empty before the copy"
send PageUp
wait_for "Page 1 " || fail "PgUp did not show page 1"
wait_for "C 4" || fail "page 1 lost its note"
send M-c
wait_for "Copy page 1 to page 2" || fail "Alt-C did not open the page copy"
send Enter
wait_for "Copy page 1 to page 2" || fail "copy line not back after the copy"
send Escape
wait_gone "Copy page" || fail "ESC did not leave the page copy"
wait_for "Page 1 " || fail "the editor is not on the source page after the copy"
send PageDown
wait_for "Page 2 " || fail "PgDn did not show page 2 after the copy"
pane | grep -qF "C 4" || fail "the copied note is not on page 2"

send M-q
wait_for "Are you really sure ? (Y/N)" || fail "quit dialog not shown"
send y
wait_for "EXIT=0" || fail "program did not end with code 0"
echo "screens roundtrip passed"
