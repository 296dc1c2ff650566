#include "console/console.h"

#include <algorithm>

#include "console/keys.h"

using pc::TextScreen;

void Console::WINDOW(int x1, int y1, int x2, int y2) {
  if (x1 > x2 || y1 > y2) return;
  if (x1 < 1 || y1 < 1 || x2 > TextScreen::kColumns || y2 > TextScreen::kRows) return;
  x1_ = x1;
  y1_ = y1;
  x2_ = x2;
  y2_ = y2;
  cursor_x_ = 1;
  cursor_y_ = 1;
}

void Console::GOTOXY(int x, int y) {
  if (x < 1 || y < 1 || x > width() || y > height()) return;
  cursor_x_ = x;
  cursor_y_ = y;
}

void Console::CLRSCR() {
  for (int row = y1_; row <= y2_; ++row)
    for (int column = x1_; column <= x2_; ++column) pc_.screen.put(column, row, {' ', TEXTATTR});
  cursor_x_ = 1;
  cursor_y_ = 1;
}

void Console::CLREOL() {
  const int row = y1_ + cursor_y_ - 1;
  for (int column = x1_ + cursor_x_ - 1; column <= x2_; ++column) pc_.screen.put(column, row, {' ', TEXTATTR});
}

void Console::TEXTCOLOR(int color) {
  const uint8_t blink = color >= 16 ? 0x80 : 0x00;
  TEXTATTR = static_cast<uint8_t>((TEXTATTR & 0x70) | (color & 0x0F) | blink);
}

void Console::TEXTBACKGROUND(int color) { TEXTATTR = static_cast<uint8_t>((TEXTATTR & 0x8F) | ((color & 0x07) << 4)); }

void Console::scroll_up() {
  for (int row = y1_; row < y2_; ++row)
    for (int column = x1_; column <= x2_; ++column) pc_.screen.put(column, row, pc_.screen.cell(column, row + 1));
  for (int column = x1_; column <= x2_; ++column) pc_.screen.put(column, y2_, {' ', TEXTATTR});
}

void Console::line_feed() {
  if (cursor_y_ < height()) {
    ++cursor_y_;
  } else {
    scroll_up();
  }
}

void Console::put(uint8_t ch) {
  switch (ch) {
    case 7:
      ++bells_;
      return;
    case 8:
      if (cursor_x_ > 1) --cursor_x_;
      return;
    case 10:
      line_feed();
      return;
    case 13:
      cursor_x_ = 1;
      return;
    default:
      break;
  }
  pc_.screen.put(x1_ + cursor_x_ - 1, y1_ + cursor_y_ - 1, {ch, TEXTATTR});
  if (++cursor_x_ > width()) {
    cursor_x_ = 1;
    line_feed();
  }
}

void Console::write(const std::string& text) {
  for (char c : text) put(static_cast<uint8_t>(c));
}

void Console::write(char ch) { put(static_cast<uint8_t>(ch)); }

void Console::write_int(long value) { write(std::to_string(value)); }

void Console::writeln(const std::string& text) {
  write(text);
  put(13);
  put(10);
}

// The keys of a line input: Backspace deletes one character; Esc clears
// the line or ends the input; Enter ends it.
Console::LineEnd Console::edit_line(std::string& line, size_t max_length, bool esc_clears) {
  line.clear();
  for (;;) {
    const uint8_t typed = READKEY();
    if (typed == 0) {
      READKEY();  // extended keys have no place in a line
      continue;
    }
    if (typed == key::kEnter) return LineEnd::kEnter;
    if (typed == key::kBackspace) {
      if (!line.empty()) {
        line.pop_back();
        write("\b \b");
      }
      continue;
    }
    if (typed == key::kEsc) {
      if (!esc_clears) return LineEnd::kEsc;
      while (!line.empty()) {
        line.pop_back();
        write("\b \b");
      }
      continue;
    }
    if (typed < 32 || line.size() >= max_length) continue;
    line.push_back(static_cast<char>(typed));
    put(typed);
  }
}

std::string Console::READLN(size_t max_length) {
  std::string line;
  edit_line(line, max_length, true);
  writeln();
  return line;
}

bool Console::read_line(std::string& line, size_t max_length) {
  return edit_line(line, max_length, false) == LineEnd::kEnter;
}

void Console::FILLWIN(uint8_t ch, uint8_t attr) {
  for (int row = y1_; row <= y2_; ++row)
    for (int column = x1_; column <= x2_; ++column) pc_.screen.put(column, row, {ch, attr});
}

void Console::focus_screen(int column, int row, const std::string& words) {
  last_focus_ = {window_bounds(), column, row, words};
  tell_focus(column, row, words);
}

void Console::tell_focus(int column, int row, const std::string& words) {
  focus_given_ = true;
  column = std::clamp(column, 1, pc::TextScreen::kColumns);
  row = std::clamp(row, 1, pc::TextScreen::kRows);
  std::string told = words;
  if (!preface_.empty()) {
    told = preface_ + ". " + words;
    preface_.clear();
  }
  pc_.focus.set(column, row, told, pc_.keyboard.codes_read());
}

std::string Console::words_in(int left, int top, int right, int bottom) const {
  std::string words;
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      uint8_t ch = pc_.screen.cell(column, row).ch;
      // Frames, shades and pictures are no words.
      if (ch < 32 || (ch >= 176 && ch <= 223) || ch == 254) ch = ' ';
      if (ch == ' ' && (words.empty() || words.back() == ' ')) continue;
      words += char(ch);
    }
    if (!words.empty() && words.back() != ' ') words += ' ';
  }
  while (!words.empty() && words.back() == ' ') words.pop_back();
  return words;
}
