// DOS drives over host folders: each drive letter stands for a host
// directory; paths use "\" (or "/") separators, names match without regard
// to case, and a directory search returns names in upper case in the order
// the files came into the folder, as a DOS directory does. Nothing outside
// a drive's folder can be reached through it.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pc {

struct DirEntry {
  uint8_t attr = 0;
  uint32_t time = 0;  // DOS packed date and time
  uint32_t size = 0;
  std::string name;  // upper case, as a DOS search returns it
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
  void map(char letter, const std::filesystem::path& host_dir);
  bool mapped(char letter) const;
  void set_current(char letter) { current_ = upper(letter); }
  char current() const { return current_; }
  std::optional<std::filesystem::path> root(char letter) const;

  // Full DOS path: drive letter, root-based directory, "." and ".." folded.
  std::string expand(const std::string& dos_path) const;
  // The host path of a DOS path, matching existing names without regard to
  // case; a last component that does not exist keeps the given spelling.
  std::optional<std::filesystem::path> resolve(const std::string& dos_path) const;
  bool is_directory(const std::string& dos_path) const;
  // Directory search: "DIR\PATTERN" with * and ?, attribute mask as DOS
  // takes it (hidden, system and directory entries only when asked for).
  std::vector<DirEntry> find(const std::string& dos_pattern, uint8_t attr_mask) const;

  // Opens with the host's fopen; nullptr when the path names nothing.
  std::FILE* open(const std::string& dos_path, const char* mode) const;

  static char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

 private:
  struct Split {
    char drive;
    std::vector<std::string> parts;
  };
  Split split(const std::string& dos_path) const;
  std::map<char, std::filesystem::path> roots_;
  char current_ = 'C';
};

// Matches a name against a DOS wildcard pattern without regard to case.
bool wildcard_match(const std::string& pattern, const std::string& name);

}  // namespace pc
