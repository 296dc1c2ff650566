// Keys and mouse reports of a front end, as the PC's keyboard buffer and
// mouse driver receive them. The same for the terminal and the window.
#pragma once
#include "host/front_end.h"
#include "pc/pc.h"

namespace host {

class PcInput {
 public:
  // Mouse reports are dropped unless the PC has its mouse installed.
  void deliver(pc::Pc& pc, const InputEvent& event);

 private:
  bool left_down_ = false;
  bool right_down_ = false;
};

}  // namespace host
