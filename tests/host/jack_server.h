// A JACK server of the test's own on the dummy backend, named after the
// test process so that tests running side by side never share one; the
// process's clients find it through JACK_DEFAULT_SERVER. Header-only:
// libjack is linked with the host.
#pragma once
#include <jack/jack.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/harness.h"

namespace test {

class DummyJackServer {
 public:
  // Starts jackd at 48 kHz with periods of period_frames and waits until
  // it is ready (see ready()).
  DummyJackServer(const std::string& prefix, int period_frames) : name_(prefix + "-" + std::to_string(::getpid())) {
    setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    pid_ = ::fork();
    if (pid_ == 0) {
      std::freopen("/dev/null", "w", stdout);
      std::freopen("/dev/null", "w", stderr);
      const std::string period = std::to_string(period_frames);
      ::execl("/usr/bin/jackd", "jackd", "-r", "-n", name_.c_str(), "-d", "dummy", "-r", "48000", "-p", period.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ready_ = pid_ > 0 && eventually([] { return takes_ports(); });
  }
  ~DummyJackServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  DummyJackServer(const DummyJackServer&) = delete;
  DummyJackServer& operator=(const DummyJackServer&) = delete;

  static bool installed() { return ::access("/usr/bin/jackd", X_OK) == 0; }
  // The server takes clients and their ports. Just started, it takes a
  // client a moment before it takes the client's first port.
  bool ready() const { return ready_; }

 private:
  static bool takes_ports() {
    jack_set_error_function([](const char*) {});
    jack_set_info_function([](const char*) {});
    jack_client_t* client = jack_client_open("test-probe", JackNoStartServer, nullptr);
    if (!client) return false;
    const bool port = jack_port_register(client, "probe", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0) != nullptr;
    jack_client_close(client);
    return port;
  }

  std::string name_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

}  // namespace test
