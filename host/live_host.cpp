#include "host/live_host.h"

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <string>

#include "host/stop_signals.h"

namespace host {

namespace {

// A draw is left out when less time than this remains before a deadline
// (or twice what the last draw took, if more).
constexpr double kRefreshMarginMs = 2;
// The end of a wait for time is spun, not slept, for this long.
constexpr double kSpinMs = 0.3;

}  // namespace

unsigned long long LiveHost::free_memory_bytes() {
  unsigned long long available = 0;
  std::ifstream meminfo("/proc/meminfo");
  std::string name;
  unsigned long long kib = 0;
  std::string unit;
  while (meminfo >> name >> kib >> unit) {
    if (name == "MemAvailable:") {
      available = kib * 1024;
      break;
    }
  }
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    unsigned long long used = 0;
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    if (statm >> pages) used = pages * 4096ULL;
    const unsigned long long headroom = limit.rlim_cur > used ? limit.rlim_cur - used : 0;
    available = std::min(available, headroom);
  }
  return available;
}

double LiveHost::clock_ms() const {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
}

// The pointer as drawn: where the driver shows it, while the front end
// sees the mouse in use.
LiveHost::Pointer LiveHost::pointer_of(const pc::Pc& pc) const {
  if (!pc.mouse.pointer_visible() || !front_end_.pointer_in_use(clock_ms())) return {};
  return {true, pc.mouse.x() / 8, pc.mouse.y() / 8};
}

void LiveHost::wait_until(pc::Pc& pc, double deadline_ms) {
  for (;;) {
    service(pc);
    if (now_ms() >= deadline_ms || pc.note_input.played_waiting()) return;
    refresh_if_due(pc, deadline_ms - now_ms());
    const double now = now_ms();
    if (now >= deadline_ms) return;
    // The last fraction of a millisecond is spun: a sleep ends a little
    // late (timer slack, wake-up), and a deadline must be met to the
    // millisecond.
    const double wake = wake_time(pc, deadline_ms);
    if (wake < deadline_ms || deadline_ms - now > kSpinMs) {
      sleep_until(std::min(wake, deadline_ms - kSpinMs));
    } else {
      spin_until(deadline_ms);
    }
  }
}

void LiveHost::spin_until(double deadline_ms) {
  while (now_ms() < deadline_ms) {
  }
}

void LiveHost::idle(pc::Pc& pc) {
  service(pc);
  // No deadline: the program waits for a key, so a draw costs nothing.
  refresh_if_due(pc, std::numeric_limits<double>::infinity());
  if (pc.keyboard.has_key()) return;
  sleep_until(wake_time(pc, now_ms() + kIdleWaitMs));
  service(pc);
}

void LiveHost::poll(pc::Pc& pc) {
  look_for_input();
  service(pc);
  refresh_if_due(pc, front_end_.refresh_interval_ms());
}

void LiveHost::pause(pc::Pc& pc) {
  service(pc);
  refresh_if_due(pc, kIdleWaitMs + front_end_.refresh_interval_ms());
  sleep_until(wake_time(pc, now_ms() + kIdleWaitMs));
  service(pc);
}

void LiveHost::look_for_input() {
  const Readiness ready = poll_for_input(front_end_.input_fd(), midi_input_ ? midi_input_->wake_fd() : -1);
  input_ready_ = input_ready_ || ready.input || front_end_.input_pending();
  midi_ready_ = midi_ready_ || ready.other;
  wake_ready_ = wake_ready_ || ready.wake;
}

double LiveHost::wake_time(const pc::Pc& pc, double until_ms) const {
  const double now = clock_ms();
  double wake = until_ms;
  if (screen_dirty(pc) && next_refresh_ms_ > now) wake = std::min(wake, next_refresh_ms_);
  if (const auto deadline = front_end_.wake_deadline_ms(now)) wake = std::min(wake, std::max(*deadline, now));
  return wake;
}

void LiveHost::sleep_until(double until_ms) {
  const double remaining_ms = until_ms - now_ms();
  if (remaining_ms <= 0) return;
  if (front_end_.input_pending()) {
    input_ready_ = true;
    return;
  }
  const Readiness ready =
      sleep_for_input(front_end_.input_fd(), midi_input_ ? midi_input_->wake_fd() : -1, remaining_ms);
  input_ready_ = input_ready_ || ready.input;
  midi_ready_ = midi_ready_ || ready.other;
  wake_ready_ = wake_ready_ || ready.wake;
}

void LiveHost::service(pc::Pc& pc) {
  if (wake_ready_) {
    wake_ready_ = false;
    drain_wake();
  }
  if (const int signal = stop_signal(); signal != 0) throw pc::HostStop{signal};
  for (const auto& look : watches_)
    if (std::string notice = look(); !notice.empty()) notice_ = std::move(notice);
  const bool input_ready = input_ready_;
  input_ready_ = false;
  front_end_.service(pc, now_ms(), input_ready);
  if (tell_focus_ && pc.focus.news() != told_news_) {
    told_news_ = pc.focus.news();
    tell_focus_(pc.focus);
  }
  if (midi_ready_ && midi_input_) {
    midi_ready_ = false;
    if (front_end_.takes_input()) {
      deliver_midi_notes(*midi_input_, pc);
    } else {
      midi_input_->take_notes();
    }
  }
}

bool LiveHost::screen_dirty(const pc::Pc& pc) const {
  const double now = clock_ms();
  return !drawn_once_ || front_end_.needs_redraw(now) || pc.screen.generation() != drawn_generation_ ||
         pointer_of(pc) != drawn_pointer_ || (reader_view_ && pc.focus.news() != drawn_news_);
}

void LiveHost::refresh_if_due(pc::Pc& pc, double room_ms) {
  if (!screen_dirty(pc)) return;
  const double now = now_ms();
  if (dirty_since_ms_ < 0) dirty_since_ms_ = now;
  if (now < next_refresh_ms_) return;
  // A slow draw once (a busy machine, a slow link) must not hold the
  // screen back for good: the cost it left counts only until the change
  // has waited one interval.
  const bool overdue = now - std::max(dirty_since_ms_, next_refresh_ms_) >= front_end_.refresh_interval_ms();
  if (!overdue && room_ms < std::max(kRefreshMarginMs, 2 * last_refresh_cost_ms_)) return;
  draw(pc);
}

void LiveHost::draw(pc::Pc& pc) {
  const double start = now_ms();
  drawn_generation_ = pc.screen.generation();
  drawn_pointer_ = pointer_of(pc);
  drawn_once_ = true;
  dirty_since_ms_ = -1;
  Frame frame = compose_frame(pc.screen, pc.mouse, drawn_pointer_.visible);
  if (reader_view_) {
    // A screen reader reads steady text: the blink bit is not shown.
    for (pc::Cell& cell : frame) cell.attr &= 0x7F;
    drawn_news_ = pc.focus.news();
    front_end_.place_cursor(pc.focus.column(), pc.focus.row());
  }
  front_end_.present(frame, start);
  last_refresh_cost_ms_ = now_ms() - start;
  next_refresh_ms_ = start + front_end_.refresh_interval_ms();
}

}  // namespace host
