#include "pc/text_screen.h"

namespace pc {

std::string TextScreen::row_text(int row) const {
  std::string text;
  text.reserve(kColumns);
  for (int column = 1; column <= kColumns; ++column) text.push_back(static_cast<char>(cell(column, row).ch));
  return text;
}

}  // namespace pc
