#include "host/render/recording_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/files/posix_file_store.h"

namespace host {

RecordingFile::RecordingFile(std::string path) : path_(std::move(path)), target_(linked_file(path_)) {
  if (target_.empty()) {
    failed();
    return;
  }
  struct stat info;
  const bool exists = ::stat(target_.c_str(), &info) == 0;
  if (exists && !S_ISREG(info.st_mode)) {
    file_ = std::fopen(target_.c_str(), "wb");
    if (!file_) failed();
    return;
  }
  // A file the user may not change is refused, as opening it would be.
  if (exists && ::access(target_.c_str(), W_OK) != 0) {
    failed();
    return;
  }
  made_ = std::make_unique<NewFile>(target_, target_ + ".part-" + std::to_string(::getpid()));
  if (made_->ok()) return;
  const int cause = made_->error_number();
  made_.reset();
  errno = cause;
  // A file of one's own in a folder that takes no new files: written in
  // place, but only when the take is whole, so the earlier one stays till then.
  if (exists) {
    in_place_ = true;
    return;
  }
  failed();
}

RecordingFile::~RecordingFile() { discard(); }

void RecordingFile::failed() {
  if (error_.empty()) error_ = "cannot write " + path_ + ": " + std::strerror(errno);
}

void RecordingFile::discard() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  made_.reset();  // a temporary left by a failure goes
  in_place_ = false;
}

bool RecordingFile::finish(const std::vector<uint8_t>& bytes) {
  if (made_) {
    errno = 0;
    if (!made_->write(bytes, true) || !made_->place()) {
      errno = made_->error_number();
      failed();
    }
    made_.reset();
    discard();
    return ok();
  }
  if (in_place_) {
    in_place_ = false;
    file_ = std::fopen(target_.c_str(), "wb");
    if (!file_) failed();
  }
  if (!file_) return false;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || std::fflush(file_) != 0) failed();
  if (std::fclose(file_) != 0) failed();
  file_ = nullptr;
  discard();
  return ok();
}

}  // namespace host
