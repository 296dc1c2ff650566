// Editor keys and note entry.
#include <algorithm>
#include <string>

#include "console/keys.h"
#include "editor/editor.h"
#include "song/song_bytes.h"

namespace {

constexpr int kPromptColumn = 40, kPromptRow = 19;  // column 48 of row 23
using song_byte::kLastPage;
// A typed note moves on to the next page only below this one.
constexpr int kLastPageForNotes = 124;

// The song row of the cursor, held within the rows of pages 1..125 as the
// page drawing holds it, so a cursor another screen left out of range
// cannot write outside the song.
int cursor_song_row(int16_t page, int16_t line) { return std::clamp((page - 1) * 16 + line, 0, 1999); }

constexpr uint8_t kCtrlZ = 26, kCtrlY = 25;  // undo and redo as the first key
constexpr uint8_t kCtrlP = 16;               // the MIDI programs screen as the first key
constexpr uint8_t kCtrlN = 14;               // a new song name, as a click on the name asks

bool is_note_key(uint8_t ch) { return (ch >= 'A' && ch <= 'G') || ch == '.' || ch == ' '; }

// The track whose switch a function key toggles, or 0 for other keys.
int switch_track(uint8_t code) {
  if (code >= key::kF1 && code <= key::kF10) return code - key::kF1 + 1;
  if (code >= key::kShiftF1 && code <= key::kShiftF6) return code - key::kShiftF1 + 11;
  return 0;
}

}  // namespace

// Writes a prompt of the key handler in the status line, over the whole
// of a wider status text that stands there.
void Editor::editor_prompt(const std::string& text) {
  con.GOTOXY(kPromptColumn, kPromptRow);
  con.write(wide_status ? Console::padded(text, kWideStatusWidth) : text);
}

// READCHAR: reads a key and acts on it: help, note entry, or a second code
// that moves the cursor, toggles a track, a table change or ends the editor.
void Editor::READCHAR() {
  editor_prompt("      Wait note...     ");
  CH = Console::upcase(con.READKEY());
  if (CH == 'H') {
    HELP();
    return;
  }
  if (is_note_key(CH)) {
    VA = 1;
    READ2();
    return;
  }
  if (CH == kCtrlZ || CH == kCtrlY) {
    VA = 1;
    CH == kCtrlZ ? undo_change() : redo_change();
    return;
  }
  if (CH == kCtrlP) {
    midi_programs();
    // The screen covered the editor: the command loop draws it anew and
    // runs no command.
    VA = 0;
    CH = 255;
    return;
  }
  if (CH == kCtrlN) {
    ask_song_name();
    return;
  }
  if (block_command()) return;
  VA = 1;
  editor_prompt("  What? Press return...");
  // An extended key's scan code is read at once: nothing to ask.
  if (CH != 0) {
    con.focus_screen(48, 23, "What? Press return");
  } else {
    con.keep_focus();
  }
  CH = Console::upcase(con.READKEY());
  // An extended key typed at the question is taken whole: its scan code is
  // the code acted on, not left behind as the editor's next key.
  if (CH == 0) CH = Console::upcase(con.READKEY());
  editor_prompt(std::string(24, ' '));
  second_code();
}

