// Arrangement editor "Build".
#include "console/keys.h"
#include "editor/editor.h"
#include "song/song_bytes.h"

namespace {
constexpr int16_t kFirstScroll = -7;  // entry 1 on the highlighted line 8
constexpr int16_t kLastScroll = 192;  // entry 200 on the highlighted line
using song_byte::kEnd;
using song_byte::kRepeat;
}  // namespace

// BUILD: edits the arrangement list, one entry at a time on the highlighted
// line, until ESC or the right mouse button.
void Editor::BUILD() { list_screen(&Editor::POHJAT2, &Editor::PAIVITA2, &Editor::arrangement_key); }

// The extended key in CH: moves the highlighted line or steps its entry.
void Editor::arrangement_key() {
  if (CH == key::kEnd) PALET[COUNTER1 + 8] = kEnd;
  if (CH == key::kHome) COUNTER1 = kFirstScroll;
  if (CH == key::kUp) COUNTER1 = static_cast<int16_t>(COUNTER1 - 1);
  if (CH == key::kDown) COUNTER1 = static_cast<int16_t>(COUNTER1 + 1);
  if (COUNTER1 < kFirstScroll) COUNTER1 = kFirstScroll;
  if (COUNTER1 > kLastScroll) COUNTER1 = kLastScroll;
  int8_t& entry = PALET[COUNTER1 + 8];
  if (CH == key::kRight) entry = static_cast<int8_t>(entry + 1);
  if (CH == key::kLeft) entry = static_cast<int8_t>(entry - 1);
  // Every extended key brings the highlighted entry into END..RPT.
  if (entry < 0) entry = kRepeat;
  if (entry > kRepeat) entry = kEnd;
}

// POHJAT2: the frame and title of the arrangement editor; entry 1 on the
// highlighted line.
void Editor::POHJAT2() {
  framed_window(68, 1, 80, 25, 0, 7);
  con.TEXTBACKGROUND(3);
  // Wider than the window: its tail wraps into row 3, which the list
  // window clears next.
  con.write("   Build      ");
  con.WINDOW(69, 3, 79, 23);
  con.TEXTBACKGROUND(7);
  con.TEXTCOLOR(0);
  con.CLRSCR();
  COUNTER1 = kFirstScroll;
}

// PAIVITA2: the twenty list lines for the scroll position COUNTER1, line 8
// highlighted; lines of entries 0 and below are blank.
void Editor::PAIVITA2() {
  for (COUNTER2 = 1; COUNTER2 <= 20; ++COUNTER2) {
    const int entry_number = COUNTER1 + COUNTER2;
    con.TEXTBACKGROUND(COUNTER2 == 8 ? 3 : 7);
    con.TEXTCOLOR(0);
    con.GOTOXY(1, COUNTER2 + 1);
    con.CLREOL();
    // The entry number ends in column 5.
    if (entry_number < 10) {
      con.write("    ");
    } else if (entry_number < 100) {
      con.write("   ");
    } else {
      con.write("  ");
    }
    con.write_int(entry_number);
    con.write("-");
    const int8_t value = PALET[entry_number];
    if (value == kRepeat) {
      con.write("RPT");
    } else if (value == kEnd) {
      con.write("END");
    } else {
      con.write_int(value);
    }
  }
  const int8_t highlighted = PALET[COUNTER1 + 8];
  const std::string value_words = highlighted == kRepeat ? "repeat"
                                  : highlighted == kEnd  ? "end"
                                                         : "page " + std::to_string(highlighted);
  con.FOCUS(7, 9, "Arrangement entry " + std::to_string(COUNTER1 + 8) + ": " + value_words);
  if (COUNTER1 < 1) {
    con.TEXTBACKGROUND(7);
    con.TEXTCOLOR(7);
    for (int r = 1; r <= 1 - COUNTER1; ++r) {
      con.GOTOXY(1, r);
      con.CLREOL();
    }
  }
}
