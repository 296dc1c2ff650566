// Console fonts in PSF (version 1 or 2, gzip'ed or plain) with their
// Unicode tables, and the 256 glyphs of code page 437 gathered from them
// through those tables.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace host {

struct PsfFont {
  int width = 0;
  int height = 0;
  int glyph_count = 0;
  std::vector<uint8_t> bitmaps;  // glyph after glyph, rows of whole bytes
  // From the Unicode table: every code point a glyph stands for, and those
  // it is drawn as (a glyph's first entry; later ones are stand-ins, such
  // as a single line standing for a double one).
  std::unordered_map<char32_t, int> glyph_of;
  std::unordered_map<char32_t, int> drawn_as;

  int bytes_per_row() const { return (width + 7) / 8; }
  bool pixel(int glyph, int x, int y) const;
};

// Parses the bytes of a PSF font; false with a reason. A font without a
// Unicode table is refused: its glyph order says nothing sure.
bool parse_psf(const std::vector<uint8_t>& bytes, PsfFont& font, std::string& error);
// Reads a PSF file, gzip'ed or not.
bool read_psf(const std::string& path, PsfFont& font, std::string& error);

// The 256 glyphs of code page 437 in one size; codes 0, 32 and 255 blank.
class Cp437Font {
 public:
  static constexpr int kCodes = 256;

  int width() const { return width_; }
  int height() const { return height_; }
  bool pixel(uint8_t code, int x, int y) const { return rows_[code * height_ + y] >> x & 1; }
  // Codes that none of the fonts has a glyph for (drawn blank).
  const std::vector<uint8_t>& missing() const { return missing_; }

  // Takes each code's glyph from the first font drawn as it, else from the
  // first font with a stand-in; fonts of another size than the first are
  // passed over.
  static Cp437Font gather(const std::vector<PsfFont>& fonts);

 private:
  // The code's glyph from the first font that lists it in those entries.
  bool take_glyph(const std::vector<PsfFont>& fonts, uint8_t code, std::unordered_map<char32_t, int> PsfFont::*entries);

  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> rows_;  // per code and row: bit x set where pixel x is lit
  std::vector<uint8_t> missing_;
};

// The packaged console fonts, in the order they are tried.
const std::vector<std::string>& packaged_font_paths();
// The window's font: the chosen file (or the first packaged font that
// reads) with the other packaged fonts filling the glyphs it lacks; false
// with a reason when no font reads.
bool load_window_font(const std::string& chosen_path, Cp437Font& font, std::string& error);

}  // namespace host
