// What the user is working on, for a screen reader: the screen cell that
// is being edited or asked about, and a few plain words that name what is
// there. The program sets it where it waits for a key; a host that speaks
// or shows the terminal's cursor reads it. A setting is news when the cell
// or the words differ, or when a key was read since the last one, so each
// key is told once and a screen that sets it on every pass says nothing
// new.
#pragma once
#include <cstdint>
#include <string>

namespace pc {

class Focus {
 public:
  // column and row from 1 on the screen; keys_read: the keyboard's count
  // of codes read so far.
  void set(int column, int row, const std::string& words, uint64_t keys_read) {
    if (column == column_ && row == row_ && words == words_ && keys_read == keys_read_) return;
    column_ = column;
    row_ = row;
    words_ = words;
    keys_read_ = keys_read;
    ++news_;
  }
  int column() const { return column_; }
  int row() const { return row_; }
  const std::string& words() const { return words_; }
  // Counts the settings that were news; 0 until the first.
  uint64_t news() const { return news_; }

 private:
  int column_ = 1;
  int row_ = 1;
  std::string words_;
  uint64_t keys_read_ = 0;
  uint64_t news_ = 0;
};

}  // namespace pc
