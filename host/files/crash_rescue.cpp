#include "host/files/crash_rescue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

namespace host {

namespace {

// Two copies: the thread that keeps a new one fills the one the handler
// would not write, then points the handler at it, so a crash at any moment
// (in the middle of keeping one included) finds a whole copy.
struct KeptCopy {
  pc::CrashCopy copy;
  std::string told;  // the message, as standard error shows it
};
KeptCopy g_kept[2];
std::atomic<int> g_ready{-1};        // the copy a crash writes; -1: none
std::atomic<bool> g_writing{false};  // a handler has begun: the copies stay as they are
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

constexpr char kNotRescued[] = "sambrelovintrax: the unsaved song could not be rescued\n";

bool exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

bool write_all(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The new bytes, flushed, in a file of our own making at temp_path (never
// through a link planted there); the mode of the file they replace.
bool write_temp(const pc::CrashCopy& copy) {
  ::unlink(copy.temp_path.c_str());
  const int fd = ::open(copy.temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  struct stat old;
  if (::lstat(copy.path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
  const bool written = write_all(fd, copy.bytes) && ::fsync(fd) == 0;
  if (::close(fd) != 0 || !written) {
    ::unlink(copy.temp_path.c_str());
    return false;
  }
  return true;
}

// The versions below the first free one move one place on (the last is
// dropped when none is free), and the file there now becomes the first,
// as a hard link so that the file's name is never missing.
void keep_versions(const pc::CrashCopy& copy) {
  const std::vector<std::string>& versions = copy.versions;
  if (versions.empty() || !exists(copy.path)) return;
  size_t free = 0;
  while (free + 1 < versions.size() && exists(versions[free])) ++free;
  if (exists(versions[free])) ::unlink(versions[free].c_str());
  for (size_t n = free; n > 0; --n) ::rename(versions[n - 1].c_str(), versions[n].c_str());
  if (::link(copy.path.c_str(), versions[0].c_str()) != 0) ::rename(copy.path.c_str(), versions[0].c_str());
}

}  // namespace

void keep_crash_copy(const pc::CrashCopy& copy) {
  if (g_writing.load()) return;
  if (copy.bytes.empty()) {
    g_ready.store(-1);
    return;
  }
  const int next = g_ready.load() == 0 ? 1 : 0;
  g_kept[next].copy = copy;
  g_kept[next].told = "sambrelovintrax: " + copy.message + "\n";
  g_ready.store(next);
}

CrashTold write_crash_copy() {
  if (g_writing.exchange(true)) return {};
  const int ready = g_ready.load();
  if (ready < 0) return {};
  const KeptCopy& kept = g_kept[ready];
  const pc::CrashCopy& copy = kept.copy;
  // A song file the user made read-only is kept as it is, as by any write.
  if (exists(copy.path) && ::access(copy.path.c_str(), W_OK) != 0) return {kNotRescued, sizeof kNotRescued - 1};
  if (!write_temp(copy)) return {kNotRescued, sizeof kNotRescued - 1};
  keep_versions(copy);
  if (::rename(copy.temp_path.c_str(), copy.path.c_str()) != 0) {
    ::unlink(copy.temp_path.c_str());
    return {kNotRescued, sizeof kNotRescued - 1};
  }
  return {kept.told.c_str(), kept.told.size()};
}

}  // namespace host
