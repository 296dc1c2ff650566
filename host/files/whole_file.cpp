/*
 * Reads a regular file into memory up to a bound and words the message for one that exceeds it.
 * The size is checked before the buffer is made and again by the bytes really read.
 */
#include "host/files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace host {

WholeFile read_whole_file(const std::string& path, size_t max_bytes, std::vector<uint8_t>& bytes) {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return WholeFile::kMissing;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    // Folders, devices and pipes count as missing too.
    return WholeFile::kMissing;
  }
  if (static_cast<uintmax_t>(st.st_size) > max_bytes) {
    ::close(fd);
    return WholeFile::kTooLarge;
  }
  // One byte more than the bound is asked for, so a file that grew since
  // is still refused.
  bytes.resize(static_cast<size_t>(st.st_size) + 1);
  size_t got = 0;
  bool failed = false;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    failed = n < 0;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
    // A full buffer means the file may have grown. With 10 bytes expected and a bound of 100, it
    // goes from 11 to 22 and on to 101 at most.
    if (got == bytes.size() && got <= max_bytes) bytes.resize(std::min(max_bytes + 1, bytes.size() * 2));
  }
  ::close(fd);
  bytes.resize(got);
  if (failed) return WholeFile::kFailed;
  return got > max_bytes ? WholeFile::kTooLarge : WholeFile::kRead;
}

std::string too_large(const std::string& path, const std::string& what, size_t max_bytes) {
  struct stat st {};
  const std::string size = ::stat(path.c_str(), &st) == 0 ? std::to_string(st.st_size) + " bytes" : "too long";
  // The shift counts whole MiB and drops the remainder.
  return path + " is " + size + ", more than " + what + " (at most " + std::to_string(max_bytes >> 20) + " MiB)";
}

}  // namespace host
