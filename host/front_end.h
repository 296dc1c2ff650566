// A front end shows the PC's screen and brings the user's keys and mouse to
// it: the terminal or the window. The real-time host (live_host.h) drives
// either one the same way; everything a front end does is behind this.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "pc/mouse.h"
#include "pc/pc.h"
#include "pc/text_screen.h"

namespace host {

// A key or a mouse report as a front end reads it.
struct InputEvent {
  // FocusOut: the terminal's window lost the focus (the mouse went elsewhere).
  enum class Kind { Char, Extended, Mouse, FocusOut };
  enum class MouseAction { Press, Release, Motion };

  Kind kind = Kind::Char;
  uint8_t code = 0;  // the character (Char) or scan code (Extended)
  // Mouse reports: cell from (1, 1), button 0 left, 1 middle, 2 right,
  // 3 none (a release that names no button, motion with none held).
  MouseAction action = MouseAction::Press;
  int button = 0;
  int column = 0;
  int row = 0;
  // Characters: the key that typed it, when the front end can tell.
  pc::KeyPlace place{};

  static InputEvent character(uint8_t ch, pc::KeyPlace place = {}) {
    InputEvent event{Kind::Char, ch};
    event.place = place;
    return event;
  }
  static InputEvent extended(uint8_t scan) { return {Kind::Extended, scan}; }
  static InputEvent focus_out() { return {Kind::FocusOut, 0}; }
  static InputEvent mouse(MouseAction action, int button, int column, int row) {
    return {Kind::Mouse, 0, action, button, column, row};
  }
  bool operator==(const InputEvent&) const = default;
};

// The PC scan code of Alt with a letter or digit; 0 for other characters.
uint8_t alt_scan_code(uint8_t ch);

constexpr int kScreenCells = pc::TextScreen::kColumns * pc::TextScreen::kRows;
using Frame = std::array<pc::Cell, kScreenCells>;

// The screen's cells; where the pointer is shown (and show_pointer allows),
// its cell with the colours inverted (the text-mode pointer: attribute XOR 0x77).
Frame compose_frame(const pc::TextScreen& screen, const pc::MouseDriver& mouse, bool show_pointer = true);

// Consecutive changed cells of one row; column and row from 1.
struct CellRun {
  int column = 0;
  int row = 0;
  std::vector<pc::Cell> cells;
  bool operator==(const CellRun&) const = default;
};

// A copy of what the terminal shows, to write only what changed.
class ScreenMirror {
 public:
  // The runs that differ from what is shown; afterwards they count as shown.
  std::vector<CellRun> update(const Frame& frame);
  // The terminal's contents are unknown (cleared, resized): redraw all.
  void invalidate() { valid_ = false; }

 private:
  Frame shown_{};
  bool valid_ = false;
};

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // Hands what has arrived (keys, mouse, a resize) to the PC; throws
  // pc::HostStop when the front end has gone (a terminal hung up, a window
  // closed). input_ready: the last sleep found input_fd() readable.
  virtual void service(pc::Pc& pc, double now_ms, bool input_ready) = 0;
  // The descriptor that becomes readable when input arrives.
  virtual int input_fd() const = 0;
  // Input already read from the descriptor waits to be served: a sleep
  // would not see it.
  virtual bool input_pending() { return false; }
  // When service() must run again although no input came (a lone Esc to
  // settle, a blink to turn); none if there is no such moment.
  virtual std::optional<double> wake_deadline_ms(double now_ms) const = 0;
  // Something besides the PC's cells needs drawing (a resize, a blink turn).
  virtual bool needs_redraw(double now_ms) const = 0;
  // Shows the frame: the cells with the mouse pointer drawn in.
  virtual void present(const Frame& frame, double now_ms) = 0;
  // Whether the user's mouse is in use, so the PC's pointer is drawn: a
  // front end that knows when the mouse has left or rested says so.
  virtual bool pointer_in_use(double /*now_ms*/) const { return true; }
  // False while input would act unseen (a terminal too small to show the
  // screen): notes from a MIDI keyboard are dropped then, as keys are.
  virtual bool takes_input() const { return true; }
  // The cursor for a screen reader, at a cell of the screen (from 1),
  // shown with the next frame; a front end without one ignores it.
  virtual void place_cursor(int /*column*/, int /*row*/) {}
  // The shortest time between two draws.
  virtual double refresh_interval_ms() const { return 1000.0 / 60; }
};

}  // namespace host
