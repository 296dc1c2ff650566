// A JACK MIDI input of our own that notes the frame each message arrives
// on (the period's first frame plus the message's offset in it) and the
// server's clock of that period, for tests and benches of MIDI timing.
// Header-only: libjack is linked with the host.
#pragma once
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace test {

class JackCapture {
 public:
  // The server's mapping of frames to its microsecond clock in one period,
  // as jack_get_cycle_times gives it to every client of that period.
  struct Clock {
    uint32_t first_frame = 0;
    uint64_t first_us = 0, next_us = 0;
    uint32_t frames = 0;
    double us_per_frame() const { return frames ? double(next_us - first_us) / frames : 0.0; }
    // The time of a frame near the period, by this period's mapping.
    double time_us(uint32_t frame) const {
      return double(first_us) + double(static_cast<int32_t>(frame - first_frame)) * us_per_frame();
    }
  };
  struct Message {
    uint32_t frame = 0;
    std::vector<uint8_t> bytes;
    Clock clock;  // of the period it arrived in
  };

  explicit JackCapture(const std::string& client_name) {
    client_ = jack_client_open(client_name.c_str(), JackNoStartServer, nullptr);
    if (!client_) return;
    port_ = jack_port_register(client_, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client_, &JackCapture::process, this);
    if (!port_ || jack_activate(client_) != 0) close();
  }
  ~JackCapture() { close(); }
  JackCapture(const JackCapture&) = delete;
  JackCapture& operator=(const JackCapture&) = delete;

  bool ok() const { return client_ != nullptr; }
  bool connect_from(const std::string& source) {
    return ok() && jack_connect(client_, source.c_str(), jack_port_name(port_)) == 0;
  }
  int rate_hz() const { return ok() ? static_cast<int>(jack_get_sample_rate(client_)) : 0; }
  size_t count() const { return std::min(count_.load(), kCapacity); }
  std::vector<Message> messages() const {
    std::vector<Message> out;
    for (size_t i = 0; i < count(); ++i)
      out.push_back(
          {slots_[i].frame, std::vector<uint8_t>(slots_[i].bytes, slots_[i].bytes + slots_[i].size), slots_[i].clock});
    return out;
  }

 private:
  static constexpr size_t kCapacity = 4096;
  struct Slot {
    uint32_t frame;
    uint8_t size;
    uint8_t bytes[3];
    Clock clock;
  };
  void close() {
    if (client_) jack_client_close(client_);
    client_ = nullptr;
  }
  static int process(jack_nframes_t frames, void* self) {
    auto* c = static_cast<JackCapture*>(self);
    void* buffer = jack_port_get_buffer(c->port_, frames);
    const jack_nframes_t start = jack_last_frame_time(c->client_);
    Clock clock;
    jack_time_t first_us = 0, next_us = 0;
    float period_us = 0;
    if (jack_get_cycle_times(c->client_, &clock.first_frame, &first_us, &next_us, &period_us) == 0) {
      clock.first_us = first_us, clock.next_us = next_us, clock.frames = frames;
    }
    const uint32_t n = jack_midi_get_event_count(buffer);
    for (uint32_t i = 0; i < n; ++i) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, buffer, i) != 0) continue;
      const size_t at = c->count_.load();
      if (at >= kCapacity) break;
      Slot& slot = c->slots_[at];
      slot.frame = start + event.time;
      slot.clock = clock;
      slot.size = static_cast<uint8_t>(std::min<size_t>(event.size, 3));
      std::copy_n(event.buffer, slot.size, slot.bytes);
      c->count_.store(at + 1);
    }
    return 0;
  }

  jack_client_t* client_ = nullptr;
  jack_port_t* port_ = nullptr;
  std::array<Slot, kCapacity> slots_{};
  std::atomic<size_t> count_{0};
};

}  // namespace test
