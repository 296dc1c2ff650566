// The terminal as a front end: keys and mouse reports read from standard
// input and decoded, a resize followed, and the screen shown through the
// terminal session.
#pragma once
#include "host/front_end.h"
#include "host/pc_input.h"
#include "host/terminal/keyboard_layouts.h"
#include "host/terminal/terminal_input.h"
#include "host/terminal/terminal_pointer.h"
#include "host/terminal/terminal_session.h"

namespace host {

class TerminalFrontEnd : public FrontEnd {
 public:
  // Characters come from a keyboard of that layout (none: US).
  explicit TerminalFrontEnd(TerminalSession& session, const KeyboardLayout* layout = nullptr)
      : session_(session), layout_(layout) {}

  void service(pc::Pc& pc, double now_ms, bool input_ready) override;
  int input_fd() const override;
  std::optional<double> wake_deadline_ms(double now_ms) const override;
  bool needs_redraw(double) const override { return session_.needs_redraw(); }
  void present(const Frame& frame, double) override { session_.present(frame); }
  void place_cursor(int column, int row) override { session_.place_cursor(column, row); }
  bool pointer_in_use(double now_ms) const override { return pointer_.in_use(now_ms); }
  bool takes_input() const override { return !session_.too_small(); }

 private:
  void read_input(double now_ms);
  void deliver(pc::Pc& pc, const InputEvent& event, double now_ms);

  TerminalSession& session_;
  const KeyboardLayout* layout_;
  InputDecoder decoder_;
  PcInput input_;
  TerminalPointer pointer_;
};

}  // namespace host
