#include "host/midi/midi_ports.h"

#include <fcntl.h>
#include <jack/jack.h>
#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <vector>

namespace host {

namespace {
// The JACK library reports on stderr, which is the terminal's screen.
void quiet_jack(const char*) {}
}  // namespace

bool jack_server_running(const std::string& client_name) {
  // RtMidi would start a server, or fail hard, without one: ask first.
  jack_set_error_function(quiet_jack);
  jack_set_info_function(quiet_jack);
  jack_status_t status{};
  jack_client_t* client = jack_client_open((client_name + "-probe").c_str(), JackNoStartServer, &status);
  if (!client) return false;
  jack_client_close(client);
  return true;
}

QuietStderr::QuietStderr() {
  std::fflush(stderr);
  saved_ = ::dup(STDERR_FILENO);
  const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved_ >= 0 && nowhere >= 0) ::dup2(nowhere, STDERR_FILENO);
  if (nowhere >= 0) ::close(nowhere);
}

QuietStderr::~QuietStderr() {
  std::cerr.flush();
  std::fflush(stderr);
  if (saved_ < 0) return;
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
}

void watch_for_shutdown(jack_client_t* client, std::atomic<bool>& gone) {
  jack_on_info_shutdown(
      client, [](jack_status_t, const char*, void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); },
      &gone);
}

MidiPortSink::MidiPortSink(std::unique_ptr<RtMidiOut> out) : out_(std::move(out)) {}

MidiPortSink::~MidiPortSink() {
  if (out_) out_->closePort();
}

std::unique_ptr<MidiPortSink> MidiPortSink::open(Api api, const std::string& client_name, const std::string& port_name,
                                                 const std::string& target, std::string& description,
                                                 std::string& error) {
  const char* api_name = api == Api::alsa ? "ALSA" : "JACK";
  if (api == Api::jack && !jack_server_running(client_name)) {
    error = "no JACK server running";
    return nullptr;
  }
  // RtMidi's own words for what went wrong (thrown, or handed to the
  // callback once one is set) follow on a line of their own, without the
  // name of the function that speaks.
  std::string reason;
  auto with_reason = [&reason](const std::string& text) {
    const size_t words = reason.find(": ");
    return reason.empty() ? text : text + "\n" + (words == std::string::npos ? reason : reason.substr(words + 2));
  };
  try {
    auto out = [&] {
      const QuietStderr quiet;
      return std::make_unique<RtMidiOut>(api == Api::alsa ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK, client_name);
    }();
    out->setErrorCallback(
        [](RtMidiError::Type, const std::string& text, void* into) { *static_cast<std::string*>(into) = text; },
        &reason);
    if (target.empty()) {
      out->openVirtualPort(port_name);
      description = std::string(api_name) + " port " + client_name + ":" + port_name;
    } else {
      const unsigned count = out->getPortCount();
      unsigned found = count;
      for (unsigned i = 0; i < count && found == count; ++i)
        if (out->getPortName(i).find(target) != std::string::npos) found = i;
      if (found == count) {
        error = std::string("no ") + api_name + " port " + target;
        return nullptr;
      }
      description = std::string(api_name) + " to " + out->getPortName(found);
      out->openPort(found, port_name);
    }
    if (!reason.empty() || (!target.empty() && !out->isPortOpen())) {
      error = with_reason(std::string(api_name) + " port does not open");
      return nullptr;
    }
    out->setErrorCallback([](RtMidiError::Type, const std::string&, void*) {}, nullptr);
    return std::unique_ptr<MidiPortSink>(new MidiPortSink(std::move(out)));
  } catch (const RtMidiError& e) {
    reason = e.getMessage();
    error = with_reason(std::string("no ") + api_name + " MIDI");
    return nullptr;
  }
}

void MidiPortSink::midi_byte(double, uint8_t byte) {
  const auto m = parser_.feed(byte);
  if (!m) return;
  std::vector<unsigned char> message = {m->status, m->data1};
  if (m->length == 3) message.push_back(m->data2);
  try {
    out_->sendMessage(&message);
  } catch (const RtMidiError&) {
    // A port that went away takes nothing more; the program goes on.
  }
}

}  // namespace host
