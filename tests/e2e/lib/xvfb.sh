# An X server of the test's own (Xvfb) for the window tests, on a display
# number of a range of its own, so that servers of other tests, coming and
# going, never take its socket. Sourced after tmux_session.sh; WORK and
# XVFB_PID are the caller's (its cleanup ends the server).

# start_xvfb FIRST [XVFB_OPTIONS...]: a server on the first free display of
# FIRST..FIRST+19, taking clients; DISPLAY and XVFB_NUMBER are set.
start_xvfb() {
  local first=$1
  shift
  xvfb_up() { test -s "$WORK/display" || ! kill -0 "$XVFB_PID" 2>/dev/null; }
  for number in $(seq "$first" $((first + 19))); do
    [ -e "/tmp/.X$number-lock" ] && continue
    : >"$WORK/display"
    Xvfb ":$number" "$@" -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
    XVFB_PID=$!
    wait_until "$E2E_WAIT" xvfb_up && test -s "$WORK/display" && break
    kill "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
  done
  [ -n "$XVFB_PID" ] || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
  XVFB_NUMBER=$(head -1 "$WORK/display")
  export DISPLAY=:$XVFB_NUMBER
  # The server takes clients before the program is started.
  wait_until "$E2E_WAIT" xdotool getdisplaygeometry >/dev/null 2>&1 || fail "Xvfb takes no clients"
}
