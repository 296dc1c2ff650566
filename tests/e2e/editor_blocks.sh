#!/bin/bash
# Blocks in a real terminal (tmux), under an eight-colour and a 256-colour
# terminal type: every block key arrives through the terminal's raw mode
# (none is taken for flow control, a signal or line editing), the marked
# cells are coloured apart from the others and from the cursor, cell by
# cell as the pane shows them, and once unmarked the screen is the one
# never marked, colours included. A drag of the mouse marks a block, a
# click does not.
# Usage: editor_blocks.sh BINARY BUNDLED_DRIVE
set -u
export LC_ALL=C.UTF-8  # columns of the pane counted in characters
. "$(dirname "$0")/lib/tmux_session.sh"
e2e_setup editor-blocks-e2e "$@"

# The colours of each cell of row $1, one line per column: foreground,
# background and bold, as the pane's escape sequences leave them.
cell_styles() {
  "${TMUX_CMD[@]}" capture-pane -p -e -t "$SESSION" | sed -n "$1p" | python3 -c '
import re, sys
fg = bg = "default"
bold = 0
cells = []
for m in re.finditer(r"\x1b\[([0-9;]*)m|(.)", sys.stdin.read().rstrip("\n"), re.S):
    if m.group(2) is not None:
        cells.append(f"{fg}/{bg}/{bold}")
        continue
    ps = [int(p) if p else 0 for p in m.group(1).split(";")]
    k = 0
    while k < len(ps):
        p = ps[k]
        if p == 0:
            fg = bg = "default"
            bold = 0
        elif p == 1:
            bold = 1
        elif p == 22:
            bold = 0
        elif p in (38, 48):
            value = ":".join(map(str, ps[k + 1:k + 3] if ps[k + 1] == 5 else ps[k + 1:k + 5]))
            k += 2 if ps[k + 1] == 5 else 4
            fg, bg = (value, bg) if p == 38 else (fg, value)
        elif 30 <= p <= 37 or 90 <= p <= 97:
            fg = str(p)
        elif p == 39:
            fg = "default"
        elif 40 <= p <= 47 or 100 <= p <= 107:
            bg = str(p)
        elif p == 49:
            bg = "default"
        k += 1
print("\n".join(cells))'
}
# The style of the cell in column $1 of row $2.
style_at() { cell_styles "$2" | sed -n "$1p"; }
# The three cells of track $1 on page line $2 share one style; it is printed.
track_cell_style() {
  local column=$((4 * $1 + 6)) row=$((5 + $2)) styles
  styles=$(cell_styles "$row" | sed -n "${column},$((column + 2))p" | sort -u)
  [ "$(echo "$styles" | wc -l)" = 1 ] || fail "track $1 line $2: its cells differ in colour: $styles"
  echo "$styles"
}
# The note cell of track $1 on page line $2 reads $3.
expect_cell() {
  wait_cells $((4 * $1 + 6)) $((5 + $2)) 3 "$3" ||
    fail "$TERM_NAME: track $1 line $2 shows '$(cells $((4 * $1 + 6)) $((5 + $2)) 3)', not '$3'"
}
# The four cells of track $1, lines 0..3, read $2..$5.
expect_track() {
  local track=$1 line=0 note
  shift
  for note in "$@"; do
    expect_cell "$track" "$line" "$note"
    line=$((line + 1))
  done
}
expect_prompt() { wait_cells 48 23 ${#1} "$1" || fail "$TERM_NAME: prompt place reads '$(cells 48 23 31)', not '$1'"; }
# The whole pane with its colours, but the free memory figure (it moves):
# every row but the status line, and the status line from the prompt on.
screen_but_memory() {
  "${TMUX_CMD[@]}" capture-pane -p -e -t "$SESSION" | sed 23d
  cells 48 23 32
  cell_styles 23 | sed -n 48,80p
}
send_times() {
  local i
  for ((i = 0; i < $1; i++)); do send "$2"; done
}

for TERM_NAME in xterm tmux-256color; do
  e2e_start_with "$TERM_NAME" --quick-start
  wait_for "Press any key to continue..." || fail "$TERM_NAME: introduction window not shown"
  send x
  wait_for " Wait note or command " || fail "$TERM_NAME: editor not shown"
  send c 4 d 4 e 4 f 4
  expect_cell 1 3 "F 4"

  # --- the screen with the cursor on track 3, line 5, never marked ---------
  send Home Down Down Down Down Down Right Right
  wait_cells 9 23 10 "  Page 1  " || fail "$TERM_NAME: status line not shown"
  sleep 0.3
  unmarked=$(screen_but_memory)

  # --- tracks 1 and 2, lines 0..3 marked; the cursor back on track 3, line 5
  send Home C-b Down Down Down Right C-e Down Down Right
  expect_prompt " Block 2 tracks x 4 lines"
  marked=$(track_cell_style 1 0)
  for line in 0 1 2 3; do
    for track in 1 2; do
      [ "$(track_cell_style $track $line)" = "$marked" ] || fail "$TERM_NAME: track $track line $line not marked"
    done
  done
  unmarked_style=$(track_cell_style 3 0)
  cursor_style=$(track_cell_style 3 5)
  [ "$marked" != "$unmarked_style" ] || fail "$TERM_NAME: marked cells look as unmarked ones ($marked)"
  [ "$marked" != "$cursor_style" ] || fail "$TERM_NAME: marked cells look as the cursor ($marked)"
  [ "$(track_cell_style 1 4)" = "$unmarked_style" ] || fail "$TERM_NAME: the line below the block is marked"
  [ "$(style_at 13 5)" != "$marked" ] || fail "$TERM_NAME: the column between two tracks is marked"

  # --- unmarked, the screen is byte for byte the one never marked ----------
  send C-u
  expect_prompt " Wait note or command "
  sleep 0.3
  [ "$(screen_but_memory)" = "$unmarked" ] ||
    fail "$TERM_NAME: the unmarked screen differs from the one never marked"

  # --- each block key arrives and acts --------------------------------------
  send Home C-b Down Down Down C-e  # track 1, lines 0..3
  expect_prompt " Block 1 track x 4 lines"
  send C-k
  expect_prompt " Block copied"
  send Home
  send_times 4 Right
  send C-v
  expect_track 5 "C 4" "D 4" "E 4" "F 4"
  send C-t
  expect_track 1 "C#4" "D#4" "F 4" "F#4"
  send C-g
  expect_track 1 "C 4" "D 4" "E 4" "F 4"
  send C-r
  expect_track 1 "C 5" "D 5" "E 5" "F 5"
  send C-f
  expect_track 1 "C 4" "D 4" "E 4" "F 4"
  send C-x
  expect_track 1 " - " " - " " - " " - "
  send Right C-o  # track 6: every cell empty, all of it mixed in
  expect_track 6 "C 4" "D 4" "E 4" "F 4"
  send Home
  send_times 4 Right
  send C-b Down Down Down C-e C-w
  expect_track 5 " - " " - " " - " " - "
  send C-z
  expect_prompt " Undo: clear block "
  expect_track 5 "C 4" "D 4" "E 4" "F 4"
  send C-u
  expect_prompt " Wait note or command "

  # --- a drag of the left button (SGR reports) marks a block; a click not --
  send -l $'\e[<0;10;5M\e[<0;10;5m'
  sleep 0.3
  expect_prompt " Wait note or command "
  send -l $'\e[<0;10;5M'
  sleep 0.1
  send -l $'\e[<32;14;6M\e[<32;18;7M'
  sleep 0.1
  send -l $'\e[<0;18;7m'
  expect_prompt " Block 3 tracks x 3 lines"
  # (the pointer rests on the cell of track 3, line 2)
  [ "$(track_cell_style 2 1)" = "$marked" ] || fail "$TERM_NAME: the dragged block is not shown"
  send C-u
  expect_prompt " Wait note or command "

  send M-q
  wait_for "TERMINATE PROGRAM" || fail "$TERM_NAME: Alt-Q did not open the quit dialog"
  send y
  wait_for "EXIT=0" || fail "$TERM_NAME: program did not end with exit code 0"
done
echo "editor blocks: ok"
