// An OPL2 (YM3812) behind our own small interface: register writes and
// mono samples at the chip's own rate. The emulator core is one of
// libadplug's; whatever the core, the chip behaves as an OPL2 (wave select
// only once register 0x01 bit 5 is set).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace host {

class OplCoreEngine;

enum class OplCore { nuked, mame, woody };

// "nuked", "mame" or "woody"; nothing for another name.
std::optional<OplCore> opl_core_from_name(const std::string& name);
const char* opl_core_name(OplCore core);

class OplChip {
 public:
  // The YM3812's sample rate: its 14.31818 MHz / 4 clock divided by 72.
  static constexpr int kRateHz = 49716;

  explicit OplChip(OplCore core = OplCore::nuked);
  ~OplChip();
  OplChip(const OplChip&) = delete;
  OplChip& operator=(const OplChip&) = delete;

  void write(uint8_t reg, uint8_t value);
  // Renders mono samples at kRateHz.
  void render(int16_t* out, int samples);
  // As render, and the nine channels' shares of each sample (nine values a
  // sample, adding up to it unless it clips); false, with nothing rendered,
  // for a core that cannot tell the channels apart.
  bool render_channels(int16_t* out, int16_t* channels, int samples);
  static bool splits_channels(OplCore core) { return core == OplCore::nuked; }
  // No operator sounds and none will until the next write.
  bool silent() const;
  // Lets samples pass on a silent chip without computing them; the chip
  // then sounds as if they had been rendered.
  void skip(int64_t samples);
  OplCore core() const { return core_; }

 private:
  void write_wave_select(uint8_t reg, uint8_t value);

  OplCore core_;
  std::unique_ptr<OplCoreEngine> opl_;
  bool wave_select_enabled_ = false;
  uint8_t wave_select_[0x16] = {};  // registers 0xE0..0xF5 as written
};

}  // namespace host
