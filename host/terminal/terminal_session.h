// The real terminal while the program runs: ncurses set up for raw keys
// and code page 437 glyphs, mouse reports, the resize signal, the signals
// that end the program (stop_signals.h), and the way back to the terminal as it
// was on every way out (an end, a signal, a crash).
#pragma once
#include <string>

#include "host/terminal/terminal_screen.h"

namespace host {

class TerminalSession {
 public:
  TerminalSession() = default;
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;
  ~TerminalSession() { restore(); }

  // Takes over the terminal on standard input and output; false with an
  // error text when it cannot.
  bool start(bool want_mouse, std::string& error);
  // Gives the terminal back as it was; safe to call more than once.
  void restore();
  bool active() const { return active_; }
  bool mouse_enabled() const { return mouse_enabled_; }

  // Adopts a new terminal size after SIGWINCH; true if the size changed.
  bool follow_resize();
  bool too_small() const { return too_small_; }
  // Something other than the cells needs drawing (a resize, the notice).
  bool needs_redraw() const { return needs_redraw_; }

  // The top-left cell of the 80x25 screen in the terminal, from (1, 1):
  // a larger terminal shows it in its middle.
  int origin_column() const { return origin_column_; }
  int origin_row() const { return origin_row_; }

  // Shows the frame (only the cells that changed), or the notice that the
  // terminal is too small.
  void present(const Frame& frame);
  // From now on the terminal's cursor is shown at that cell of the screen
  // (from 1) after each frame.
  void place_cursor(int column, int row) {
    cursor_column_ = column;
    cursor_row_ = row;
  }

 private:
  int cursor_column_ = 0;  // 0: the cursor stays hidden
  int cursor_row_ = 0;
  void draw_runs(const Frame& frame);
  void draw_too_small_notice();
  void enable_mouse();
  void adopt_size();
  void take_terminal_size();

  void* screen_ = nullptr;  // the ncurses SCREEN
  bool active_ = false;
  bool mouse_enabled_ = false;
  bool too_small_ = false;
  bool needs_redraw_ = true;
  int origin_column_ = 1;
  int origin_row_ = 1;
  ColorMode color_mode_ = ColorMode::None;
  ScreenMirror mirror_;
};

// The screen's text rows as UTF-8 lines, trailing blanks and blank rows
// left out: what stays in the terminal after the program ends.
std::string screen_text(const pc::TextScreen& screen);

}  // namespace host
