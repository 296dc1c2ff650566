#!/bin/bash
# Playing in a real terminal (tmux): Alt-P shows the stop hint and the rows
# scrolling in the play window, Esc stops and the editor comes back. Then
# rendering without a terminal: a demo song to WAV, and a damaged song that
# fails with exit code 1 and leaves no file.
# Usage: player_play.sh BINARY BUNDLED_DRIVE
set -u
export LC_ALL=C.UTF-8
BIN=$1
DRIVE=$2
SOCKET=player-e2e
TMUX_CMD=(tmux -L "$SOCKET" -f /dev/null)
WORK=$(mktemp -d /tmp/sambre-player-e2e-XXXXXX)
ROOT=$WORK/drive
cp -r "$DRIVE" "$ROOT"
SESSION=player

cleanup() {
  "${TMUX_CMD[@]}" kill-server 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

pane() { "${TMUX_CMD[@]}" capture-pane -p -t "$SESSION"; }
row() { pane | sed -n "$1p"; }
send() { "${TMUX_CMD[@]}" send-keys -t "$SESSION" "$@"; }
fail() {
  echo "FAIL: $*"
  echo "--- pane:"
  pane 2>/dev/null
  exit 1
}
wait_for() {
  local text=$1 limit=${2:-5} i
  for ((i = 0; i < limit * 20; i++)); do
    pane | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  return 1
}

# --- playing in the terminal
"${TMUX_CMD[@]}" new-session -d -s "$SESSION" -x 80 -y 25 \
  "exec env TERM=tmux-256color '$BIN' --root='$ROOT' --quick-start --audio=none --midi=none --no-mouse"
wait_for "Press any key to continue..." 10 || fail "no introduction window"
send x
wait_for "Song name for edit" 5 || fail "no editor"
send M-p
wait_for "ESC - stop play..." 5 || fail "Alt-P shows no stop hint"
# Rows scroll in: the bottom line of the play window ends in a row index.
sleep 1
played=$(row 23)
echo "$played" | grep -qE -- '- +- +[0-9]+ *║?$' || echo "$played" | grep -qE -- ' - .* [0-9]+' ||
  fail "no played row in the play window: '$played'"
index_before=$(echo "$played" | grep -oE '[0-9]+ *[^0-9]*$' | grep -oE '[0-9]+')
sleep 0.6
index_after=$(row 23 | grep -oE '[0-9]+ *[^0-9]*$' | grep -oE '[0-9]+')
[ "${index_after:-0}" -gt "${index_before:-0}" ] || fail "the rows do not advance ($index_before, $index_after)"
send Escape
for ((i = 0; i < 40; i++)); do
  pane | grep -qF "ESC - stop play..." || break
  sleep 0.05
done
pane | grep -qF "ESC - stop play..." && fail "Esc does not stop playing"
wait_for "Song name for edit" 5 || fail "the editor does not come back after playing"
send M-q
wait_for "Are you really sure" 5 || fail "no quit question"
send y
sleep 0.3

# --- rendering
song=$(ls "$ROOT"/editor/songdata/*.sod 2>/dev/null | head -1)
[ -n "$song" ] || fail "no demo song in the bundled drive"
"$BIN" --root="$ROOT" --render="$song" --out="$WORK/demo.wav" --seconds=20 2>"$WORK/render.log" ||
  fail "the render failed: $(cat "$WORK/render.log")"
[ -s "$WORK/demo.wav" ] || fail "no audio file"
grep -qE "rows played" "$WORK/render.log" || fail "no summary: $(cat "$WORK/render.log")"
head -c 100 "$song" >"$WORK/damaged.sod"
if "$BIN" --root="$ROOT" --render="$WORK/damaged.sod" --out="$WORK/damaged.wav" 2>"$WORK/damaged.log"; then
  fail "a damaged song renders"
fi
[ -e "$WORK/damaged.wav" ] && fail "a failed render leaves a file"
grep -q "not a song file" "$WORK/damaged.log" || fail "no clear message: $(cat "$WORK/damaged.log")"
echo "OK"
