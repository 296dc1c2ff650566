#include "pc/drives.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <ctime>
#include <system_error>

namespace pc {

namespace fs = std::filesystem;

namespace {

std::string upper_string(std::string s) {
  for (char& c : s) c = Drives::upper(c);
  return s;
}

bool same_name(const std::string& a, const std::string& b) { return upper_string(a) == upper_string(b); }

// Finds the entry of `dir` whose name matches `name` without regard to case.
std::optional<fs::path> find_entry(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  if (fs::exists(dir / name, ec)) return dir / name;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (same_name(entry.path().filename().string(), name)) return entry.path();
  }
  return std::nullopt;
}

uint32_t dos_time(const struct stat& st) {
  std::tm tm{};
  const time_t t = st.st_mtime;
  localtime_r(&t, &tm);
  const uint32_t date = static_cast<uint32_t>(((tm.tm_year - 80) & 0x7F) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
  const uint32_t clock = static_cast<uint32_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
  return date << 16 | clock;
}

// When a file came into the folder: its birth time where the file system
// keeps one, else its last change.
int64_t creation_ns(const fs::path& path, const struct stat& st) {
  struct statx sx {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
    return sx.stx_btime.tv_sec * 1000000000LL + sx.stx_btime.tv_nsec;
  }
  return st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
}

}  // namespace

bool wildcard_match(const std::string& pattern, const std::string& name) {
  size_t p = 0, n = 0, star = std::string::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || Drives::upper(pattern[p]) == Drives::upper(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

void Drives::map(char letter, const fs::path& host_dir) { roots_[upper(letter)] = host_dir; }

bool Drives::mapped(char letter) const { return roots_.count(upper(letter)) != 0; }

std::optional<fs::path> Drives::root(char letter) const {
  auto it = roots_.find(upper(letter));
  if (it == roots_.end()) return std::nullopt;
  return it->second;
}

Drives::Split Drives::split(const std::string& dos_path) const {
  Split result{current_, {}};
  std::string rest = dos_path;
  if (rest.size() >= 2 && rest[1] == ':') {
    result.drive = upper(rest[0]);
    rest = rest.substr(2);
  }
  std::string part;
  auto flush = [&] {
    if (part.empty() || part == ".") {
    } else if (part == "..") {
      if (!result.parts.empty()) result.parts.pop_back();
    } else {
      result.parts.push_back(part);
    }
    part.clear();
  };
  for (char c : rest) {
    if (c == '\\' || c == '/') {
      flush();
    } else {
      part.push_back(c);
    }
  }
  flush();
  return result;
}

std::string Drives::expand(const std::string& dos_path) const {
  const Split s = split(dos_path);
  std::string out(1, s.drive);
  out += ":\\";
  for (size_t i = 0; i < s.parts.size(); ++i) {
    if (i) out += '\\';
    out += s.parts[i];
  }
  const bool trailing = !dos_path.empty() && (dos_path.back() == '\\' || dos_path.back() == '/');
  if (trailing && !s.parts.empty()) out += '\\';
  return out;
}

std::optional<fs::path> Drives::resolve(const std::string& dos_path) const {
  const Split s = split(dos_path);
  auto base = root(s.drive);
  if (!base) return std::nullopt;
  fs::path here = *base;
  for (size_t i = 0; i < s.parts.size(); ++i) {
    auto found = find_entry(here, s.parts[i]);
    if (found) {
      here = *found;
    } else if (i + 1 == s.parts.size()) {
      here /= s.parts[i];
    } else {
      return std::nullopt;
    }
  }
  return here;
}

bool Drives::is_directory(const std::string& dos_path) const {
  auto p = resolve(dos_path);
  std::error_code ec;
  return p && fs::is_directory(*p, ec);
}

std::vector<DirEntry> Drives::find(const std::string& dos_pattern, uint8_t attr_mask) const {
  const size_t cut = dos_pattern.find_last_of("\\/:");
  const std::string dir = cut == std::string::npos ? std::string() : dos_pattern.substr(0, cut + 1);
  const std::string pattern = cut == std::string::npos ? dos_pattern : dos_pattern.substr(cut + 1);
  auto host_dir = resolve(dir.empty() ? std::string(".") : dir);
  std::error_code ec;
  if (!host_dir || !fs::is_directory(*host_dir, ec)) return {};
  struct Found {
    int64_t created_ns;
    int64_t modified_ns;
    DirEntry entry;
  };
  std::vector<Found> found;
  for (const auto& item : fs::directory_iterator(*host_dir, ec)) {
    const std::string name = item.path().filename().string();
    if (!wildcard_match(pattern, name)) continue;
    struct stat st {};
    if (::stat(item.path().c_str(), &st) != 0) continue;
    DirEntry d;
    const bool is_dir = S_ISDIR(st.st_mode);
    d.attr = is_dir ? attr::kDirectory : attr::kArchive;
    if (name[0] == '.') d.attr |= attr::kHidden;
    if (!is_dir && ::access(item.path().c_str(), W_OK) != 0) d.attr |= attr::kReadOnly;
    if (!is_dir && !S_ISREG(st.st_mode)) d.attr |= attr::kSystem;
    // DOS returns ordinary files always; the rest only when the mask asks.
    const uint8_t special = d.attr & (attr::kHidden | attr::kSystem | attr::kDirectory);
    if ((special & ~attr_mask) != 0) continue;
    d.time = dos_time(st);
    d.size = static_cast<uint32_t>(st.st_size);
    d.name = upper_string(name);
    found.push_back({creation_ns(item.path(), st), st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec, d});
  }
  // A DOS directory lists its entries in the order they were made, so a
  // file added later comes last and the numbers of the others stay. Files
  // made within one tick of the host's clock fall back on their times of
  // change (which a copy keeps), then on their names.
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (a.created_ns != b.created_ns) return a.created_ns < b.created_ns;
    if (a.modified_ns != b.modified_ns) return a.modified_ns < b.modified_ns;
    return a.entry.name < b.entry.name;
  });
  std::vector<DirEntry> out;
  for (Found& f : found) out.push_back(std::move(f.entry));
  return out;
}

std::FILE* Drives::open(const std::string& dos_path, const char* mode) const {
  auto p = resolve(dos_path);
  if (!p) return nullptr;
  std::error_code ec;
  if (fs::is_directory(*p, ec)) return nullptr;
  return std::fopen(p->c_str(), mode);
}

}  // namespace pc
