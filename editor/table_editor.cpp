// Table editor, sound picker and the table speed stepper.
#include "console/keys.h"
#include "editor/editor.h"
#include "song/song_bytes.h"

namespace {
using song_byte::kLastTable;
constexpr uint8_t kLowestSpeed = 10;
constexpr uint8_t kHighestSpeed = 254;
constexpr uint8_t kLastPickerPosition = 236;  // top line shows sound 235

// Writes text at (1, row) of the whole screen and clears the rest of it.
void status_line(Console& con, int row, const std::string& text) {
  con.GOTOXY(1, row);
  con.write(text);
  con.CLREOL();
}

std::string speed_line(uint8_t speed) {
  return std::string(" Speed (") + char(174) + "/" + char(175) + ") " + std::to_string(speed) + "  ESC-Exit";
}
}  // namespace

// EXTENDED: the table editor, on the table named by the cursor's song row;
// every extended key writes the shown table back into that row.
void Editor::EXTENDED() {
  if (RDI != ".sbi") {
    RDI = ".sbi";
    PATH = sound_folder();
    DIRRILENKKI();
  }
  const int row = (SIVU - 1) * 16 + Y1;
  TABLE = N[row][18];
  if (TABLE > kLastTable) TABLE = 1;
  do {
    if (VK == 0) {
      con.WINDOW(1, 1, 80, 25);
      con.TEXTCOLOR(9);
      con.TEXTBACKGROUND(7);
      status_line(con, 1, " Use CURSOR KEYs to chance table and Blaster channel ");
      status_line(con, 25, " Hit RETURN, when you want chance sound                           [ESC]-Exit");
      framed_window(29, 3, 67, 15, 7, 7, 8);
    }
    SPEED = MUTOS[TABLE][10][1];
    draw_table();
    focus_table_slot();
    CH = con.READKEY();
    if (CH == '+' || CH == '-') OPTIONS();
    if (CH == 0) {
      CH = con.READKEY();
      if (CH == key::kLeft || CH == key::kRight) OPTIONS();
      if (CH == key::kUp) --X6;
      if (CH == key::kDown) ++X6;
      if (X6 < 1) X6 = 9;
      if (X6 > 9) X6 = 1;
      if (CH == key::kPgUp) --TABLE;
      if (CH == key::kPgDn) ++TABLE;
      if (TABLE < 1) TABLE = kLastTable;
      if (TABLE > kLastTable) TABLE = 1;
      N[row][18] = TABLE;
    }
    VK = 1;
    if (CH == '+' || CH == '-' || CH == key::kLeft || CH == key::kRight) told_change = "Table speed";
    if (CH == key::kEnter) {
      FRAMEWINDOW(29, 3, 67, 15, 0);
      BANK();
    }
  } while (CH != key::kEsc);
  VK = 0;
}

// The table editor's window: the table number, the nine channels with their
// sound numbers and names, the speed, and the selected channel's name on a
// red bar.
void Editor::draw_table() {
  con.WINDOW(30, 4, 66, 14);
  con.TEXTCOLOR(9);
  con.TEXTBACKGROUND(0);
  con.GOTOXY(1, 1);
  con.write(" Table (PgUp/PgDn) ");
  con.write_int(TABLE);
  con.CLREOL();
  con.TEXTCOLOR(0);
  con.TEXTBACKGROUND(7);
  for (int channel = 1; channel <= 9; ++channel) {
    const uint8_t sound = MUTOS[TABLE][channel][1];
    con.GOTOXY(2, channel + 1);
    con.write_int(channel);
    con.write(" -");
    con.GOTOXY(6, channel + 1);
    con.write_int(sound);
    con.CLREOL();
    con.GOTOXY(11, channel + 1);
    con.write("-");
    con.GOTOXY(15, channel + 1);
    con.write(DIRRI[sound]);
    con.CLREOL();
  }
  con.TEXTCOLOR(14);
  con.TEXTBACKGROUND(0);
  con.GOTOXY(1, 11);
  con.write(speed_line(SPEED));
  con.CLREOL();
  con.TEXTCOLOR(15);
  con.TEXTBACKGROUND(4);
  con.GOTOXY(15, X6 + 1);
  con.write(" " + DIRRI[MUTOS[TABLE][X6][1]]);
  con.TEXTCOLOR(0);
  con.TEXTBACKGROUND(7);
  con.CLREOL();
}

