// The order in which names came into a folder, as a DOS directory keeps its
// entries: a name that comes in takes the first free place (or a new one at
// the end), a name that is written again keeps its place, a renamed entry
// keeps its place under the new name, and a removed name frees its place.
// The drives keep it in a file of the folder itself (one name a line, an
// empty line a free place), so the order survives a restart and travels
// with a copied folder.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pc {

class FolderOrder {
 public:
  // The file of a folder that holds its order; never listed itself.
  static constexpr const char* kFileName = ".order";

  static FolderOrder parse(const std::vector<uint8_t>& bytes);
  std::vector<uint8_t> bytes() const;

  // The place of a name (from 0), if it has one.
  std::optional<size_t> place(const std::string& name) const;
  bool empty() const { return places_.empty(); }

  // Each returns whether the order changed.
  bool came_in(const std::string& name);
  bool went(const std::string& name);
  bool renamed(const std::string& from, const std::string& to);
  // Takes in the names of `listed` (a folder's entries in the store's order)
  // that the order does not know: files put there from outside, which list
  // after the known ones. They came in after the places were freed, so they
  // take them up (a DOS directory would have put them there); they go at
  // the end, so that no listing changes and the next new name comes last.
  bool found(const std::vector<std::string>& listed);

 private:
  std::vector<std::string> places_;  // "" is a free place
};

}  // namespace pc
