#include "pc/folder_order.h"

#include <algorithm>

namespace pc {

FolderOrder FolderOrder::parse(const std::vector<uint8_t>& bytes) {
  FolderOrder order;
  std::string line;
  for (uint8_t b : bytes) {
    if (b == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      order.places_.push_back(line);
      line.clear();
    } else {
      line.push_back(static_cast<char>(b));
    }
  }
  if (!line.empty()) order.places_.push_back(line);
  while (!order.places_.empty() && order.places_.back().empty()) order.places_.pop_back();
  return order;
}

std::vector<uint8_t> FolderOrder::bytes() const {
  std::vector<uint8_t> out;
  for (const std::string& name : places_) {
    out.insert(out.end(), name.begin(), name.end());
    out.push_back('\n');
  }
  return out;
}

std::optional<size_t> FolderOrder::place(const std::string& name) const {
  if (name.empty()) return std::nullopt;
  const auto it = std::find(places_.begin(), places_.end(), name);
  if (it == places_.end()) return std::nullopt;
  return static_cast<size_t>(it - places_.begin());
}

bool FolderOrder::came_in(const std::string& name) {
  if (name.empty() || name.find('\n') != std::string::npos || place(name)) return false;
  const auto free = std::find(places_.begin(), places_.end(), std::string());
  if (free != places_.end()) {
    *free = name;
  } else {
    places_.push_back(name);
  }
  return true;
}

bool FolderOrder::went(const std::string& name) {
  const auto at = place(name);
  if (!at) return false;
  places_[*at].clear();
  while (!places_.empty() && places_.back().empty()) places_.pop_back();
  return true;
}

bool FolderOrder::renamed(const std::string& from, const std::string& to) {
  if (from == to) return false;
  const auto from_at = place(from);
  if (place(to)) return went(from);  // the name replaced keeps its place
  if (!from_at) return came_in(to);
  places_[*from_at] = to;
  return true;
}

bool FolderOrder::found(const std::vector<std::string>& listed) {
  std::vector<std::string> unknown;
  for (const std::string& name : listed)
    if (!name.empty() && name.find('\n') == std::string::npos && !place(name)) unknown.push_back(name);
  if (unknown.empty()) return false;
  std::erase(places_, std::string());
  places_.insert(places_.end(), unknown.begin(), unknown.end());
  return true;
}

}  // namespace pc
