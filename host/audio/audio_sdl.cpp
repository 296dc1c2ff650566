#include "host/audio/audio_sdl.h"

#include <SDL.h>

#include <cmath>

namespace host {

namespace {
constexpr double kLetGoMs = 0.005;     // a callback's lead is let go of by this much a buffer's ms
constexpr double kResyncMs = 50;       // a jump this large (an underrun) resynchronises
constexpr double kHoldAfterMs = 500;   // idle this long, the device is held
constexpr double kLateCallbackMs = 1;  // how late a sound server's callback may come
}  // namespace

SdlAudio::SdlAudio(SoundEngine& engine, double pc_now_ms)
    : engine_(engine), origin_(std::chrono::steady_clock::now()), pc_origin_ms_(pc_now_ms) {}

SdlAudio::~SdlAudio() {
  engine_.forget_wake();
  if (keeper_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(keeper_mutex_);
      stopping_ = true;
    }
    keeper_signal_.notify_all();
    keeper_.join();
  }
  if (device_) SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::unique_ptr<SdlAudio> SdlAudio::open(SoundEngine& engine, double pc_now_ms, int buffer_frames,
                                         std::string& description, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = "no sound device";
    return nullptr;
  }
  std::unique_ptr<SdlAudio> audio(new SdlAudio(engine, pc_now_ms));
  SDL_AudioSpec want{}, have{};
  want.freq = engine.rate_hz();
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = static_cast<uint16_t>(buffer_frames);
  want.callback = &SdlAudio::callback;
  want.userdata = audio.get();
  audio->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (audio->device_ == 0) {
    error = "no sound device";
    return nullptr;  // the destructor leaves the audio subsystem
  }
  const char* driver = SDL_GetCurrentAudioDriver();
  const double buffer_ms = have.samples * 1000.0 / have.freq;
  audio->buffer_ms_ = buffer_ms;
  audio->latency_ms_ = margin_ms(driver, buffer_ms) + engine.lookahead_ms();
  description = std::string("SDL ") + (driver ? driver : "audio") + ", " + std::to_string(have.freq) + " Hz, " +
                std::to_string(have.samples) + "-frame buffers";
  audio->keeper_ = std::thread([a = audio.get()] { a->keep_device(); });
  SDL_PauseAudioDevice(audio->device_, 0);
  return audio;
}

// An event sent just after a callback waits for the next one: a buffer of
// margin, and the stretch the FM chip runs ahead of the output for the
// resampler. A sound server buffers what it is given on its own, so a
// callback a little late costs nothing there: one buffer and a millisecond
// (measured on a PulseAudio sink: no note placed late). A device fed
// directly may be playing the buffer before: two buffers there.
double SdlAudio::margin_ms(const char* driver, double buffer_ms) {
  const std::string name = driver ? driver : "";
  const bool server = name == "pulseaudio" || name == "pipewire" || name == "jack";
  return server ? buffer_ms + kLateCallbackMs : 2 * buffer_ms;
}

double SdlAudio::pc_now_ms() const {
  const std::chrono::duration<double, std::milli> since = std::chrono::steady_clock::now() - origin_;
  return pc_origin_ms_ + since.count();
}

void SdlAudio::callback(void* self, uint8_t* stream, int bytes) {
  static_cast<SdlAudio*>(self)->fill(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

// The stream position this callback renders belongs to "now" on the PC's
// clock; that relation, plus the latency, places events.
void SdlAudio::fill(float* stereo, int frames) {
  follow_device(engine_.stream_time_ms() - pc_now_ms());
  engine_.set_event_offset_ms(lead_ms_ + latency_ms_);
  engine_.render(stereo, frames);
  if (observer_) observer_(stereo, frames);
  idle_callbacks_ = engine_.idle() ? idle_callbacks_ + 1 : 0;
  if (idle_callbacks_ * 1000.0 * frames / engine_.rate_hz() < kHoldAfterMs) return;
  idle_callbacks_ = 0;
  {
    std::lock_guard<std::mutex> lock(keeper_mutex_);
    hold_wanted_ = true;
  }
  keeper_signal_.notify_all();
}

// Follows the relation of stream time to PC time as the device's clock
// sets it. After a hold the device, its queue run dry, asks for buffers in
// a burst before it takes them at its own pace again: the relation is
// taken as it stands at each callback until the pace comes back, so that
// the note that ended the hold (placed when it is rendered) keeps the
// latency of a running stream instead of riding the burst out early.
void SdlAudio::follow_device(double lead_ms) {
  const auto now = std::chrono::steady_clock::now();
  const double since_last_ms = std::chrono::duration<double, std::milli>(now - last_fill_).count();
  last_fill_ = now;
  if (catching_up_) {
    lead_ms_ = lead_ms;
    if (!first_fill_after_hold_ && since_last_ms >= 0.5 * buffer_ms_) catching_up_ = false;
    first_fill_after_hold_ = false;
    return;
  }
  if (!started_ || lead_ms < lead_ms_ - kResyncMs) {
    lead_ms_ = lead_ms;
    started_ = true;
    return;
  }
  // A callback is often late, never early: the device's clock is where the
  // earliest ones put it, so the relation follows them at once and lets
  // go of them only slowly.
  lead_ms_ = std::max(lead_ms, lead_ms_ - kLetGoMs * buffer_ms_);
}

void SdlAudio::keep_device() {
  std::unique_lock<std::mutex> lock(keeper_mutex_);
  for (;;) {
    keeper_signal_.wait(lock, [&] { return stopping_ || hold_wanted_; });
    if (stopping_) return;
    hold_wanted_ = false;
    lock.unlock();
    hold_until_next_event();
    lock.lock();
  }
}

// With the device's lock held, its thread waits before its next callback.
// The next event lets it go, the engine first moved on by the time held.
void SdlAudio::hold_until_next_event() {
  SDL_LockAudioDevice(device_);
  // A callback since the request may have taken an event in: then the
  // device must go on.
  if (!engine_.idle()) {
    SDL_UnlockAudioDevice(device_);
    return;
  }
  held_ = true;
  const auto held_at = std::chrono::steady_clock::now();
  {
    std::lock_guard<std::mutex> lock(keeper_mutex_);
    event_arrived_ = false;
  }
  engine_.call_on_next_event([this] {
    {
      std::lock_guard<std::mutex> lock(keeper_mutex_);
      event_arrived_ = true;
    }
    keeper_signal_.notify_all();
  });
  {
    std::unique_lock<std::mutex> lock(keeper_mutex_);
    keeper_signal_.wait(lock, [&] { return stopping_ || event_arrived_; });
  }
  engine_.forget_wake();
  const std::chrono::duration<double> held = std::chrono::steady_clock::now() - held_at;
  engine_.pass_silence(static_cast<int64_t>(std::llround(held.count() * engine_.rate_hz())));
  catching_up_ = true;
  first_fill_after_hold_ = true;
  held_ = false;
  SDL_UnlockAudioDevice(device_);
}

}  // namespace host
