/*
 * Shifts mouse reports into the screen's own cells and keeps one timestamp, from which the
 * pointer's visibility and deadline both follow.
 */
#include "host/terminal/terminal_pointer.h"

#include <algorithm>

#include "pc/text_screen.h"

namespace host {

std::optional<InputEvent> TerminalPointer::place(const InputEvent& report, int origin_column, int origin_row,
                                                 double now_ms) {
  InputEvent event = report;
  // Cells count from 1: with the origin at column 21, a report at 25 becomes 5.
  event.column = report.column - origin_column + 1;
  event.row = report.row - origin_row + 1;
  const bool inside = event.column >= 1 && event.column <= pc::TextScreen::kColumns && event.row >= 1 &&
                      event.row <= pc::TextScreen::kRows;
  if (inside) {
    last_report_ms_ = now_ms;
    return event;
  }
  // Hides the pointer even when a release is still passed on below.
  leave();
  if (report.action != InputEvent::MouseAction::Release) return std::nullopt;
  // The button comes up at the nearest cell of the screen.
  event.column = std::clamp(event.column, 1, pc::TextScreen::kColumns);
  event.row = std::clamp(event.row, 1, pc::TextScreen::kRows);
  return event;
}

std::optional<double> TerminalPointer::rest_deadline_ms() const {
  // Only a negative time means idle; a report at time 0 counts.
  if (last_report_ms_ < 0) return std::nullopt;
  return last_report_ms_ + kRestMs;
}

}  // namespace host
