# Shared plumbing of the end-to-end scripts that drive the program in a real
# terminal (tmux). Source it, then call e2e_setup with the script's own
# socket name and its arguments:
#   . "$(dirname "$0")/lib/tmux_session.sh"
#   e2e_setup editor-e2e "$@"
# It sets BIN, DRIVE, WORK (a temporary folder), ROOT (a copy of the bundled
# drive in WORK), TMUX_CMD and SESSION, and removes all of it on exit.

# Columns of the pane are counted in characters (the frame's box characters
# are several bytes each), whatever locale the suite was started in.
export LC_ALL=C.UTF-8

# The limit in seconds of a wait that should succeed: generous, as the suite
# runs two at a time next to heavy unit tests on a small machine.
E2E_WAIT=15

# Reads the binary and the bundled drive, opens a tmux server on socket $1
# (one per script, so scripts never share one), copies the drive, and
# arranges the cleanup.
e2e_setup() {
  [ $# -ge 3 ] || { echo "usage: e2e_setup SOCKET BINARY BUNDLED_DRIVE" >&2; exit 2; }
  BIN=$2
  DRIVE=$3
  # The panes run their commands in a plain shell: an account for services
  # may have none of its own to log in with.
  TMUX_CMD=(env SHELL=/bin/sh tmux -L "$1-$$" -f /dev/null)
  WORK=$(mktemp -d "/tmp/sambre-$1-XXXXXX")
  ROOT=$WORK/drive
  cp -r "$DRIVE" "$ROOT"
  SESSION=""
  RUNS=0
  trap e2e_cleanup EXIT
}

# Ends the tmux server of the script and removes its temporary folder.
e2e_cleanup() {
  "${TMUX_CMD[@]}" kill-server 2>/dev/null
  rm -rf "$WORK"
}

# Starts the program in a fresh 80x25 pane under the terminal type $1 with
# the options that follow (--root, --audio=none and --midi=none are given),
# in the environment that E2E_ENV adds (NAME=VALUE ...).
# After it ends, the pane shows EXIT= with its exit code, then the terminal
# modes it left (icanon or -icanon, echo or -echo). The session of the run
# before is closed once the new one is up, so the server lives on.
e2e_start_with() {
  local term=$1 previous=$SESSION
  shift
  RUNS=$((RUNS + 1))
  SESSION=e2e$RUNS
  "${TMUX_CMD[@]}" new-session -d -s "$SESSION" -x 80 -y 25 \
    "TERM=$term ${E2E_ENV:-} '$BIN' --root='$ROOT' --audio=none --midi=none $*; echo EXIT=\$?;
     stty -a | tr ' ' '\n' | grep -x -e icanon -e -icanon -e echo -e -echo | tr '\n' ' '; echo; sleep 60"
  [ -n "$previous" ] && "${TMUX_CMD[@]}" kill-session -t "$previous"
  return 0
}

# Starts the program as e2e_start_with does, under tmux-256color with
# --quick-start and the options given.
e2e_start() { e2e_start_with tmux-256color --quick-start "$@"; }

# The line of terminal modes the pane shows after EXIT= (it comes a moment
# after EXIT=, once stty has run).
modes_shown() { pane | grep -qE '^-?icanon -?echo'; }
# Waits for that line; true if it says the modes were restored.
modes_restored() { wait_until "$E2E_WAIT" modes_shown && pane | grep -q "^icanon echo"; }

# The process id of the program running in the pane (empty if none).
program_pid() { pgrep -P "$(flags '#{pane_pid}')" -x sambrelovintrax; }

# The text of the pane.
pane() { "${TMUX_CMD[@]}" capture-pane -p -t "$SESSION"; }
# Row $1 of the pane (from 1).
row() { pane | sed -n "$1p"; }
# Row $1 with its colours, as escape sequences.
coloured_row() { "${TMUX_CMD[@]}" capture-pane -p -e -t "$SESSION" | sed -n "$1p"; }
# $3 characters of row $2 from column $1 (characters, not bytes, under a
# UTF-8 locale).
cells() { local line; line=$(row "$2"); echo "${line:$(($1 - 1)):$3}"; }
# A tmux format of the pane, such as '#{alternate_on}'.
flags() { "${TMUX_CMD[@]}" display -p -t "$SESSION" "$1"; }
# The keypad transmit modes of the pane: cursor keys and keypad (11 on).
keypad_modes() { flags '#{keypad_cursor_flag}#{keypad_flag}'; }
# The program has ended and given the terminal back: main screen, no mouse
# reports of any kind, keypad transmit mode off, cursor shown, line modes
# back. $1 names the case.
expect_restored() {
  local at=${1:+$1: }
  [ "$(flags '#{alternate_on}')" = 0 ] || fail "${at}alternate screen still on after exit"
  [ "$(flags '#{mouse_button_flag}#{mouse_all_flag}#{mouse_sgr_flag}#{mouse_any_flag}')" = 0000 ] ||
    fail "${at}mouse reports still on after exit"
  [ "$(keypad_modes)" = 00 ] || fail "${at}keypad transmit mode still on after exit"
  [ "$(flags '#{cursor_flag}')" = 1 ] || fail "${at}cursor still hidden after exit"
  modes_restored || fail "${at}terminal modes not restored"
}
# Sends keys to the pane, as tmux send-keys takes them.
send() { "${TMUX_CMD[@]}" send-keys -t "$SESSION" "$@"; }

# Names the failed check, shows the pane (if it is still there) and ends
# the script with exit code 1.
fail() {
  echo "FAIL: $*"
  echo "--- pane:"
  pane 2>/dev/null
  exit 1
}

# Runs the command after $1 until it succeeds, up to $1 seconds; fails if it
# never does.
wait_until() {
  local limit=$1 i
  shift
  for ((i = 0; i < limit * 20; i++)); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

# The pane shows one of the texts.
shows() {
  local patterns=() text
  for text in "$@"; do patterns+=(-e "$text"); done
  pane | grep -qF "${patterns[@]}"
}
# The pane does not show the text.
hides() { ! shows "$1"; }

# Waits up to $2 seconds (default E2E_WAIT) for the text to be on the pane.
wait_for() { wait_until "${2:-$E2E_WAIT}" shows "$1"; }
# Waits up to $2 seconds (default E2E_WAIT) for the text to leave the pane.
wait_gone() { wait_until "${2:-$E2E_WAIT}" hides "$1"; }

# $3 characters of row $2 from column $1 read $4.
cells_read() { [ "$(cells "$1" "$2" "$3")" = "$4" ]; }
# Waits until $3 characters of row $2 from column $1 read $4.
wait_cells() { wait_until "$E2E_WAIT" cells_read "$@"; }
