// The signals that ask the program to end (every one whose default action
// ends a process; SIGXFSZ is ignored, so an oversized write fails as a
// write), the crash signals, after which the song is rescued from a copy
// kept ready and the signal raised again, and a pipe that wakes a sleeping
// front end when a signal arrives, shared by every front end.
#pragma once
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
