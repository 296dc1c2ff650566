// Live audio: an SDL2 output device whose callback pulls the sound engine.
// The events the program sends carry the PC's time; they are moved onto
// the stream with a fixed output latency, following the device's clock so
// that the two never drift apart. Once the engine has been idle for a while
// the device is held (its thread waits, costing nothing) until the next
// event, and the stream moves on by the silence held.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "host/audio/mixer.h"

namespace host {

class SdlAudio {
 public:
  // 5.3 ms at 48 kHz: a short latency, at the cost of a wake-up per buffer.
  static constexpr int kDefaultBufferFrames = 256;

  // Opens the default device for engine, asking for buffers of
  // buffer_frames frames; nullptr with a reason in error. pc_now_ms is the
  // PC's time at the moment of the call.
  static std::unique_ptr<SdlAudio> open(SoundEngine& engine, double pc_now_ms, int buffer_frames,
                                        std::string& description, std::string& error);
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  double latency_ms() const { return latency_ms_; }
  // Called on the device's thread with each buffer as it leaves for the
  // device (for measurements); set before sound starts.
  void observe_output(std::function<void(const float* stereo, int frames)> observer) {
    observer_ = std::move(observer);
  }
  // The device is held while the engine is idle.
  bool held() const { return held_.load(); }

 private:
  SdlAudio(SoundEngine& engine, double pc_now_ms);
  static void callback(void* self, uint8_t* stream, int bytes);
  void fill(float* stereo, int frames);
  double pc_now_ms() const;

  static double margin_ms(const char* driver, double buffer_ms);
  void follow_device(double lead_ms);
  void keep_device();
  void hold_until_next_event();

  SoundEngine& engine_;
  uint32_t device_ = 0;
  std::chrono::steady_clock::time_point origin_;
  double pc_origin_ms_ = 0;
  double latency_ms_ = 0;
  double buffer_ms_ = 0;
  double lead_ms_ = 0;  // smoothed stream time minus PC time
  bool started_ = false;
  // On the device's thread (set while it is held): the callbacks after a
  // hold, until the device's pace comes back.
  bool catching_up_ = false;
  bool first_fill_after_hold_ = false;
  std::chrono::steady_clock::time_point last_fill_;
  int idle_callbacks_ = 0;  // on the device's thread

  // The keeper thread holds the device's lock while the engine is idle.
  std::mutex keeper_mutex_;
  std::condition_variable keeper_signal_;
  bool hold_wanted_ = false;
  bool event_arrived_ = false;
  bool stopping_ = false;
  std::atomic<bool> held_{false};
  std::thread keeper_;
  std::function<void(const float*, int)> observer_;
};

}  // namespace host