// The selected channel's slot for a screen reader, or the speed when it
// was changed.
void Editor::focus_table_slot() {
  std::string words =
      "Table " + std::to_string(TABLE) + ", channel " + std::to_string(X6) + ": " + sound_words(MUTOS[TABLE][X6][1]);
  if (!told_change.empty()) words = "Table " + std::to_string(TABLE) + " speed " + std::to_string(SPEED);
  told_change.clear();
  con.FOCUS(16, X6 + 1, words);
}

// A sound by its name, or by its number when it has none.
std::string Editor::sound_words(int sound) {
  const std::string name = DIRRI[sound];
  return name.empty() ? "sound " + std::to_string(sound) : name;
}

// BANK: the sound picker; Enter gives the sound on the top line to the
// selected channel of the current table, ESC leaves without a change.
void Editor::BANK() {
  con.WINDOW(1, 1, 80, 25);
  VK = 0;
  if (G < 1) G = 1;
  if (G > kLastPickerPosition) G = kLastPickerPosition;
  con.TEXTCOLOR(0);
  con.TEXTBACKGROUND(7);
  con.GOTOXY(1, 1);
  con.CLREOL();
  con.write("[RETURN]-Get sound to use ");
  status_line(con, 25,
              " Working blaster channel : " + std::to_string(X6) + "                                 [ESC]-Exit");
  framed_window(2, 2, 21, 24, 128, 7, 8);  // style 8 leaves the text blinking
  do {
    draw_picker_list();
    CH = con.READKEY();
    if (CH == 0) {
      CH = con.READKEY();
      if (CH == key::kDown) ++G;
      if (CH == key::kUp) --G;
      if (CH == key::kPgUp && G > 10) G = static_cast<uint8_t>(G - 10);
      if (CH == key::kPgDn) G = static_cast<uint8_t>(G + 10);
      if (G < 1) G = 1;
      if (G > kLastPickerPosition) G = kLastPickerPosition;
    } else {
      CH = Console::upcase(CH);
      if (CH == key::kEsc) return;  // the frame keeps its blinking sides
    }
    if (CH == key::kEnter) OTASOUNDI();
  } while (CH != key::kEnter);
  FRAMEWINDOW(2, 2, 21, 24, 0);
}

// The picker's twenty lines from sound G - 1 (highlighted) and its hint.
void Editor::draw_picker_list() {
  con.WINDOW(3, 3, 20, 23);
  for (int line = 0; line < 20; ++line) {
    const int sound = G - 1 + line;
    con.TEXTCOLOR(line == 0 ? 15 : 1);
    con.TEXTBACKGROUND(line == 0 ? 1 : 7);
    con.GOTOXY(1, line + 1);
    con.write(" " + std::to_string(sound) + "  " + DIRRI[sound]);
    con.CLREOL();
  }
  con.TEXTCOLOR(14);
  con.TEXTBACKGROUND(1);
  con.GOTOXY(1, 21);
  con.CLREOL();
  con.write(std::string(" Use  ") + char(24) + " " + char(25));
  con.FOCUS(2, 1, "Sound " + std::to_string(G - 1) + ": " + sound_words(G - 1));
}

// OPTIONS: steps the current table's speed with the left and right arrows
// in CH, wrapping within 10..254; any other key only brings it into range.
void Editor::OPTIONS() {
  // Only a song file can leave a table number above 100; there is no such
  // table to change.
  if (TABLE <= kLastTable) {
    uint8_t& speed = MUTOS[TABLE][10][1];
    if (CH == key::kLeft) --speed;
    if (CH == key::kRight) ++speed;
    if (speed < kLowestSpeed) speed = kHighestSpeed;
    if (speed > kHighestSpeed) speed = kLowestSpeed;
  }
  con.CK();
}
