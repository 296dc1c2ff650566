#include "host/files/posix_file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "host/files/new_file.h"

namespace host {

namespace fs = std::filesystem;

namespace {

uint32_t dos_time(const struct stat& st) {
  std::tm tm{};
  const time_t t = st.st_mtime;
  localtime_r(&t, &tm);
  const uint32_t date = static_cast<uint32_t>(((tm.tm_year - 80) & 0x7F) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
  const uint32_t clock = static_cast<uint32_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
  return date << 16 | clock;
}

int64_t modified_ns(const struct stat& st) { return st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec; }

// When a file came into the folder: its birth time where the file system
// keeps one, else its last change.
int64_t creation_ns(const std::string& path, const struct stat& st) {
  struct statx sx {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
    return sx.stx_btime.tv_sec * 1000000000LL + sx.stx_btime.tv_nsec;
  }
  return modified_ns(st);
}

pc::FileInfo info_of(const std::string& path, const struct stat& st) {
  pc::FileInfo info;
  info.exists = true;
  info.directory = S_ISDIR(st.st_mode);
  info.regular = S_ISREG(st.st_mode);
  // Read-only when nobody may write it, or this user may not: a file made
  // read-only stays so even for the superuser, whom access() lets write.
  const bool no_write_bits = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  info.read_only = !info.directory && (no_write_bits || ::access(path.c_str(), W_OK) != 0);
  // Held to what 32 bits can say, so a huge file never looks small.
  info.size = static_cast<uint32_t>(std::min<uintmax_t>(static_cast<uintmax_t>(st.st_size), UINT32_MAX));
  info.dos_time = dos_time(st);
  info.modified_ns = modified_ns(st);
  return info;
}

std::string failure(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// A failure with the cause errno names (errno is read before anything
// else can change it).
pc::WriteResult failed(std::string error) {
  const int number = errno;
  return {pc::FileStatus::kFailed, std::move(error), static_cast<std::errc>(number)};
}

// Where a write of `path` goes: the path itself, or the file its link
// names when the rule follows links; empty with the error when the link
// cannot be followed.
std::string write_target(const std::string& path, const pc::LinkRule& links, pc::WriteResult& error) {
  std::error_code ec;
  if (!links.follow || !fs::is_symlink(path, ec)) return path;
  const std::string file = linked_file(path);
  if (file.empty()) error = failed(failure("cannot follow the link", path));
  return file;
}

// The folders a followed link may lead into: the drive's and its own.
std::vector<std::string> allowed_folders(const std::string& path, const std::string& target,
                                         const pc::LinkRule& links) {
  if (target == path || links.inside.empty()) return {};
  std::vector<std::string> allowed;
  std::error_code ec;
  for (const fs::path& folder : {fs::path(links.inside), fs::path(path).parent_path()}) {
    const fs::path real = fs::canonical(folder.empty() ? "." : folder, ec);
    if (!ec) allowed.push_back(real.string());
  }
  // None to be found: a folder that is not there holds nothing.
  if (allowed.empty()) allowed.push_back("/nonexistent/");
  return allowed;
}

// A link that leads out of the drive is refused as no permission.
pc::WriteResult refused(const std::string& path, const std::string& target) {
  return {pc::FileStatus::kFailed, "will not write " + path + ": it is a link to " + target + ", outside the drive",
          std::errc::permission_denied};
}

// A file that is there but that this user may not change: refused, as
// opening it would be (a rename would replace it all the same).
bool may_not_change(const std::string& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return false;
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(file.c_str(), W_OK) != 0;
}

// A device, pipe or socket is written as it is: no file is made for it.
pc::WriteResult write_in_place(const std::string& file, const std::vector<uint8_t>& bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return failed(failure("cannot create", file));
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  pc::WriteResult result;
  if (!ok) result = failed(failure("cannot write", file));
  ::close(fd);
  return result;
}

void sync_folder(const std::string& path) {
  const size_t cut = path.find_last_of('/');
  const std::string folder = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

// The file a path names once symbolic links are followed, a relative link
// read from the link's own folder. A dangling link names the file it points
// at, so a save through it makes that file (where its folder exists) and
// the link comes to life. Empty, with errno set, for a loop of links.
std::string linked_file(const std::string& path) {
  fs::path file = path;
  std::error_code ec;
  for (int hops = 0; fs::is_symlink(file, ec); ++hops) {
    const fs::path next = fs::read_symlink(file, ec);
    if (ec || hops == 40) {
      errno = ec ? ec.value() : ELOOP;
      return {};
    }
    file = next.is_absolute() ? next : file.parent_path() / next;
  }
  return file.string();
}

pc::FileStatus PosixFileStore::read(const std::string& path, std::vector<uint8_t>& bytes, size_t max_bytes,
                                    const pc::LinkRule& links) const {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (links.follow ? 0 : O_NOFOLLOW));
  if (fd < 0) return pc::FileStatus::kMissing;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return pc::FileStatus::kIsDirectory;
  }
  bytes.resize(max_bytes);
  size_t got = 0;
  bool error = false;
  while (got < max_bytes) {
    const ssize_t n = ::read(fd, bytes.data() + got, max_bytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = true;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return error ? pc::FileStatus::kFailed : pc::FileStatus::kOk;
}

std::vector<pc::StoreEntry> PosixFileStore::list(const std::string& folder) const {
  struct Found {
    int64_t created_ns;
    int64_t modified_ns;
    pc::StoreEntry entry;
  };
  std::vector<Found> found;
  std::error_code ec;
  for (const auto& item : fs::directory_iterator(folder, ec)) {
    const std::string name = item.path().filename().string();
    const std::string path = item.path().string();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) continue;
    found.push_back({creation_ns(path, st), modified_ns(st), {name, info_of(path, st)}});
  }
  // In the order the entries were made (the drives put a folder in the
  // order its order file records). Files made within one tick of the
  // host's clock fall back on their times of change (which a copy keeps),
  // then on their names.
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (a.created_ns != b.created_ns) return a.created_ns < b.created_ns;
    if (a.modified_ns != b.modified_ns) return a.modified_ns < b.modified_ns;
    return a.entry.name < b.entry.name;
  });
  std::vector<pc::StoreEntry> out;
  out.reserve(found.size());
  for (Found& f : found) out.push_back(std::move(f.entry));
  return out;
}

pc::WriteResult PosixFileStore::write(const std::string& path, const std::vector<uint8_t>& bytes,
                                      const pc::LinkRule& links) {
  pc::WriteResult result;
  const std::string file = write_target(path, links, result);
  if (file.empty()) return result;
  struct stat st {};
  const bool is_link = ::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  if (!is_link && ::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
    return write_in_place(file, bytes);
  if (!is_link && may_not_change(file)) {
    errno = EACCES;
    return failed(failure("cannot create", path));
  }
  NewFile made(file, file + ".tmp", allowed_folders(path, file, links));
  if (made.outside()) return refused(path, file);
  const bool written = made.write(bytes, false);
  if (!written || !made.place()) {
    errno = made.error_number();
    return failed(failure(written || !made.ok() ? "cannot create" : "cannot write", path));
  }
  return {};
}

pc::WriteResult PosixFileStore::replace(const std::string& path, const std::vector<uint8_t>& bytes,
                                        const pc::Replacement& how) {
  pc::WriteResult result;
  const std::string file = write_target(path, how.links, result);
  if (file.empty()) return result;
  // Through a link, the file it names is replaced and the link kept: the
  // temporary goes beside that file, as a rename cannot leave its folder's
  // file system.
  const bool through_link = file != path;
  NewFile made(file, through_link ? file + ".tmp" : how.temp_path, allowed_folders(path, file, how.links));
  if (made.outside()) return refused(path, file);
  if (!made.write(bytes, true)) {
    errno = made.error_number();
    return failed(failure(made.ok() ? "cannot write" : "cannot create", made.temp_path()));
  }
  if (!how.backup_path.empty()) {
    const std::string error = made.keep_backup(how.backup_path);
    if (!error.empty()) {
      errno = made.error_number();
      return failed(error);
    }
  }
  if (!made.place()) {
    errno = made.error_number();
    return failed(failure("cannot rename over", file));
  }
  if (through_link && !how.backup_path.empty()) sync_folder(how.backup_path);
  return {};
}

bool PosixFileStore::remove(const std::string& path) {
  std::error_code ec;
  return fs::remove(path, ec);
}

// Names move, not files: a link is moved (or replaced) as a link, so a
// version renamed along never turns into the file it names.
pc::WriteResult PosixFileStore::rename(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return failed(failure("cannot rename " + from + " to", to));
  return {};
}

pc::WriteResult PosixFileStore::make_folder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return {};
  if (errno == EEXIST && stat(path).directory) return {};
  return failed(failure("cannot make the folder", path));
}

pc::FileInfo PosixFileStore::stat(const std::string& path) const {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return info_of(path, st);
}

}  // namespace host
