#!/bin/bash
# The editor started with a song file, in a real terminal (tmux):
# `sambrelovintrax PATH/SONG.sod` starts with the song loaded (its notes on
# the page, its name on row 1), the start-up screen says so, and the song's
# folder is the song folder: Alt-L lists it and Alt-W writes the song back
# there with its older version beside it, the drive's song folder
# untouched. A folder of the drive keeps its meaning; anything else is
# refused with a message and exit code 2.
# Usage: song_parameter.sh BINARY BUNDLED_DRIVE
set -u
. "$(dirname "$0")/lib/tmux_session.sh"
e2e_setup song-parameter-e2e "$@"
SONGS=$ROOT/editor/songdata
MUSIC=$WORK/music
mkdir -p "$MUSIC"
song_files() { ls -a "$SONGS" | tr '\n' ' '; }
BEFORE=$(song_files)

# A song of one page whose first row holds G#3 and D 5 on tracks 1 and 2.
python3 -c "
cells = [' - '] * 16
cells[:2] = ['G#3', 'D 5']
print('pages 1'); print('page 1'); print('00' + ''.join(' ' + c for c in cells))" >"$WORK/tune.txt"
"$BIN" --from-text="$WORK/tune.txt" --out="$MUSIC/Tune.SOD" 2>/dev/null || fail "no song file made"
cp "$MUSIC/Tune.SOD" "$WORK/tune.orig"

# --- the song file: loaded at start, its folder the song folder ---------
e2e_start --no-mouse "$MUSIC/Tune.SOD"
wait_for "Song: Tune.SOD, song folder $MUSIC/" || fail "the start-up screen does not name the song"
wait_for "Press any key to continue..." || fail "introduction window not shown"
send x
wait_for "Song name for edit : TUNE" || fail "the song's name is not on row 1"
wait_cells 10 5 7 "G#3 D 5" || fail "the song's notes are not on the page"
send M-l
wait_cells 12 3 6 "TUNE  " || fail "Alt-L does not list the song's folder"
send Escape
wait_cells 10 5 7 "G#3 D 5" || fail "the loader did not end"
send M-w
wait_until "$E2E_WAIT" test -e "$MUSIC/TUNE.bak" || fail "Alt-W did not write into the song's folder: $(ls "$MUSIC")"
cmp -s "$MUSIC/Tune.SOD" "$WORK/tune.orig" || fail "the song written back differs from the one loaded"
[ "$(ls "$MUSIC" | grep -ci '^tune\.sod$')" = 1 ] || fail "a second song file beside the first: $(ls "$MUSIC")"
[ "$(song_files)" = "$BEFORE" ] || fail "the drive's song folder changed: $(song_files)"
send M-q
send y
wait_for "EXIT=0" || fail "the program did not end with exit code 0"

# --- a folder of the drive keeps its meaning ----------------------------
e2e_start --no-mouse "'C:\EDITOR'"
wait_for "Press any key to continue..." || fail "a folder of the drive is refused"
send x
wait_for "Song name for edit : " || fail "base screen not shown"
send M-q
send y
wait_for "EXIT=0" || fail "the program did not end with exit code 0"

# --- anything else is refused -------------------------------------------
printf 'not a song' >"$MUSIC/NOTES.txt"
printf 'short' >"$MUSIC/BROKEN.sod"
for parameter in "$MUSIC/nosuch.sod" "$MUSIC/NOTES.txt" "$MUSIC/BROKEN.sod" 'C:\NOSUCH'; do
  e2e_start --no-mouse "'$parameter'"
  wait_for "EXIT=2" || fail "$parameter: not refused with exit code 2"
  shows "sambrelovintrax: " || fail "$parameter: no message"
done
echo PASS
