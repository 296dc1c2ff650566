#include "host/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <ctime>

namespace host {

namespace {

// The signals whose default is to end the process: each ends the program
// the orderly way (front end given back, unsaved song rescued).
constexpr int kStopSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGUSR1, SIGUSR2,
                                SIGALRM, SIGPIPE, SIGXCPU, SIGVTALRM, SIGPROF};

volatile std::sig_atomic_t g_stop_signal = 0;
int g_wake_pipe[2] = {-1, -1};

void on_stop_signal(int signal) {
  g_stop_signal = signal;
  wake_from_signal();
}

void install(int signal, void (*handler)(int)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

}  // namespace

void install_stop_signals() {
  if (g_wake_pipe[0] < 0 && ::pipe2(g_wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) g_wake_pipe[0] = g_wake_pipe[1] = -1;
  g_stop_signal = 0;
  for (int signal : kStopSignals) install(signal, on_stop_signal);
  // A write beyond the file-size limit fails with an error the writer
  // reports, instead of ending the program with the song unsaved.
  install(SIGXFSZ, SIG_IGN);
}

int stop_signal() { return g_stop_signal; }

// From signal handlers: the write must not change errno for the code the
// signal interrupted, which may be about to read it.
void wake_from_signal() {
  if (g_wake_pipe[1] >= 0) {
    const int saved_errno = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(g_wake_pipe[1], &byte, 1);
    errno = saved_errno;
  }
}

void drain_wake() {
  char bytes[64];
  while (g_wake_pipe[0] >= 0 && ::read(g_wake_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

namespace {

// Waits up to timeout_ms (0: not at all) for input on the descriptors or a signal.
Readiness wait_for_input(int input_fd, int other_fd, double timeout_ms) {
  Readiness ready;
  // A missing descriptor is -1, which poll passes over.
  struct pollfd fds[3] = {{input_fd, POLLIN, 0}, {other_fd, POLLIN, 0}, {g_wake_pipe[0], POLLIN, 0}};
  struct timespec timeout;
  timeout.tv_sec = static_cast<time_t>(timeout_ms / 1000);
  timeout.tv_nsec = static_cast<long>(std::fmod(timeout_ms, 1000.0) * 1e6);
  if (::ppoll(fds, 3, &timeout, nullptr) <= 0) return ready;
  ready.input = (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  ready.other = fds[1].revents != 0;
  ready.wake = fds[2].revents != 0;
  return ready;
}

}  // namespace

Readiness poll_for_input(int input_fd, int other_fd) { return wait_for_input(input_fd, other_fd, 0); }

Readiness sleep_for_input(int input_fd, int other_fd, double timeout_ms) {
  if (timeout_ms <= 0) return {};
  return wait_for_input(input_fd, other_fd, timeout_ms);
}

}  // namespace host
