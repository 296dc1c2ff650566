#include "host/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <ctime>
#include <iterator>

#include "host/files/crash_rescue.h"

namespace host {

namespace {

// The signals whose default is to end the process, the crash signals
// aside: each ends the program the orderly way (front end given back,
// unsaved song rescued). The real-time signals end it too, SIGRTMIN ..
// SIGRTMAX, which are known only when the program runs.
constexpr int kStopSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTRAP,   SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
                                SIGTERM, SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
// The signals of a fault in the program itself (or sent as one): nothing of
// the program's own can be trusted then, so the song is written from the
// copy kept ready (crash_rescue.h) and the signal raised again.
constexpr int kCrashSignals[] = {SIGILL, SIGABRT, SIGBUS, SIGFPE, SIGSEGV};

volatile std::sig_atomic_t g_stop_signal = 0;
int g_wake_pipe[2] = {-1, -1};
void (*volatile g_crash_restore)() = nullptr;

void on_stop_signal(int signal) {
  g_stop_signal = signal;
  wake_from_signal();
}

// The kernel sends SIGPIPE for a write of ours to a pipe or socket whose
// reader has gone (libjack's, when its server has stopped), with our own
// process id as the sender's: that write fails with EPIPE anyway, and the
// library copes with it. Sent by anyone else, it asks the program to end.
void on_pipe_signal(int signal, siginfo_t* info, void*) {
  if (info != nullptr && info->si_code == SI_USER && info->si_pid == ::getpid()) return;
  on_stop_signal(signal);
}

// The order matters: the song first, as giving the terminal back could
// fault again; the words last, where the terminal shows them.
void on_crash(int signal) {
  const CrashTold told = write_crash_copy();
  if (void (*restore)() = g_crash_restore) restore();
  if (told.length > 0) {
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, told.text, told.length);
  }
  // The handler was reset to the default on entry: raising again ends the
  // program the way the signal would have (core dump included).
  std::raise(signal);
}

void install(int signal, void (*handler)(int), int flags = 0) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

void install_with_info(int signal, void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

}  // namespace

std::vector<int> stop_signals() {
  std::vector<int> signals(std::begin(kStopSignals), std::end(kStopSignals));
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  return signals;
}

void install_stop_signals() {
  if (g_wake_pipe[0] < 0 && ::pipe2(g_wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) g_wake_pipe[0] = g_wake_pipe[1] = -1;
  g_stop_signal = 0;
  for (int signal : stop_signals()) install(signal, on_stop_signal);
  install_with_info(SIGPIPE, on_pipe_signal);
  // A write beyond the file-size limit fails with an error the writer
  // reports, instead of ending the program with the song unsaved.
  install(SIGXFSZ, SIG_IGN);
  for (int signal : kCrashSignals) install(signal, on_crash, SA_RESETHAND | SA_NODEFER);
}

void set_crash_restore(void (*restore)()) { g_crash_restore = restore; }

namespace {

volatile std::sig_atomic_t g_job_stop = 0;
void (*volatile g_job_undo)() = nullptr;

void on_job_stop(int signal) { g_job_stop = signal; }

// Sent by another process (kill), a crash signal is a request like any
// other; raised by a fault, by abort or by ourselves, it ends the job here.
void on_job_crash(int signal, siginfo_t* info, void*) {
  if (info != nullptr && info->si_code <= 0 && info->si_pid != ::getpid()) {
    g_job_stop = signal;
    return;
  }
  if (void (*undo)() = g_job_undo) undo();
  install(signal, SIG_DFL);
  std::raise(signal);
}

struct sigaction job_handler(int signal, void (*handler)(int), void (*with_info)(int, siginfo_t*, void*)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  sigemptyset(&action.sa_mask);
  if (with_info) {
    action.sa_sigaction = with_info;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
  } else {
    action.sa_handler = handler;
  }
  struct sigaction saved;
  sigaction(signal, &action, &saved);
  return saved;
}

}  // namespace

JobSignals::JobSignals(void (*undo)()) {
  g_job_stop = 0;
  g_job_undo = undo;
  for (int signal : stop_signals()) saved_.emplace_back(signal, job_handler(signal, on_job_stop, nullptr));
  for (int signal : kCrashSignals) saved_.emplace_back(signal, job_handler(signal, nullptr, on_job_crash));
  saved_.emplace_back(SIGXFSZ, job_handler(SIGXFSZ, SIG_IGN, nullptr));
}

JobSignals::~JobSignals() {
  for (const auto& [signal, saved] : saved_) sigaction(signal, &saved, nullptr);
  g_job_undo = nullptr;
}

int JobSignals::stop_signal() { return g_job_stop; }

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
