// A look-ahead peak limiter for interleaved stereo: where a frame would go
// beyond full scale, the level is lowered smoothly before it and raised
// again slowly after, so that no sample is clipped. Where nothing goes
// beyond full scale every sample passes exactly as it came. The frames come
// out on their own places, the look-ahead later: process() holds back that
// many, finish() hands on the last of them.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

namespace host {

class PeakLimiter {
 public:
  explicit PeakLimiter(int rate_hz);

  // Appends to out the frames that are ready.
  void process(const std::vector<float>& in, std::vector<float>& out);
  // The frames still held, at the end of the stream.
  void finish(std::vector<float>& out);

  int lookahead_frames() const { return lookahead_; }
  // From now on the gain of each frame handed on is appended to gains
  // (nullptr: no longer), for sounds that are to follow the same level.
  void log_gains(std::vector<float>* gains) { gains_ = gains; }
  // The lowest gain applied so far (1: the level was never lowered).
  double lowest_gain() const { return lowest_gain_; }

 private:
  void take(float left, float right, std::vector<float>& out);

  int lookahead_;
  double release_step_;                            // how much of the way back to 1 the gain goes each frame
  std::deque<float> delay_;                        // the frames held, interleaved
  std::deque<std::pair<int64_t, double>> minima_;  // (frame, needed gain), rising: the window's minimum first
  std::deque<double> held_;                        // the held gain of the last lookahead + 1 frames
  double held_sum_ = 0;                            // their sum
  int held_below_one_ = 0;                         // how many of them are below 1
  double envelope_ = 1.0;                          // the held gain with its slow release
  double lowest_gain_ = 1.0;
  int64_t frames_in_ = 0;
  int64_t frames_to_skip_ = 0;  // the silence before the first frame
  std::vector<float>* gains_ = nullptr;
};

}  // namespace host
