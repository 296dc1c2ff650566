// Files held in memory: the store of tests and of a PC without disks. It
// behaves as the host's store does where the program can tell: names keep
// their spelling, a folder lists its entries in the order they came into
// it, a replaced file comes in anew while its backup keeps the old one's
// place, and a write into a folder that is missing or onto a folder fails.
#pragma once
#include <map>

#include "pc/file_store.h"

namespace pc {

class MemoryFileStore : public FileStore {
 public:
  MemoryFileStore();

  // Memory holds no links: the link rules change nothing here.
  FileStatus read(const std::string& path, std::vector<uint8_t>& bytes, size_t max_bytes,
                  const LinkRule& links = {}) const override;
  std::vector<StoreEntry> list(const std::string& folder) const override;
  WriteResult write(const std::string& path, const std::vector<uint8_t>& bytes, const LinkRule& links = {}) override;
  WriteResult replace(const std::string& path, const std::vector<uint8_t>& bytes, const Replacement& how) override;
  bool remove(const std::string& path) override;
  WriteResult rename(const std::string& from, const std::string& to) override;
  WriteResult make_folder(const std::string& path) override;
  FileInfo stat(const std::string& path) const override;

  // For setting up and checking a test's files.
  void make_folders(const std::string& path);                            // with its parents
  void put(const std::string& path, const std::vector<uint8_t>& bytes);  // with its folders
  std::vector<uint8_t> get(const std::string& path) const;               // empty when missing
  bool exists(const std::string& path) const { return nodes_.count(normal(path)) != 0; }
  void remove_all(const std::string& path);
  void set_read_only(const std::string& path, bool read_only);
  void set_dos_time(const std::string& path, uint32_t dos_time);  // the time a listing shows

 private:
  struct Node {
    bool directory = false;
    bool read_only = false;
    std::vector<uint8_t> bytes;
    uint64_t born = 0;      // when the entry came into its folder
    uint64_t changed = 0;   // its last change
    uint32_t dos_time = 0;  // set by hand; 0: made from `changed`
  };
  static std::string normal(const std::string& path);
  static std::string parent(const std::string& path);
  bool is_folder(const std::string& normal_path) const;
  bool has_children(const std::string& normal_path) const;
  FileInfo info_of(const Node& node) const;
  uint64_t tick() { return ++clock_; }

  std::map<std::string, Node> nodes_;
  uint64_t clock_ = 0;
};

}  // namespace pc
