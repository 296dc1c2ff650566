// The pattern editor's mouse: the click dispatcher and its targets.
#include <algorithm>
#include <string>

#include "editor/editor.h"
#include "formats/song_image.h"

namespace {

// Command column and its rows (pixel y of each label's row).
constexpr int kColumnLeft = 8, kColumnRight = 47;
constexpr int kPlayY = 32, kBuildY = 64, kMidiY = 80, kCopyY = 96, kTableY = 112;
constexpr int kLoadY = 128, kWriteY = 144, kInsY = 168;
// Page area: the note cells of lines 0..15.
constexpr int kPageLeft = 72, kPageRight = 568, kPageTop = 32, kPageBottom = 152;
// Row of the track switch blocks.
constexpr int kSwitchY = 24, kSwitchLeft = 80, kSwitchRight = 560;
// The song-name text of the header line.
constexpr int kNameLeft = 240, kNameRight = 464, kNameBottom = 8;

// How long a held left button waits before its click repeats (about 0.2 s).
constexpr uint16_t kHoldTicks = 4;

// The track whose three note columns and following blank hold pixel x.
uint8_t track_at(int x) {
  if (x <= 97) return 1;
  return static_cast<uint8_t>((x - 98) / 32 + 2);
}

}  // namespace

// HIIRUMENEE: the pattern editor's left-click dispatcher.
void Editor::HIIRUMENEE() {
  con.CK();
  CH = 255;
  const int x = HX, y = HY;
  const bool on_cell = x >= kPageLeft && x <= kPageRight && y >= kPageTop && y <= kPageBottom;
  if (x >= kColumnLeft && x <= kColumnRight) {
    run_command_column(y);
  } else if (on_cell) {
    select_cell(x, y);
  } else if (y == kSwitchY && x >= kSwitchLeft && x <= kSwitchRight) {
    toggle_switch_at(x);
  } else if (y >= 0 && y <= kNameBottom && x >= kNameLeft && x <= kNameRight) {
    ask_song_name();
  }
  HVA = 0;
  wait_release_or_repeat(on_cell);
}

// A click made by a hand lasts longer than an editor pass, and the next
// pass would take it again (a cell click would run down the page, a switch
// click toggle to and fro). So a click waits here for the button to come
// up, at most a hold interval: a button still down then repeats the click
// once per interval. The wait lets time pass whatever keys wait: a key left
// unread (the scan code of an extended key, say) must not turn it into a
// spin that never gives the host its turn. A hand that moves the pointer
// off a clicked cell meanwhile drags a block.
void Editor::wait_release_or_repeat(bool on_cell) {
  const uint16_t start = pc.timer_tick();
  const int host_x = pc.mouse.host_x(), host_y = pc.mouse.host_y();
  int16_t x = HX, y = HY, left = 1, right = N2;
  while (left == 1 && static_cast<uint16_t>(pc.timer_tick() - start) < kHoldTicks) {
    pc.pause();
    LUETILA(x, y, left, right);
    if (on_cell && left == 1 && (pc.mouse.host_x() != host_x || pc.mouse.host_y() != host_y)) {
      drag_block();
      return;
    }
  }
}

// From the clicked cell (the cursor's) to the cell under the pointer, held
// to the page, the block follows the hand until the button comes up.
void Editor::drag_block() {
  block_first = cursor_place();
  block_marked = true;
  const int page_top = block_first.row / 16 * 16;
  int16_t x = HX, y = HY, left = 1, right = N2;
  while (left == 1) {
    const int line = std::clamp(pc.mouse.host_y() / 8 - 4, 0, 15);
    block_other = {page_top + line, track_at(std::clamp(pc.mouse.host_x(), kPageLeft, kPageRight))};
    draw_page_lines();
    draw_status_line();
    pc.pause();
    LUETILA(x, y, left, right);
  }
}

// A click in the command column runs the command of its row, if any, and
// always sends the editor back to the command loop.
void Editor::run_command_column(int y) {
  switch (y) {
    case kPlayY:
      con.GOTOXY(1, 1);
      con.CLREOL();
      KATKEKURSORI();
      con.write(" Mouse button 2 - stop play... ");
      play_keeping_clean();
      forget_song_change();
      INITIALIZE();
      break;
    case kBuildY:
      step_label = "arrangement";
      BUILD();
      INITIALIZE();
      break;
    case kMidiY:
      step_label = "routing";
      MIDICH();
      break;
    case kCopyY:
      COPYAREA();
      break;
    case kTableY:
      step_label = "tables";
      EXTENDED();
      break;
    case kLoadY:
      step_label = "load";
      DISKL();
      break;
    case kWriteY:
      DISKW();
      forget_song_change();
      break;
    case kInsY:
      VAIHTO();
      break;
    default:
      break;
  }
  VA = 0;
}

// A click on a note cell moves the cursor there; the pointer steps one row
// down off the cell unless the right button is held too.
void Editor::select_cell(int x, int y) {
  X1 = track_at(x);
  Y1 = static_cast<int16_t>((y + 4) / 8 - 4);  // y / 8 rounded, halves up
  if (N2 != 1) pc.mouse.set_position(x, y + 8);
  VA = 1;
}

// A click on a track's switch block toggles it; anywhere else on the row
// only asks for the header to be redrawn.
void Editor::toggle_switch_at(int x) {
  if ((x - 48) % 32 == 0) {
    const int track = (x - 48) / 32;
    ++ONOFF[track];
    step_label = "track switch";
  }
  for (int k = 1; k <= 16; ++k) {
    if (ONOFF[k] > 1) ONOFF[k] = 0;
  }
  VA = 1;
  DAY = 1;
}

// A click on the song name asks for a new one until it is a name the song
// can be written under (eight characters at most, no path or wildcard
// characters); an empty line keeps the name there was.
void Editor::ask_song_name() {
  const std::string old_name = NAME;
  std::string typed;
  do {
    con.CLRSCR();
    con.GOTOXY(1, 1);
    con.write(" New song name : ");
    typed = con.READLN();
  } while (!typed.empty() && !song_image::is_name_for_a_song(typed));
  NAME = typed.empty() ? old_name : typed;
  step_label = "song name";
  if (!typed.empty()) song_named = true;
  VA = 0;
}
