// Render speed of each OPL2 core, as a multiple of real time: the core on
// its own at the chip's rate, and through our engine (timed writes, wave
// select masking, resampling to 48 kHz). Run: bench_opl_cores.
#include <adplug/emuopl.h>
#include <adplug/nemuopl.h>
#include <adplug/wemuopl.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "host/audio/mixer.h"

namespace {

constexpr double kSecondsPerRound = 1.0;
const uint8_t kVoice[11] = {0x21, 0x21, 0x16, 0x00, 0xF1, 0xF1, 0x5F, 0x0F, 0x00, 0x00, 0x0C};
const uint8_t kVoiceRegs[11] = {0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80, 0x83, 0xE0, 0xE3, 0xC0};
const int kOps[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};

// Nine channels sounding: the chip's busiest steady load.
template <typename Write>
void nine_notes(Write write) {
  for (int ch = 0; ch < 9; ++ch) {
    for (int k = 0; k < 11; ++k) write(k == 10 ? 0xC0 + ch : kVoiceRegs[k] + kOps[ch], kVoice[k]);
    write(0xA0 + ch, 0x40 + 16 * ch);
    write(0xB0 + ch, 0x31);
  }
}

std::unique_ptr<Copl> raw_core(host::OplCore core) {
  switch (core) {
    case host::OplCore::nuked:
      return std::make_unique<CNemuopl>(host::OplChip::kRateHz);
    case host::OplCore::mame:
      return std::make_unique<CEmuopl>(host::OplChip::kRateHz, true, false);
    case host::OplCore::woody:
      return std::make_unique<CWemuopl>(host::OplChip::kRateHz, true, false);
  }
  return nullptr;
}

void BM_RawCore(benchmark::State& state) {
  const auto core = static_cast<host::OplCore>(state.range(0));
  auto opl = raw_core(core);
  opl->init();
  nine_notes([&](int reg, int value) { opl->write(reg, value); });
  const int samples = static_cast<int>(host::OplChip::kRateHz * kSecondsPerRound);
  std::vector<short> buffer(static_cast<size_t>(samples) * 2);
  for (auto _ : state) {
    for (int at = 0; at < samples; at += 512) opl->update(buffer.data(), std::min(512, samples - at));
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["x_realtime"] = benchmark::Counter(kSecondsPerRound, benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel(host::opl_core_name(core));
}

void BM_ThroughEngine(benchmark::State& state) {
  const auto core = static_cast<host::OplCore>(state.range(0));
  host::SoundEngine engine({48000, core, false, {}, 1.0f, 1.0f});
  nine_notes([&](int reg, int value) { engine.fm_write(0, static_cast<uint8_t>(reg), static_cast<uint8_t>(value)); });
  std::vector<float> block(512 * 2);
  const int frames = static_cast<int>(48000 * kSecondsPerRound);
  double time_ms = 0;
  for (auto _ : state) {
    for (int at = 0; at < frames; at += 512) {
      // A register write every 10 ms, as a busy song gives.
      time_ms += 512 * 1000.0 / 48000;
      engine.fm_write(time_ms, 0xA0, static_cast<uint8_t>(at));
      engine.render(block.data(), std::min(512, frames - at));
    }
    benchmark::DoNotOptimize(block.data());
  }
  state.counters["x_realtime"] = benchmark::Counter(kSecondsPerRound, benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel(host::opl_core_name(core));
}

}  // namespace

BENCHMARK(BM_RawCore)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThroughEngine)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
