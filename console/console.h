// The text console the screens draw with: a window on the 80x25 screen, a
// cursor inside it, the text attribute, text output with wrap and scroll,
// key reading and delays. Coordinates are (column, row) from 1; the cursor
// is relative to the window.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "pc/pc.h"

class Console {
 public:
  explicit Console(pc::Pc& pc) : pc_(pc) {}

  uint8_t TEXTATTR = 0x07;

  void WINDOW(int x1, int y1, int x2, int y2);
  void GOTOXY(int x, int y);
  int WHEREX() const { return cursor_x_; }
  int WHEREY() const { return cursor_y_; }
  void CLRSCR();
  void CLREOL();
  void TEXTCOLOR(int color);
  void TEXTBACKGROUND(int color);
  void LOWVIDEO() { TEXTATTR &= 0xF7; }
  void TEXTMODE(int mode) { mode_ = mode; }
  int LASTMODE() const { return mode_; }

  // Text output at the cursor in TEXTATTR; 7, 8, 10 and 13 are bell, back
  // one, next row and column 1. Wraps at the right edge and scrolls past the
  // last row.
  void write(const std::string& text);
  void write(char ch);
  void write_int(long value);
  void writeln(const std::string& text = "");

  // Echoed line input: Backspace deletes one character, Esc all, Enter ends.
  std::string READLN(size_t max_length = 126);
  // Echoed line input that Esc cancels (false); Enter ends it without a line
  // end, so it may stand on the last row.
  bool read_line(std::string& line, size_t max_length = 126);
  uint8_t READKEY() {
    // The rest of a key already read tells nothing new.
    if (!pc_.keyboard.scan_pending()) focus_on_window();
    focus_given_ = false;
    return pc_.read_key();
  }
  bool KEYPRESSED() {
    focus_on_window();
    return pc_.key_waiting();
  }
  // What is being edited, for a screen reader: the cell (x, y of the
  // window) and plain words naming what is there, set before a screen
  // waits for a key. A wait with none set names the window's text at the
  // cursor.
  void FOCUS(int x, int y, const std::string& words) { focus_screen(x1_ + x - 1, y1_ + y - 1, words); }
  // The same at a cell of the screen (column, row from 1).
  void focus_screen(int column, int row, const std::string& words);
  // The next key's wait tells nothing new (the rest of a key already told).
  void keep_focus() { focus_given_ = true; }
  // Words said before the next focus's own (what ended: "Stopped").
  void preface_focus(const std::string& words) { preface_ = words; }
  // The window's text as words: its rows without frames, blanks run
  // together.
  std::string window_words() const { return words_in(x1_, y1_, x2_, y2_); }
  std::string screen_words() const { return words_in(1, 1, pc::TextScreen::kColumns, pc::TextScreen::kRows); }
  // Where the key READKEY gave last lies on the keyboard (its scan code and
  // Shift), as the BIOS gives it with the character.
  pc::KeyPlace KEYPLACE() const { return pc_.keyboard.last_place(); }
  void DELAY(unsigned ms) { pc_.delay_ms(ms); }
  // Fills the window; the cursor stays and nothing scrolls.
  void FILLWIN(uint8_t ch, uint8_t attr);
  // Discards typed keys not yet read; a pending scan code survives.
  void CK() { pc_.keyboard.flush(); }

  // Window corners in screen coordinates, for callers that save and restore.
  int window_left() const { return x1_; }
  int window_top() const { return y1_; }
  int window_right() const { return x2_; }
  int window_bottom() const { return y2_; }
  int bells() const { return bells_; }

  static uint8_t upcase(uint8_t ch) { return (ch >= 'a' && ch <= 'z') ? static_cast<uint8_t>(ch - 32) : ch; }
  static std::string upcase_all(std::string text) {
    for (char& c : text) c = static_cast<char>(upcase(static_cast<uint8_t>(c)));
    return text;
  }
  // The text with blanks added up to the width, as the screens pad their rows.
  static std::string padded(std::string text, size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
  }

 private:
  int width() const { return x2_ - x1_ + 1; }
  int height() const { return y2_ - y1_ + 1; }
  void put(uint8_t ch);
  void line_feed();
  void scroll_up();
  enum class LineEnd { kEnter, kEsc };
  LineEnd edit_line(std::string& line, size_t max_length, bool esc_clears);

  std::string words_in(int left, int top, int right, int bottom) const;
  // A wait with no focus set: the last one set, when its window is still
  // the current one (a key that changed nothing), else the window's text.
  void focus_on_window() {
    if (focus_given_) return;
    if (last_focus_.window == window_bounds()) {
      tell_focus(last_focus_.column, last_focus_.row, last_focus_.words);
      return;
    }
    tell_focus(x1_ + cursor_x_ - 1, y1_ + cursor_y_ - 1, window_words());
  }
  void tell_focus(int column, int row, const std::string& words);
  std::array<int, 4> window_bounds() const { return {x1_, y1_, x2_, y2_}; }
  struct SetFocus {
    std::array<int, 4> window{};
    int column = 0, row = 0;
    std::string words;
  };
  SetFocus last_focus_;

  pc::Pc& pc_;
  bool focus_given_ = false;  // the coming key's focus is set
  std::string preface_;
  int x1_ = 1, y1_ = 1, x2_ = 80, y2_ = 25;
  int cursor_x_ = 1, cursor_y_ = 1;
  int mode_ = 3;
  int bells_ = 0;
};
