# A JACK server of the test's own on its dummy backend, and a MIDI keyboard
# (python's rtmidi) connected to the editor's MIDI input port. Sourced after
# tmux_session.sh.

# start_jack NAME PERIOD: the server, and the cleanup that ends it.
start_jack() {
  [ -x /usr/bin/jackd ] || { echo "jackd not installed: skipped"; exit 0; }
  /usr/bin/python3 -c "import rtmidi" 2>/dev/null || fail "python3-rtmidi is not installed"
  export JACK_DEFAULT_SERVER=$1-$$ JACK_NO_START_SERVER=1
  # No real-time scheduling: an account without that right still runs it.
  /usr/bin/jackd -r -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p "$2" >/dev/null 2>&1 &
  JACKD=$!
  trap 'kill ${KEYBOARD_PID:-} $JACKD 2>/dev/null; wait $JACKD 2>/dev/null; e2e_cleanup' EXIT
  wait_until "$E2E_WAIT" jack_up || fail "jackd did not start"
}

# The server is up when it takes a client and its port (just started, it
# takes a client a moment before it takes the client's first port).
jack_up() {
  /usr/bin/python3 -c 'import rtmidi; rtmidi.MidiOut(rtmidi.API_UNIX_JACK, name="e2e-probe").open_virtual_port("probe")' \
    >/dev/null 2>&1
}

# start_keyboard [HOLD_S]: the keyboard plays each note number written to
# it (play_note N): a note-on, then after HOLD_S seconds (default none) its
# note-off.
start_keyboard() {
  coproc KEYBOARD { /usr/bin/python3 -u -c '
import sys, time, rtmidi
hold = float(sys.argv[1])
out = rtmidi.MidiOut(rtmidi.API_UNIX_JACK, name="e2e-keyboard")
ports = [i for i, name in enumerate(out.get_ports()) if name.endswith(":midi_in")]
if not ports:
    sys.exit("no midi_in port")
out.open_port(ports[0])
print("ready")
for line in sys.stdin:
    note = int(line)
    out.send_message([0x90, note, 100])
    if hold:
        time.sleep(hold)
    out.send_message([0x80, note, 0])
' "${1:-0}"; }
  local answer
  read -r -t "$E2E_WAIT" answer <&"${KEYBOARD[0]}" && [ "$answer" = ready ]
}
play_note() { echo "$1" >&"${KEYBOARD[1]}"; }
