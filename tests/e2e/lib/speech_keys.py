"""Scripted keys for the screen-reader mode, one at a time: after each, one
announcement line must arrive on the FIFO's reader (its lines carry their
arrival time), the cursor that tmux reports must stand on the cell that the
line names, and no cell may blink. While the song plays nothing is told
between "Playing" and "Stopped".
Usage: speech_keys.py LINES_FILE SESSION TMUX_COMMAND..."""
import re
import subprocess
import sys
import time

LINES, SESSION, TMUX = sys.argv[1], sys.argv[2], sys.argv[3:]
LIMIT_S = 3.0  # a line that never comes
QUIET_S = 0.15  # a second line for the same key would come within this


def tmux(*args):
    return subprocess.run(TMUX + list(args), check=True, capture_output=True, text=True).stdout


def lines():
    with open(LINES, encoding="utf-8") as f:
        return [line.rstrip("\n").split(" ", 1) for line in f if line.strip()]


def cursor():
    x, y, shown = tmux("display", "-p", "-t", SESSION, "#{cursor_x} #{cursor_y} #{cursor_flag}").split()
    return int(x) + 1, int(y) + 1, shown == "1"


def blinking():
    """Whether a cell of the pane has its blink attribute on (SGR 5)."""
    text = tmux("capture-pane", "-p", "-e", "-t", SESSION)
    for params in re.findall(r"\x1b\[([0-9;]*)m", text):
        codes = params.split(";")
        i = 0
        while i < len(codes):
            if codes[i] in ("38", "48"):
                i += 3 if i + 1 < len(codes) and codes[i + 1] == "5" else 5
                continue
            if codes[i] == "5":
                return True
            i += 1
    return False


def cell_named(words):
    """The screen cell (column, row from 1) that the words name, if known."""
    m = re.search(r"Page \d+, line (\d+), track (\d+)", words)
    if m:
        return 4 * int(m.group(2)) + 6, 5 + int(m.group(1))
    if words.startswith("Arrangement entry"):
        return 75, 11
    m = re.match(r"Table \d+, channel (\d+)", words)
    if m:
        return 45, 4 + int(m.group(1))
    if re.match(r"Sound \d+: ", words):
        return 4, 3
    m = re.match(r"Track (\d+): output", words)
    if m:
        return 36, 6 + int(m.group(1))
    return None


failures = []
latencies = []


def press(key, expect=None, literal=False):
    before = len(lines())
    start = time.monotonic()
    tmux("send-keys", "-t", SESSION, *(["-l", key] if literal else [key]))
    deadline = start + LIMIT_S
    while len(lines()) == before and time.monotonic() < deadline:
        time.sleep(0.005)
    got = lines()[before:]
    if not got:
        failures.append("%r: no announcement" % key)
        return None
    time.sleep(QUIET_S)
    got = lines()[before:]
    arrived, words = float(got[0][0]), got[0][1] if len(got[0]) > 1 else ""
    latencies.append(arrived - start)
    if arrived - start > 0.05:
        print("slow: %r took %.0f ms (%s)" % (key, 1000 * (arrived - start), words[:40]))
    if len(got) != 1:
        failures.append("%r: %d announcements: %r" % (key, len(got), [g[1:] for g in got]))
    if expect and not re.search(expect, words):
        failures.append("%r: %r does not match %r" % (key, words, expect))
    want = cell_named(words)
    column, row, shown = cursor()
    for _ in range(40):
        if shown and (want is None or (column, row) == want):
            break
        time.sleep(0.01)
        column, row, shown = cursor()
    if not shown:
        failures.append("%r: the cursor is hidden" % key)
    elif want is not None and (column, row) != want:
        failures.append("%r: cursor at %s, %r names %s" % (key, (column, row), words, want))
    if blinking():
        failures.append("%r: a cell blinks" % key)
    return words


def keys(sequence, expect=None):
    for key in sequence:
        press(key, expect)


