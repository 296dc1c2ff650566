// Band-limited sample rate conversion of one mono stream by a fixed ratio:
// a Kaiser-windowed sinc, one filter phase per output position of the rational
// ratio in_rate / out_rate (the nearest of 8192 for unusual rates). Output frame m is the input stream read
// at time m / out_rate exactly, so the conversion adds no delay; it looks
// kHalfTaps input samples ahead.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace host {

class Resampler {
 public:
  static constexpr int kHalfTaps = 24;

  Resampler(int in_rate_hz, int out_rate_hz);

  // The number of input samples (counted from the start) that must have
  // been pushed before the output reaches out_frames frames in all.
  int64_t input_needed(int64_t out_frames) const;
  int64_t input_pushed() const { return base_ + static_cast<int64_t>(input_.size()); }
  int64_t output_pulled() const { return out_pos_; }

  void push(const float* in, int n);
  // Produces n frames; input_needed(output_pulled() + n) must be pushed.
  void pull(float* out, int n);

 private:
  float sample(int64_t index) const;

  int64_t in_step_;   // in_rate / gcd: input advance per output frame, in phases
  int64_t phases_;    // out_rate / gcd
  int64_t table_phases_;  // filter rows: phases_, or fewer for unusual rates
  bool identity_ = false;
  // table_phases_ rows of 2 * kHalfTaps taps, shared by every resampler of
  // the same two rates (it takes a while to compute).
  std::shared_ptr<const std::vector<float>> kernel_;
  std::vector<float> input_;
  int64_t base_ = 0;  // input index of input_[0]
  int64_t out_pos_ = 0;
};

}  // namespace host
