#!/bin/bash
# The bash completion in an interactive bash with bash-completion loaded,
# typed as a person types: Tab completes an option's value after "=" and as
# the next word, an option name (no space after its "="), and song files,
# leaving out files of other kinds; loading the script changes no shell
# option.
# Usage: bash_completion.sh BINARY BUNDLED_DRIVE
set -u
. "$(dirname "$0")/lib/tmux_session.sh"
e2e_setup completion-e2e "$@"
COMPLETION=$(cd "$(dirname "$0")/../.." && pwd)/packaging/sambrelovintrax.bash-completion
LOADER=/usr/share/bash-completion/bash_completion
[ -r "$LOADER" ] || fail "bash-completion is not installed"

# The script alone, loaded into a shell with its options as bash leaves them.
bash --norc --noprofile -c "before=\$(shopt -p; set +o); . '$COMPLETION'; [ \"\$before\" = \"\$(shopt -p; set +o)\" ]" ||
  fail "loading the completion changes the shell's options"

FILES=$WORK/files
mkdir -p "$FILES/sub"
touch "$FILES/mytune.sod" "$FILES/demo.wav" "$FILES/demo.txt"
SESSION=completion
"${TMUX_CMD[@]}" new-session -d -s "$SESSION" -x 120 -y 20 \
  "cd '$FILES' && env -i HOME='$WORK' HISTFILE=/dev/null TERM=tmux-256color PATH=/usr/bin:/bin LC_ALL=C.UTF-8 \
   bash --norc --noprofile -i"
send -l ". $LOADER; . '$COMPLETION'; PS1='ready> '"
send Enter
# The prompt alone on its line (tmux drops its trailing blank); the typed
# line itself, wrapped where the path happens to put it, is not a prompt.
prompt_shown() { pane | grep -qx 'ready>'; }
wait_until "$E2E_WAIT" prompt_shown || fail "no interactive bash"
send C-l

# Types "sambrelovintrax $1", a Tab and then "#", so that the space a
# completion adds (or not) shows; the line must then read $2.
completes() {
  send -l "sambrelovintrax $1"
  send Tab
  sleep 0.3
  send -l "#"
  wait_for "ready> sambrelovintrax $2" 5 || fail "'$1' and Tab: not '$2'"
  send C-u
  wait_until "$E2E_WAIT" line_cleared || fail "the line was not cleared"
}
line_cleared() { ! pane | grep -qF '#'; }
completes "--opl-core=n" "--opl-core=nuked #"
completes "--midi=j" "--midi=jack #"
completes "--render=my" "--render=mytune.sod #"
completes "--render my" "--render mytune.sod #"
completes "--audio-buffer=10" "--audio-buffer=1024 #"
completes "--out=de" "--out=demo.wav #"
completes "--from-text=de" "--from-text=demo.txt #"
completes "--root=su" "--root=sub/#"
completes "--opl-c" "--opl-core=#"
completes "my" "mytune.sod #"
echo PASS
