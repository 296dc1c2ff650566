#include "pc/pc.h"

#include <algorithm>
#include <cmath>

namespace pc {

Pc::Pc(Host& host, FileStore& files)
    : drives(files),
      fm_port([this] { return now_ms(); }),
      dsp([this] { return now_ms(); }),
      host_(host),
      keyboard_port_(keyboard) {
  ports_.attach(FmChipPort::kIndexPort, &fm_port);
  ports_.attach(FmChipPort::kDataPort, &fm_port);
  ports_.attach(Dsp::kResetPort, &dsp);
  ports_.attach(Dsp::kReadPort, &dsp);
  ports_.attach(Dsp::kWritePort, &dsp);
  ports_.attach(kKeyboardPort, &keyboard_port_);
  // A click comes after any Esc the port could still show.
  mouse.set_press_listener([this] { keyboard.other_input(); });
}

uint16_t Pc::timer_tick() {
  const double ticks = std::floor(now_ms() / kTickMs);
  return static_cast<uint16_t>(static_cast<uint64_t>(ticks) & 0xFFFF);
}

void Pc::set_virtual_time(bool on) {
  if (on && !virtual_time_) virtual_now_ms_ = now_ms();
  virtual_time_ = on;
}

void Pc::delay_ms(unsigned ms) {
  if (virtual_time_) {
    virtual_now_ms_ += ms;
    return;
  }
  const double deadline_ms = now_ms() + ms;
  for (;;) {
    host_.wait_until(*this, deadline_ms);
    if (!played_notes_handler_ || !note_input.played_waiting()) break;
    played_notes_handler_();
    if (host_.now_ms() >= deadline_ms) break;
  }
  late_ms_ = std::clamp(host_.now_ms() - deadline_ms, 0.0, kForgivenLateMs);
}

bool Pc::key_waiting() {
  if (keyboard.has_key()) {
    host_.poll(*this);
    return true;
  }
  forget_lateness();
  host_.idle(*this);
  return keyboard.has_key();
}

uint8_t Pc::read_key() {
  while (!keyboard.has_key()) {
    forget_lateness();
    host_.idle(*this);
  }
  return keyboard.read();
}

}  // namespace pc
