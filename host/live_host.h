// The PC's world in real time: a steady clock, sleeps that end on time, and
// a front end (the terminal or the window) that brings keys and mouse in
// meanwhile and keeps the screen drawn (never more often than the front
// end's refresh; a draw that does not fit before a deadline waits, but
// never longer than one refresh interval).
#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/front_end.h"
#include "host/midi/midi_input.h"
#include "pc/pc.h"

namespace host {

class LiveHost : public pc::Host {
 public:
  explicit LiveHost(FrontEnd& front_end) : front_end_(front_end) {}
  // Notes from a MIDI keyboard, offered to the PC as they arrive.
  void set_midi_input(MidiInput* input) { midi_input_ = input; }
  // Looked at between the program's steps: something that may go away
  // under the program (a MIDI server). It answers the notice to show,
  // empty when all is well.
  void watch(std::function<std::string()> look) { watches_.push_back(std::move(look)); }
  std::string take_notice() override { return std::exchange(notice_, {}); }
  // Each news of the program's focus goes to tell; with reader_view the
  // front end also shows its cursor on the focus and nothing blinks.
  void follow_focus(std::function<void(const pc::Focus&)> tell, bool reader_view) {
    tell_focus_ = std::move(tell);
    reader_view_ = reader_view;
  }

  double now_ms() override { return clock_ms(); }
  void wait_until(pc::Pc& pc, double deadline_ms) override;
  void idle(pc::Pc& pc) override;
  // The kernel's estimate of available memory, bounded by an address-space
  // limit when one is set.
  unsigned long long free_memory_bytes() override;
  void poll(pc::Pc& pc) override;
  void pause(pc::Pc& pc) override;

  // The longest an idle poll sleeps when no input comes. Keys, the mouse,
  // MIDI notes and signals end the sleep at once, and draws and settling
  // input set their own wake-up; this bounds only how late a polling
  // program sees time pass (against a timer tick of 55 ms), and costs a
  // wake-up each time.
  static constexpr double kIdleWaitMs = 25;

 private:
  double clock_ms() const;
  // A signal to end throws pc::HostStop; then the input that the last
  // sleep found ready, so a program that polls costs little per poll.
  void service(pc::Pc& pc);
  bool screen_dirty(const pc::Pc& pc) const;
  // Draws if something changed and the last draw is long enough ago, when
  // a draw fits in the time there is (going by what the last one took) or
  // the change has already waited a refresh interval.
  void refresh_if_due(pc::Pc& pc, double room_ms);
  void draw(pc::Pc& pc);
  void sleep_until(double until_ms);
  // Notes what is ready now, without sleeping.
  void look_for_input();
  void spin_until(double deadline_ms);
  // The earliest moment a sleep must end to draw or settle input.
  double wake_time(const pc::Pc& pc, double until_ms) const;

  struct Pointer {
    bool visible = false;
    int x = 0;
    int y = 0;
    bool operator==(const Pointer&) const = default;
  };
  Pointer pointer_of(const pc::Pc& pc) const;

  FrontEnd& front_end_;
  MidiInput* midi_input_ = nullptr;
  std::vector<std::function<std::string()>> watches_;
  std::string notice_;  // the latest not yet taken
  std::function<void(const pc::Focus&)> tell_focus_;
  bool reader_view_ = false;
  uint64_t told_news_ = 0;
  uint64_t drawn_news_ = 0;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  uint64_t drawn_generation_ = 0;
  Pointer drawn_pointer_;
  bool drawn_once_ = false;
  double next_refresh_ms_ = 0;
  double last_refresh_cost_ms_ = 0;
  double dirty_since_ms_ = -1;  // when a change not yet drawn was first seen
  bool input_ready_ = true;     // found by the last sleep (or not yet looked for)
  bool wake_ready_ = true;
  bool midi_ready_ = false;
};

}  // namespace host
