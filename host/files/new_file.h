// A file made new beside its place and put there whole. The temporary gets
// a name nobody can have planted (O_CREAT|O_EXCL|O_NOFOLLOW, a random
// ending), so neither a link nor a file waiting under a temporary's name is
// ever written through; rename puts it in place, and a link standing at the
// place is replaced, not followed. The folder is held open from the start,
// so the folder checked is the folder written. A file it replaces keeps its
// mode; a new one gets 0666 less the umask.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host {

class NewFile {
 public:
  // Makes `temp_base` + "-XXXXXX" (in the target's folder) for the file at
  // `target`. With `allowed` folders given, the target's folder, its links
  // followed, must lie inside one of them, else nothing is made and
  // outside() is true.
  NewFile(const std::string& target, const std::string& temp_base, const std::vector<std::string>& allowed = {});
  ~NewFile();  // unless it was put in place, the temporary is removed
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  bool outside() const { return outside_; }
  // The system's cause of the first failure.
  int error_number() const { return errno_; }
  int fd() const { return fd_; }
  const std::string& temp_path() const { return temp_path_; }
  // The folder's real path, links followed.
  const std::string& real_folder() const { return real_folder_; }

  // Writes the bytes, flushed to disk when asked.
  bool write(const std::vector<uint8_t>& bytes, bool flush);
  // Keeps the file there before (if any) as `backup`, a host path: a
  // second name for it, or a copy where no hard link can be made. Empty,
  // or what failed.
  std::string keep_backup(const std::string& backup);
  // Closes the file and renames it over the target (the rename flushed
  // too when the bytes were).
  bool place();
  // Closes and removes the temporary.
  void discard();

 private:
  bool fail();
  int folder_fd_ = -1;
  int fd_ = -1;
  bool outside_ = false;
  bool flushed_ = false;
  int errno_ = 0;
  std::string name_;       // the target's name in its folder
  std::string temp_name_;  // the temporary's
  std::string temp_path_;
  std::string real_folder_;
};

// Whether `path` (a real path, links followed) is `folder` or lies in it.
bool lies_inside(const std::string& path, const std::string& folder);

}  // namespace host
