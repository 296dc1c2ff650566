#include "host/opl_chip.h"

#include <adplug/emuopl.h>
#include <adplug/wemuopl.h>
extern "C" {
#include <adplug/nukedopl.h>
}

#include <algorithm>

namespace host {

namespace {
constexpr uint8_t kTestRegister = 0x01;       // bit 5: wave select enable
constexpr uint8_t kWaveSelectEnable = 0x20;
constexpr uint8_t kWaveSelectFirst = 0xE0;    // 0xE0..0xF5: wave select 0-1
constexpr uint8_t kWaveSelectLast = 0xF5;

// The Nuked core with every write applied at once. The library's own
// wrapper queues writes two chip samples apart, which moves a row's key-on
// behind its voice loads; a write must land on the sample of its time.
class ImmediateNukedOpl : public Copl {
 public:
  explicit ImmediateNukedOpl(int rate_hz) : rate_hz_(rate_hz) { init(); }
  void init() override { OPL3_Reset(&chip_, static_cast<Bit32u>(rate_hz_)); }
  void write(int reg, int val) override {
    OPL3_WriteReg(&chip_, static_cast<Bit16u>(reg), static_cast<Bit8u>(val));
  }
  // Stereo frames at the chip's own rate.
  void update(short* buf, int samples) override {
    for (int i = 0; i < samples; ++i) OPL3_Generate(&chip_, buf + 2 * i);
  }

 private:
  int rate_hz_;
  opl3_chip chip_{};
};
}  // namespace

std::optional<OplCore> opl_core_from_name(const std::string& name) {
  if (name == "nuked") return OplCore::nuked;
  if (name == "mame") return OplCore::mame;
  if (name == "woody") return OplCore::woody;
  return std::nullopt;
}

const char* opl_core_name(OplCore core) {
  switch (core) {
    case OplCore::nuked: return "nuked";
    case OplCore::mame: return "mame";
    case OplCore::woody: return "woody";
  }
  return "?";
}

OplChip::OplChip(OplCore core) : core_(core) {
  switch (core) {
    case OplCore::nuked:
      // An OPL3 core; in its OPL2 mode both outputs carry every channel.
      opl_ = std::make_unique<ImmediateNukedOpl>(kRateHz);
      stereo_core_ = true;
      break;
    case OplCore::mame:
      opl_ = std::make_unique<CEmuopl>(kRateHz, true, false);
      break;
    case OplCore::woody:
      opl_ = std::make_unique<CWemuopl>(kRateHz, true, false);
      break;
  }
  opl_->init();
}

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
  if (samples <= 0) return;
  if (!stereo_core_) {
    opl_->update(out, samples);
    return;
  }
  if (scratch_frames_ < samples) {
    scratch_frames_ = std::max(samples, 1024);
    scratch_ = std::make_unique<int16_t[]>(static_cast<size_t>(scratch_frames_) * 2);
  }
  opl_->update(scratch_.get(), samples);
  for (int i = 0; i < samples; ++i) out[i] = scratch_[static_cast<size_t>(i) * 2];
}

}  // namespace host
