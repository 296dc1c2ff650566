#include "host/terminal/keyboard_layouts.h"

namespace host {

namespace {

// Code page 437: é 130, è 138, ç 135, à 133, § 21, £ 156, · 250.
const KeyboardLayout kLayouts[] = {
    {"us", {}, 0},
    {"uk", {}, 156},
    {"fr", {'&', 130, '"', '\'', '(', '-', 138, '_', 135, 133}, 0},
    {"be", {'&', 130, '"', '\'', '(', 21, 138, '!', 135, 133}, 0},
    {"de", {}, 21},
    {"ch", {}, '*'},
    {"it", {}, 156},
    {"es", {}, 250},
    {"dvorak", {}, 0},
};

constexpr uint8_t kScanOf3 = pc::kTopRowFirstScan + 2;

}  // namespace

const KeyboardLayout* find_keyboard_layout(const std::string& name) {
  for (const KeyboardLayout& layout : kLayouts)
    if (name == layout.name) return &layout;
  return nullptr;
}

std::string keyboard_layout_names() {
  std::string names;
  for (const KeyboardLayout& layout : kLayouts) names += std::string(names.empty() ? "" : "|") + layout.name;
  return names;
}

pc::KeyPlace place_on_layout(const KeyboardLayout& layout, uint8_t ch) {
  if (ch == 0) return {};
  for (int i = 0; i < 10; ++i)
    if (layout.top_row[i] == ch) return {static_cast<uint8_t>(pc::kTopRowFirstScan + i), false};
  if (layout.shift_3 == ch) return {kScanOf3, true};
  return {};
}

}  // namespace host
