// Where the terminal's mouse is on the screen shown in it (centred in a
// larger terminal), and whether it is in use: the pointer is drawn from the
// first report on, and goes when the mouse leaves the screen or the window,
// or rests for a while. Pure, so it can be checked on its own.
#pragma once
#include <optional>

#include "host/terminal/terminal_input.h"

namespace host {

class TerminalPointer {
 public:
  static constexpr double kRestMs = 3000;

  // A mouse report in the screen's own cells (from (1, 1)) when the
  // screen's top-left cell is at origin; nullopt for one that must not
  // reach the PC (outside the screen, except a release, which never
  // leaves a button held).
  std::optional<InputEvent> place(const InputEvent& report, int origin_column, int origin_row, double now_ms);
  // The terminal's window lost the focus.
  void leave() { last_report_ms_ = -1; }
  bool in_use(double now_ms) const { return last_report_ms_ >= 0 && now_ms < last_report_ms_ + kRestMs; }
  // When in_use() turns false on its own; none while not in use.
  std::optional<double> rest_deadline_ms() const;

 private:
  double last_report_ms_ = -1;
};

}  // namespace host
