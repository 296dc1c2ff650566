// DOS drives over the folders of a file store: each drive letter stands for
// a folder of the store; paths use "\" (or "/") separators, names match without regard
// to case, and a directory search returns names in upper case in the order
// the files came into the folder, as a DOS directory does. Nothing outside
// a drive's folder can be reached through it.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pc/file_store.h"
#include "pc/folder_order.h"

namespace pc {

struct DirEntry {
  uint8_t attr = 0;
  uint32_t time = 0;  // DOS packed date and time
  uint32_t size = 0;
  std::string name;         // upper case, as a DOS search returns it
  int64_t modified_ns = 0;  // the host's own time of the last change
};

namespace attr {
constexpr uint8_t kReadOnly = 0x01;
constexpr uint8_t kHidden = 0x02;
constexpr uint8_t kSystem = 0x04;
constexpr uint8_t kDirectory = 0x10;
constexpr uint8_t kArchive = 0x20;
}  // namespace attr

class Drives {
 public:
  explicit Drives(FileStore& store) : store_(&store) {}
  FileStore& store() const { return *store_; }

  void map(char letter, const std::string& store_dir);
  bool mapped(char letter) const;
  void set_current(char letter) { current_ = upper(letter); }
  char current() const { return current_; }
  std::optional<std::string> root(char letter) const;
  // Joins a store folder onto a folder of a drive, as DOS's JOIN joins a
  // drive: the DOS folder (C:\EDITOR\SONGDATA, say) and all below it then
  // stand for store_dir, the rest of the drive for what it did. Nothing
  // outside store_dir is reached through the joined folder.
  void join(const std::string& dos_folder, const std::string& store_dir);

  // Full DOS path: drive letter, root-based directory, "." and ".." folded.
  std::string expand(const std::string& dos_path) const;
  // The store path of a DOS path, matching existing names without regard to
  // case; a last component that does not exist keeps the given spelling.
  std::optional<std::string> resolve(const std::string& dos_path) const;
  bool is_directory(const std::string& dos_path) const;
  // Directory search: "DIR\PATTERN" with * and ?, attribute mask as DOS
  // takes it (hidden, system and directory entries only when asked for).
  std::vector<DirEntry> find(const std::string& dos_pattern, uint8_t attr_mask) const;

  // The file store's operations on DOS paths; a path that names no place
  // on a mapped drive is missing. Each keeps the folder's listing order: a
  // new name comes in at the first free place (or last, when files were put
  // into the folder from outside), a file written again or
  // replaced keeps its place, a renamed one keeps its place under the new
  // name, and a removed one frees its place.
  FileStatus read(const std::string& dos_path, std::vector<uint8_t>& bytes, size_t max_bytes) const;
  WriteResult write(const std::string& dos_path, const std::vector<uint8_t>& bytes) const;
  // Replaces a file whole; the temporary and backup paths are DOS paths too.
  // A file that is a link is written only where it leads into the drive's
  // folder (or its own), and a name the program keeps for itself
  // (how.links.follow false) is never followed. A plain write follows the
  // same rule for links.
  WriteResult replace(const std::string& dos_path, const std::vector<uint8_t>& bytes, const Replacement& how) const;
  bool remove(const std::string& dos_path) const;
  WriteResult rename(const std::string& from_dos_path, const std::string& to_dos_path) const;
  FileInfo stat(const std::string& dos_path) const;
  // The store's keep_for_crash, its paths DOS paths; a copy whose paths
  // name no place keeps nothing.
  void keep_for_crash(const CrashCopy& copy) const;

  static char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

 private:
  struct Split {
    char drive;
    std::vector<std::string> parts;
  };
  Split split(const std::string& dos_path) const;
  // The store folder of the drive a DOS path is on (empty when unmapped),
  // or of the joined folder it lies in.
  std::string drive_root(const std::string& dos_path) const;
  // Where a path's walk starts: the store folder of its drive or of the
  // joined folder it lies in, and how many of its parts that covers.
  struct Start {
    std::string store_dir;
    size_t parts = 0;
  };
  std::optional<Start> start_of(const Split& s) const;
  struct Joined {
    Split folder;
    std::string store_dir;
  };
  std::vector<Joined> joined_;
  std::optional<std::string> find_entry(const std::string& dir, const std::string& name) const;
  // The order names came into a store folder: its order file, then the
  // names it does not know (all of them, before the drive has written into
  // the folder) in the order the store lists them.
  FolderOrder order_of(const std::string& store_dir) const;
  // Keeps the folder's order file after a change to its entries.
  void keep_order(const std::string& store_dir, const FolderOrder& order) const;
  FileStore* store_;
  std::map<char, std::string> roots_;
  char current_ = 'C';
};

// Matches a name against a DOS wildcard pattern without regard to case.
bool wildcard_match(const std::string& pattern, const std::string& name);

}  // namespace pc
