// Live audio: an SDL2 output device whose callback pulls the sound engine.
// The events the program sends carry the PC's time; they are moved onto
// the stream with a fixed output latency, following the device's clock so
// that the two never drift apart.
#pragma once
#include <chrono>
#include <memory>
#include <string>

#include "host/mixer.h"

namespace host {

class SdlAudio {
 public:
  // Opens the default device for engine; nullptr with a reason in error.
  // pc_now_ms is the PC's time at the moment of the call.
  static std::unique_ptr<SdlAudio> open(SoundEngine& engine, double pc_now_ms, std::string& description,
                                        std::string& error);
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  double latency_ms() const { return latency_ms_; }

 private:
  SdlAudio(SoundEngine& engine, double pc_now_ms);
  static void callback(void* self, uint8_t* stream, int bytes);
  void fill(float* stereo, int frames);
  double pc_now_ms() const;

  SoundEngine& engine_;
  uint32_t device_ = 0;
  std::chrono::steady_clock::time_point origin_;
  double pc_origin_ms_ = 0;
  double latency_ms_ = 0;
  double lead_ms_ = 0;  // smoothed stream time minus PC time
  bool started_ = false;
};

}  // namespace host
