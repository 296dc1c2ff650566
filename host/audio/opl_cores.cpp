#include "host/audio/opl_cores.h"

#include <adplug/woodyopl.h>
extern "C" {
#include <adplug/fmopl.h>
#include <adplug/nukedopl.h>
}

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

namespace host {

namespace {

constexpr uint8_t kRhythmRegister = 0xBD;
constexpr uint8_t kRhythmOn = 0x20;

// Nuked OPL3 in its OPL2 mode, every write applied at once (the library's
// buffered writes would move a row's key-on behind its voice loads).
class NukedEngine : public OplCoreEngine {
 public:
  explicit NukedEngine(int rate_hz) { OPL3_Reset(&chip_, static_cast<Bit32u>(rate_hz)); }
  void write(uint8_t reg, uint8_t value) override { OPL3_WriteReg(&chip_, reg, value); }
  // Both outputs carry every channel in OPL2 mode: the left one serves.
  void render(int16_t* out, int samples) override {
    Bit16s frame[2];
    for (int i = 0; i < samples; ++i) {
      OPL3_Generate(&chip_, frame);
      out[i] = frame[0];
    }
  }
  // Each channel's share is taken as the core sums its output: the four
  // operator outputs the channel names, cut to 16 bits, under its left
  // output's mask. The core adds them up after it has computed slots 0..14
  // of the sample, so slots 15 on count with their outputs of the sample
  // before.
  bool render_channels(int16_t* out, int16_t* channels, int samples) override {
    Bit16s frame[2];
    for (int i = 0; i < samples; ++i) {
      Bit16s before[36];
      for (int k = kFirstLateSlot; k < 36; ++k) before[k] = chip_.slot[k].out;
      OPL3_Generate(&chip_, frame);
      out[i] = frame[0];
      for (int c = 0; c < 9; ++c) {
        const opl3_channel& channel = chip_.channel[c];
        int sum = 0;
        for (Bit16s* operand : channel.out) sum += late_slot(operand) >= 0 ? before[late_slot(operand)] : *operand;
        const Bit16s accm = static_cast<Bit16s>(sum);
        channels[9 * i + c] = static_cast<Bit16s>(accm & channel.cha);
      }
    }
    return true;
  }
  bool silent() const override {
    if (chip_.rhy & kRhythmOn) return false;
    for (const opl3_slot& slot : chip_.slot)
      if (slot.eg_gen != kEnvelopeOff) return false;
    return true;
  }
  // The clocks move on in closed form; the last few samples are rendered,
  // so that each operator's last output and feedback memory are what its
  // phase gives.
  void skip(int64_t samples) override {
    const int64_t counted = std::max<int64_t>(0, samples - kRenderedAtEnd);
    skip_clocks(counted);
    int16_t scratch[kRenderedAtEnd];
    render(scratch, static_cast<int>(samples - counted));
  }

 private:
  static constexpr Bit8u kEnvelopeOff = 0;
  static constexpr int kFirstLateSlot = 15;
  static constexpr int64_t kRenderedAtEnd = 4;

  // The slot whose output operand is, if it is one computed after the sum.
  int late_slot(const Bit16s* operand) const {
    for (int k = kFirstLateSlot; k < 36; ++k)
      if (operand == &chip_.slot[k].out) return k;
    return -1;
  }
  static constexpr int64_t kVibratoStep = 1024;  // samples per vibrato position
  static constexpr int64_t kTremoloStep = 64;    // samples per tremolo position

  // Times k in [from, from + n) of a free-running counter with k % step == step - 1.
  static int64_t steps_in(int64_t from, int64_t n, int64_t step) { return (from + n) / step - from / step; }

