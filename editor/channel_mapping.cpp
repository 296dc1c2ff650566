// Output channel mapping screen.
#include <utility>

#include "console/keys.h"
#include "editor/editor.h"

namespace {
constexpr uint8_t kLastOutput = 38;

// "  k   ------->    ": two blanks, the track number left-aligned in four
// columns, the arrow, four blanks.
std::string mapping_line(int track) {
  std::string number = std::to_string(track);
  number.resize(4, ' ');
  return "  " + number + "------->    ";
}
}  // namespace

// MIDICH: picks a track and steps its output channel until ESC or the right
// mouse button; the track picked stays the editor's cursor track.
void Editor::MIDICH() {
  list_screen(&Editor::POHJAT, &Editor::PAIVITA, &Editor::mapping_key);
  INITIALIZE();
  VA = 0;
}

// The extended key in CH: picks the track or steps its output.
void Editor::mapping_key() {
  if (CH == key::kDown) ++X1;
  if (CH == key::kUp) --X1;
  if (X1 < 1) X1 = 1;
  if (X1 > 16) X1 = 16;
  if (CH == key::kRight) ++KAMA[X1];
  if (CH == key::kLeft) --KAMA[X1];
  if (KAMA[X1] < 1) KAMA[X1] = 1;
  if (KAMA[X1] > kLastOutput) KAMA[X1] = kLastOutput;
}

// POHJAT: the legend of output numbers, the mapping box with its title, and
// the list window left current and cleared.
void Editor::POHJAT() {
  framed_window(40, 8, 79, 23, 14, 1);
  const std::pair<int, const char*> legend[] = {
      {2, "          Output channels      "},    {4, "       Outputs       Meaning     "},
      {5, "                            "},       {7, "      1-16    -  MIDI  channels "},
      {8, "     17-25    -  SB/Fm channels "},   {9, "   *    26    -  Digitizer voice"},
      {10, "   * 27-32    -  SB/C/Ms Left;  "},  {11, "   * 33-38    -  SB/C/Ms Right  "},
      {13, "  * = Only version 1.0 and higher"},
  };
  for (const auto& [row, text] : legend) {
    con.GOTOXY(1, row);
    con.write(text);
  }
  // Drawn over the legend's first column, which becomes the border.
  FRAMEWINDOW(19, 2, 41, 24, 0);
  con.WINDOW(20, 3, 40, 5);
  con.TEXTCOLOR(14);
  con.TEXTBACKGROUND(1);
  con.CLRSCR();
  con.TEXTCOLOR(1);
  con.TEXTBACKGROUND(4);
  // The second text's first blank completes the 21-column title row.
  con.write("  Midi and Blaster  ");
  con.write("   from:         to:");
  con.CLREOL();
  con.WINDOW(20, 6, 40, 23);
  con.TEXTCOLOR(4);
  con.TEXTBACKGROUND(7);
  con.CLRSCR();
}

// PAIVITA: the sixteen mapping lines with each track's output; the selected
// track's output blinks.
void Editor::PAIVITA() {
  con.WINDOW(20, 6, 40, 23);
  con.TEXTCOLOR(4);
  con.TEXTBACKGROUND(7);
  con.GOTOXY(1, 2);
  for (int track = 1; track <= 16; ++track) con.writeln(mapping_line(track));
  for (int track = 1; track <= 16; ++track) {
    con.GOTOXY(17, track + 1);
    con.write_int(KAMA[track]);
  }
  con.TEXTCOLOR(4 + 16);
  con.GOTOXY(17, X1 + 1);
  con.write_int(KAMA[X1]);
  con.TEXTCOLOR(4);
  const int output = KAMA[X1];
  const std::string where = output <= 16   ? "MIDI channel " + std::to_string(output)
                            : output <= 25 ? "FM channel " + std::to_string(output - 16)
                                           : "silent";
  con.FOCUS(17, X1 + 1, "Track " + std::to_string(X1) + ": output " + std::to_string(output) + ", " + where);
}
