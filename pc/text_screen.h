// The PC's 80x25 colour text screen: one character code and one attribute
// byte per cell (bits 0-3 foreground, 4-6 background, 7 blink).
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace pc {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

class TextScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  // Cells are addressed as (column, row) from 1, as the program sees them.
  void put(int column, int row, Cell cell) {
    Cell& at = cells_[index(column, row)];
    if (at == cell) return;
    at = cell;
    ++generation_;
  }
  const Cell& cell(int column, int row) const { return cells_[index(column, row)]; }

  // Characters of one row as raw code page 437 bytes (80 of them).
  std::string row_text(int row) const;
  // Counts changes, so a front end can tell cheaply that nothing changed
  // (a screen that writes the same cells on every pass changes nothing).
  uint64_t generation() const { return generation_; }

 private:
  static int index(int column, int row) { return (row - 1) * kColumns + (column - 1); }
  std::array<Cell, kColumns * kRows> cells_{};
  uint64_t generation_ = 0;
};

}  // namespace pc
