// MIDI out to a JACK MIDI port of our own, through libjack. Each message
// leaves at its frame inside a JACK period: the frame of its PC time plus a
// fixed latency of one period, so that the spacing of the messages is the
// spacing of their times, whatever the period's size.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "host/midi/midi_parser.h"
#include "host/midi/spsc_ring.h"
#include "pc/ports.h"

struct _jack_client;
struct _jack_port;

namespace host {

class JackMidiOut : public pc::MidiSink {
 public:
  // A port client_name:port_name that others connect to, or, with a target,
  // connected to the first JACK MIDI input whose name contains target.
  // pc_now_ms is the PC's time at the moment of the call. nullptr with a
  // reason in error when that cannot be had (no server is started).
  static std::unique_ptr<JackMidiOut> open(const std::string& client_name, const std::string& port_name,
                                           const std::string& target, double pc_now_ms, std::string& description,
                                           std::string& error);
  ~JackMidiOut() override;
  JackMidiOut(const JackMidiOut&) = delete;
  JackMidiOut& operator=(const JackMidiOut&) = delete;

  // The program's thread: the message is queued for the JACK thread.
  void midi_byte(double time_ms, uint8_t byte) override;
  // The server has shut down (or thrown the client out): the port is dead,
  // and the owner should close it.
  bool server_gone() const { return server_gone_.load(); }

 private:
  struct Message {
    uint64_t time_us;  // on JACK's clock
    uint8_t size;
    uint8_t bytes[3];
  };
  static constexpr size_t kQueueMessages = 4096;
  JackMidiOut() = default;
  void drain();  // waits, a moment at most, for the queue to go out
  static int process(uint32_t frames, void* self);
  void write_period(uint32_t frames);
  std::string connect(const std::string& target, std::string& error);

  _jack_client* client_ = nullptr;
  _jack_port* port_ = nullptr;
  SpscRing<Message, kQueueMessages> queue_;  // the program's thread to the JACK thread
  double clock_offset_us_ = 0;               // JACK time minus PC time
  MidiParser parser_;
  std::atomic<uint64_t> dropped_{0};  // messages the full queue could not take
  std::atomic<bool> server_gone_{false};
};

}  // namespace host
