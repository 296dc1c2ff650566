// A render's audio file, written through libsndfile into a file made new
// beside the output (never through a link or a file planted under its
// name) and put in the output's place only when the render has succeeded.
#pragma once
#include <sndfile.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/files/new_file.h"

namespace host {

class AudioFile {
 public:
  // title, if not empty, goes into the file's title tag.
  AudioFile(const std::filesystem::path& out, int format, int rate_hz, const std::string& title = {});
  ~AudioFile();
  AudioFile(const AudioFile&) = delete;
  AudioFile& operator=(const AudioFile&) = delete;

  bool ok() const { return file_ != nullptr && error_.empty(); }
  const std::string& error() const { return error_; }
  // Where the audio goes until it is whole.
  const std::string& temp_path() const { return made_.temp_path(); }

  // Appends interleaved stereo frames.
  void write(const std::vector<float>& stereo);
  // Finishes the file and puts it in place.
  bool commit();
  float peak() const { return peak_; }
  int64_t frames() const { return frames_; }

 private:
  NewFile made_;
  SNDFILE* file_ = nullptr;
  std::string error_;
  float peak_ = 0;
  int64_t frames_ = 0;
  bool sixteen_bits_ = false;
  std::vector<short> pcm_;
};

}  // namespace host
