#include "host/audio_resampler.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numeric>

namespace host {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kKaiserBeta = 7.0;
constexpr int64_t kMaxPhases = 8192;

// Modified Bessel function of the first kind, order 0 (series).
double bessel_i0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 40; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
  }
  return sum;
}

// The filter rows for converting in_rate_hz to out_rate_hz with
// table_phases rows.
std::vector<float> build_kernel(int in_rate_hz, int out_rate_hz, int64_t table_phases) {
  // Pass band up to 91% of the lower Nyquist frequency, in input cycles per
  // sample.
  const double cutoff = 0.5 * std::min(1.0, static_cast<double>(out_rate_hz) / in_rate_hz) * 0.91;
  const int half = Resampler::kHalfTaps;
  const int taps = 2 * half;
  std::vector<float> kernel(static_cast<size_t>(table_phases * taps));
  const double norm = bessel_i0(kKaiserBeta);
  for (int64_t p = 0; p < table_phases; ++p) {
    const double frac = static_cast<double>(p) / table_phases;
    double sum = 0;
    float* row = &kernel[static_cast<size_t>(p * taps)];
    for (int k = 0; k < taps; ++k) {
      // Tap k reads input floor(pos) - kHalfTaps + 1 + k.
      const double x = (k - half + 1) - frac;
      const double sinc = x == 0 ? 2 * cutoff : std::sin(2 * kPi * cutoff * x) / (kPi * x);
      const double r = x / half;
      const double window = std::abs(r) >= 1 ? 0 : bessel_i0(kKaiserBeta * std::sqrt(1 - r * r)) / norm;
      row[k] = static_cast<float>(sinc * window);
      sum += sinc * window;
    }
    for (int k = 0; k < taps; ++k) row[k] = static_cast<float>(row[k] / sum);  // unity gain at DC
  }
  return kernel;
}

std::shared_ptr<const std::vector<float>> shared_kernel(int in_rate_hz, int out_rate_hz, int64_t table_phases) {
  static std::mutex mutex;
  static std::map<std::pair<int, int>, std::shared_ptr<const std::vector<float>>> kernels;
  const std::lock_guard<std::mutex> lock(mutex);
  auto& kernel = kernels[{in_rate_hz, out_rate_hz}];
  if (!kernel) kernel = std::make_shared<const std::vector<float>>(build_kernel(in_rate_hz, out_rate_hz, table_phases));
  return kernel;
}

}  // namespace

Resampler::Resampler(int in_rate_hz, int out_rate_hz) {
  const int64_t g = std::gcd(in_rate_hz, out_rate_hz);
  in_step_ = in_rate_hz / g;
  phases_ = out_rate_hz / g;
  identity_ = in_rate_hz == out_rate_hz;
  // Positions stay exact; for unusual rates the nearest of kMaxPhases
  // filter rows serves a position.
  table_phases_ = std::min(phases_, kMaxPhases);
  if (identity_) return;
  kernel_ = shared_kernel(in_rate_hz, out_rate_hz, table_phases_);
}

int64_t Resampler::input_needed(int64_t out_frames) const {
  if (out_frames <= 0) return 0;
  if (identity_) return out_frames;
  const int64_t last = (out_frames - 1) * in_step_ / phases_;
  return last + kHalfTaps + 1;
}

void Resampler::push(const float* in, int n) { input_.insert(input_.end(), in, in + n); }

float Resampler::sample(int64_t index) const {
  if (index < base_) return 0.0f;  // before the stream began: silence
  return input_[static_cast<size_t>(index - base_)];
}

void Resampler::pull(float* out, int n) {
  const int taps = 2 * kHalfTaps;
  for (int i = 0; i < n; ++i, ++out_pos_) {
    if (identity_) {
      out[i] = sample(out_pos_);
      continue;
    }
    const int64_t position = out_pos_ * in_step_;
    const int64_t whole = position / phases_;
    const int64_t phase = (position % phases_) * table_phases_ / phases_;
    const float* row = &(*kernel_)[static_cast<size_t>(phase * taps)];
    const int64_t first = whole - kHalfTaps + 1;
    float acc = 0;
    if (first >= base_) {
      const float* x = &input_[static_cast<size_t>(first - base_)];
      // Eight partial sums let the compiler use vector lanes.
      float part[8] = {};
      for (int k = 0; k < taps; k += 8)
        for (int j = 0; j < 8; ++j) part[j] += row[k + j] * x[k + j];
      for (float p : part) acc += p;
    } else {
      for (int k = 0; k < taps; ++k) acc += row[k] * sample(first + k);
    }
    out[i] = acc;
  }
  // Drop the input no later frame reads.
  const int64_t keep_from = identity_ ? out_pos_ : out_pos_ * in_step_ / phases_ - kHalfTaps;
  if (keep_from - base_ > 4096) {
    input_.erase(input_.begin(), input_.begin() + (keep_from - base_));
    base_ = keep_from;
  }
}

}  // namespace host
