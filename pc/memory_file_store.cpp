#include "pc/memory_file_store.h"

#include <algorithm>

namespace pc {

namespace {

WriteResult failed(const std::string& what, const std::string& path, const char* reason) {
  return {FileStatus::kFailed, what + " " + path + ": " + reason};
}

// The start of the names inside a folder, as keys begin.
std::string prefix_of(const std::string& folder) { return folder == "/" ? folder : folder + "/"; }

bool inside(const std::string& path, const std::string& folder) {
  const std::string prefix = prefix_of(folder);
  return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

MemoryFileStore::MemoryFileStore() { nodes_["/"].directory = true; }

std::string MemoryFileStore::normal(const std::string& path) {
  std::string out = "/";
  for (char c : path) {
    if (c == '/' && out.back() == '/') continue;
    out.push_back(c);
  }
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::string MemoryFileStore::parent(const std::string& path) {
  const size_t cut = path.find_last_of('/');
  return cut == 0 ? "/" : path.substr(0, cut);
}

bool MemoryFileStore::is_folder(const std::string& normal_path) const {
  auto it = nodes_.find(normal_path);
  return it != nodes_.end() && it->second.directory;
}

bool MemoryFileStore::has_children(const std::string& normal_path) const {
  auto it = nodes_.upper_bound(prefix_of(normal_path));
  return it != nodes_.end() && inside(it->first, normal_path);
}

FileInfo MemoryFileStore::info_of(const Node& node) const {
  FileInfo info;
  info.exists = true;
  info.directory = node.directory;
  info.regular = !node.directory;
  info.read_only = node.read_only;
  info.size = static_cast<uint32_t>(node.bytes.size());
  // 1 January 2026, from noon on, one change every two seconds.
  const uint32_t date = (2026 - 1980) << 9 | 1 << 5 | 1;
  const uint32_t clock = static_cast<uint32_t>(12 << 11 | (node.changed / 30 % 60) << 5 | node.changed % 30);
  info.dos_time = node.dos_time != 0 ? node.dos_time : date << 16 | clock;
  // Memory's clock is its count of changes, under a DOS time set by hand.
  info.modified_ns = static_cast<int64_t>(info.dos_time) << 24 | static_cast<int64_t>(node.changed & 0xFFFFFF);
  return info;
}

FileStatus MemoryFileStore::read(const std::string& path, std::vector<uint8_t>& bytes, size_t max_bytes,
                                 const LinkRule&) const {
  bytes.clear();
  auto it = nodes_.find(normal(path));
  if (it == nodes_.end()) return FileStatus::kMissing;
  if (it->second.directory) return FileStatus::kIsDirectory;
  const auto& data = it->second.bytes;
  bytes.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(std::min(max_bytes, data.size())));
  return FileStatus::kOk;
}

std::vector<StoreEntry> MemoryFileStore::list(const std::string& folder) const {
  const std::string dir = normal(folder);
  if (!is_folder(dir)) return {};
  std::vector<std::pair<uint64_t, StoreEntry>> found;
  for (auto it = nodes_.upper_bound(prefix_of(dir)); it != nodes_.end() && inside(it->first, dir); ++it) {
    if (parent(it->first) != dir) continue;
    found.push_back({it->second.born, {it->first.substr(it->first.find_last_of('/') + 1), info_of(it->second)}});
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<StoreEntry> out;
  for (auto& f : found) out.push_back(std::move(f.second));
  return out;
}

WriteResult MemoryFileStore::write(const std::string& path, const std::vector<uint8_t>& bytes, const LinkRule&) {
  const std::string p = normal(path);
  if (!is_folder(parent(p))) return failed("cannot create", path, "No such file or directory");
  auto it = nodes_.find(p);
  if (it != nodes_.end() && it->second.directory) return failed("cannot create", path, "Is a directory");
  if (it != nodes_.end() && it->second.read_only) return failed("cannot create", path, "Permission denied");
  Node& node = nodes_[p];
  if (node.born == 0) node.born = tick();
  node.bytes = bytes;
  node.changed = tick();
  node.dos_time = 0;
  return {};
}

WriteResult MemoryFileStore::replace(const std::string& path, const std::vector<uint8_t>& bytes,
                                     const Replacement& how) {
  const std::string target = normal(path);
  const std::string temp = normal(how.temp_path);
  if (is_folder(target)) return failed("cannot rename over", path, "Is a directory");
  if (WriteResult r = write(how.temp_path, bytes); !r.ok()) return r;
  auto old = nodes_.find(target);
  if (old != nodes_.end() && !how.backup_path.empty()) {
    const std::string backup = normal(how.backup_path);
    if (has_children(backup)) {
      nodes_.erase(temp);
      return failed("cannot replace", how.backup_path, "Directory not empty");
    }
    nodes_[backup] = old->second;  // a second name for the old file
  }
  Node fresh = nodes_[temp];
  nodes_.erase(temp);
  nodes_[target] = fresh;
  return {};
}

bool MemoryFileStore::remove(const std::string& path) {
  const std::string p = normal(path);
  if (p == "/" || !nodes_.count(p) || has_children(p)) return false;
  nodes_.erase(p);
  return true;
}

WriteResult MemoryFileStore::rename(const std::string& from, const std::string& to) {
  const std::string a = normal(from);
  const std::string b = normal(to);
  if (!nodes_.count(a)) return failed("cannot rename " + from + " to", to, "No such file or directory");
  if (!is_folder(parent(b))) return failed("cannot rename " + from + " to", to, "No such file or directory");
  if (a == b) return {};
  if (is_folder(b) || (nodes_[a].directory && inside(b, a)))
    return failed("cannot rename " + from + " to", to, "Is a directory");
  std::map<std::string, Node> moved;
  moved[b] = std::move(nodes_[a]);
  nodes_.erase(a);
  for (auto it = nodes_.upper_bound(prefix_of(a)); it != nodes_.end() && inside(it->first, a);) {
    moved[b + it->first.substr(a.size())] = std::move(it->second);
    it = nodes_.erase(it);
  }
  for (auto& [name, node] : moved) nodes_[name] = std::move(node);
  return {};
}

FileInfo MemoryFileStore::stat(const std::string& path) const {
  auto it = nodes_.find(normal(path));
  if (it == nodes_.end()) return {};
  return info_of(it->second);
}

WriteResult MemoryFileStore::make_folder(const std::string& path) {
  const std::string p = normal(path);
  if (is_folder(p)) return {};
  if (nodes_.count(p)) return failed("cannot make the folder", path, "File exists");
  if (!is_folder(parent(p))) return failed("cannot make the folder", path, "No such file or directory");
  Node& node = nodes_[p];
  node.directory = true;
  node.born = tick();
  node.changed = node.born;
  return {};
}

void MemoryFileStore::make_folders(const std::string& path) {
  const std::string p = normal(path);
  if (p == "/") return;
  make_folders(parent(p));
  make_folder(p);
}

void MemoryFileStore::put(const std::string& path, const std::vector<uint8_t>& bytes) {
  make_folders(parent(normal(path)));
  write(path, bytes);
}

std::vector<uint8_t> MemoryFileStore::get(const std::string& path) const {
  auto it = nodes_.find(normal(path));
  return it == nodes_.end() ? std::vector<uint8_t>{} : it->second.bytes;
}

void MemoryFileStore::remove_all(const std::string& path) {
  const std::string p = normal(path);
  for (auto it = nodes_.upper_bound(prefix_of(p)); it != nodes_.end() && inside(it->first, p);) it = nodes_.erase(it);
  if (p != "/") nodes_.erase(p);
}

void MemoryFileStore::set_dos_time(const std::string& path, uint32_t dos_time) {
  auto it = nodes_.find(normal(path));
  if (it != nodes_.end()) it->second.dos_time = dos_time;
}

void MemoryFileStore::set_read_only(const std::string& path, bool read_only) {
  auto it = nodes_.find(normal(path));
  if (it != nodes_.end()) it->second.read_only = read_only;
}

}  // namespace pc
