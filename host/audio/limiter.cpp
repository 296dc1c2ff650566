#include "host/audio/limiter.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {
constexpr double kLookaheadMs = 5;
constexpr double kReleaseMs = 150;
constexpr double kCeiling = 1.0;  // full scale
// A gain this near 1 is 1: the release ends, and samples pass unchanged.
constexpr double kUnity = 1.0 - 1e-7;
}  // namespace

PeakLimiter::PeakLimiter(int rate_hz)
    : lookahead_(std::max(1, static_cast<int>(std::lround(rate_hz * kLookaheadMs / 1000.0)))),
      release_step_(1.0 - std::exp(-1000.0 / (kReleaseMs * rate_hz))) {
  // The output starts lookahead frames late, on a gain of 1.
  delay_.assign(static_cast<size_t>(2 * lookahead_), 0.0f);
  held_.assign(static_cast<size_t>(lookahead_ + 1), 1.0);
  held_sum_ = lookahead_ + 1;
  frames_to_skip_ = lookahead_;
}

void PeakLimiter::process(const std::vector<float>& in, std::vector<float>& out) {
  for (size_t i = 0; i + 1 < in.size(); i += 2) take(in[i], in[i + 1], out);
}

void PeakLimiter::finish(std::vector<float>& out) {
  for (int i = 0; i < lookahead_; ++i) take(0.0f, 0.0f, out);
}

// Frame n comes in; frame n - lookahead goes out with the mean of the held
// gains of frames n - 2 lookahead .. n - lookahead. Each of those is the
// least gain any frame up to lookahead ahead of it needs, so all of them,
// and their mean, are at most what the outgoing frame needs: it stays
// within full scale, and the gain moves to it over lookahead frames.
void PeakLimiter::take(float left, float right, std::vector<float>& out) {
  const double peak = std::max(std::fabs(left), std::fabs(right));
  const double needed = peak > kCeiling ? kCeiling / peak : 1.0;
  while (!minima_.empty() && minima_.back().second >= needed) minima_.pop_back();
  minima_.emplace_back(frames_in_, needed);
  while (minima_.front().first <= frames_in_ - lookahead_ - 1) minima_.pop_front();
  ++frames_in_;
  delay_.push_back(left);
  delay_.push_back(right);

  // The held gain of frame n - lookahead: the least one of the window
  // ahead of it (frames n - lookahead .. n), with the slow release.
  envelope_ = std::min(minima_.front().second, envelope_ + (1.0 - envelope_) * release_step_);
  if (envelope_ >= kUnity) envelope_ = 1.0;
  held_below_one_ += (envelope_ < 1.0) - (held_.front() < 1.0);
  held_sum_ += envelope_ - held_.front();
  held_.pop_front();
  held_.push_back(envelope_);
  const double gain = held_below_one_ == 0 ? 1.0 : held_sum_ / static_cast<double>(held_.size());
  if (held_below_one_ == 0) held_sum_ = static_cast<double>(held_.size());
  lowest_gain_ = std::min(lowest_gain_, gain);

  const float out_left = delay_.front();
  delay_.pop_front();
  const float out_right = delay_.front();
  delay_.pop_front();
  if (frames_to_skip_ > 0) {
    --frames_to_skip_;
    return;
  }
  if (gains_) gains_->push_back(static_cast<float>(gain));
  if (gain == 1.0) {
    out.push_back(out_left);
    out.push_back(out_right);
  } else {
    out.push_back(static_cast<float>(out_left * gain));
    out.push_back(static_cast<float>(out_right * gain));
  }
}

}  // namespace host
