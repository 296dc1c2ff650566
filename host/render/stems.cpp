#include "host/render/stems.h"

#include <cstdio>

#include "host/render/audio_file.h"
#include "host/render/render_pipeline.h"

namespace host {

namespace {
constexpr int kFirstFmOutput = 17, kLastFmOutput = 25, kMidiOutputs = 16;
}  // namespace

struct Stems::Stem {
  std::string name;  // the file's, without its extension
  std::unique_ptr<RenderPipeline> pipeline;
  std::unique_ptr<AudioFile> file;
  bool sounded = false;
};

Stems::Stems(const SoundEngineConfig& config, std::filesystem::path folder, int format, std::string extension)
    : config_(config), folder_(std::move(folder)), format_(format), extension_(std::move(extension)) {}

Stems::~Stems() = default;

bool Stems::open(const Routing& routing, std::string& error) {
  for (int track = 1; track <= 16; ++track) {
    const int output = routing[static_cast<size_t>(track)];
    const bool fm = output >= kFirstFmOutput && output <= kLastFmOutput;
    if (!fm && (output < 1 || output > kMidiOutputs)) continue;
    Stem*& slot = fm ? fm_[static_cast<size_t>(output - kFirstFmOutput)] : midi_[static_cast<size_t>(output - 1)];
    if (slot != nullptr) continue;  // a further track on the same output shares its stem
    char name[32];
    std::snprintf(name, sizeof name, "%02d-%s%d", track, fm ? "fm" : "midi", fm ? output - kFirstFmOutput + 1 : output);
    auto stem = std::make_unique<Stem>();
    stem->name = name;
    SoundEngineConfig config = config_;
    config.midi_synth = !fm;
    stem->pipeline = std::make_unique<RenderPipeline>(config);
    const std::filesystem::path path = folder_ / (stem->name + extension_);
    stem->file = std::make_unique<AudioFile>(path, format_, config.rate_hz);
    if (!stem->file->ok()) {
      error = "cannot write " + path.string() + ": " + stem->file->error();
      return false;
    }
    AudioFile* file = stem->file.get();
    stem->pipeline->on_audio = [file](const std::vector<float>& stereo) { file->write(stereo); };
    slot = stem.get();
    stems_.push_back(std::move(stem));
  }
  return true;
}

int Stems::fm_channel_of(uint8_t reg) {
  const int group = reg & 0xE0, low = reg & 0x1F;
  if (group == 0x20 || group == 0x40 || group == 0x60 || group == 0x80 || group == 0xE0) {
    // Operator registers: three channels in each of three rows of eight.
    if (low > 0x15 || (low & 7) > 5) return -1;
    return (low >> 3) * 3 + (low & 7) % 3;
  }
  const int kind = reg & 0xF0, channel = reg & 0x0F;
  if ((kind == 0xA0 || kind == 0xB0 || kind == 0xC0) && channel < 9) return channel;
  return -1;
}

void Stems::fm_write(double song_ms, uint8_t reg, uint8_t value) {
  const int channel = fm_channel_of(reg);
  if (channel < 0) {
    for (Stem* stem : fm_)
      if (stem != nullptr) stem->pipeline->fm_write(song_ms, reg, value);
    return;
  }
  Stem* stem = fm_[static_cast<size_t>(channel)];
  if (stem == nullptr) return;
  stem->pipeline->fm_write(song_ms, reg, value);
  if ((reg & 0xF0) == 0xB0 && (value & 0x20) != 0) stem->sounded = true;
}

void Stems::to_every_midi_stem(double song_ms, uint8_t byte) {
  for (Stem* stem : midi_)
    if (stem != nullptr) stem->pipeline->midi_byte(song_ms, byte);
}

void Stems::midi_byte(double song_ms, uint8_t byte) {
  if (const auto message = notes_.feed(byte); message && message->type() == 0x90 && message->data2 > 0)
    if (Stem* stem = midi_[message->channel()]) stem->sounded = true;
  if (byte >= 0xF8) return to_every_midi_stem(song_ms, byte);  // real time: running status goes on
  if (byte & 0x80) {
    midi_to_all_ = byte >= 0xF0;
    midi_target_ = midi_to_all_ ? nullptr : midi_[byte & 0x0F];
  }
  if (midi_to_all_) return to_every_midi_stem(song_ms, byte);
  if (midi_target_ != nullptr) midi_target_->pipeline->midi_byte(song_ms, byte);
}

void Stems::render_until(double song_ms) {
  for (auto& stem : stems_) stem->pipeline->render_until(song_ms);
}

void Stems::finish(double end_ms) {
  for (auto& stem : stems_) stem->pipeline->finish(end_ms);
}

bool Stems::commit(std::vector<std::string>& written, std::string& error) {
  for (auto& stem : stems_) {
    if (!stem->sounded) continue;
    if (!stem->file->commit()) {
      error = "cannot write " + (folder_ / (stem->name + extension_)).string() + ": " + stem->file->error();
      return false;
    }
    written.push_back(stem->name + extension_);
  }
  return true;
}

}  // namespace host
