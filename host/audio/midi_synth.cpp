#include "host/audio/midi_synth.h"

#include <fluidsynth.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

namespace host {

namespace {

constexpr const char* kDefaultSoundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

constexpr double kSynthGain = 0.5;       // the synthesizer's gain before the balance
constexpr double kMostSynthGain = 10.0;  // the highest it takes
constexpr int kBankSelect = 0;
constexpr int kRhythmBank = 0x78;  // a channel that selects it plays drums
constexpr int kDrumChannel = 9;    // channel 10 always does

// FluidSynth's messages would land on the terminal; its errors are read
// back through fluid_synth_error paths instead.
void quiet_log(int, const char*, void*) {}

void silence_fluid_logging() {
  static const bool done = [] {
    for (int level = 0; level < LAST_LOG_LEVEL; ++level) fluid_set_log_function(level, quiet_log, nullptr);
    return true;
  }();
  (void)done;
}

}  // namespace

std::string default_soundfont() { return kDefaultSoundfont; }

std::string soundfont_problem(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return "no soundfont " + path;
  silence_fluid_logging();
  if (!fluid_is_soundfont(path.c_str())) return "cannot read " + path + " as a soundfont";
  return {};
}

// FluidSynth's set-up touches the library's globals (its log functions,
// its one-time initialisation) without a lock: synthesizers made on two
// threads at once (a render's stems beside its mix) are made one at a time.
static std::mutex g_fluid_setup;

MidiSynth::MidiSynth(int rate_hz, const std::string& soundfont, float gain, bool by_channel) {
  const std::lock_guard<std::mutex> one_at_a_time(g_fluid_setup);
  silence_fluid_logging();
  const std::string path = soundfont.empty() ? default_soundfont() : soundfont;
  if (!std::filesystem::is_regular_file(path)) {
    error_ = "no soundfont " + path;
    return;
  }
  // The library loads soundfonts with OpenMP tasks: left to itself, that
  // starts a busy-waiting worker thread per processor for the whole run.
  // One thread loads it here, and no workers are started.
  omp_set_num_threads(1);
  settings_ = new_fluid_settings();
  fluid_settings_setnum(settings_, "synth.sample-rate", rate_hz);
  fluid_settings_setint(settings_, "synth.threadsafe-api", 0);
  // The level is the synthesizer's own gain, which scales its voices and
  // leaves its output without them as it was (its reverb's tiny offset
  // against denormals): songs without MIDI notes sound as before. Beyond
  // its range (more than 8.5 dB above the balance) the output, that offset
  // too, is multiplied by the rest.
  const double level = kSynthGain * kBalancedLevel * gain;
  fluid_settings_setnum(settings_, "synth.gain", std::min(level, kMostSynthGain));
  if (level > kMostSynthGain) level_ = static_cast<float>(level / kMostSynthGain);
  if (by_channel) {
    // Channel k's voices go to audio group k and effects group k.
    fluid_settings_setint(settings_, "synth.audio-channels", kChannels);
    fluid_settings_setint(settings_, "synth.audio-groups", kChannels);
    fluid_settings_setint(settings_, "synth.effects-groups", kChannels);
  }
  synth_ = new_fluid_synth(settings_);
  if (synth_ && fluid_synth_sfload(synth_, path.c_str(), 1) == FLUID_FAILED) {
    delete_fluid_synth(synth_);
    synth_ = nullptr;
    error_ = "cannot read soundfont " + path;
  }
  if (!synth_ && error_.empty()) error_ = "the synthesizer does not start";
}

MidiSynth::~MidiSynth() {
  if (synth_) delete_fluid_synth(synth_);
  if (settings_) delete_fluid_settings(settings_);
}

void MidiSynth::byte(uint8_t b) {
  if (!synth_) return;
  if (auto m = parser_.feed(b)) message(*m);
}

void MidiSynth::message(const MidiMessage& m) {
  const int ch = m.channel();
  switch (m.type()) {
    case 0x80:
      fluid_synth_noteoff(synth_, ch, m.data1);
      break;
    case 0x90:
      if (m.data2 == 0)
        fluid_synth_noteoff(synth_, ch, m.data1);
      else
        fluid_synth_noteon(synth_, ch, m.data1, m.data2);
      break;
    case 0xA0:
      fluid_synth_key_pressure(synth_, ch, m.data1, m.data2);
      break;
    case 0xB0:
      if (m.data1 == kBankSelect && ch != kDrumChannel)
        fluid_synth_set_channel_type(synth_, ch, m.data2 == kRhythmBank ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
      fluid_synth_cc(synth_, ch, m.data1, m.data2);
      break;
    case 0xC0:
      fluid_synth_program_change(synth_, ch, m.data1);
      break;
    case 0xD0:
      fluid_synth_channel_pressure(synth_, ch, m.data1);
      break;
    case 0xE0:
      fluid_synth_pitch_bend(synth_, ch, m.data1 | (m.data2 << 7));
      break;
    default:
      break;
  }
}

float MidiSynth::render_add(float* stereo, int frames) {
  if (!synth_ || frames <= 0) return 0.0f;
  thread_local std::vector<float> buffer;
  buffer.resize(static_cast<size_t>(frames) * 2);  // written whole by the library
  fluid_synth_write_float(synth_, frames, buffer.data(), 0, 2, buffer.data(), 1, 2);
  float peak = 0.0f;
  for (size_t i = 0; i < buffer.size(); ++i) {
    const float sample = level_ == 1.0f ? buffer[i] : level_ * buffer[i];
    stereo[i] += sample;
    peak = std::max(peak, std::fabs(sample));
  }
  return peak;
}

// The library renders planar: for group k the dry pair 2k, 2k + 1, and
// the effects pairs 4k, 4k + 1 (reverb) and 4k + 2, 4k + 3 (chorus), which
// are mixed into the group's dry pair.
void MidiSynth::render_channels_add(float* const* stereo_by_channel, int frames) {
  if (!synth_ || frames <= 0) return;
  thread_local std::vector<float> planar;
  planar.assign(static_cast<size_t>(frames) * 2 * kChannels, 0.0f);
  float* dry[2 * kChannels];
  float* fx[4 * kChannels];
  for (int i = 0; i < 2 * kChannels; ++i) dry[i] = planar.data() + static_cast<size_t>(i) * frames;
  for (int k = 0; k < kChannels; ++k)
    for (int j = 0; j < 4; ++j) fx[4 * k + j] = dry[2 * k + j % 2];
  fluid_synth_process(synth_, frames, 4 * kChannels, fx, 2 * kChannels, dry);
  for (int k = 0; k < kChannels; ++k) {
    float* out = stereo_by_channel[k];
    if (out == nullptr) continue;
    for (int i = 0; i < frames; ++i) {
      out[2 * i] += level_ * dry[2 * k][i];
      out[2 * i + 1] += level_ * dry[2 * k + 1][i];
    }
  }
}

int MidiSynth::active_voices() const { return synth_ ? fluid_synth_get_active_voice_count(synth_) : 0; }

}  // namespace host