  // The clocks after n samples: the phases advance by their step, which
  // changes only with the vibrato position (every 1024 samples); the timer
  // moves the tremolo and vibrato positions; the noise register steps n times.
  void skip_clocks(int64_t n) {
    int64_t timer = chip_.timer;  // the 16-bit timer, unwrapped
    for (int64_t done = 0; done < n;) {
      const int64_t span = std::min(n - done, kVibratoStep - (timer % kVibratoStep));
      for (opl3_slot& slot : chip_.slot)
        slot.pg_phase += static_cast<Bit32u>(phase_step(slot) * static_cast<uint64_t>(span));
      if (steps_in(timer, span, kVibratoStep) > 0) chip_.vibpos = static_cast<Bit8u>((chip_.vibpos + 1) & 7);
      timer += span;
      done += span;
    }
    const int64_t tremolo_steps = steps_in(chip_.timer, n, kTremoloStep);
    chip_.tremolopos = static_cast<Bit8u>((chip_.tremolopos + tremolo_steps) % 210);
    if (n > 0)
      chip_.tremolo = static_cast<Bit8u>((chip_.tremolopos < 105 ? chip_.tremolopos : 210 - chip_.tremolopos) >>
                                         chip_.tremoloshift);
    chip_.timer = static_cast<Bit16u>(timer);
    chip_.writebuf_samplecnt += static_cast<Bit64u>(n);
    chip_.noise = noise_after(chip_.noise, static_cast<uint64_t>(n));
  }

  // The phase generator's step: frequency number (moved by vibrato), block
  // and multiplier.
  Bit32u phase_step(const opl3_slot& slot) const {
    static const Bit8u kMultiple[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};
    Bit16u f_num = slot.channel->f_num;
    if (slot.reg_vib) {
      Bit8s range = static_cast<Bit8s>((f_num >> 7) & 7);
      const Bit8u vibpos = chip_.vibpos;
      if (!(vibpos & 3))
        range = 0;
      else if (vibpos & 1)
        range = static_cast<Bit8s>(range >> 1);
      range = static_cast<Bit8s>(range >> chip_.vibshift);
      if (vibpos & 4) range = static_cast<Bit8s>(-range);
      f_num = static_cast<Bit16u>(f_num + range);
    }
    const Bit32u base = (static_cast<Bit32u>(f_num) << slot.channel->block) >> 1;
    return (base * kMultiple[slot.reg_mult]) >> 1;
  }

  // The 23-bit noise register after n steps of
  //   bit = (r >> 14 ^ r) & 1;  r = r >> 1 | bit << 22
  // a linear map over GF(2), raised to the n-th power by squaring.
  static Bit32u noise_after(Bit32u r, uint64_t n) {
    using Matrix = std::array<uint32_t, 23>;  // column j: the image of bit j
    auto apply = [](const Matrix& m, uint32_t v) {
      uint32_t out = 0;
      for (int j = 0; j < 23; ++j)
        if (v >> j & 1) out ^= m[static_cast<size_t>(j)];
      return out;
    };
    Matrix step{};
    for (int j = 0; j < 23; ++j) {
      const uint32_t v = 1u << j;
      step[static_cast<size_t>(j)] = (v >> 1) | ((((v >> 14) ^ v) & 1u) << 22);
    }
    uint32_t value = r & 0x7FFFFF;
    for (Matrix power = step; n > 0; n >>= 1) {
      if (n & 1) value = apply(power, value);
      Matrix squared{};
      for (int j = 0; j < 23; ++j) squared[static_cast<size_t>(j)] = apply(power, power[static_cast<size_t>(j)]);
      power = squared;
    }
    return (r & ~0x7FFFFFu) | value;
  }

