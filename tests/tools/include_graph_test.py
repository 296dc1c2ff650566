#!/usr/bin/env python3
"""The layering check on small trees: a good one passes, and each fault
planted in a copy of it is found, named, and is the only fault found.

Usage: include_graph_test.py CHECK_SCRIPT CXX
"""
import os
import subprocess
import sys
import tempfile

# Three layers and a folder of formats without a layer between them.
GOOD = {
    "pc/pc.h": "#pragma once\nstruct Pc {\n  int ticks = 0;\n};\n",
    "console/console_layer.h": """// The layers from the bottom up:
//   ConsoleLayer  console/console_layer.h
//   SongData      song/song_data.h
//   Player        player/player.h
#pragma once
#include "pc/pc.h"

class ConsoleLayer {
 public:
  Pc pc;
  void INITIALIZE();
};
""",
    "console/console_layer.cpp": '#include "console/console_layer.h"\n\nvoid ConsoleLayer::INITIALIZE() {}\n',
    "song/song_data.h": """#pragma once
#include "console/console_layer.h"

class SongData : public ConsoleLayer {
 public:
  void LOAD();
};
""",
    "song/song_data.cpp": """#include "song/song_data.h"

namespace {
int clamp_row(int row) { return row < 0 ? 0 : row; }
}  // namespace

void SongData::LOAD() { INITIALIZE(), clamp_row(1); }
""",
    "formats/image.h": '#pragma once\n#include "song/song_data.h"\n\nint image_size(const SongData& song);\n',
    "formats/image.cpp": '#include "formats/image.h"\n\nint image_size(const SongData&) { return 0; }\n',
    "player/player.h": """#pragma once
#include "formats/image.h"
#include "song/song_data.h"

class Player : public SongData {
 public:
  void PLAY();
};
""",
    "player/player.cpp": '#include "player/player.h"\n\nvoid Player::PLAY() { LOAD(); }\n',
}

# (case, files changed or added, the one fault expected; None: passes)
CASES = [
    ("good tree", {}, None),
    ("a lower layer includes a higher one to call it",
     {"console/console_layer.cpp": '#include "console/console_layer.h"\n#include "player/player.h"\n\n'
                                   "void ConsoleLayer::INITIALIZE() { static_cast<Player*>(this)->PLAY(); }\n"},
     "console/ includes player/, a folder above it"),
    ("a lower layer class declares a procedure of the one above",
     {"song/song_data.h": GOOD["song/song_data.h"].replace("void LOAD();", "void LOAD();\n  virtual void PLAY() {}")},
     "SongData can call PLAY of the layer above it"),
    ("a member defined outside its layer's folder",
     {"song/song_data.cpp": '#include "song/song_data.h"\n',
      "player/loading.cpp": '#include "song/song_data.h"\n\nvoid SongData::LOAD() {}\n'},
     "player/loading.cpp: defines SongData::LOAD, a member of a class of song/"),
    ("two folders include each other",
     {"formats/image.cpp": '#include "formats/image.h"\n#include "player/player.h"\n\n'
                           "int image_size(const SongData&) { return 0; }\n"},
     "formats/ and player/ include each other"),
    ("a folder without a layer included below the layers it needs",
     {"console/console_layer.cpp": '#include "console/console_layer.h"\n#include "formats/image.h"\n\n'
                                   "void ConsoleLayer::INITIALIZE() {}\n"},
     "folders include one another around the layer order"),
    ("headers in a cycle",
     {"formats/extra.h": '#pragma once\n#include "formats/more.h"\n',
      "formats/more.h": '#pragma once\n#include "formats/extra.h"\n'},
     "headers include one another in a cycle"),
    ("a program file includes a host file",
     {"player/player.cpp": '#include "host/audio.h"\n' + GOOD["player/player.cpp"]},
     "player/player.cpp: includes host/audio.h from host/"),
    ("a program file reads the host's files",
     {"formats/image.cpp": "#include <fstream>\n" + GOOD["formats/image.cpp"]},
     "formats/image.cpp: includes <fstream>"),
]


def run_case(check, compiler, changes):
    with tempfile.TemporaryDirectory() as root:
        for path, text in {**GOOD, **changes}.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, check, root, "--quiet", "--compiler", compiler],
                              capture_output=True, text=True)
    faults = [line for line in done.stdout.splitlines() if line.startswith("FAULT:")]
    return done.returncode, faults, done.stdout + done.stderr


def main(argv):
    check, compiler = argv[1], argv[2]
    failed = 0
    for name, changes, expected in CASES:
        code, faults, output = run_case(check, compiler, changes)
        if expected is None:
            ok = code == 0 and not faults
        else:
            ok = code == 1 and len(faults) == 1 and expected in faults[0]
        print(("ok   " if ok else "FAIL ") + name)
        if not ok:
            failed += 1
            print(f"  expected: {expected or 'no fault'}\n  exit {code}, output:\n{output}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
