// The emulator cores behind OplChip, each driven directly so that the chip
// can tell when it is silent and can let time pass without computing it.
#pragma once
#include <cstdint>
#include <memory>

#include "host/audio/opl_chip.h"

namespace host {

class OplCoreEngine {
 public:
  virtual ~OplCoreEngine() = default;
  virtual void write(uint8_t reg, uint8_t value) = 0;
  // Mono samples at the chip's rate.
  virtual void render(int16_t* out, int samples) = 0;
  // Every operator's envelope is off (released to full attenuation) and
  // rhythm mode is off: the chip gives nothing until a register is written.
  virtual bool silent() const = 0;
  // Lets samples pass on a silent chip without computing its output: its
  // clocks (the low-frequency oscillators, the envelope clock, the noise
  // generator, the operators' phases) move on as if they had been rendered.
  virtual void skip(int64_t samples) = 0;
  // As render, and each of the nine channels' share of each sample into
  // channels (nine values a sample), the shares adding up to the sample
  // unless it clips; false for a core that cannot tell them apart.
  virtual bool render_channels(int16_t* /*out*/, int16_t* /*channels*/, int /*samples*/) { return false; }
};

std::unique_ptr<OplCoreEngine> make_core_engine(OplCore core, int rate_hz);

}  // namespace host
