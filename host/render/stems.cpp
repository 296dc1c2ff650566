/*
 * Writes one audio file per routed output, at the gains of the mix. open makes the stems and must
 * come first, since the event methods use split_. Events go to the shared SplitPipeline and, where
 * the core cannot split its channels, also to each FM stem's own RenderPipeline. The audio of
 * either kind arrives in take and waits in the stem until follow_mix_gains supplies gains for its
 * frames; write_ready then scales and writes them. commit comes last and keeps just the stems
 * marked as sounded.
 */
#include "host/render/stems.h"

#include <algorithm>
#include <cstdio>

#include "host/render/audio_file.h"
#include "host/render/render_pipeline.h"
#include "host/render/split_pipeline.h"

namespace host {

namespace {
constexpr int kFirstFmOutput = 17, kLastFmOutput = 25, kMidiOutputs = 16;
}  // namespace

struct Stems::Stem {
  std::string name;  // the file's, without its extension
  bool fm = false;
  int channel = 0;                           // 0..8 FM, 0..15 MIDI
  std::unique_ptr<RenderPipeline> pipeline;  // an FM stem's own chip, where the core gives no shares
  std::unique_ptr<AudioFile> file;
  bool sounded = false;
  std::vector<float> stereo;
  // Interleaved samples, two per frame; the first belongs to frame number written.
  std::deque<float> waiting;  // frames whose gain the mix has not given yet
  int64_t written = 0;        // frames
  std::vector<float> ready;
};

Stems::Stems(const SoundEngineConfig& config, std::filesystem::path folder, int format, std::string extension)
    : config_(config),
      folder_(std::move(folder)),
      format_(format),
      extension_(std::move(extension)),
      split_fm_(OplChip::splits_channels(config.core)) {}

// Defined here because destroying the unique_ptr members needs the complete Stem and SplitPipeline
// types.
Stems::~Stems() = default;

std::unique_ptr<Stems::Stem> Stems::make_stem(int track, int output, std::string& error) {
  auto stem = std::make_unique<Stem>();
  stem->fm = output >= kFirstFmOutput;
  // Track 3 on output 18 is FM channel 1, counted from 0, and gets the name 03-fm2.
  stem->channel = stem->fm ? output - kFirstFmOutput : output - 1;
  char name[32];
  std::snprintf(name, sizeof name, "%02d-%s%d", track, stem->fm ? "fm" : "midi", stem->channel + 1);
  stem->name = name;
  const std::filesystem::path path = folder_ / (stem->name + extension_);
  stem->file = std::make_unique<AudioFile>(path, format_, config_.rate_hz);
  if (!stem->file->ok()) {
    error = "cannot write " + path.string() + ": " + stem->file->error();
    return nullptr;
  }
  if (stem->fm && !split_fm_) {
    SoundEngineConfig config = config_;
    config.midi_synth = false;
    stem->pipeline = std::make_unique<RenderPipeline>(config);
    // The stem stays at this address when its unique_ptr moves into stems_, so the callback may
    // keep a plain pointer.
    Stem* own = stem.get();
    stem->pipeline->on_audio = [this, own](const std::vector<float>& stereo) { take(*own, stereo); };
  }
  return stem;
}

bool Stems::open(const Routing& routing, std::string& error) {
  SplitPipeline::FmWanted fm_wanted{};
  SplitPipeline::MidiWanted midi_wanted{};
  for (int track = 1; track <= 16; ++track) {
    const int output = routing[static_cast<size_t>(track)];
    const bool fm = output >= kFirstFmOutput && output <= kLastFmOutput;
    if (!fm && (output < 1 || output > kMidiOutputs)) continue;
    Stem*& slot = fm ? fm_[static_cast<size_t>(output - kFirstFmOutput)] : midi_[static_cast<size_t>(output - 1)];
    // The first track on an output therefore gives the file its number.
    if (slot != nullptr) continue;  // a further track on the same output shares its stem
    std::unique_ptr<Stem> stem = make_stem(track, output, error);
    if (!stem) return false;
    if (fm && split_fm_) fm_wanted[static_cast<size_t>(stem->channel)] = true;
    if (!fm) midi_wanted[static_cast<size_t>(stem->channel)] = true;
    slot = stem.get();
    stems_.push_back(std::move(stem));
  }
  // The wanted channels are fixed at construction, so the pipeline is made after all tracks are
  // routed.
  split_ = std::make_unique<SplitPipeline>(config_, fm_wanted, midi_wanted);
  split_->on_audio = [this](const SplitPipeline::Outputs& out) { write_split(out.fm, out.midi); };
  return true;
}

void Stems::write_split(const std::array<std::vector<float>, 9>& fm, const std::array<std::vector<float>, 16>& midi) {
  for (auto& stem : stems_) {
    // A stem with its own pipeline gets its audio through that pipeline's callback.
    if (stem->pipeline) continue;
    if (!stem->fm) {
      take(*stem, midi[static_cast<size_t>(stem->channel)]);
      continue;
    }
    const std::vector<float>& mono = fm[static_cast<size_t>(stem->channel)];
    stem->stereo.resize(2 * mono.size());
    for (size_t i = 0; i < mono.size(); ++i) stem->stereo[2 * i] = stem->stereo[2 * i + 1] = mono[i];
    take(*stem, stem->stereo);
  }
}

void Stems::take(Stem& stem, const std::vector<float>& stereo) {
  stem.waiting.insert(stem.waiting.end(), stereo.begin(), stereo.end());
  write_ready(stem);
}

// The frames whose gains are known go to the file at those gains.
void Stems::write_ready(Stem& stem) {
  const int64_t known = gains_from_ + static_cast<int64_t>(gains_.size());
  // With gains_from_ at 1000 and 500 gains, frames below 1500 are known. A stem that has written
  // 1200 and has 400 waiting writes 300 of them, with gains 200 to 499, and keeps 100.
  const int64_t frames = std::min<int64_t>(static_cast<int64_t>(stem.waiting.size() / 2), known - stem.written);
  if (frames <= 0) return;
  stem.ready.resize(static_cast<size_t>(2 * frames));
  for (int64_t i = 0; i < frames; ++i) {
    const float gain = gains_[static_cast<size_t>(stem.written + i - gains_from_)];
    stem.ready[static_cast<size_t>(2 * i)] = gain * stem.waiting[static_cast<size_t>(2 * i)];
    stem.ready[static_cast<size_t>(2 * i + 1)] = gain * stem.waiting[static_cast<size_t>(2 * i + 1)];
  }
  stem.waiting.erase(stem.waiting.begin(), stem.waiting.begin() + 2 * frames);
  stem.written += frames;
  stem.file->write(stem.ready);
}

void Stems::follow_mix_gains(std::vector<float>& gains) {
  gains_.insert(gains_.end(), gains.begin(), gains.end());
  gains.clear();
  // gains_from_ may not pass any stem's written count, or write_ready would index before the start
  // of gains_. So the stem furthest behind decides how much is dropped; with no stems, everything
  // goes.
  int64_t slowest = gains_from_ + static_cast<int64_t>(gains_.size());
  for (auto& stem : stems_) {
    write_ready(*stem);
    slowest = std::min(slowest, stem->written);
  }
  // Gains every stem has used are let go.
  gains_.erase(gains_.begin(), gains_.begin() + (slowest - gains_from_));
  gains_from_ = slowest;
}

// Rhythm mode and its five drums play on FM channels 7 to 9: only their
// stems hear them; the depths of tremolo and vibrato are every channel's.
uint8_t Stems::common_part(uint8_t reg, uint8_t value, size_t channel) {
  constexpr uint8_t kRhythm = 0xBD, kDepths = 0xC0;
  constexpr size_t kFirstRhythmChannel = 6;
  // For value 0xE5, channels 0 to 5 get 0xC0 and channels 6 to 8 get all of it.
  return reg == kRhythm && channel < kFirstRhythmChannel ? static_cast<uint8_t>(value & kDepths) : value;
}

int Stems::fm_channel_of(uint8_t reg) {
  const int group = reg & 0xE0, low = reg & 0x1F;
  // Both operators of a channel give the same result: 0x30 and 0x33 have low parts 0x10 and 0x13,
  // row 2, columns 0 and 3, so both are channel 6.
  if (group == 0x20 || group == 0x40 || group == 0x60 || group == 0x80 || group == 0xE0) {
    // Operator registers: three channels in each of three rows of eight.
    if (low > 0x15 || (low & 7) > 5) return -1;
    return (low >> 3) * 3 + (low & 7) % 3;
  }
  const int kind = reg & 0xF0, channel = reg & 0x0F;
  // 0xB8 is channel 8, while 0xBD has low part 13 and falls through to -1 as a common register.
  if ((kind == 0xA0 || kind == 0xB0 || kind == 0xC0) && channel < 9) return channel;
  return -1;
}

void Stems::fm_write(double song_ms, uint8_t reg, uint8_t value) {
  split_->fm_write(song_ms, reg, value);
  const int channel = fm_channel_of(reg);
  if (channel < 0) {
    // A common register goes to every stem's own chip, cut down by common_part.
    for (size_t c = 0; c < fm_.size(); ++c)
      if (fm_[c] != nullptr && fm_[c]->pipeline) fm_[c]->pipeline->fm_write(song_ms, reg, common_part(reg, value, c));
    return;
  }
  Stem* stem = fm_[static_cast<size_t>(channel)];
  if (stem == nullptr) return;
  if (stem->pipeline) stem->pipeline->fm_write(song_ms, reg, value);
  // Bit 0x20 of registers 0xB0 to 0xB8 is the key-on bit: a stem counts as sounded once a note
  // starts, not when a voice is loaded.
  if ((reg & 0xF0) == 0xB0 && (value & 0x20) != 0) stem->sounded = true;
}

void Stems::midi_byte(double song_ms, uint8_t byte) {
  split_->midi_byte(song_ms, byte);
  // The parser needs every byte to follow the stream. A note-on with velocity 0 means note-off and
  // does not count.
  if (const auto message = notes_.feed(byte); message && message->type() == 0x90 && message->data2 > 0)
    if (Stem* stem = midi_[message->channel()]) stem->sounded = true;
}

void Stems::render_until(double song_ms) {
  split_->render_until(song_ms);
  for (auto& stem : stems_)
    if (stem->pipeline) stem->pipeline->render_until(song_ms);
}

void Stems::finish(double end_ms) {
  // Frames still without gains stay waiting after this, so the mix's last gains must go to
  // follow_mix_gains before commit.
  split_->finish(end_ms);
  for (auto& stem : stems_)
    if (stem->pipeline) stem->pipeline->finish(end_ms);
}

bool Stems::commit(std::vector<std::string>& written, std::string& error) {
  for (auto& stem : stems_) {
    if (!stem->sounded) continue;
    // The first failure stops the loop; files committed before it stay listed in written.
    if (!stem->file->commit()) {
      error = "cannot write " + (folder_ / (stem->name + extension_)).string() + ": " + stem->file->error();
      return false;
    }
    written.push_back(stem->name + extension_);
  }
  return true;
}

}  // namespace host
