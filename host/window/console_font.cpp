#include "host/window/console_font.h"

#include <zlib.h>

#include <array>

#include "host/terminal/terminal_cp437.h"

namespace host {

namespace {

// One entry of a glyph's list in the Unicode table.
void add_entry(PsfFont& font, char32_t ch, int glyph, bool& first) {
  font.glyph_of.emplace(ch, glyph);
  if (first) font.drawn_as.emplace(ch, glyph);
  first = false;
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// PSF 1: a 4-byte header; mode bit 0 means 512 glyphs, bits 1 and 2 a
// Unicode table of 16-bit entries (0xFFFF ends a glyph's list, 0xFFFE
// starts a sequence of several code points, which is skipped).
bool parse_psf1(const std::vector<uint8_t>& b, PsfFont& font, std::string& error) {
  const uint8_t mode = b[2];
  font.width = 8;
  font.height = b[3];
  font.glyph_count = (mode & 1) ? 512 : 256;
  const size_t table = 4 + static_cast<size_t>(font.glyph_count) * font.height;
  if ((mode & 6) == 0) {
    error = "the font has no Unicode table";
    return false;
  }
  if (font.height == 0 || b.size() < table) {
    error = "the font is cut short";
    return false;
  }
  font.bitmaps.assign(b.begin() + 4, b.begin() + static_cast<long>(table));
  bool in_sequence = false;
  bool first = true;
  int glyph = 0;
  for (size_t at = table; at + 1 < b.size() && glyph < font.glyph_count; at += 2) {
    const uint16_t value = static_cast<uint16_t>(b[at] | b[at + 1] << 8);
    if (value == 0xFFFF) {
      ++glyph;
      in_sequence = false;
      first = true;
    } else if (value == 0xFFFE) {
      in_sequence = true;
    } else if (!in_sequence) {
      add_entry(font, value, glyph, first);
    }
  }
  return true;
}

// One UTF-8 code point at b[at]; its length in length (0 when malformed).
char32_t utf8_at(const std::vector<uint8_t>& b, size_t at, size_t& length) {
  const uint8_t lead = b[at];
  length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
  if (length == 0 || at + length > b.size()) {
    length = 0;
    return 0;
  }
  if (length == 1) return lead;
  char32_t ch = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) ch = ch << 6 | (b[at + i] & 0x3F);
  return ch;
}

// PSF 2: a 32-byte header with the sizes; flag 1 means a Unicode table of
// UTF-8 code points (0xFF ends a glyph's list, 0xFE starts a sequence).
bool parse_psf2(const std::vector<uint8_t>& b, PsfFont& font, std::string& error) {
  if (b.size() < 32) {
    error = "the font is cut short";
    return false;
  }
  const uint32_t header_size = le32(b, 8);
  const uint32_t flags = le32(b, 12);
  font.glyph_count = static_cast<int>(le32(b, 16));
  const uint32_t glyph_size = le32(b, 20);
  font.height = static_cast<int>(le32(b, 24));
  font.width = static_cast<int>(le32(b, 28));
  if ((flags & 1) == 0) {
    error = "the font has no Unicode table";
    return false;
  }
  if (font.width < 1 || font.width > 32 || font.height < 1 || font.height > 64 || font.glyph_count < 1 ||
      font.glyph_count > 65536 || glyph_size != static_cast<uint32_t>(font.bytes_per_row() * font.height)) {
    error = "the font's header makes no sense";
    return false;
  }
  const size_t table = header_size + static_cast<size_t>(font.glyph_count) * glyph_size;
  if (b.size() < table) {
    error = "the font is cut short";
    return false;
  }
  font.bitmaps.assign(b.begin() + header_size, b.begin() + static_cast<long>(table));
  bool in_sequence = false;
  bool first = true;
  int glyph = 0;
  for (size_t at = table; at < b.size() && glyph < font.glyph_count;) {
    if (b[at] == 0xFF) {
      ++glyph;
      in_sequence = false;
      first = true;
      ++at;
    } else if (b[at] == 0xFE) {
      in_sequence = true;
      ++at;
    } else {
      size_t length = 0;
      const char32_t ch = utf8_at(b, at, length);
      if (length == 0) break;
      if (!in_sequence) add_entry(font, ch, glyph, first);
      at += length;
    }
  }
  return true;
}

// Other code points that show a code's glyph, for fonts that chose them.
std::vector<char32_t> code_points_of(uint8_t code) {
  std::vector<char32_t> points = {cp437_to_unicode(code)};
  switch (code) {
    case 16:
      points.push_back(U'\u25B6');
      break;  // black right-pointing triangle
    case 17:
      points.push_back(U'\u25C0');
      break;
    case 225:
      points.push_back(U'\u03B2');
      break;  // sharp s drawn as beta
    case 230:
      points.push_back(U'\u03BC');
      break;
    case 234:
      points.push_back(U'\u2126');
      break;
    case 237:
      points.push_back(U'\u2205');
      break;
    case 238:
      points.push_back(U'\u2208');
      break;
    case 249:
      points.push_back(U'\u00B7');
      break;
    case 254:
      points.push_back(U'\u25AE');
      break;
    default:
      break;
  }
  return points;
}

bool is_blank_code(uint8_t code) { return code == 0 || code == 32 || code == 255; }

}  // namespace

bool PsfFont::pixel(int glyph, int x, int y) const {
  const size_t at = (static_cast<size_t>(glyph) * height + y) * bytes_per_row() + x / 8;
  return (bitmaps[at] >> (7 - x % 8) & 1) != 0;
}

bool parse_psf(const std::vector<uint8_t>& bytes, PsfFont& font, std::string& error) {
  font = PsfFont{};
  if (bytes.size() >= 4 && bytes[0] == 0x36 && bytes[1] == 0x04) return parse_psf1(bytes, font, error);
  if (bytes.size() >= 4 && le32(bytes, 0) == 0x864AB572) return parse_psf2(bytes, font, error);
  error = "not a PSF font";
  return false;
}

constexpr size_t kLongestFontBytes = size_t{1} << 24;

bool read_psf(const std::string& path, PsfFont& font, std::string& error) {
  // zlib reads a plain file as it is.
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = "cannot open " + path;
    return false;
  }
  std::vector<uint8_t> bytes;
  std::array<uint8_t, 16384> chunk;
  int n = 0;
  // Read no further than 16 MiB, far above any console font (512 glyphs
  // of 32 by 32 dots take 64 KiB): a larger file, or one that unpacks to
  // more, is none, and is refused before it fills the memory.
  while (bytes.size() <= kLongestFontBytes && (n = gzread(file, chunk.data(), chunk.size())) > 0)
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
  const bool failed = n<0, too_large = bytes.size()> kLongestFontBytes;
  gzclose(file);
  if (failed || too_large) {
    error = too_large ? path + " is more than 16 MiB, larger than any console font" : "cannot read " + path;
    return false;
  }
  if (!parse_psf(bytes, font, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

Cp437Font Cp437Font::gather(const std::vector<PsfFont>& fonts) {
  Cp437Font out;
  if (fonts.empty()) return out;
  out.width_ = fonts[0].width;
  out.height_ = fonts[0].height;
  out.rows_.assign(static_cast<size_t>(kCodes) * out.height_, 0);
  for (int code = 0; code < kCodes; ++code) {
    if (is_blank_code(static_cast<uint8_t>(code))) continue;
    if (!out.take_glyph(fonts, static_cast<uint8_t>(code), &PsfFont::drawn_as) &&
        !out.take_glyph(fonts, static_cast<uint8_t>(code), &PsfFont::glyph_of))
      out.missing_.push_back(static_cast<uint8_t>(code));
  }
  return out;
}

bool Cp437Font::take_glyph(const std::vector<PsfFont>& fonts, uint8_t code,
                           std::unordered_map<char32_t, int> PsfFont::*entries) {
  for (const PsfFont& font : fonts) {
    if (font.width != width_ || font.height != height_) continue;
    for (const char32_t point : code_points_of(code)) {
      const auto glyph = (font.*entries).find(point);
      if (glyph == (font.*entries).end() || glyph->second >= font.glyph_count) continue;
      for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
          if (font.pixel(glyph->second, x, y)) rows_[code * height_ + y] |= 1u << x;
      return true;
    }
  }
  return false;
}

const std::vector<std::string>& packaged_font_paths() {
  // The VGA fonts of the console-setup-linux package. The first draws all
  // of code page 437 as itself but four accented letters, which the second
  // has (the second stands single lines in for the double ones).
  static const std::vector<std::string> paths = {
      "/usr/share/consolefonts/FullGreek-VGA16.psf.gz", "/usr/share/consolefonts/Uni2-VGA16.psf.gz",
      "/usr/share/consolefonts/FullGreek-VGA14.psf.gz", "/usr/share/consolefonts/Uni2-VGA14.psf.gz",
      "/usr/share/consolefonts/FullGreek-VGA8.psf.gz",  "/usr/share/consolefonts/Uni2-VGA8.psf.gz"};
  return paths;
}

bool load_window_font(const std::string& chosen_path, Cp437Font& font, std::string& error) {
  std::vector<PsfFont> fonts;
  if (!chosen_path.empty()) {
    PsfFont chosen;
    if (!read_psf(chosen_path, chosen, error)) return false;
    fonts.push_back(std::move(chosen));
  }
  for (const std::string& path : packaged_font_paths()) {
    PsfFont packaged;
    std::string ignored;
    if (read_psf(path, packaged, ignored)) fonts.push_back(std::move(packaged));
  }
  if (fonts.empty()) {
    error = "no console font found (install the console-setup-linux package, or give --font=FILE.psf)";
    return false;
  }
  font = Cp437Font::gather(fonts);
  return true;
}

}  // namespace host
