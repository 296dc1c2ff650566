// The file a recorder writes: opened when the recording starts, so a path
// that cannot be written is known before anything is recorded, and written
// whole when it ends, with the reason of a failure kept for the user.
// A regular file is written beside its place (under a name of its own,
// never through a link) and put there only once it is whole: a recording that fails or is never finished leaves the
// file that was there as it was. A device (/dev/stdout, a pipe) is written directly. A link stays a link: the file it
// names is the one replaced.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/files/new_file.h"

namespace host {

class RecordingFile {
 public:
  explicit RecordingFile(std::string path);
  // Not finished: nothing is put in place.
  ~RecordingFile();
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;

  bool ok() const { return error_.empty(); }
  // "cannot write PATH: reason", or empty.
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }
  // Writes the bytes, closes the file and puts it in place; false (and an
  // error) if any of it failed.
  bool finish(const std::vector<uint8_t>& bytes);

 private:
  void failed();
  void discard();
  std::string path_;
  std::string target_;             // where the file goes: the path, its link followed
  std::unique_ptr<NewFile> made_;  // the take, made beside its place; none for a device
  bool in_place_ = false;          // the file itself is written, when the take is whole
  std::FILE* file_ = nullptr;      // a device, or the file written in place
  std::string error_;
};

}  // namespace host
