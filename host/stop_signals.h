// The signals that ask the program to end (every one whose default action
// ends a process; SIGXFSZ is ignored, so an oversized write fails as a
// write), the crash signals, after which the song is rescued from a copy
// kept ready and the signal raised again, and a pipe that wakes a sleeping
// front end when a signal arrives, shared by every front end.
#pragma once
#include <signal.h>

#include <utility>
#include <vector>

namespace host {

// Installs the handlers (again, after a library installed its own) and the
// wake pipe.
void install_stop_signals();
// The signals that end the program the orderly way, real-time ones included.
std::vector<int> stop_signals();
// What gives the front end back after a crash, from the handler (so with
// only async-signal-safe calls); nullptr for nothing to give back.
void set_crash_restore(void (*restore)());
// The signal that asks the program to end, 0 if none.
int stop_signal();
// Makes the wake pipe readable; safe in a signal handler.
void wake_from_signal();
// Empties the wake pipe after a sleep found it readable.
void drain_wake();

// While a job without a front end runs (a render, an import): a signal
// that would end the process asks the job to stop, so that it can take back
// what it wrote; a write past the file-size limit fails as a write. A
// crash signal sent by another process is such a stop too, as nothing is
// wrong inside; a real crash (or our own abort) calls `undo`, which may
// make only async-signal-safe calls, and ends the process the signal's
// way. The handlers that were there come back after.
class JobSignals {
 public:
  explicit JobSignals(void (*undo)());
  ~JobSignals();
  JobSignals(const JobSignals&) = delete;
  JobSignals& operator=(const JobSignals&) = delete;
  // The signal that asked the job to stop, 0 if none.
  static int stop_signal();

 private:
  std::vector<std::pair<int, struct sigaction>> saved_;
};

// What ended a sleep.
struct Readiness {
  bool input = false;  // the front end's descriptor has something to read (or hung up)
  bool other = false;  // the other descriptor (MIDI notes) has
  bool wake = false;   // a signal arrived
};
// Sleeps up to timeout_ms or until one of the descriptors (those >= 0) has
// input or a signal arrives.
Readiness sleep_for_input(int input_fd, int other_fd, double timeout_ms);
// What is ready now, without sleeping.
Readiness poll_for_input(int input_fd, int other_fd);

}  // namespace host
