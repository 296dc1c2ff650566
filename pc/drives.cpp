#include "pc/drives.h"

#include <algorithm>
#include <cstdint>

namespace pc {

namespace {

std::string upper_string(std::string s) {
  for (char& c : s) c = Drives::upper(c);
  return s;
}

bool same_name(const std::string& a, const std::string& b) { return upper_string(a) == upper_string(b); }

// The order file is the drives' own: never read or written through a link.
const LinkRule kOwnFile{false, {}};

WriteResult missing(const std::string& dos_path) { return {FileStatus::kMissing, "no such place: " + dos_path}; }

// A store path's folder and name.
std::string folder_of(const std::string& path) {
  const size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? std::string() : cut == 0 ? std::string("/") : path.substr(0, cut);
}
std::string name_of(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

// Finds the entry of `dir` whose name matches `name` without regard to case.
std::optional<std::string> Drives::find_entry(const std::string& dir, const std::string& name) const {
  const std::string exact = join_path(dir, name);
  if (store_->stat(exact).exists) return exact;
  for (const StoreEntry& entry : store_->list(dir)) {
    if (same_name(entry.name, name)) return join_path(dir, entry.name);
  }
  return std::nullopt;
}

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

void Drives::map(char letter, const std::string& store_dir) { roots_[upper(letter)] = store_dir; }

bool Drives::mapped(char letter) const { return roots_.count(upper(letter)) != 0; }

std::optional<std::string> Drives::root(char letter) const {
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

void Drives::join(const std::string& dos_folder, const std::string& store_dir) {
  joined_.push_back({split(dos_folder), store_dir});
}

std::optional<Drives::Start> Drives::start_of(const Split& s) const {
  for (const Joined& j : joined_) {
    if (j.folder.drive != s.drive || j.folder.parts.size() > s.parts.size()) continue;
    if (std::equal(j.folder.parts.begin(), j.folder.parts.end(), s.parts.begin(), same_name))
      return Start{j.store_dir, j.folder.parts.size()};
  }
  auto base = root(s.drive);
  if (!base) return std::nullopt;
  return Start{*base, 0};
}

std::optional<std::string> Drives::resolve(const std::string& dos_path) const {
  const Split s = split(dos_path);
  const std::optional<Start> start = start_of(s);
  if (!start) return std::nullopt;
  std::string here = start->store_dir;
  for (size_t i = start->parts; i < s.parts.size(); ++i) {
    auto found = find_entry(here, s.parts[i]);
    if (found) {
      here = *found;
    } else if (i + 1 == s.parts.size()) {
      here = join_path(here, s.parts[i]);
    } else {
      return std::nullopt;
    }
  }
  return here;
}

std::string Drives::drive_root(const std::string& dos_path) const {
  const std::optional<Start> start = start_of(split(dos_path));
  return start ? start->store_dir : std::string();
}

bool Drives::is_directory(const std::string& dos_path) const {
  auto p = resolve(dos_path);
  return p && store_->stat(*p).directory;
}

std::vector<DirEntry> Drives::find(const std::string& dos_pattern, uint8_t attr_mask) const {
  const size_t cut = dos_pattern.find_last_of("\\/:");
  const std::string dir = cut == std::string::npos ? std::string() : dos_pattern.substr(0, cut + 1);
  const std::string pattern = cut == std::string::npos ? dos_pattern : dos_pattern.substr(cut + 1);
  auto store_dir = resolve(dir.empty() ? std::string(".") : dir);
  if (!store_dir || !store_->stat(*store_dir).directory) return {};
  // Entries in the order they came into the folder, as a DOS directory
  // keeps them: a file added later comes last (or in the place a removed
  // one freed), one written again keeps its place, and the numbers of the
  // others stay. Names the order file does not know (put there from
  // outside) follow in the store's order.
  std::vector<StoreEntry> items = store_->list(*store_dir);
  const FolderOrder order = order_of(*store_dir);
  std::stable_sort(items.begin(), items.end(), [&order](const StoreEntry& a, const StoreEntry& b) {
    return order.place(a.name).value_or(SIZE_MAX) < order.place(b.name).value_or(SIZE_MAX);
  });
  std::vector<DirEntry> out;
  for (const StoreEntry& item : items) {
    const std::string& name = item.name;
    if (name == FolderOrder::kFileName || !wildcard_match(pattern, name)) continue;
    DirEntry d;
    const bool is_dir = item.info.directory;
    d.attr = is_dir ? attr::kDirectory : attr::kArchive;
    if (name[0] == '.') d.attr |= attr::kHidden;
    if (!is_dir && item.info.read_only) d.attr |= attr::kReadOnly;
    if (!is_dir && !item.info.regular) d.attr |= attr::kSystem;
    // DOS returns ordinary files always; the rest only when the mask asks.
    const uint8_t special = d.attr & (attr::kHidden | attr::kSystem | attr::kDirectory);
    if ((special & ~attr_mask) != 0) continue;
    d.time = item.info.dos_time;
    d.modified_ns = item.info.modified_ns;
    d.size = item.info.size;
    d.name = upper_string(name);
    out.push_back(std::move(d));
  }
  return out;
}

FileStatus Drives::read(const std::string& dos_path, std::vector<uint8_t>& bytes, size_t max_bytes) const {
  bytes.clear();
  auto p = resolve(dos_path);
  if (!p) return FileStatus::kMissing;
  return store_->read(*p, bytes, max_bytes);
}

FolderOrder Drives::order_of(const std::string& store_dir) const {
  FolderOrder order;
  std::vector<uint8_t> bytes;
  if (store_->read(join_path(store_dir, FolderOrder::kFileName), bytes, 1 << 20, kOwnFile) == FileStatus::kOk)
    order = FolderOrder::parse(bytes);
  std::vector<std::string> listed;
  for (const StoreEntry& entry : store_->list(store_dir))
    if (entry.name != FolderOrder::kFileName) listed.push_back(entry.name);
  order.found(listed);
  return order;
}

// A folder the order file cannot be written into (a read-only copy, say)
// lists in the store's order: nothing is lost but the places.
void Drives::keep_order(const std::string& store_dir, const FolderOrder& order) const {
  store_->write(join_path(store_dir, FolderOrder::kFileName), order.bytes(), kOwnFile);
}

WriteResult Drives::write(const std::string& dos_path, const std::vector<uint8_t>& bytes) const {
  auto p = resolve(dos_path);
  if (!p) return missing(dos_path);
  FolderOrder order = order_of(folder_of(*p));
  WriteResult written = store_->write(*p, bytes, {true, drive_root(dos_path)});
  if (written.ok() && order.came_in(name_of(*p))) keep_order(folder_of(*p), order);
  return written;
}

WriteResult Drives::replace(const std::string& dos_path, const std::vector<uint8_t>& bytes,
                            const Replacement& how) const {
  auto target = resolve(dos_path);
  auto temp = resolve(how.temp_path);
  if (!target) return missing(dos_path);
  if (!temp) return missing(how.temp_path);
  Replacement in_store{*temp, {}, how.links};
  if (in_store.links.follow) in_store.links.inside = drive_root(dos_path);
  if (!how.backup_path.empty()) {
    auto backup = resolve(how.backup_path);
    if (!backup) return missing(how.backup_path);
    in_store.backup_path = *backup;
  }
  // The order as it was before: the store may list the replaced file as
  // new, but it keeps its place; a new backup comes in after it.
  const std::string folder = folder_of(*target);
  FolderOrder order = order_of(folder);
  WriteResult replaced = store_->replace(*target, bytes, in_store);
  if (!replaced.ok()) return replaced;
  order.came_in(name_of(*target));
  if (!in_store.backup_path.empty() && folder_of(in_store.backup_path) == folder)
    order.came_in(name_of(in_store.backup_path));
  // Kept even when no name came in: the store's own order may have moved
  // the replaced file.
  keep_order(folder, order);
  return replaced;
}

bool Drives::remove(const std::string& dos_path) const {
  auto p = resolve(dos_path);
  if (!p || !store_->remove(*p)) return false;
  FolderOrder order = order_of(folder_of(*p));
  if (order.went(name_of(*p))) keep_order(folder_of(*p), order);
  return true;
}

WriteResult Drives::rename(const std::string& from_dos_path, const std::string& to_dos_path) const {
  auto from = resolve(from_dos_path);
  auto to = resolve(to_dos_path);
  if (!from) return missing(from_dos_path);
  if (!to) return missing(to_dos_path);
  FolderOrder from_order = order_of(folder_of(*from));
  FolderOrder to_order = order_of(folder_of(*to));
  WriteResult renamed = store_->rename(*from, *to);
  if (!renamed.ok()) return renamed;
  if (folder_of(*from) == folder_of(*to)) {
    if (from_order.renamed(name_of(*from), name_of(*to))) keep_order(folder_of(*from), from_order);
  } else {
    if (from_order.went(name_of(*from))) keep_order(folder_of(*from), from_order);
    if (to_order.came_in(name_of(*to))) keep_order(folder_of(*to), to_order);
  }
  return renamed;
}

FileInfo Drives::stat(const std::string& dos_path) const {
  auto p = resolve(dos_path);
  return p ? store_->stat(*p) : FileInfo{};
}

void Drives::keep_for_crash(const CrashCopy& copy) const {
  CrashCopy in_store;
  auto target = resolve(copy.path);
  auto temp = resolve(copy.temp_path);
  if (copy.bytes.empty() || !target || !temp) {
    store_->keep_for_crash(in_store);
    return;
  }
  for (const std::string& version : copy.versions) {
    auto resolved = resolve(version);
    if (!resolved) {
      store_->keep_for_crash(in_store);
      return;
    }
    in_store.versions.push_back(*resolved);
  }
  in_store.path = *target;
  in_store.temp_path = *temp;
  in_store.bytes = copy.bytes;
  in_store.message = copy.message;
  store_->keep_for_crash(in_store);
}

}  // namespace pc
