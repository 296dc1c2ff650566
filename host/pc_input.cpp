#include "host/pc_input.h"

#include <algorithm>

namespace host {

void PcInput::deliver(pc::Pc& pc, const InputEvent& event) {
  switch (event.kind) {
    case InputEvent::Kind::Char:
      pc.keyboard.push_char(event.code, event.place);
      return;
    case InputEvent::Kind::Extended:
      pc.keyboard.push_extended(event.code);
      return;
    case InputEvent::Kind::FocusOut:
      return;
    case InputEvent::Kind::Mouse:
      break;
  }
  if (!pc.mouse.installed()) return;
  // A front end larger than the screen (or a forged report) can name any
  // cell: held to the screen before it becomes pixels.
  const int column = std::clamp(event.column, 1, pc::TextScreen::kColumns);
  const int row = std::clamp(event.row, 1, pc::TextScreen::kRows);
  pc.mouse.host_move(8 * (column - 1), 8 * (row - 1));
  // Motion reports say nothing reliable about buttons: the state is what
  // presses and releases left it.
  const bool pressed = event.action == InputEvent::MouseAction::Press;
  if (event.action != InputEvent::MouseAction::Motion) {
    if (event.button == 0 || (event.button == 3 && !pressed)) left_down_ = pressed;
    if (event.button == 2 || (event.button == 3 && !pressed)) right_down_ = pressed;
  }
  pc.mouse.host_buttons(left_down_, right_down_);
}

}  // namespace host
