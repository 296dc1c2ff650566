#!/bin/bash
# The program shell in a real terminal (tmux): start-up screens, the base
# screen, help, the quit dialog both ways, the end screen that stays in the
# terminal, a resize below 80x25 and back, the same session under three
# terminal types, SIGTERM, and standard input that is not a terminal.
# Usage: shell_session.sh BINARY BUNDLED_DRIVE
set -u
. "$(dirname "$0")/lib/tmux_session.sh"
e2e_setup term-e2e "$@"

# Alt-Q answered with $2 ends the program with exit code 0, the end screen
# left in the restored terminal; $1 names the case in failures.
quit_and_expect_bye() {
  send M-q
  wait_for "TERMINATE PROGRAM" || fail "$1: Alt-Q did not open the quit dialog"
  send "$2"
  wait_for "EXIT=" || fail "$1: program did not end after $2"
  pane | grep -q "^EXIT=0$" || fail "$1: exit code not 0 after a confirmed quit"
  pane | grep -qF "Bye bye...." || fail "$1: end screen not left in the terminal"
  expect_restored
}


BASE_HEADER=" Sambrelovintrax V.0.3"
HELP_LINE="[PgUp/PgDn]-Page [←↑↓→]-Move cursor  [Home]-First note            [ALT+Q] Quit"

expect_base_screen() {
  wait_for "$HELP_LINE" || fail "help line missing"
  row 1 | grep -q "^$BASE_HEADER" || fail "header line missing"
  row 1 | grep -qF " Song name for edit : Temp" || fail "song-name line missing"
  [ "$(row 25)" = "$HELP_LINE" ] || fail "help line not on row 25"
}

# --- start-up screens, help, quit answered N then Y -----------------------
e2e_start
wait_for "Press any key to continue..." || fail "introduction window not shown"
row 3 | grep -q "^ ╔═══" || fail "introduction frame missing"
pane | grep -qF "This program is so beautiful..." || fail "introduction text missing"
# A quick start has no countdown: the device notices stay with the introduction.
for notice in "Audio: off" "MIDI: off" "Mouse: "; do
  pane | grep -qF "$notice" || fail "the introduction does not show \"$notice\""
done
[ "$(flags '#{mouse_all_flag}#{mouse_sgr_flag}')" = 11 ] || fail "any-event mouse reports not turned on"
send x
expect_base_screen

# With the pattern editor built, its frame is on row 2 and H opens the help;
# without it the key only comes back to the command loop.
if row 2 | grep -qF "╗╔"; then
  send H
  wait_for "HELP" || fail "H did not open the help screen"
  row 3 | grep -qF " EDITOR:" || fail "help window text missing"
  pane | grep -qF "E X I T" || fail "help box missing"
  send Escape
  wait_gone " EDITOR:" || fail "Esc did not close the help screen"
  expect_base_screen
else
  echo "note: pattern editor not built yet; the help screen is not reachable"
  send H
  expect_base_screen
fi

send M-q
wait_for "TERMINATE PROGRAM" || fail "Alt-Q did not open the quit dialog"
wait_for "Are you really sure ? (Y/N)" || fail "quit question missing"
send n
wait_gone "TERMINATE PROGRAM" || fail "N did not close the quit dialog"
expect_base_screen

# Too small a terminal: a notice; the screen comes back at 80x25.
"${TMUX_CMD[@]}" resize-window -t "$SESSION" -x 60 -y 20
wait_for "at least 80 columns and 25 rows" || fail "no notice in a 60x20 terminal"
pane | grep -qF "Keys are ignored until then." || fail "the notice does not say keys are ignored"
# A key typed meanwhile does nothing unseen.
send M-q
sleep 0.3
"${TMUX_CMD[@]}" resize-window -t "$SESSION" -x 80 -y 25
expect_base_screen
hides "TERMINATE PROGRAM" || fail "Alt-Q typed into the too-small terminal was acted on"

quit_and_expect_bye "second Alt-Q" Y

# --- the same session under the other terminal types ----------------------
# Ctrl-C is a plain key: it closes the introduction like any other.
for term_key in screen:C-c xterm-256color:Enter; do
  term=${term_key%%:*}
  e2e_start_with "$term" --quick-start
  wait_for "Press any key to continue..." || fail "$term: introduction window not shown"
  send "${term_key##*:}"
  expect_base_screen
  quit_and_expect_bye "$term" y
done

# --- credits while the start-up works in real time; SIGTERM -----------------
# Without --quick-start the timing calibration runs on the real clock under
# the credits screen. A build whose start-up never waits shows the
# introduction at once; the credits then cannot be seen in a terminal.
e2e_start_with tmux-256color
wait_until "$E2E_WAIT" shows "Version 0.3" "Press any key to continue..."
if pane | grep -qF "Version 0.3"; then
  row 2 | grep -q "^ *Sambrelovintrax" || fail "credits title row missing"
  [ "$(row 4)" = "                                 Version 0.3" ] || fail "credits version row wrong"
else
  wait_for "Press any key to continue..." || fail "neither credits nor introduction shown"
  echo "note: start-up did not wait in real time; credits screen not visible"
fi
PID=$(program_pid)
[ -n "$PID" ] || fail "program process not found"
kill -TERM "$PID"
wait_for "EXIT=" || fail "program did not end on SIGTERM"
pane | grep -q "^EXIT=143$" || fail "exit code after SIGTERM not 143"
expect_restored
# Stopped before any song was made: nothing to rescue.
[ -e "$ROOT/editor/songdata/RESCUE.sod" ] && fail "a stop during the start-up wrote a rescue file"

# --- SIGHUP ends it the same way; a crash signal restores, then crashes ---
for sig_code in HUP:129 SEGV:139 ABRT:134; do
  e2e_start
  wait_for "Press any key to continue..." || fail "introduction window not shown (SIG${sig_code%%:*} run)"
  kill -"${sig_code%%:*}" "$(program_pid)"
  wait_for "EXIT=" || fail "program did not end on SIG${sig_code%%:*}"
  pane | grep -q "^EXIT=${sig_code##*:}$" || fail "exit code after SIG${sig_code%%:*} not ${sig_code##*:}"
  expect_restored
done

# --- SIGTERM with an unsaved song: the song is rescued ----------------------
e2e_start
wait_for "Press any key to continue..." || fail "introduction window not shown (rescue run)"
send x
expect_base_screen
send c 4
wait_for "C 4" || fail "typed note not shown"
kill -TERM "$(program_pid)"
wait_for "EXIT=" || fail "program did not end on SIGTERM (rescue run)"
pane | grep -q "^EXIT=143$" || fail "exit code after SIGTERM not 143 (rescue run)"
pane | grep -qF "RESCUE.sod" || fail "no rescue message after SIGTERM"
[ -s "$ROOT/editor/songdata/RESCUE.sod" ] || fail "rescue file not written"
expect_restored

# --- standard input that is not a terminal, and no display for a window -----
env -u DISPLAY -u WAYLAND_DISPLAY "$BIN" --root="$ROOT" --quick-start --audio=none --midi=none </dev/null >"$WORK/out" 2>"$WORK/err"
code=$?
[ "$code" = 2 ] || { echo "FAIL: exit code $code without a terminal (expected 2)"; exit 1; }
grep -q "not a terminal" "$WORK/err" || { echo "FAIL: no message without a terminal"; cat "$WORK/err"; exit 1; }

echo "shell session: all checks passed"
