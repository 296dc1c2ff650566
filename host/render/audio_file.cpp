#include "host/render/audio_file.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host {

AudioFile::AudioFile(const std::filesystem::path& out, int format, int rate_hz, const std::string& title)
    : made_(out.string(), out.string() + ".part-" + std::to_string(::getpid())) {
  if (!made_.ok()) {
    error_ = std::strerror(made_.error_number());
    return;
  }
  SF_INFO info{};
  info.samplerate = rate_hz;
  info.channels = 2;
  info.format = format;
  file_ = sf_open_fd(made_.fd(), SFM_WRITE, &info, SF_FALSE);
  if (!file_) {
    error_ = sf_strerror(nullptr);
    return;
  }
  // 16-bit samples are rounded here; libsndfile clips the others it has
  // to make integers of.
  sixteen_bits_ = (format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
  if ((format & SF_FORMAT_SUBMASK) != SF_FORMAT_FLOAT) sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  if (!title.empty()) sf_set_string(file_, SF_STR_TITLE, title.c_str());
}

AudioFile::~AudioFile() {
  if (file_) sf_close(file_);
}

namespace {
// A sample of -1..1 as the nearest 16-bit one (full scale 32768),
// clipped to the 16 bits.
short pcm16(float sample) {
  const float scaled = sample * 32768.0f;
  if (scaled >= 32767.0f) return 32767;
  if (scaled <= -32768.0f) return -32768;
  return static_cast<short>(std::lrint(scaled));
}
}  // namespace

// 16-bit samples are made here, once, for every format: handed floats,
// libsndfile rounds them down for WAV and to the nearest for FLAC, and the
// two files would differ.
void AudioFile::write(const std::vector<float>& stereo) {
  for (float s : stereo) peak_ = std::max(peak_, std::fabs(s));
  const sf_count_t frames = static_cast<sf_count_t>(stereo.size() / 2);
  if (ok() && sixteen_bits_) {
    pcm_.resize(stereo.size());
    std::transform(stereo.begin(), stereo.end(), pcm_.begin(), pcm16);
    if (sf_writef_short(file_, pcm_.data(), frames) != frames) error_ = sf_strerror(file_);
  } else if (ok() && sf_writef_float(file_, stereo.data(), frames) != frames) {
    error_ = sf_strerror(file_);
  }
  frames_ += frames;
}

bool AudioFile::commit() {
  if (!ok()) return false;
  if (sf_close(file_) != 0) error_ = "the audio file could not be finished";
  file_ = nullptr;
  if (!error_.empty()) return false;
  if (!made_.place()) {
    error_ = std::strerror(made_.error_number());
    return false;
  }
  return true;
}

}  // namespace host
