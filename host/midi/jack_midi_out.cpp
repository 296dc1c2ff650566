#include "host/midi/jack_midi_out.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "host/midi/midi_ports.h"

namespace host {

namespace {

// The JACK library reports on stderr, which is the terminal's screen.
void quiet_jack(const char*) {}

std::string status_text(jack_status_t status) {
  if (status & JackServerFailed) return "no JACK server running";
  if (status & JackVersionError) return "JACK server of another version";
  if (status & JackShmFailure) return "JACK shared memory unavailable";
  if (status & JackNameNotUnique) return "JACK client name taken";
  return "JACK client does not open";
}

}  // namespace

std::unique_ptr<JackMidiOut> JackMidiOut::open(const std::string& client_name, const std::string& port_name,
                                               const std::string& target, double pc_now_ms, std::string& description,
                                               std::string& error) {
  jack_set_error_function(quiet_jack);
  jack_set_info_function(quiet_jack);
  std::unique_ptr<JackMidiOut> out(new JackMidiOut());
  jack_status_t status{};
  out->client_ = jack_client_open(client_name.c_str(), JackNoStartServer, &status);
  if (!out->client_) {
    error = status_text(status);
    return nullptr;
  }
  out->port_ = jack_port_register(out->client_, port_name.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  if (!out->port_) {
    error = "JACK MIDI port does not open";
    return nullptr;
  }
  out->clock_offset_us_ = static_cast<double>(jack_get_time()) - pc_now_ms * 1000.0;
  jack_set_process_callback(out->client_, &JackMidiOut::process, out.get());
  watch_for_shutdown(out->client_, out->server_gone_);
  if (jack_activate(out->client_) != 0) {
    error = "JACK client does not start";
    return nullptr;
  }
  const std::string own = jack_port_name(out->port_);
  if (target.empty()) {
    description = "JACK port " + own;
    return out;
  }
  const std::string connected = out->connect(target, error);
  if (connected.empty()) return nullptr;
  description = "JACK to " + connected;
  return out;
}

std::string JackMidiOut::connect(const std::string& target, std::string& error) {
  const char** ports = jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
  std::string found;
  for (size_t i = 0; ports && ports[i] && found.empty(); ++i)
    if (std::strstr(ports[i], target.c_str())) found = ports[i];
  if (ports) jack_free(ports);
  if (found.empty()) {
    error = "no JACK port " + target;
    return found;
  }
  if (jack_connect(client_, jack_port_name(port_), found.c_str()) != 0) {
    error = "JACK port " + found + " does not connect";
    return {};
  }
  return found;
}

JackMidiOut::~JackMidiOut() {
  if (client_) {
    if (!server_gone()) drain();
    jack_client_close(client_);  // the JACK thread stops first
  }
}

// The last messages (the note-offs of a program that ends while playing)
// are queued for the next period or two: they go out before the port
// does. A server that has stopped running is not waited for long.
void JackMidiOut::drain() {
  const double period_ms =
      1000.0 * jack_get_buffer_size(client_) / std::max<jack_nframes_t>(1, jack_get_sample_rate(client_));
  const auto give_up = std::chrono::steady_clock::now() +
                       std::chrono::duration<double, std::milli>(std::clamp(10 * period_ms, 100.0, 500.0));
  while (queue_.size() > 0 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The period that took the last of them ends before the client closes.
  std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(std::min(period_ms, 100.0)));
}

void JackMidiOut::midi_byte(double time_ms, uint8_t byte) {
  const auto m = parser_.feed(byte);
  if (!m) return;
  Message message{};
  message.time_us = static_cast<uint64_t>(std::llround(std::max(0.0, time_ms * 1000.0 + clock_offset_us_)));
  message.size = static_cast<uint8_t>(m->length);
  message.bytes[0] = m->status;
  message.bytes[1] = m->data1;
  message.bytes[2] = m->data2;
  if (!queue_.push(message)) ++dropped_;
}

int JackMidiOut::process(uint32_t frames, void* self) {
  static_cast<JackMidiOut*>(self)->write_period(frames);
  return 0;
}

// A message sent at frame f of the clock goes out at frame f + one period:
// in the period after the one in which it was sent, at the same offset.
// One that is late goes out at the start of this period. Every message is
// sent at its time, so none can be due much later than a period ahead: one
// that seems due a second or more ahead met a server whose frame clock
// leapt (a starved dummy server has been seen to), and goes out now rather
// than wait for a frame that may never come.
void JackMidiOut::write_period(uint32_t frames) {
  void* buffer = jack_port_get_buffer(port_, frames);
  jack_midi_clear_buffer(buffer);
  const jack_nframes_t period_start = jack_last_frame_time(client_);
  const auto implausibly_far = static_cast<int32_t>(std::max<jack_nframes_t>(jack_get_sample_rate(client_), frames));
  uint32_t last_offset = 0;
  while (const std::optional<Message> next = queue_.peek()) {
    const Message& message = *next;
    const jack_nframes_t due = jack_time_to_frames(client_, message.time_us) + frames;
    int32_t offset = static_cast<int32_t>(due - period_start);  // wraps with the frame counter
    if (offset >= implausibly_far) offset = 0;
    if (offset >= static_cast<int32_t>(frames)) break;
    last_offset = std::max(last_offset, static_cast<uint32_t>(std::max(offset, 0)));
    jack_midi_event_write(buffer, last_offset, message.bytes, message.size);
    queue_.pop();
  }
}

}  // namespace host
