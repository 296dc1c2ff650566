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
[ -x /usr/bin/jackd ] || { echo "jackd not installed: skipped"; exit 0; }
/usr/bin/python3 -c "import rtmidi" 2>/dev/null || fail "python3-rtmidi is not installed"

export JACK_DEFAULT_SERVER=midi-in-e2e-$$ JACK_NO_START_SERVER=1
# No real-time scheduling: an account without that right still runs it.
/usr/bin/jackd -r -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 1024 >/dev/null 2>&1 &
JACKD=$!
trap 'kill ${KEYBOARD_PID:-} $JACKD 2>/dev/null; wait $JACKD 2>/dev/null; e2e_cleanup' EXIT
# The server is up when it takes a client and its port (just started, it
# takes a client a moment before it takes the client's first port).
jack_up() {
  /usr/bin/python3 -c 'import rtmidi; rtmidi.MidiOut(rtmidi.API_UNIX_JACK, name="e2e-probe").open_virtual_port("probe")' \
    >/dev/null 2>&1
}
wait_until "$E2E_WAIT" jack_up || fail "jackd did not start"

# A JACK keyboard connected to the editor's MIDI input port: it plays each
# note number written to it (a note-on, then its note-off).
start_keyboard() {
  coproc KEYBOARD { /usr/bin/python3 -u -c '
import sys, rtmidi
out = rtmidi.MidiOut(rtmidi.API_UNIX_JACK, name="e2e-keyboard")
ports = [i for i, name in enumerate(out.get_ports()) if name.endswith(":midi_in")]
if not ports:
    sys.exit("no midi_in port")
out.open_port(ports[0])
print("ready")
for line in sys.stdin:
    note = int(line)
    out.send_message([0x90, note, 100])
    out.send_message([0x80, note, 0])
'; }
  local answer
  read -r -t "$E2E_WAIT" answer <&"${KEYBOARD[0]}" && [ "$answer" = ready ]
}
play_note() { echo "$1" >&"${KEYBOARD[1]}"; }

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
