// The two sound devices of the PC: the FM chip's ports 0x388/0x389 and the
// sound card's DSP at base 0x220 (reset 0x226, read data 0x22A, write and
// write status 0x22C). Both stamp what they pass on with the PC's clock.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "pc/ports.h"

namespace pc {

using TimeSource = std::function<double()>;

class FmChipPort : public PortDevice {
 public:
  static constexpr uint16_t kIndexPort = 0x388;
  static constexpr uint16_t kDataPort = 0x389;

  explicit FmChipPort(TimeSource now) : now_(std::move(now)) {}
  void add_sink(FmSink* sink) { sinks_.push_back(sink); }
  void remove_sink(FmSink* sink);
  void out(uint16_t port, uint8_t value) override;
  // The program never reads the chip; an OPL2's status reads 0x06 idle.
  uint8_t in(uint16_t) override { return 0x06; }

 private:
  TimeSource now_;
  uint8_t index_ = 0;
  std::vector<FmSink*> sinks_;
};

class Dsp : public PortDevice {
 public:
  static constexpr uint16_t kResetPort = 0x226;
  static constexpr uint16_t kReadPort = 0x22A;
  static constexpr uint16_t kWritePort = 0x22C;
  static constexpr uint8_t kReady = 0x7F;
  static constexpr uint8_t kMidiOut = 0x38;

  explicit Dsp(TimeSource now) : now_(std::move(now)) {}
  void add_sink(MidiSink* sink) { sinks_.push_back(sink); }
  void remove_sink(MidiSink* sink);
  void out(uint16_t port, uint8_t value) override;
  uint8_t in(uint16_t port) override;

  // Tests can make the card absent (reads 0xFF everywhere) or busy.
  void set_present(bool present) { present_ = present; }
  void set_busy_reads(int reads) { busy_reads_ = reads; }

 private:
  TimeSource now_;
  std::vector<MidiSink*> sinks_;
  bool present_ = true;
  bool reset_high_ = false;
  bool answer_pending_ = false;
  bool midi_byte_next_ = false;
  int busy_reads_ = 0;
};

}  // namespace pc
