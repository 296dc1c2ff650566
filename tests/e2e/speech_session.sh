#!/bin/bash
# The screen-reader mode in a real terminal (tmux): with --speech and
# --announce on a FIFO, a scripted run over the screens and dialogs; after
# each key one announcement line arrives, the cursor tmux reports stands on
# the cell that the line names, nothing blinks, and nothing is told while
# the song plays. Then speech-dispatcher started here (its dummy output
# module) takes the editor's speech, and with none running the start-up
# notice says so.
# Usage: speech_session.sh BINARY BUNDLED_DRIVE
set -u
. "$(dirname "$0")/lib/tmux_session.sh"
e2e_setup speech-e2e "$@"
FIFO=$WORK/announce
mkfifo "$FIFO"
# No speech-dispatcher answers at first, whatever runs on this machine.
E2E_ENV="SPEECHD_ADDRESS=unix_socket:$WORK/no-server.sock"

# The reader of the FIFO: each line with the time it arrived. It holds the
# FIFO open for writing too, so it reads on when one editor has ended and
# the next has not yet begun.
python3 -u -c '
import os, sys, time
with os.fdopen(os.open(sys.argv[1], os.O_RDWR), "rb") as fifo, open(sys.argv[2], "w") as out:
    open(sys.argv[2] + ".open", "w").close()
    for line in fifo:
        out.write("%.6f %s\n" % (time.monotonic(), line.decode("utf-8").rstrip("\n")))
        out.flush()
' "$FIFO" "$WORK/lines" &
READER=$!
wait_until "$E2E_WAIT" test -e "$WORK/lines.open" || fail "the FIFO's reader did not start"
trap 'kill $READER 2>/dev/null; e2e_cleanup' EXIT

e2e_start --speech --announce="$FIFO"
wait_for "Press any key to continue..." || fail "introduction window not shown"
wait_until "$E2E_WAIT" test -s "$WORK/lines" || fail "the start-up screens were not told"
grep -qF "Press any key to continue..." "$WORK/lines" || fail "the introduction was not read as text"
grep -qF "Speech: speech-dispatcher is not running" "$WORK/lines" ||
  fail "the notice did not say that speech-dispatcher is not running: $(cat "$WORK/lines")"

python3 "$(dirname "$0")/lib/speech_keys.py" "$WORK/lines" "$SESSION" "${TMUX_CMD[@]}" || fail "the scripted keys"

# --- speech-dispatcher of our own, with its dummy output module -----------
SPD=$WORK/spd
mkdir -p "$SPD/conf" "$SPD/log"
printf 'AddModule "dummy" "sd_dummy" ""\nDefaultModule dummy\nAudioOutputMethod "libao"\n' >"$SPD/conf/speechd.conf"
speech-dispatcher -s -t 0 -l 5 -C "$SPD/conf" -L "$SPD/log" -S "$SPD/speechd.sock" -P "$SPD/pid" \
  >"$SPD/out" 2>&1 &
SPD_PID=$!
trap 'kill $READER $SPD_PID 2>/dev/null; e2e_cleanup' EXIT
wait_until "$E2E_WAIT" test -S "$SPD/speechd.sock" || fail "speech-dispatcher did not start: $(cat "$SPD/out")"
E2E_ENV="SPEECHD_ADDRESS=unix_socket:$SPD/speechd.sock"
e2e_start --speech
wait_for "Press any key to continue..." || fail "introduction window not shown with speech"
wait_for "Speech: speech-dispatcher" || fail "no speech notice"
hides "not running" || fail "speech-dispatcher runs, and the notice says it does not"
send x
wait_for " Wait note or command " || fail "pattern editor not shown"
send Down
said() { grep -rqF "Page 1, line 1, track 1: note off" "$SPD/log"; }
wait_until "$E2E_WAIT" said || fail "speech-dispatcher did not get the editor's words: $(tail -20 "$SPD/log"/*.log)"
send M-q
wait_for "TERMINATE PROGRAM" || fail "Alt-Q did not open the quit dialog"
send y
wait_for "EXIT=0" || fail "the editor did not end with speech"
echo PASS
