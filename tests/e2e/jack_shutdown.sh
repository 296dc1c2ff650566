#!/bin/bash
# A JACK server that goes away under the editor (a dummy server ended with
# SIGTERM), once while a song plays to --midi=jack and once with only
# --midi-in=jack open: the editor goes on without the port, says so on the
# status line, takes keys, and quits the normal way with exit code 0.
# Usage: jack_shutdown.sh BINARY BUNDLED_DRIVE
set -u
. "$(dirname "$0")/lib/tmux_session.sh"
e2e_setup jack-gone-e2e "$@"
[ -x /usr/bin/jackd ] || { echo "jackd not installed: skipped"; exit 0; }
/usr/bin/python3 -c "import rtmidi" 2>/dev/null || fail "python3-rtmidi is not installed"

export JACK_DEFAULT_SERVER=jack-gone-e2e-$$ JACK_NO_START_SERVER=1
JACKD=""
trap '[ -n "$JACKD" ] && kill $JACKD 2>/dev/null; wait 2>/dev/null; e2e_cleanup' EXIT

# Starts a dummy server and waits until it takes a client and its port.
start_jack() {
  # No real-time scheduling: an account without that right still runs it.
  /usr/bin/jackd -r -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 1024 >/dev/null 2>&1 &
  JACKD=$!
  wait_until "$E2E_WAIT" jack_up || fail "jackd did not start"
}
# The server is up when it takes a client and its port (just started, it
# takes a client a moment before it takes the client's first port).
jack_up() {
  /usr/bin/python3 -c 'import rtmidi; rtmidi.MidiOut(rtmidi.API_UNIX_JACK, name="e2e-probe").open_virtual_port("probe")' \
    >/dev/null 2>&1
}
stop_jack() {
  kill -TERM "$JACKD"
  wait "$JACKD" 2>/dev/null
  JACKD=""
}

# The editor, still running, shows the notice, takes a note, and quits.
goes_on_and_quits() {
  wait_for "$1" || fail "$2: no notice '$1' on the status line"
  [ -n "$(program_pid)" ] || fail "$2: the editor ended"
  send c 4
  wait_for "C 4" || fail "$2: a note typed after the server went is not shown"
  send M-q
  wait_for "TERMINATE PROGRAM" || fail "$2: Alt-Q did not open the quit dialog"
  send y
  wait_for "EXIT=" || fail "$2: the editor did not end"
  pane | grep -q "^EXIT=0$" || fail "$2: exit code not 0"
  expect_restored "$2"
}

# --- while a song plays to JACK ------------------------------------------
start_jack
e2e_start --midi=jack
wait_for "Press any key to continue..." || fail "play: introduction window not shown"
send x
wait_for "Song name for edit : " || fail "play: base screen not shown"
send M-l
wait_for "DEMO1" || fail "play: picker does not list DEMO1"
send Enter
wait_for "Song name for edit : DEMO1" || fail "play: DEMO1 not loaded"
send M-p
wait_for "ESC - stop play" || fail "play: Alt-P did not play"
stop_jack
sleep 0.5
[ -n "$(program_pid)" ] || fail "play: the editor ended with the server"
send Escape
wait_gone "ESC - stop play" || fail "play: Esc did not stop the play"
goes_on_and_quits "JACK gone: MIDI none" "play"

# --- with the MIDI input open --------------------------------------------
start_jack
e2e_start --midi-in=jack
wait_for "Press any key to continue..." || fail "MIDI in: introduction window not shown"
send x
wait_for " Wait note or command " || fail "MIDI in: status prompt missing"
stop_jack
goes_on_and_quits "JACK gone: MIDI in off" "MIDI in"
echo "jack_shutdown: ok"
