#include "host/audio/opl_chip.h"

#include <algorithm>

#include "host/audio/opl_cores.h"

namespace host {

namespace {
constexpr uint8_t kTestRegister = 0x01;  // bit 5: wave select enable
constexpr uint8_t kWaveSelectEnable = 0x20;
constexpr uint8_t kWaveSelectFirst = 0xE0;  // 0xE0..0xF5: wave select 0-1
constexpr uint8_t kWaveSelectLast = 0xF5;
}  // namespace

std::optional<OplCore> opl_core_from_name(const std::string& name) {
  if (name == "nuked") return OplCore::nuked;
  if (name == "mame") return OplCore::mame;
  if (name == "woody") return OplCore::woody;
  return std::nullopt;
}

const char* opl_core_name(OplCore core) {
  switch (core) {
    case OplCore::nuked:
      return "nuked";
    case OplCore::mame:
      return "mame";
    case OplCore::woody:
      return "woody";
  }
  return "?";
}

OplChip::OplChip(OplCore core) : core_(core), opl_(make_core_engine(core, kRateHz)) {}

OplChip::~OplChip() = default;

void OplChip::write(uint8_t reg, uint8_t value) {
  if (reg >= kWaveSelectFirst && reg <= kWaveSelectLast) {
    write_wave_select(reg, value);
    return;
  }
  opl_->write(reg, value);
  if (reg != kTestRegister) return;
  // Enabling or disabling wave select brings the written waves in or out.
  const bool enabled = (value & kWaveSelectEnable) != 0;
  if (enabled == wave_select_enabled_) return;
  wave_select_enabled_ = enabled;
  for (int i = 0; i < 0x16; ++i) {
    opl_->write(kWaveSelectFirst + i, wave_select_enabled_ ? (wave_select_[i] & 0x03) : 0);
  }
}

// Some cores honour wave select whatever register 0x01 says, as an OPL3
// does; the chip hears the wave only while an OPL2 would.
void OplChip::write_wave_select(uint8_t reg, uint8_t value) {
  wave_select_[reg - kWaveSelectFirst] = value;
  opl_->write(reg, wave_select_enabled_ ? (value & 0x03) : 0);
}

void OplChip::render(int16_t* out, int samples) {
  if (samples > 0) opl_->render(out, samples);
}

bool OplChip::render_channels(int16_t* out, int16_t* channels, int samples) {
  return samples <= 0 || opl_->render_channels(out, channels, samples);
}

bool OplChip::silent() const { return opl_->silent(); }

void OplChip::skip(int64_t samples) {
  if (samples > 0) opl_->skip(samples);
}

}  // namespace host
