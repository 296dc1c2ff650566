// The live path's resampler, from the chip's 49716 Hz to 48 kHz: the time
// it takes per second of audio, and what it does to a sine (printed once
// before the timings): the level it keeps and the signal-to-noise ratio
// of what comes out (everything but the sine counts as noise).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "host/audio/audio_resampler.h"
#include "host/audio/opl_chip.h"

namespace {

constexpr int kOutRateHz = 48000;
constexpr int kPullFrames = 256;  // the live callback's size
constexpr double kPi = 3.14159265358979323846;

// Resamples two seconds of a sine of amplitude 0.5 as the live path does:
// pushes what the next pull needs, pulls a callback's worth.
std::vector<float> sine(double hz) {
  std::vector<float> in(3 * host::OplChip::kRateHz);
  for (size_t n = 0; n < in.size(); ++n)
    in[n] = static_cast<float>(0.5 * std::sin(2 * kPi * hz * n / host::OplChip::kRateHz));
  return in;
}

std::vector<float> resample(const std::vector<float>& in) {
  host::Resampler resampler(host::OplChip::kRateHz, kOutRateHz);
  std::vector<float> out(2 * kOutRateHz);
  int64_t pushed = 0;
  for (size_t at = 0; at < out.size(); at += kPullFrames) {
    const int64_t need = resampler.input_needed(static_cast<int64_t>(at) + kPullFrames);
    resampler.push(in.data() + pushed, static_cast<int>(need - pushed));
    pushed = need;
    resampler.pull(out.data() + at, kPullFrames);
  }
  return out;
}

// Least-squares fit of a sine of the known frequency over the second half;
// the level relative to the input and the ratio of sine to residue.
void measure(double hz) {
  const std::vector<float> y = resample(sine(hz));
  const size_t from = y.size() / 2, to = y.size();
  double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
  for (size_t n = from; n < to; ++n) {
    const double s = std::sin(2 * kPi * hz * n / kOutRateHz), c = std::cos(2 * kPi * hz * n / kOutRateHz);
    ss += s * s, cc += c * c, sc += s * c, ys += y[n] * s, yc += y[n] * c;
  }
  const double det = ss * cc - sc * sc;
  const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
  double signal = 0, noise = 0;
  for (size_t n = from; n < to; ++n) {
    const double fit = a * std::sin(2 * kPi * hz * n / kOutRateHz) + b * std::cos(2 * kPi * hz * n / kOutRateHz);
    signal += fit * fit;
    noise += (y[n] - fit) * (y[n] - fit);
  }
  const double level_db = 20 * std::log10(std::hypot(a, b) / 0.5);
  std::printf("sine %5.1f kHz: level %+.3f dB, SNR %.1f dB\n", hz / 1000, level_db, 10 * std::log10(signal / noise));
}

const bool kPrinted = [] {
  for (double hz : {1000.0, 20000.0, 21500.0}) measure(hz);
  std::fflush(stdout);
  return true;
}();

void BM_ResampleOneSecond(benchmark::State& state) {
  const std::vector<float> in = sine(1000.0);
  for (auto _ : state) benchmark::DoNotOptimize(resample(in).data());
  // Two seconds a round.
  state.counters["ms_per_audio_s"] =
      benchmark::Counter(2.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ResampleOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace
