// The frame every front end shows.
#include "host/front_end.h"

#include "console/keys.h"

namespace host {

uint8_t alt_scan_code(uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') return key::kAltLetters[ch - 'a'];
  if (ch >= 'A' && ch <= 'Z') return key::kAltLetters[ch - 'A'];
  if (ch >= '1' && ch <= '9') return static_cast<uint8_t>(key::kAlt1 + (ch - '1'));
  if (ch == '0') return key::kAlt0;
  if (ch == '-') return key::kAltMinus;
  if (ch == '=') return key::kAltEquals;
  return 0;
}

Frame compose_frame(const pc::TextScreen& screen, const pc::MouseDriver& mouse, bool show_pointer) {
  Frame frame;
  for (int row = 1; row <= pc::TextScreen::kRows; ++row)
    for (int column = 1; column <= pc::TextScreen::kColumns; ++column)
      frame[(row - 1) * pc::TextScreen::kColumns + (column - 1)] = screen.cell(column, row);
  if (show_pointer && mouse.pointer_visible()) {
    pc::Cell& cell = frame[(mouse.y() / 8) * pc::TextScreen::kColumns + mouse.x() / 8];
    cell.attr ^= 0x77;
  }
  return frame;
}

std::vector<CellRun> ScreenMirror::update(const Frame& frame) {
  std::vector<CellRun> runs;
  for (int row = 0; row < pc::TextScreen::kRows; ++row) {
    CellRun* run = nullptr;
    for (int column = 0; column < pc::TextScreen::kColumns; ++column) {
      const int i = row * pc::TextScreen::kColumns + column;
      if (valid_ && frame[i] == shown_[i]) {
        run = nullptr;
        continue;
      }
      if (run == nullptr) {
        runs.push_back({column + 1, row + 1, {}});
        run = &runs.back();
      }
      run->cells.push_back(frame[i]);
    }
  }
  shown_ = frame;
  valid_ = true;
  return runs;
}

}  // namespace host
