// Pattern editor screen: the command column, the frames, the track header,
// one page of 16 lines, the status line, and the wait for keys and clicks.
#include <algorithm>
#include <string>

#include "editor/editor.h"
#include "song/song_bytes.h"

namespace {

constexpr const char* kTrackHeader = "  1   2   3   4   5   6   7   8   9   10  11  12  13  14  15  16  Beat ";
constexpr int kLastRow = 1999;  // line 15 of page 125
// Page area: the window the lines and the status line are drawn in.
constexpr int kAreaLeft = 9, kAreaTop = 5, kAreaRight = 79, kAreaBottom = 24;
constexpr int kStatusLine = 19;                      // row 23 of the screen
constexpr int kMemoryColumn = 20, kWaitColumn = 40;  // screen columns 28, 48
constexpr const char* kMemoryLabel = "  Memory free ";
constexpr size_t kUndoMessageWidth = 23;  // as wide as the prompts written there
// A marked cell: black on light grey, apart from the cursor (red), the
// cells (cyan) and table-change rows (green) in eight colours as well.
constexpr uint8_t kMarkedBackground = 7;

// A byte count in at most `width` characters: plain bytes when they fit,
// otherwise the largest whole number of K, M or G units that does.
std::string fitted_bytes(unsigned long long bytes, size_t width) {
  std::string text = std::to_string(bytes);
  const char* units = "KMGT";
  for (int u = 0; text.size() > width && units[u] != '\0'; ++u) {
    bytes /= 1024;
    text = std::to_string(bytes) + units[u];
  }
  return text;
}

}  // namespace

// EDIT1: the pattern editor; runs passes of draw, wait and handle until a
// handler sends it back to the command loop with the deciding key in CH.
void Editor::EDIT1() {
  if (A == 1) {
    NOLLAAHIIRU();
    HIIRULAINEN();
    HEIVAAHIIRI();
  }
  // Every entry draws the whole editor, frame included, whatever end mark
  // the last screen left behind.
  VA = 0;
  EDITORWINDOW1();
  draw_command_column();
  VA = 0;
  do {
    if (A == 1) NAYTAKURSORI();
    if (VA == 0) {
      con.WINDOW(kAreaLeft, kAreaTop, kAreaRight, kAreaBottom);
      con.TEXTBACKGROUND(0);
      con.CLRSCR();
    }
    if (DAY == 1 || VA == 0) FRAMEWINDOW(8, 22, 80, 24, 0);
    draw_page_lines();
    draw_status_line();
    step_label = "change";
    focus_note_cell();
    wait_for_key_or_click();
    if (HVA == 1) READCHAR();
    // Each key or click that changed the song is one step of the history.
    record_song_change(step_label);
    HVA = 1;
  } while (VA != 0);
}

// EDITORWINDOW1: hide the pointer, draw the editor frame (first pass) and
// the track header with the switches; leaves the page area as the window.
void Editor::EDITORWINDOW1() {
  KATKEKURSORI();
  if (VA == 0) FRAMEWINDOW(8, 2, 80, 24, 0);
  con.WINDOW(kAreaLeft, 3, kAreaRight, 4);
  con.TEXTCOLOR(7);
  con.TEXTBACKGROUND(0);
  con.CLRSCR();
  con.write(kTrackHeader);  // fills row 3; row 4 follows
  for (int k = 1; k <= 16; ++k) {
    con.write("  ");
    if (ONOFF[k] == 1) {
      con.TEXTCOLOR(9);
      con.TEXTBACKGROUND(1);
    } else {
      con.TEXTCOLOR(12);
      con.TEXTBACKGROUND(4);
    }
    con.write(char(221));
    con.TEXTBACKGROUND(0);
    con.write(' ');
  }
  con.TEXTCOLOR(3);
  con.WINDOW(kAreaLeft, kAreaTop, kAreaRight, kAreaBottom);
}

// The menu of command keys left of the editor, with its initials and frames.
void Editor::draw_command_column() {
  con.WINDOW(1, 2, 7, 24);
  con.TEXTATTR = 0x00;
  con.CLRSCR();
  auto line = [&](int row, uint8_t attribute, const char* text) {
    con.GOTOXY(1, row - 1);
    con.TEXTATTR = attribute;
    con.write(text);
    con.CLREOL();
  };
  line(3, 0x74, "  ALT ");
  const char* labels[] = {"  lay", "  elet", "  uild", "  I/SB", "  opy", "  able", "  oad", "  rite"};
  for (int row = 4; row <= 20; ++row) line(row, 0x6E, row % 2 == 1 ? labels[(row - 5) / 2] : "");
  con.TEXTATTR = 0x79;
  con.GOTOXY(1, 21);
  con.write(" INS..");
  con.GOTOXY(1, 22);
  con.write(" H-elp");
  con.WINDOW(2, 4, 2, 24);
  con.TEXTATTR = 0x6C;
  con.write(" P D B M C T L W ");
  FRAMEWINDOW(1, 2, 7, 21, 0);
  FRAMEWINDOW(1, 21, 7, 24, 0);
}

