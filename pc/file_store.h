// The files behind the PC's drives. The drives see the host's files only
// through this small interface: read a file, list a folder, write a file
// (plainly or replacing it whole), remove, rename, look at one entry. Paths
// are the store's own, "/"-separated, as the drives were mapped onto them.
// The real store lies on the host's file system (host/); a store held in
// memory (pc/memory_file_store.h) serves tests and a PC without disks.
#pragma once
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace pc {

enum class FileStatus {
  kOk,
  kMissing,      // nothing of that name, or it cannot be opened
  kIsDirectory,  // the name is a folder
  kFailed,       // it opened, but reading or writing failed
};

struct FileInfo {
  bool exists = false;
  bool directory = false;
  bool regular = false;    // an ordinary file (no device, pipe or socket)
  bool read_only = false;  // this program may not write it
  uint32_t size = 0;
  uint32_t dos_time = 0;  // last change, as DOS packs date and time
  // The last change at the host's full resolution (nanoseconds of its
  // clock), so changes within one 2-second DOS step keep their order.
  int64_t modified_ns = 0;
};

struct StoreEntry {
  std::string name;  // as the folder spells it
  FileInfo info;
};

// The outcome of a write: a status and, on failure, what failed in the
// system's own words.
struct WriteResult {
  FileStatus status = FileStatus::kOk;
  std::string error;
  // The system's cause of a failure, where it gave one (a file too large
  // for the limit, a full disk, no permission), so callers can tell the
  // user what to do about it.
  std::errc cause{};
  bool ok() const { return status == FileStatus::kOk; }
};

// What a name that is a symbolic link may lead to. The program's own files
// (temporaries, rescues, the order file) are never followed: a link at
// their name is read as missing and replaced by a file, never written
// through. Another file's link is followed, but for a write only to a file
// inside `inside` (a drive's folder) or inside the link's own folder; one
// that leads elsewhere is refused.
struct LinkRule {
  bool follow = true;
  std::string inside;
};

// How a file is replaced: the new bytes go to `temp_path` first and are
// flushed; the file there before (if any) is kept as `backup_path` (none
// when empty); then the temporary file takes the target's name. A failure
// at any moment leaves the old or the new file whole. Naming the backup is
// the caller's business, so a caller can keep older backups by renaming
// them before it replaces the file.
struct Replacement {
  std::string temp_path;
  std::string backup_path;
  LinkRule links = {};
};

// A file to write when the program can no longer run its own code (it
// crashed): kept ready while it still can, and written then with the
// system's plainest calls. The file there before becomes versions[0], the
// older ones move one place on and the last is dropped.
struct CrashCopy {
  std::string path;
  std::string temp_path;              // the bytes go here first
  std::vector<std::string> versions;  // newest first
  std::vector<uint8_t> bytes;         // none: nothing to write
  std::string message;                // what to tell once it is written
};

class FileStore {
 public:
  virtual ~FileStore() = default;

  // The file's bytes, at most max_bytes of them (an overlong file shows as
  // max_bytes read). kMissing when it does not open, kIsDirectory for a
  // folder, kFailed when a read after the open fails.
  virtual FileStatus read(const std::string& path, std::vector<uint8_t>& bytes, size_t max_bytes,
                          const LinkRule& links = {}) const = 0;
  // The entries of a folder in the order their names came into it (empty
  // when it is no folder); "." and ".." are not listed.
  virtual std::vector<StoreEntry> list(const std::string& folder) const = 0;
  // Writes the bytes as the file, made new beside it and put in its place
  // (a device is written as it is). A file there that this program may not
  // write is not replaced.
  virtual WriteResult write(const std::string& path, const std::vector<uint8_t>& bytes, const LinkRule& links = {}) = 0;
  // Replaces the file whole, as Replacement describes.
  virtual WriteResult replace(const std::string& path, const std::vector<uint8_t>& bytes, const Replacement& how) = 0;
  // Removes a file (or an empty folder); false when nothing was removed.
  virtual bool remove(const std::string& path) = 0;
  // Gives an entry another name, replacing a file of that name.
  virtual WriteResult rename(const std::string& from, const std::string& to) = 0;
  // Makes a folder inside an existing one; an existing folder is no failure.
  virtual WriteResult make_folder(const std::string& path) = 0;
  virtual FileInfo stat(const std::string& path) const = 0;
  // Keeps the copy ready in place of the one kept before (a store that
  // cannot write from a crash keeps none).
  virtual void keep_for_crash(const CrashCopy&) {}
};

// The store path of `name` inside `folder`.
inline std::string join_path(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace pc
