#!/bin/bash
# Never losing a song, in a real terminal (tmux) without a mouse: Alt-W asks
# an unnamed song's name (a name with path characters is asked again, Esc
# writes nothing), asks before writing over another song's file, keeps ten
# versions over ten writes, and the autosave leaves the typed song in
# RESCUE.sod when the program is killed; the next start says so and keeps
# it apart as RESCUE1.sod.
# Usage: songs_safe.sh BINARY BUNDLED_DRIVE
set -u
. "$(dirname "$0")/lib/tmux_session.sh"
e2e_setup songs-safe-e2e "$@"
SONGS=$ROOT/editor/songdata

start() {
  e2e_start --no-mouse --autosave=1
  wait_for "Press any key to continue..." || fail "introduction window not shown"
  send x
  wait_for "Song name for edit : " || fail "base screen not shown"
}
song_files() { ls "$SONGS" | sort | tr '\n' ' '; }
BEFORE=$(song_files)

# --- Alt-W on an unnamed song asks for its name; Esc writes nothing -------
start
send M-w
wait_for "New song name :" || fail "Alt-W does not ask for a name"
send "../x" Enter
wait_for "1 to 8 letters or digits.  New song name :" || fail "a name with path characters is not refused"
send Escape
wait_gone "New song name :" || fail "Esc does not cancel the write"
[ "$(song_files)" = "$BEFORE" ] || fail "Esc wrote something: $(song_files)"

# --- writing over another song's file asks first --------------------------
cp "$SONGS/DEMO1.sod" "$WORK/demo1.orig"
send M-w
wait_for "New song name :" || fail "no name asked"
send "demo1" Enter
wait_for "demo1.sod exists. Overwrite? (Y/N)" || fail "no question before writing over DEMO1"
send n
wait_for "New song name :" || fail "no means another name"
send Escape
wait_gone "New song name :" || fail "Esc does not cancel"
cmp -s "$SONGS/DEMO1.sod" "$WORK/demo1.orig" || fail "DEMO1.sod was written over"

# --- ten writes keep ten versions ------------------------------------------
send c 4
wait_for "C 4" || fail "typed note not shown"
send M-w
wait_for "New song name :" || fail "no name asked"
send "mine" Enter
wait_for "Song name for edit : mine" || fail "the written song's name is not shown"
[ -f "$SONGS/mine.sod" ] || fail "mine.sod not written"
# After write i: mine.sod, mine.bak and mine.b01 .. mine.b(i-2).
versions_are() { [ "$(ls "$SONGS" | grep -c '^mine\.')" = "$1" ] && [ -e "$SONGS/mine.sod" ]; }
for i in 2 3 4 5 6 7 8 9 10; do
  send M-w
  wait_until "$E2E_WAIT" versions_are $i || fail "write $i does not keep $i versions: $(ls "$SONGS")"
done
[ -e "$SONGS/mine.b08" ] || fail "the tenth write kept no eighth numbered version: $(ls "$SONGS")"
hides "Overwrite?" || fail "the song's own file asked a question"

# --- autosave, then SIGKILL: RESCUE.sod holds the song byte for byte ------
# The rescue is the written song with the second note (row 1, track 1).
# (An autosave may have caught the first note before the first write: the
# wait is for the rescue of the song as typed, not for any rescue file.)
rescue_is_typed_song() {
  local rescue=$SONGS/${1:-RESCUE}.sod
  [ -e "$rescue" ] &&
    [ "$(cmp -l "$rescue" "$SONGS/mine.sod" 2>/dev/null)" = "$(printf '%5d %3o %3o' 240 74 254)" ]
}
send d 4
wait_for "D 4" || fail "second note not shown"
wait_until "$E2E_WAIT" rescue_is_typed_song ||
  fail "no autosave of the song as typed: $(cmp -l "$SONGS/RESCUE.sod" "$SONGS/mine.sod" 2>&1 | head -3)"
kill -KILL "$(program_pid)"
wait_for "EXIT=137" || fail "the program did not die of SIGKILL"
rescue_is_typed_song ||
  fail "RESCUE.sod is not the song as typed: $(cmp -l "$SONGS/RESCUE.sod" "$SONGS/mine.sod" | head -3)"

# --- the next start tells of the rescue -------------------------------------
# (File times are told to the program in 2-second steps, as DOS keeps them;
# the written songs are made a minute older than this quick run.)
touch -d '-1 minute' "$SONGS"/DEMO1.sod "$SONGS"/DEMO2.sod "$SONGS"/mine.sod
e2e_start --no-mouse
wait_for "Unsaved changes were rescued to RESCUE1.sod:" || fail "no start-up notice of the rescue"
# Kept apart, where this run's autosaves cannot push it out.
rescue_is_typed_song RESCUE1 || fail "RESCUE1.sod is not the rescued song"
[ ! -e "$SONGS/RESCUE.sod" ] || fail "the rescue was not moved to RESCUE1.sod"
echo "songs_safe: ok"