  opl3_chip chip_{};
};

// The MAME core, as the library's own wrapper drives it (one chip, 16-bit
// mono at the chip's clock of 3.58 MHz). The core keeps its working state
// in globals, so chips on several threads take turns.
class MameEngine : public OplCoreEngine {
 public:
  explicit MameEngine(int rate_hz) {
    std::lock_guard<std::mutex> turn(turns_);
    opl_ = OPLCreate(OPL_TYPE_YM3812, 3579545, rate_hz);
    OPLResetChip(opl_);
  }
  ~MameEngine() override {
    std::lock_guard<std::mutex> turn(turns_);
    OPLDestroy(opl_);
  }
  void write(uint8_t reg, uint8_t value) override {
    std::lock_guard<std::mutex> turn(turns_);
    OPLWrite(opl_, 0, reg);
    OPLWrite(opl_, 1, value);
  }
  void render(int16_t* out, int samples) override {
    std::lock_guard<std::mutex> turn(turns_);
    YM3812UpdateOne(opl_, out, samples);
  }
  bool silent() const override {
    if (opl_->rythm & kRhythmOn) return false;
    for (int ch = 0; ch < opl_->max_ch; ++ch)
      for (const OPL_SLOT& slot : opl_->P_CH[ch].SLOT)
        if (slot.evc < kEnvelopeOff) return false;
    return true;
  }
  // A silent channel is not computed at all; only the low-frequency
  // oscillators' counters run (wrapping in 32 bits).
  void skip(int64_t samples) override {
    const uint32_t n = static_cast<uint32_t>(samples);
    opl_->amsCnt = static_cast<INT32>(static_cast<uint32_t>(opl_->amsCnt) + static_cast<uint32_t>(opl_->amsIncr) * n);
    opl_->vibCnt = static_cast<INT32>(static_cast<uint32_t>(opl_->vibCnt) + static_cast<uint32_t>(opl_->vibIncr) * n);
  }

 private:
  static constexpr INT32 kEnvelopeOff = 0x20000000;
  static inline std::mutex turns_;
  FM_OPL* opl_;
};

// Woody's core, as the library's own wrapper drives it (16-bit mono). It
// works in variables of its file shared by every chip, so chips on several
// threads take turns.
class WoodyEngine : public OplCoreEngine {
 public:
  explicit WoodyEngine(int rate_hz) {
    std::lock_guard<std::mutex> turn(turns_);
    opl_.adlib_init(static_cast<Bit32u>(rate_hz), 1, 2);
  }
  void write(uint8_t reg, uint8_t value) override {
    std::lock_guard<std::mutex> turn(turns_);
    opl_.adlib_write(reg, value);
  }
  void render(int16_t* out, int samples) override {
    std::lock_guard<std::mutex> turn(turns_);
    opl_.adlib_getsample(out, samples);
  }
  bool silent() const override {
    if (opl_.adlibreg[kRhythmRegister] & kRhythmOn) return false;
    for (int i = 0; i < 18; ++i)
      if (opl_.op[i].op_state != OF_TYPE_OFF) return false;
    return true;
  }
  // Operators that are off are not computed; the vibrato and tremolo
  // table positions run on, wrapping at their tables' ends.
  void skip(int64_t samples) override {
    opl_.vibtab_pos = advance(opl_.vibtab_pos, opl_.vibtab_add, samples, VIBTAB_SIZE);
    opl_.tremtab_pos = advance(opl_.tremtab_pos, opl_.tremtab_add, samples, TREMTAB_SIZE);
  }

 private:
  static Bit32u advance(Bit32u pos, Bit32u add, int64_t samples, uint64_t table_size) {
    const uint64_t period = table_size * FIXEDPT_LFO;
    return static_cast<Bit32u>((pos + static_cast<uint64_t>(add) * static_cast<uint64_t>(samples)) % period);
  }
  static inline std::mutex turns_;
  OPLChipClass opl_;
};

}  // namespace

std::unique_ptr<OplCoreEngine> make_core_engine(OplCore core, int rate_hz) {
  switch (core) {
    case OplCore::nuked:
      return std::make_unique<NukedEngine>(rate_hz);
    case OplCore::mame:
      return std::make_unique<MameEngine>(rate_hz);
    case OplCore::woody:
      return std::make_unique<WoodyEngine>(rate_hz);
  }
  return nullptr;
}

}  // namespace host