// Acts on the code read after the prompt, in the order of its tests.
void Editor::second_code() {
  if (CH == key::kAltQ) {
    VA = 0;
    return;
  }
  if (const int track = switch_track(CH); track != 0) {
    ONOFF[track] = static_cast<uint8_t>(ONOFF[track] + 1);
    // Told before the pause, as the switch changes.
    told_change = "Track " + std::to_string(track) + (ONOFF[track] == 1 ? " on" : " off");
    con.focus_screen(4 * X1 + 6, 5 + Y1, told_change);
    con.DELAY(100);
    for (int k = 1; k <= 16; ++k)
      if (ONOFF[k] > 1) ONOFF[k] = 0;
    VA = 1;
    DAY = 1;
    step_label = "track switch";
    return;
  }
  if (CH >= 17 && CH <= 50) VA = 0;
  if (CH == key::kHome) {
    Y1 = 0;
    SIVU = 1;
    X1 = 1;
  }
  if (CH == key::kDown) ++Y1;
  if (CH == key::kUp) --Y1;
  if (Y1 < 0) {
    --SIVU;
    Y1 = 15;
  }
  if (Y1 > 15) {
    Y1 = 0;
    if (SIVU < kLastPage) ++SIVU;
  }
  if (CH == key::kPgDn) ++SIVU;
  if (SIVU > kLastPage) SIVU = 1;
  if (CH == key::kPgUp) --SIVU;
  if (SIVU < 1) SIVU = kLastPage;
  if (CH == key::kLeft) --X1;
  if (CH == key::kRight) ++X1;
  if (X1 < 1) X1 = 16;
  if (X1 > 16) X1 = 1;
  if (CH == key::kInsert) VAIHTO();
}

// READ2: note entry: echoes the note in its cell, converts it, lets it
// sound on the FM channel DB, stores it and moves the cursor down.
void Editor::READ2() {
  editor_prompt("    I need more...    ");
  step_label = "note";
  const int line = Y1 + 1;
  if (CH == '.' || CH == ' ') {
    con.GOTOXY(4 * X1 - 1, line);
    con.write(char(CH));
    NUOTTIIN = std::string(3, char(CH));
  } else {
    const char letter = char(CH);
    con.GOTOXY(4 * X1 - 2, line);
    con.write(letter);
    con.focus_screen(4 * X1 + 6, 5 + Y1, std::string(1, letter));
    const char next = char(note_entry_key());
    con.write(next);
    if (next == '#') {
      con.focus_screen(4 * X1 + 6, 5 + Y1, std::string(1, letter) + " sharp");
      const char octave = char(note_entry_key());
      con.write(octave);
      NUOTTIIN = {letter, '#', octave};
    } else {
      NUOTTIIN = {letter, '-', next};
    }
  }
  INVERT();
  if (NUOTTIOUT < 250) {
    TESTAAOFF();
    NUOTTINUM = NUOTTIOUT;
    FMOUT();
    W();
    TESTAAON();
  }
  N[cursor_song_row(SIVU, Y1)][std::clamp<int>(X1, 1, 16)] = NUOTTIOUT;
  ++Y1;
  if (Y1 > 15) {
    Y1 = 0;
    if (SIVU < kLastPageForNotes) ++SIVU;
  }
  editor_prompt(std::string(23, ' '));
}

// A key of note entry after the letter. A key that types what a US
// keyboard types there counts as typed, as does a digit or "#"; a key of
// the top row that types something else on this keyboard (an AZERTY key
// without Shift, a German Shift-3) counts as its US legend: the key's
// digit with or without Shift, and "#" for Shift with the key of "3".
uint8_t Editor::note_entry_key() {
  const uint8_t typed = con.READKEY();
  if (typed == '#' || (typed >= '0' && typed <= '9')) return typed;
  const pc::KeyPlace place = con.KEYPLACE();
  const uint8_t us = pc::us_top_row_char(place);
  if (us == 0 || us == typed) return typed;
  if (us == '#') return us;
  return pc::us_top_row_char({place.scan, false});
}

// VAIHTO: switches the table change of the cursor's row on (to TABLE) or
// off, and drops held keys so a held Insert does not toggle it again.
void Editor::VAIHTO() {
  step_label = "table change";
  SongRow& row = N[cursor_song_row(SIVU, Y1)];
  if (row[17] == song_byte::kTableChange) {
    row[17] = song_byte::kNoCommand;
    row[18] = 0;
  } else {
    if (row[17] == song_byte::kNoCommand) row[17] = song_byte::kTableChange;
    row[18] = TABLE;
  }
  con.CK();
}
