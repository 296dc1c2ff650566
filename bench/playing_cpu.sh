#!/bin/bash
# Processor time of the editor while it plays DEMO1 with sound (SDL's dummy
# audio driver and the built-in synthesizer), against the FM core and the
# synthesizer alone on the same stretch of the song (target: at most 1.25
# times). Prints the share of each thread too, and the FM core and the
# synthesizer alone once more, paced as the device paces the editor: a
# buffer's work when its time comes, sleeping between (on a virtual machine
# that sleep alone can more than double the cost of the same work).
# Usage: [FRAMES=N] bench/playing_cpu.sh [BINARY [BUNDLED_DRIVE]]
# FRAMES: the audio buffer (--audio-buffer), 256 unless given.
set -u
HERE=$(cd "$(dirname "$0")/.." && pwd)
BIN=${1:-$HERE/build/sambrelovintrax}
DRIVE=${2:-$(dirname "$BIN")/drive}
ALONE=$(dirname "$BIN")/bench/bench_render_speed
SECONDS_PLAYED=20
FRAMES=${FRAMES:-256}
TMUX_NAME=playing-bench
WORK_PREFIX=sambre-playing
source "$HERE/bench/tmux_session.sh"
cp -r "$DRIVE" "$WORK/drive"

"${TMUX_CMD[@]}" new-session -d -s bench -x 80 -y 25 \
  "exec env SDL_AUDIODRIVER=dummy TERM=tmux-256color '$BIN' --root='$WORK/drive' --quick-start --midi=synth --no-mouse --audio-buffer=$FRAMES"
wait_for "Press any key to continue..."
send x
wait_for "Song name for edit"
send M-l
wait_for "Use"
send Enter
wait_for "Song name for edit : DEMO1"
PID=$("${TMUX_CMD[@]}" display -p -t bench '#{pane_pid}')
# Nanoseconds on a processor, per thread (field 1 of schedstat).
thread_times() { for t in /proc/"$PID"/task/*; do echo "$(basename "$t") $(cat "$t/comm") $(cut -d' ' -f1 "$t/schedstat")"; done; }
send M-p
wait_for "ESC - stop play..."
before=$(thread_times)
start=$(date +%s.%N)
sleep "$SECONDS_PLAYED"
after=$(thread_times)
end=$(date +%s.%N)
pane | grep -qF "ESC - stop play..." || echo "the song stopped before the measurement ended" >&2
send Escape
played=$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')
live=$(join <(echo "$before" | sort) <(echo "$after" | sort) | awk -v s="$played" '
  { share = ($5 - $3) / 1e7 / s; total += share; printf "  thread %s %s: %.2f%% of a core\n", $1, $2, share > "/dev/stderr" }
  END { printf "%.3f", total }')
echo "playing DEMO1 for $played s: $live% of a core in all"
alone_lines=$("$ALONE" alone DEMO1 "$SECONDS_PLAYED" "$FRAMES")
echo "$alone_lines"
alone=$(echo "$alone_lines" | sed -nE 's/.*alone: ([0-9.]+)%.*/\1/p')
paced=$(echo "$alone_lines" | sed -nE 's/.*frames at 48 kHz: ([0-9.]+)%.*/\1/p')
awk -v l="$live" -v a="$alone" -v p="$paced" -v f="$FRAMES" 'BEGIN {
  printf "ratio: %.2f (target at most 1.25)\n", l / a
  printf "ratio to the same work paced in %d-frame buffers: %.2f\n", f, l / p }'
