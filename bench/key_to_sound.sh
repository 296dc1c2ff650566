#!/bin/bash
# Key-to-sound time on a real-time device: a PulseAudio server of our own
# (no real sound card needed) with a null sink, SDL's pulseaudio driver,
# buffers of 256 and 1024 frames; bench_key_to_sound does the measuring.
# Usage: bench/key_to_sound.sh [BUILD_DIR [NOTES]]
set -eu
HERE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$HERE/build}
NOTES=${2:-30}
WORK=$(mktemp -d /tmp/sambre-latency.XXXXXX)
cleanup() {
  [ -n "${PA_PID:-}" ] && kill "$PA_PID" 2>/dev/null && wait "$PA_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$WORK HOME=$WORK PULSE_SERVER=unix:$WORK/pulse.sock
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes --use-pid-file=no --system=no \
  -L "module-null-sink sink_name=bench rate=48000" \
  -L "module-native-protocol-unix auth-anonymous=1 socket=$WORK/pulse.sock" \
  --log-target=file:"$WORK/pulse.log" &
PA_PID=$!
for _ in $(seq 100); do [ -S "$WORK/pulse.sock" ] && break; sleep 0.05; done
[ -S "$WORK/pulse.sock" ] || { echo "pulseaudio did not start" >&2; cat "$WORK/pulse.log" >&2; exit 1; }
for phase in linear minimum; do
  for frames in 256 1024; do
    SDL_AUDIODRIVER=pulseaudio "$BUILD/bench/bench_key_to_sound" "$frames" "$NOTES" "$phase"
  done
done
