// The PC's I/O port bus and the sinks through which its sound devices reach
// the world. Every write that leaves the PC carries its time in
// milliseconds of the PC's clock.
#pragma once
#include <cstdint>
#include <map>

namespace pc {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual void out(uint16_t port, uint8_t value) = 0;
  virtual uint8_t in(uint16_t port) = 0;
};

// Receives the FM chip's register writes (an emulator core, a recorder).
class FmSink {
 public:
  virtual ~FmSink() = default;
  virtual void fm_write(double time_ms, uint8_t reg, uint8_t value) = 0;
};

// Receives the bytes of the MIDI line (a synthesizer, a port, a recorder).
class MidiSink {
 public:
  virtual ~MidiSink() = default;
  virtual void midi_byte(double time_ms, uint8_t byte) = 0;
};

class PortBus {
 public:
  void attach(uint16_t port, PortDevice* device) { devices_[port] = device; }
  void out(uint16_t port, uint8_t value);
  // An unattached port reads 0xFF, as an empty ISA bus does.
  uint8_t in(uint16_t port);

 private:
  std::map<uint16_t, PortDevice*> devices_;
};

}  // namespace pc
