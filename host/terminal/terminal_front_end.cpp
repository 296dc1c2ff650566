#include "host/terminal/terminal_front_end.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

namespace host {

namespace {

// True if standard input has bytes to read within timeout_ms.
bool input_ready(int timeout_ms) {
  struct pollfd fd = {STDIN_FILENO, POLLIN, 0};
  return ::poll(&fd, 1, timeout_ms) > 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

}  // namespace

// A lone Esc to settle, or the pointer to take away when the mouse rests.
std::optional<double> TerminalFrontEnd::wake_deadline_ms(double now_ms) const {
  std::optional<double> deadline = decoder_.settle_deadline_ms();
  const auto rest = pointer_.rest_deadline_ms();
  if (rest && *rest > now_ms) deadline = deadline ? std::min(*deadline, *rest) : *rest;
  return deadline;
}

int TerminalFrontEnd::input_fd() const { return STDIN_FILENO; }

void TerminalFrontEnd::service(pc::Pc& pc, double now_ms, bool input_ready) {
  session_.follow_resize();
  if (input_ready) read_input(now_ms);
  if (decoder_.settle_deadline_ms())
    for (const InputEvent& event : decoder_.take(now_ms)) deliver(pc, event, now_ms);
}

void TerminalFrontEnd::deliver(pc::Pc& pc, const InputEvent& event, double now_ms) {
  // Keys typed while the terminal is too small would act unseen: the
  // notice says they are ignored.
  if (!takes_input()) return;
  if (event.kind == InputEvent::Kind::FocusOut) {
    pointer_.leave();
    return;
  }
  if (event.kind == InputEvent::Kind::Char && layout_ != nullptr) {
    input_.deliver(pc, InputEvent::character(event.code, place_on_layout(*layout_, event.code)));
    return;
  }
  if (event.kind != InputEvent::Kind::Mouse) {
    input_.deliver(pc, event);
    return;
  }
  if (const auto on_screen = pointer_.place(event, session_.origin_column(), session_.origin_row(), now_ms))
    input_.deliver(pc, *on_screen);
}

void TerminalFrontEnd::read_input(double now_ms) {
  char bytes[4096];
  while (input_ready(0)) {
    const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (n == 0) throw pc::HostStop{SIGHUP};  // the terminal is gone
    if (n < 0) break;
    decoder_.feed(std::string_view(bytes, static_cast<size_t>(n)), now_ms);
    if (static_cast<size_t>(n) < sizeof bytes) break;
  }
}

}  // namespace host