// The 16 lines of page SIVU: the note cells and the beat column.
void Editor::draw_page_lines() {
  con.WINDOW(kAreaLeft, kAreaTop, kAreaRight, kAreaBottom);
  for (CO = 0; CO <= 15; ++CO) {
    Y2 = static_cast<int16_t>(CO + 1);
    COUNTER1 = static_cast<int16_t>(std::clamp((SIVU - 1) * 16 + CO, 0, kLastRow));
    const SongRow& song_row = N[COUNTER1];
    for (X = 1; X <= 16; ++X) {
      con.TEXTCOLOR(0);
      if (X == X1 && CO == Y1) {
        con.TEXTBACKGROUND(4);
      } else if (in_marked_block(COUNTER1, X)) {
        con.TEXTBACKGROUND(kMarkedBackground);
      } else if (song_row[17] == song_byte::kTableChange) {
        con.TEXTBACKGROUND(2);
      } else {
        con.TEXTBACKGROUND(3);
      }
      NUOTTINUM = song_row[X];
      MUUTOS();
      con.GOTOXY(4 * X - 2, Y2);
      con.write(NUOTTIASC);
    }
    draw_beat_column(song_row);
  }
}

// Right of a line: its row index (blinking on the cursor line), the arrow
// and table number of a table change, or nothing for another command.
void Editor::draw_beat_column(const SongRow& song_row) {
  con.TEXTBACKGROUND(0);
  con.GOTOXY(67, Y2);
  if (song_row[17] == song_byte::kNoCommand) {
    con.TEXTCOLOR(CO == Y1 ? 15 + 128 : 15);
    con.write_int(COUNTER1);
  } else if (song_row[17] == song_byte::kTableChange) {
    con.TEXTCOLOR(9);
    con.write(char(26));
    con.write_int(song_row[18]);
  }
  con.CLREOL();
}

// Row 23: page, speed, free memory and the waiting prompt, blue on grey.
// A page or speed of three digits pushes the memory text right, and the
// figure shrinks to the room left before the prompt.
void Editor::draw_status_line() {
  con.TEXTCOLOR(1);
  con.TEXTBACKGROUND(7);
  con.GOTOXY(1, kStatusLine);
  con.CLREOL();
  con.write("  Page ");
  con.write_int(SIVU);
  con.write("  Speed ");
  con.write_int(SPEED);
  const int memory_column = std::max(kMemoryColumn, con.WHEREX());
  const size_t room = static_cast<size_t>(kWaitColumn - memory_column - 14);
  con.GOTOXY(memory_column, kStatusLine);
  con.write(kMemoryLabel);
  con.write(fitted_bytes(pc.host().free_memory_bytes(), room));
  con.GOTOXY(kWaitColumn, kStatusLine);
  // A message stands until the next key's prompt is written over it; the
  // marked block's size stands while it is marked.
  const std::string text = !undo_message.empty() ? " " + undo_message : block_marked ? " " + block_size_text() : "";
  undo_message.clear();
  wide_status = text.size() > kUndoMessageWidth;
  if (text.empty()) {
    con.write(" Wait note or command ");
  } else {
    con.write(Console::padded(text, wide_status ? kWideStatusWidth : kUndoMessageWidth));
  }
}

// A failed autosave in the prompt's place on the status line, at once; it
// stands until the next key's prompt is written over it.
void Editor::show_autosave_trouble() {
  undo_message = autosave_trouble;
  autosave_trouble.clear();
  con.WINDOW(kAreaLeft, kAreaTop, kAreaRight, kAreaBottom);
  draw_status_line();
}

// Polls the mouse (when there is one) and the keyboard until a key waits
// or a click has been handled; redraws the header when a switch changed.
// After a click the keyboard is not asked: the click dispatcher has already
// given the PC its moment for input while it waited for the button.
void Editor::wait_for_key_or_click() {
  do {
    autosave_if_due();
    show_host_notice();
    if (!autosave_trouble.empty()) show_autosave_trouble();
    if (A == 1) LUETILA(HX, HY, N1, N2);
    if (N1 == 1 && A == 1) HIIRUMENEE();
    if (DAY == 1) {
      EDITORWINDOW1();
      DAY = 0;
    }
  } while (HVA != 0 && !key_or_note_waiting());
}

std::string Editor::note_words(uint8_t note) {
  if (note == song_byte::kNoteOff) return "note off";
  if (note == song_byte::kContinue) return "continue";
  const uint8_t kept_note = NUOTTINUM;
  const std::string kept_text = NUOTTIASC;
  NUOTTINUM = note;
  MUUTOS();
  std::string text = NUOTTIASC;
  NUOTTINUM = kept_note;
  NUOTTIASC = kept_text;
  if (text == "   ") return "no note";
  return text.substr(0, 1) + (text[1] == '#' ? " sharp " : " ") + text.substr(2);
}

// The cell and its note; after a track switch, whose change was told as it
// happened, the focus stays as told.
void Editor::focus_note_cell() {
  if (!told_change.empty()) {
    told_change.clear();
    con.keep_focus();
    return;
  }
  const int row = std::clamp((SIVU - 1) * 16 + Y1, 0, 1999);
  con.focus_screen(4 * X1 + 6, 5 + Y1,
                   "Page " + std::to_string(SIVU) + ", line " + std::to_string(Y1) + ", track " + std::to_string(X1) +
                       ": " + note_words(N[row][std::clamp<int>(X1, 1, 16)]));
}

// What the host has to tell (a MIDI server that went away) stands in the
// prompt's place on the status line until the next key's prompt.
void Editor::show_host_notice() {
  const std::string notice = pc.host().take_notice();
  if (notice.empty()) return;
  undo_message = notice;
  con.WINDOW(kAreaLeft, kAreaTop, kAreaRight, kAreaBottom);
  draw_status_line();
}

// The keyboard poll of the wait, the only moment a note played on a MIDI
// keyboard is taken: as the keys of its note text.
bool Editor::key_or_note_waiting() {
  pc.note_input.set_open(true);
  const bool waiting = con.KEYPRESSED();
  pc.note_input.set_open(false);
  return waiting;
}