press("x", r"^Page 1, line 0, track 1: ")
# The pattern editor: moves, notes, track switches, pages.
keys(["Down"] * 6 + ["Right"] * 4 + ["Up"] * 3 + ["Left"] * 2, r"^Page 1, line \d+, track \d+: ")
press("c", r"^C$")
press("4", r"^Page 1, line 4, track 3: ")
press("f", r"^F$")
press("#", r"^F sharp$")
press("2", r"^Page 1, line 5, track 3: ")
press("Up", r"^Page 1, line 4, track 3: F sharp 2$")
press("Up", r"^Page 1, line 3, track 3: C 4$")
press("Down", r"^Page 1, line 4, track 3: ")
press(".", r"^Page 1, line 5, track 3: ")
press("Space", r"^Page 1, line 6, track 3: ")
press("F2", r"^Track 2 off$")
press("F2", r"^Track 2 on$")
press("S-F6", r"^Track 16 off$")
press("S-F6", r"^Track 16 on$")
keys(["NPage"] * 3 + ["PPage"] * 2, r"^Page \d+, line 6, track 3: ")
press("Home", r"^Page 1, line 0, track 1: ")
for letter, sharp, octave in [("a", "", "3"), ("g", "#", "5"), ("d", "", "1"), ("e", "", "6")]:
    press(letter, "^" + letter.upper() + "$")
    if sharp:
        press(sharp, r"sharp$")
    press(octave, r"^Page 1, line \d+, track 1: ")
press("x", r"^What\? Press return$")
press("Enter", r"^Page 1, line 4, track 1: ")
keys(["Right"] * 15 + ["Right"], r"^Page 1, line 4, track \d+: ")
keys(["Down"] * 12, r"^Page 1, line \d+, track 1: |^Page 2, line \d+, track 1: ")

# The arrangement.
press("M-b", r"^Arrangement entry 1: page 1$")
keys(["Down"] * 8, r"^Arrangement entry \d+: ")
keys(["Right"] * 3 + ["Left"], r"^Arrangement entry 9: page ")
press("End", r"^Arrangement entry 9: end$")
press("Right", r"^Arrangement entry 9: page 1$")
press("Left", r"^Arrangement entry 9: end$")
press("Left", r"^Arrangement entry 9: repeat$")
keys(["Up"] * 4, r"^Arrangement entry \d+: ")
press("Home", r"^Arrangement entry 1: ")
press("Escape", r"^Page ")

# The table editor and its sound picker.
press("M-t", r"^Table \d+, channel \d+: ")
keys(["Down"] * 9, r"^Table \d+, channel \d+: ")
keys(["NPage"] * 3 + ["PPage"], r"^Table \d+, channel \d+: ")
keys(["+", "+", "-"], r"^Table \d+ speed \d+$")
press("Enter", r"^Sound 0: ")
keys(["Down"] * 5 + ["Up"] * 2, r"^Sound \d+: ")
press("Escape", r"^Page ")  # out of the picker and the table editor

# Playing: "Playing", then nothing until Esc, then "Stopped".
press("M-p", r"^Playing$")
before = len(lines())
time.sleep(1.0)
if len(lines()) != before:
    failures.append("told while playing: %r" % [l[1:] for l in lines()[before:]])
press("Escape", r"^Stopped\. Page ")

# The song name prompt, the help, the quit dialog.
press("M-w", r"New song name")
for ch in "ABC":
    press(ch, r"New song name : A")
press("BSpace", r"New song name : AB")
press("Escape", r"^Page ")
press("h", r"")
press("Tab", r"")
press("Tab", r"")
press("Escape", r"^Page ")
press("M-q", r"TERMINATE PROGRAM")
press("n", r"^Page ")

# The output mapping, page copy and the voice editor.
press("M-m", r"^Track 1: output \d+, ")
keys(["Down", "Down", "Right", "Left", "Up", "a"], r"^Track \d+: output \d+, ")
press("Escape", r"^Page ")
press("M-c", r"^Copy page \d+ to page \d+$")
press("NPage", r"^Copy page \d+ to page \d+$")
press("Escape", r"^Page ")
press("M-s", r"^Sound 1, byte 1: ")
keys(["Down", "Right", "Left", "Up"], r"^Sound 1, byte \d+: ")
press("Escape", r"^Page ")
while len(latencies) < 200:
    press("Down" if len(latencies) % 2 else "Up", r"^Page ")

latencies.sort()
print("keys: %d, latency median %.1f ms, 95th %.1f ms, max %.1f ms" % (
    len(latencies), 1000 * latencies[len(latencies) // 2], 1000 * latencies[int(len(latencies) * 0.95)],
    1000 * latencies[-1]))
if latencies and latencies[len(latencies) // 2] > 0.05:
    failures.append("median latency above 50 ms")
for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
