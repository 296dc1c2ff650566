/*
 * Builds a file under a temporary name in the target's own folder and renames it over the target
 * once its bytes are written. The constructor opens the folder and makes the temporary; write,
 * then keep_backup if wanted, then place follow, and the destructor removes what was not placed.
 * Names are resolved against the one open folder descriptor, and the first failure's errno is kept
 * for the caller.
 */
#include "host/files/new_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace host {

namespace fs = std::filesystem;

namespace {

// Tries are spent only on names already taken; another error ends the loop at once.
constexpr int kTriesForAName = 100;

std::string random_ending() {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[6] = {};
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    static unsigned counter = 0;
    const unsigned seed = static_cast<unsigned>(::getpid()) * 2654435761u + ++counter;
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(seed >> (i * 5));
  }
  std::string out;
  // sizeof counts the closing zero byte, so 62 characters remain: a byte of 63 gives 63 % 62 = 1,
  // the letter b.
  for (unsigned char b : bytes) out.push_back(kLetters[b % (sizeof kLetters - 1)]);
  return out;
}

std::string folder_of(const std::string& path) {
  const size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
}
// Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is the
// name.
std::string name_of(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// The real path of an open folder, as the system keeps it.
std::string real_path_of(int fd) {
  std::error_code ec;
  const fs::path real = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
  return ec ? std::string() : real.string();
}

bool write_all(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno, so one is given here for fail() to record.
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// Compares whole path components, not characters: /a/songs2 does not lie in /a/songs, though the
// text begins alike. It works on the text alone, so links must be resolved before.
bool lies_inside(const std::string& path, const std::string& folder) {
  const fs::path p = fs::path(path).lexically_normal(), f = fs::path(folder).lexically_normal();
  auto pi = p.begin();
  for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
    if (fi->empty() && std::next(fi) == f.end()) break;  // a trailing "/"
    if (pi == p.end() || *pi != *fi) return false;
  }
  return true;
}

NewFile::NewFile(const std::string& target, const std::string& temp_base, const std::vector<std::string>& allowed)
    : name_(name_of(target)) {
  folder_fd_ = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd_ < 0) {
    temp_path_ = temp_base;
    fail();
    return;
  }
  real_folder_ = real_path_of(folder_fd_);
  if (!allowed.empty()) {
    bool inside = false;
    // If the real path could not be read it is empty, matches no absolute folder and is refused.
    for (const std::string& folder : allowed) inside = inside || lies_inside(real_folder_, folder);
    if (!inside) {
      outside_ = true;
      // fail() takes its cause from errno, and no system call has set one here.
      errno = EACCES;
      temp_path_ = temp_base;
      fail();
      return;
    }
  }
  for (int attempt = 0; attempt < kTriesForAName && fd_ < 0; ++attempt) {
    temp_path_ = temp_base + "-" + random_ending();
    // Only the name part of temp_base counts, as the file is made in the open folder; the rename
    // thus stays within one folder.
    temp_name_ = name_of(temp_path_);
    fd_ = ::openat(folder_fd_, temp_name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    temp_name_.clear();
    fail();
    return;
  }
  // The file replaced keeps its mode (a private song stays so).
  struct stat old_file {};
  // The mask drops the file type bits. fchmod is not subject to the umask, so the old mode is
  // carried over exactly.
  if (::fstatat(folder_fd_, name_.c_str(), &old_file, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old_file.st_mode))
    ::fchmod(fd_, old_file.st_mode & 07777);
}

NewFile::~NewFile() {
  discard();
  if (folder_fd_ >= 0) ::close(folder_fd_);
}

bool NewFile::fail() {
  // Later failures do not hide the first. Call this before anything else can change errno.
  if (errno_ == 0) errno_ = errno;
  return false;
}

bool NewFile::write(const std::vector<uint8_t>& bytes, bool flush) {
  if (fd_ < 0) return false;
  if (!write_all(fd_, bytes)) return fail();
  if (flush && ::fsync(fd_) != 0) return fail();
  flushed_ = flush;
  return true;
}

// Must run before place(): the hard link gives the old file a second name, and the rename then
// takes only the first away. An empty result also covers there being no regular file to keep.
std::string NewFile::keep_backup(const std::string& backup) {
  struct stat old_file {};
  // Only a file of bytes is kept: a link standing there is none of ours.
  if (::fstatat(folder_fd_, name_.c_str(), &old_file, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(old_file.st_mode))
    return {};
  std::error_code ec;
  // linkat fails on a name that exists, so the former backup has to go first; a missing one is no
  // error.
  fs::remove(backup, ec);  // a link there goes, never what it names
  if (ec) {
    errno = ec.value();
    fail();
    return "cannot replace " + backup + ": " + ec.message();
  }
  if (::linkat(folder_fd_, name_.c_str(), AT_FDCWD, backup.c_str(), 0) == 0) return {};
  // No hard links here: a copy, made new as every file is.
  std::vector<uint8_t> bytes(static_cast<size_t>(old_file.st_size));
  const int in = ::openat(folder_fd_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  const bool read = in >= 0 && ::read(in, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  if (in >= 0) ::close(in);
  NewFile copy(backup, backup);
  if (!read || !copy.write(bytes, true) || !copy.place()) {
    if (read) errno = copy.error_number();
    fail();
    return "cannot keep " + backup + ": " + std::strerror(errno_);
  }
  return {};
}

bool NewFile::place() {
  if (fd_ < 0) return false;
  const int fd = fd_;
  // Given up before the close, so that discard() cannot close the same number twice if it fails.
  fd_ = -1;
  if (::close(fd) != 0) {
    fail();
    discard();
    return false;
  }
  if (::renameat(folder_fd_, temp_name_.c_str(), folder_fd_, name_.c_str()) != 0) {
    fail();
    discard();
    return false;
  }
  // With the name cleared, the destructor's discard() has nothing left to unlink.
  temp_name_.clear();
  if (flushed_) ::fsync(folder_fd_);
  return true;
}

// Can be called repeatedly, since both members are reset; afterwards ok() is false and place()
// refuses.
void NewFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_name_.empty()) ::unlinkat(folder_fd_, temp_name_.c_str(), 0);
  temp_name_.clear();
}

}  // namespace host
