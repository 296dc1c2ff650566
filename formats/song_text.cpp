// Song text: the song file's fields as lines of text, and back.
//
// The text is made of friendly lines (routing, arrangement, voices, tables,
// pages of note texts) that build most of the file, and "bytes" lines for
// whatever the friendly lines cannot say (bytes the loader reads and does
// not use, table slots without a meaning). The writer builds the file from
// its own friendly lines and adds a "bytes" line for every run that
// differs from the original, so the round trip is exact for any song file.
#include "formats/song_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <string_view>

#include "formats/song_image.h"
#include "song/note_names.h"
#include "song/song_bytes.h"

namespace song_text {
namespace {

// Writes a song file as readable lines and turns such lines back into a song file. Friendly is
// where both directions meet: friendly_of fills it from a file, Reader fills it from text, and its
// build method makes file bytes of it. to_text prints the fields, then compares its input with
// what build gives and prints the differences as "bytes" lines. Reader collects those lines, lays
// them over the built file at the end and lets song_image::check accept or refuse the result. The
// first error ends the reading.
constexpr int kTracks = 16;
constexpr int kColumns = 20;
constexpr int kArrangement = 200;
constexpr int kPerArrangementLine = 20;
constexpr int kChannels = 9;
constexpr int kVoiceBytes = 11;
// The same number as kVoiceBytes but another measure: this is the distance between two groups in
// the file, the other the count of slots on a voice line.
constexpr int kGroupBytes = 11;
constexpr int kTables = 100;
constexpr int kTableBytes = 32;  // 16 slots of 2 bytes
constexpr int kDefaultSpeed = 80;
constexpr int kDefaultOctave = 4;
// The writer leaves out a table with nine zero sounds and this speed, and Friendly starts each
// table that way, so both must use the same value.
constexpr uint8_t kTableSpeed = 40;
constexpr uint8_t kEmpty = song_byte::kEmpty;
constexpr uint8_t kHold = song_byte::kContinue;
constexpr uint8_t kTableChange = song_byte::kTableChange;
constexpr int8_t kRepeat = song_byte::kRepeat;
constexpr int8_t kEnd = song_byte::kEnd;
constexpr size_t kBytesPerPatch = 16;

constexpr size_t kRoutingAt = 0;
constexpr size_t kSpeedAt = 16;
constexpr size_t kOctaveAt = 17;
constexpr size_t kArrangementAt = 18;

size_t voice_at(int pages) { return 239 + song_image::kPageBytes * static_cast<size_t>(pages); }
size_t tables_at(int pages) { return 470 + song_image::kPageBytes * static_cast<size_t>(pages); }
size_t row_at(int row) { return song_image::kRowsOffset + static_cast<size_t>(row) * kColumns; }
size_t table_at(int pages, int table) { return tables_at(pages) + static_cast<size_t>(table - 1) * kTableBytes; }
// Byte j (1, 2) of slot h (1..16) of a table.
size_t slot_at(int pages, int table, int h, int j) {
  // Slot 3, byte 1 of table 2 lies 32 + 4 + 0 = 36 bytes after the start of the tables.
  return table_at(pages, table) + static_cast<size_t>((h - 1) * 2 + (j - 1));
}
// The voice block: group k (1..21) byte n (0..10).
size_t group_at(int pages, int k, int n) { return voice_at(pages) + static_cast<size_t>((k - 1) * kGroupBytes + n); }

using song_byte::kNoteNames;
using song_byte::NoteName;

std::string hex2(uint8_t b) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", b);
  return text;
}

std::string cell_text(uint8_t v) {
  // Each form is three characters wide, which lets take_row find cells by position. For 69 the
  // distance from 24 is 45: name 45 % 12 = 9, octave digit 45 / 12 = 3.
  if (v >= song_byte::kLowestNote && v <= song_byte::kHighestNote) {
    const NoteName n = kNoteNames[(v - 24) % 12];
    return {n.letter, n.accidental, static_cast<char>('0' + (v - 24) / 12)};
  }
  if (v == kEmpty) return " - ";
  if (v == kHold) return " . ";
  return "$" + hex2(v);
}

// A cell's byte, or -1 for a text that is no cell.
int cell_value(const std::string& t) {
  // The text must have three characters, as take_row cuts it, because the tests below index t[0]
  // to t[2] directly.
  if (t == " - ") return kEmpty;
  if (t == " . ") return kHold;
  if (t[0] == '$') {
    if (!std::isxdigit(static_cast<unsigned char>(t[1])) || !std::isxdigit(static_cast<unsigned char>(t[2]))) return -1;
    return static_cast<int>(std::stoul(t.substr(1), nullptr, 16));
  }
  if (t[2] < '0' || t[2] > '8') return -1;
  for (size_t s = 0; s < kNoteNames.size(); ++s) {
    if (kNoteNames[s].letter != t[0] || kNoteNames[s].accidental != t[1]) continue;
    const int v = 24 + 12 * (t[2] - '0') + static_cast<int>(s);
    // Octave 8 has its first name alone: 24 + 12 x 8 + 0 = 120 is accepted, the next name would be
    // 121 and is refused.
    return v <= 120 ? v : -1;
  }
  return -1;
}

std::string arrangement_token(int8_t v) {
  if (v == kRepeat) return "RPT";
  if (v == kEnd) return "END";
  if (v >= 1 && v <= 125) return std::to_string(v);
  // Values without a plain form keep their signed number behind "#", so 0 becomes "#0";
  // take_arrangement reads -128 to 127 there.
  return "#" + std::to_string(v);
}

bool row_is_empty(std::span<const uint8_t> file, int row) {
  for (int i = 0; i < kColumns; ++i)
    if (file[row_at(row) + static_cast<size_t>(i)] != kEmpty) return false;
  return true;
}

// Columns 17..20 of a row: nothing, "T" and the table, or "=" and hex.
std::string command_text(std::span<const uint8_t> c) {
  if (c[0] == kEmpty && c[1] == kEmpty && c[2] == kEmpty && c[3] == kEmpty) return "";
  // The short form has no room for the last two columns, so it is chosen when both are empty.
  // Other mixes are spelled out as four hex bytes and lose nothing.
  if (c[0] == kTableChange && c[2] == kEmpty && c[3] == kEmpty) return "T" + std::to_string(c[1]);
  return "=" + hex2(c[0]) + hex2(c[1]) + hex2(c[2]) + hex2(c[3]);
}

// The song file that the friendly fields of a text describe, before any
// "bytes" line: what each field line sets, and the reset's values where a
// line is missing.
struct Friendly {
  int pages = 0;
  std::array<uint8_t, kTracks> routing{};
  uint8_t speed = kDefaultSpeed;
  uint8_t octave = kDefaultOctave;
  std::array<int8_t, kArrangement> arrangement{};
  std::array<std::array<uint8_t, kVoiceBytes>, kChannels> voices{};
  std::array<std::array<uint8_t, 10>, kTables> tables{};  // sounds 1..9, speed
  std::vector<std::array<uint8_t, kColumns>> rows;
  song_image::MidiInstruments midi;  // the block after the tables when any is set

  Friendly() {
    // Tracks 1..9 start with 17..25, tracks 10..16 with their own number.
    for (int t = 0; t < kTracks; ++t) routing[static_cast<size_t>(t)] = static_cast<uint8_t>(t < 9 ? t + 17 : t + 1);
    // Entries 1..125 count up with their position; entries 126..200 stay at 125, the highest plain
    // entry.
    for (int k = 0; k < kArrangement; ++k)
      arrangement[static_cast<size_t>(k)] = static_cast<int8_t>(std::min(k + 1, 125));
    for (auto& t : tables) {
      t.fill(0);
      t[9] = kTableSpeed;
    }
  }
  // Replaces every row with an empty one, so it must run before rows are stored. There is one row
  // more than 16 per page: p = 0 still gives row 0.
  void set_pages(int p) {
    pages = p;
    std::array<uint8_t, kColumns> empty;
    empty.fill(kEmpty);
    rows.assign(static_cast<size_t>(16 * p + 1), empty);
  }

  std::vector<uint8_t> build() const {
    // Bytes that no field covers stay 0: channel 0 and groups 12..20 of the voice block, the
    // second byte of each table slot, and slots 11..16. write_patches compares against these
    // zeros, so another value in a file becomes a "bytes" line.
    std::vector<uint8_t> f(song_image::file_size(pages), 0);
    for (int t = 0; t < kTracks; ++t) f[kRoutingAt + static_cast<size_t>(t)] = routing[static_cast<size_t>(t)];
    f[kSpeedAt] = speed;
    f[kOctaveAt] = octave;
    for (int k = 0; k < kArrangement; ++k)
      f[kArrangementAt + static_cast<size_t>(k)] = static_cast<uint8_t>(arrangement[static_cast<size_t>(k)]);
    f[song_image::kPageCountOffset] = static_cast<uint8_t>(pages);
    for (size_t r = 0; r < rows.size(); ++r)
      std::copy(rows[r].begin(), rows[r].end(), f.begin() + static_cast<long>(row_at(static_cast<int>(r))));
    // Groups 1..11 carry slot k of channels 1..9; group 21 slot 1 again.
    for (int ch = 1; ch <= kChannels; ++ch) {
      const auto& v = voices[static_cast<size_t>(ch - 1)];
      // Groups 1..11 hold channel ch at byte ch, while group 21 begins with channel 1 at byte 0,
      // hence ch - 1 there.
      for (int k = 1; k <= kVoiceBytes; ++k) f[group_at(pages, k, ch)] = v[static_cast<size_t>(k - 1)];
      f[group_at(pages, 21, ch - 1)] = v[0];
    }
    for (int t = 1; t <= kTables; ++t) {
      const auto& tb = tables[static_cast<size_t>(t - 1)];
      for (int h = 1; h <= 10; ++h) f[slot_at(pages, t, h, 1)] = tb[static_cast<size_t>(h - 1)];
    }
    // Comes last because the block stands right behind the fields, where find_midi_block looks for
    // it.
    if (midi.any()) {
      const std::vector<uint8_t> block = song_image::midi_block(midi);
      f.insert(f.end(), block.begin(), block.end());
    }
    return f;
  }
};

// Reads by offset without testing the size, so the file must already be one that song_image::check
// accepts.
Friendly friendly_of(std::span<const uint8_t> file) {
  Friendly fr;
  fr.set_pages(file[song_image::kPageCountOffset]);
  for (int t = 0; t < kTracks; ++t) fr.routing[static_cast<size_t>(t)] = file[kRoutingAt + static_cast<size_t>(t)];
  fr.speed = file[kSpeedAt];
  fr.octave = file[kOctaveAt];
  for (int k = 0; k < kArrangement; ++k)
    fr.arrangement[static_cast<size_t>(k)] = static_cast<int8_t>(file[kArrangementAt + static_cast<size_t>(k)]);
  for (size_t r = 0; r < fr.rows.size(); ++r)
    std::copy_n(file.begin() + static_cast<long>(row_at(static_cast<int>(r))), kColumns, fr.rows[r].begin());
  for (int ch = 1; ch <= kChannels; ++ch) {
    auto& v = fr.voices[static_cast<size_t>(ch - 1)];
    v[0] = file[group_at(fr.pages, 21, ch - 1)];  // the copy that counts
    for (int k = 2; k <= kVoiceBytes; ++k) v[static_cast<size_t>(k - 1)] = file[group_at(fr.pages, k, ch)];
  }
  for (int t = 1; t <= kTables; ++t)
    for (int h = 1; h <= 10; ++h)
      fr.tables[static_cast<size_t>(t - 1)][static_cast<size_t>(h - 1)] = file[slot_at(fr.pages, t, h, 1)];
  // A block that is not well formed gives empty instruments here; its bytes then count as padding
  // and reach the text through write_patches.
  fr.midi = song_image::find_midi_block(file).value_or(song_image::MidiInstruments{});
  return fr;
}

// "program CH N", N a program 1..128 or "none", and "drums" for a channel
// besides 10 that plays drums; only for channels that have anything set.
void write_programs(std::ostringstream& out, const song_image::MidiInstruments& midi) {
  for (size_t c = 0; c < 16; ++c) {
    // A channel with drums but no program still gets a line, such as "program 3 none drums".
    if (midi.program[c] == song_image::kNoProgram && midi.drums[c] == 0) continue;
    out << "program " << c + 1 << " ";
    out << (midi.program[c] == song_image::kNoProgram ? std::string("none") : std::to_string(midi.program[c]));
    out << (midi.drums[c] != 0 ? " drums\n" : "\n");
  }
}

bool table_is_blank(const std::array<uint8_t, 10>& t) {
  for (int h = 0; h < 9; ++h)
    if (t[static_cast<size_t>(h)] != 0) return false;
  return t[9] == kTableSpeed;
}

void write_pages(std::ostringstream& out, const Friendly& fr, std::span<const uint8_t> file) {
  const int last_row = 16 * fr.pages;
  for (int page = 1; 16 * (page - 1) <= last_row; ++page) {
    const int first = 16 * (page - 1), end = std::min(first + 15, last_row);
    bool any = false;
    for (int r = first; r <= end; ++r) any = any || !row_is_empty(file, r);
    // An empty page can be left out because set_pages fills the rows with empty cells before the
    // page lines are read.
    if (!any) continue;
    out << "page " << page << "\n";
    for (int r = first; r <= end; ++r) {
      const auto& row = fr.rows[static_cast<size_t>(r)];
      const int line = r - first;
      std::string text = {static_cast<char>('0' + line / 10), static_cast<char>('0' + line % 10)};
      // The line number and sixteen cells of one blank and three characters make 2 + 16 x 4 = 66
      // characters, the kCellsEnd of take_row.
      for (int t = 0; t < kTracks; ++t) text += " " + cell_text(row[static_cast<size_t>(t)]);
      const std::string command = command_text(std::span<const uint8_t>(row).subspan(16, 4));
      if (!command.empty()) text += "  " + command;
      while (!text.empty() && text.back() == ' ') text.pop_back();
      out << text << "\n";
    }
  }
}

// Runs of bytes that differ from the friendly lines' file, and the padding
// after the fields that some old files carry.
// Bytes after the rows are given from the voice block ("voices+K"), which
// moves with the page count: a text whose pages are changed keeps them on
// the fields they belong to.
void write_patches(std::ostringstream& out, std::span<const uint8_t> file, const std::vector<uint8_t>& built) {
  // Bytes past the end of the built file count as different whatever their value, so padding of
  // zeros is kept too.
  auto differs = [&](size_t i) { return i >= built.size() || file[i] != built[i]; };
  const size_t voices = voice_at(file[song_image::kPageCountOffset]);
  size_t i = 0;
  while (i < file.size()) {
    if (!differs(i)) {
      ++i;
      continue;
    }
    // A run is cut at the voice block because the offsets after it are counted from there; one
    // line cannot use both kinds.
    const size_t run_end = i < voices ? voices : file.size();
    out << "bytes " << (i < voices ? std::to_string(i) : "voices+" + std::to_string(i - voices));
    // Longer runs go on in the next turn of the outer loop. With 0 pages and 20 bytes of padding
    // after byte 3669, the lines are voices+3431 with 16 bytes and voices+3447 with 4.
    for (size_t n = 0; n < kBytesPerPatch && i < run_end && differs(i); ++n, ++i) out << " " << hex2(file[i]);
    out << "\n";
  }
}

// --- Reading ---------------------------------------------------------------

class Reader {
 public:
  explicit Reader(const std::string& text) : text_(text) {}

  Parsed parse() {
    Parsed result;
    std::istringstream in(text_);
    std::string line;
    // error_ is tested before the next line is taken, so line_no_ still names the failing line.
    while (error_.empty() && std::getline(in, line)) {
      ++line_no_;
      // getline cuts at the line feed, so text with DOS line ends leaves a carriage return here.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      line_ = line;
      take_line();
    }
    // The page count fixes the size of the file and the place of the voices and tables, so there
    // is no default for it.
    if (error_.empty() && !pages_seen_) error_ = "the text has no \"pages\" line";
    if (!error_.empty()) {
      result.error = error_;
      return result;
    }
    result.song_file = fr_.build();
    // Bytes beyond the fields are the file's padding.
    for (const auto& [offset, value] : patches_) {
      // A gap between the end of the file and the offset is filled with zeros.
      if (offset >= result.song_file.size()) result.song_file.resize(offset + 1, 0);
      result.song_file[offset] = value;
    }
    // A "bytes" line may have changed the page count under the rows.
    const song_image::Status status = song_image::check(result.song_file);
    if (status != song_image::Status::kOk) {
      result.error = std::string("the bytes lines leave no song file: ") + song_image::describe(status);
      // A result with an error carries no file bytes.
      result.song_file.clear();
      return result;
    }
    result.name = name_;
    return result;
  }

 private:
  void fail(size_t column, const std::string& what) {
    // Keeps the first message, so callers may go on or fail again without hiding the original
    // cause.
    if (!error_.empty()) return;
    error_ =
        "line " + std::to_string(line_no_) + (column > 0 ? ", column " + std::to_string(column) : "") + ": " + what;
  }

  // Words of the line with their columns (from 1).
  struct Word {
    std::string text;
    size_t column;
  };
  // Only blanks part words; a tab becomes part of one. Words are never empty, which is why callers
  // can look at text[0] and text.back().
  std::vector<Word> words() const {
    std::vector<Word> out;
    size_t i = 0;
    while (i < line_.size()) {
      while (i < line_.size() && line_[i] == ' ') ++i;
      if (i >= line_.size()) break;
      const size_t start = i;
      while (i < line_.size() && line_[i] != ' ') ++i;
      out.push_back({line_.substr(start, i - start), start + 1});
    }
    return out;
  }

  // A whole decimal number in [low, high], or fail.
  bool number(const Word& w, long low, long high, long& value) {
    char* end = nullptr;
    value = std::strtol(w.text.c_str(), &end, 10);
    // An empty text needs its own test, since strtol stops at its end without complaint. A number
    // too large for long comes back as the limit of long and fails the range test.
    if (w.text.empty() || *end != '\0' || value < low || value > high) {
      fail(w.column, "\"" + w.text + "\" is not a number from " + std::to_string(low) + " to " + std::to_string(high));
      return false;
    }
    return true;
  }
  bool hex_byte(const Word& w, uint8_t& value) {
    // isxdigit needs a value in the range of unsigned char, hence the casts. Upper and lower case
    // digits are both taken.
    if (w.text.size() != 2 || !std::isxdigit(static_cast<unsigned char>(w.text[0])) ||
        !std::isxdigit(static_cast<unsigned char>(w.text[1]))) {
      fail(w.column, "\"" + w.text + "\" is not a byte of two hex digits");
      return false;
    }
    value = static_cast<uint8_t>(std::stoul(w.text, nullptr, 16));
    return true;
  }
  bool count_is(const std::vector<Word>& w, size_t wanted, const char* what) {
    if (w.size() == wanted) return true;
    // wanted includes the keyword. With too many words the column is that of the first surplus
    // one, 10 for "speed 80 90"; with too few it is just past the end of the line.
    fail(w.size() > wanted ? w[wanted].column : line_.size() + 1,
         std::string(what) + " wants " + std::to_string(wanted - 1) + " values");
    return false;
  }
  bool need_pages(const Word& w) {
    // Rows and "voices+K" offsets can be placed once the page count is known, not before.
    if (pages_seen_) return true;
    fail(w.column, "\"" + w.text + "\" before the \"pages\" line");
    return false;
  }

  void take_line() {
    const std::vector<Word> w = words();
    // Blank lines and comments leave before page_ is reset, so they may stand between the rows of
    // a page.
    if (w.empty() || w[0].text[0] == '#') return;
    // Looks at the first character of the line, not of the first word: a row must start in column
    // 1.
    if (std::isdigit(static_cast<unsigned char>(line_[0]))) return take_row();
    const std::string& key = w[0].text;
    // Every keyword line ends the current page; the "page" line sets it again below.
    page_ = 0;
    long v = 0;
    if (key == "name") {
      // Takes the rest of the line as it stands, so blanks inside a name survive. A line without a
      // name gives an empty one.
      name_ = w.size() > 1 ? line_.substr(w[1].column - 1) : "";
    } else if (key == "speed" || key == "octave") {
      if (count_is(w, 2, key.c_str()) && number(w[1], 0, 255, v))
        (key == "speed" ? fr_.speed : fr_.octave) = static_cast<uint8_t>(v);
    } else if (key == "pages") {
      take_pages(w);
    } else if (key == "routing") {
      if (!count_is(w, 1 + kTracks, "routing")) return;
      // Goes on after a bad number, which is harmless: that track keeps its value and the recorded
      // error stops the parse.
      for (int t = 0; t < kTracks; ++t)
        if (number(w[static_cast<size_t>(t + 1)], 0, 255, v))
          fr_.routing[static_cast<size_t>(t)] = static_cast<uint8_t>(v);
    } else if (key == "arrangement") {
      take_arrangement(w);
    } else if (key == "program") {
      take_program(w);
    } else if (key == "voice") {
      take_voice(w);
    } else if (key == "table") {
      take_table(w);
    } else if (key == "page") {
      if (need_pages(w[0]) && count_is(w, 2, "page") && number(w[1], 1, 126, v)) page_ = static_cast<int>(v);
    } else if (key == "bytes") {
      take_bytes(w);
    } else {
      fail(w[0].column, "unknown line \"" + key + "\"");
    }
  }

  void take_pages(const std::vector<Word>& w) {
    long v = 0;
    // A second count would empty the rows already read and move the voice block under "bytes"
    // lines already placed.
    if (pages_seen_) return fail(w[0].column, "a second \"pages\" line");
    if (!count_is(w, 2, "pages") || !number(w[1], 0, song_image::kMaxPages, v)) return;
    fr_.set_pages(static_cast<int>(v));
    pages_seen_ = true;
  }

  void take_arrangement(const std::vector<Word>& w) {
    if (w.size() < 2 || w[1].text.back() != ':') return fail(w[0].column, "arrangement wants \"N:\" and entries");
    long first = 0;
    if (!number({w[1].text.substr(0, w[1].text.size() - 1), w[1].column}, 1, kArrangement, first)) return;
    for (size_t i = 2; i < w.size(); ++i) {
      // "arrangement 21: 5 RPT" sets entries 21 and 22. A line may hold fewer entries than the
      // writer's twenty, and entries that no line names keep their defaults.
      const long k = first + static_cast<long>(i) - 2;
      if (k > kArrangement) return fail(w[i].column, "the arrangement has 200 entries");
      const std::string& t = w[i].text;
      long v = 0;
      if (t == "RPT") {
        v = kRepeat;
      } else if (t == "END") {
        v = kEnd;
      } else if (t[0] == '#') {
        // The "#" is cut off before the number is read, so the column moves on by one to point at
        // the digits.
        if (!number({t.substr(1), w[i].column + 1}, -128, 127, v)) return;
      } else if (!number(w[i], 1, 125, v)) {
        return;
      }
      fr_.arrangement[static_cast<size_t>(k - 1)] = static_cast<int8_t>(v);
    }
  }

  void take_voice(const std::vector<Word>& w) {
    long ch = 0;
    if (!count_is(w, 2 + kVoiceBytes, "voice N") || !number(w[1], 1, kChannels, ch)) return;
    // Bytes go straight into the channel's voice, so a second line for the same channel replaces
    // the first.
    for (int k = 0; k < kVoiceBytes; ++k)
      if (!hex_byte(w[static_cast<size_t>(k + 2)], fr_.voices[static_cast<size_t>(ch - 1)][static_cast<size_t>(k)]))
        return;
  }

  // program CH N [drums]: N 1..128 or "none"
  void take_program(const std::vector<Word>& w) {
    long channel = 0, program = song_image::kNoProgram;
    if (w.size() != 3 && w.size() != 4)
      return fail(w[0].column, "program wants a channel, a program and maybe \"drums\"");
    if (!number(w[1], 1, 16, channel)) return;
    // "none" leaves program at kNoProgram. A written 0 is refused, as the range starts at 1.
    if (w[2].text != "none" && !number(w[2], 1, song_image::kLastProgram, program)) return;
    if (w.size() == 4 && w[3].text != "drums") return fail(w[3].column, "\"drums\" or nothing expected");
    fr_.midi.program[static_cast<size_t>(channel - 1)] = static_cast<uint8_t>(program);
    fr_.midi.drums[static_cast<size_t>(channel - 1)] = w.size() == 4 ? 1 : 0;
  }

  // table T sounds s1 .. s9 speed S
  void take_table(const std::vector<Word>& w) {
    long t = 0, v = 0;
    // Fourteen words: "table", its number, "sounds", nine sounds, "speed" and the speed.
    if (!count_is(w, 14, "table T sounds .. speed") || !number(w[1], 1, kTables, t)) return;
    if (w[2].text != "sounds") return fail(w[2].column, "\"sounds\" expected");
    if (w[12].text != "speed") return fail(w[12].column, "\"speed\" expected");
    auto& table = fr_.tables[static_cast<size_t>(t - 1)];
    for (int h = 0; h < 9; ++h)
      if (number(w[static_cast<size_t>(h + 3)], 0, 255, v)) table[static_cast<size_t>(h)] = static_cast<uint8_t>(v);
    // The speed is the tenth value, which build stores as byte 1 of slot 10.
    if (number(w[13], 0, 255, v)) table[9] = static_cast<uint8_t>(v);
  }

  // "bytes OFFSET hh ..." or "bytes voices+K hh ...", K bytes into the
  // voice block of the text's page count.
  void take_bytes(const std::vector<Word>& w) {
    long offset = 0;
    // If need_pages has failed, its message stays, because fail ignores a second one.
    if (!need_pages(w[0]) || w.size() < 3) return fail(w[0].column, "bytes wants an offset and bytes");
    static const std::string kFromVoices = "voices+";
    // rfind with position 0 looks at the start of the word alone, so this is a test for the
    // prefix.
    const bool from_voices = w[1].text.rfind(kFromVoices, 0) == 0;
    const Word count =
        from_voices ? Word{w[1].text.substr(kFromVoices.size()), w[1].column + kFromVoices.size()} : w[1];
    // The limit also bounds how far parse may have to enlarge the file for a patch.
    if (!number(count, 0, static_cast<long>(song_image::kLongestFileBytes), offset)) return;
    // With 3 pages the voice block starts at 239 + 960 = 1199, so "voices+5" means offset 1204.
    // The count is that of the "pages" line, even if a patch changes byte 218.
    if (from_voices) offset += static_cast<long>(voice_at(fr_.pages));
    for (size_t i = 2; i < w.size(); ++i) {
      uint8_t b = 0;
      if (!hex_byte(w[i], b)) return;
      const size_t at = static_cast<size_t>(offset) + i - 2;
      patches_.emplace_back(at, b);
    }
  }

  // "LL" and sixteen cells of three characters, each after one blank, then
  // the row command. Trailing blanks may have been cut by an editor.
  void take_row() {
    if (page_ == 0) return fail(1, "a row outside a \"page\"");
    std::string row = line_;
    // Cells are found by byte position, so a tab or a character of several bytes would shift all
    // that follow it.
    if (!std::all_of(row.begin(), row.end(), [](char c) { return c >= 32 && c < 127; }))
      return fail(1, "only plain ASCII characters are understood");
    // Both digits are required: "5 " gives -1 and is refused, "05" gives 5.
    const int line =
        (row.size() >= 2 && std::isdigit(static_cast<unsigned char>(row[1]))) ? std::stoi(row.substr(0, 2)) : -1;
    if (line < 0 || line > 15) return fail(1, "a row starts with its line 00..15");
    const int r = 16 * (page_ - 1) + line;
    if (r >= static_cast<int>(fr_.rows.size())) return fail(1, "row beyond the page count");
    constexpr size_t kCellsEnd = 2 + 4 * kTracks;
    // Restores the blank an editor cut from a last cell such as " - ". A cell missing altogether
    // becomes three blanks, which cell_value refuses.
    if (row.size() < kCellsEnd) row.resize(kCellsEnd, ' ');
    auto& cells = fr_.rows[static_cast<size_t>(r)];
    for (int t = 0; t < kTracks; ++t) {
      const size_t at = 2 + 4 * static_cast<size_t>(t);
      if (row[at] != ' ') return fail(at + 1, "cells are parted by one blank");
      const std::string text = row.substr(at + 1, 3);
      const int v = cell_value(text);
      if (v < 0) return fail(at + 2, "\"" + text + "\" is not a note");
      cells[static_cast<size_t>(t)] = static_cast<uint8_t>(v);
    }
    // The tail begins at index 66, which is column 67 for messages.
    take_command(row.substr(kCellsEnd), kCellsEnd + 1, cells);
  }

  void take_command(const std::string& tail, size_t column, std::array<uint8_t, kColumns>& cells) {
    const size_t start = tail.find_first_not_of(' ');
    // Emptied before anything is read, so a row without a command clears one that an earlier line
    // gave the same row, and the short form needs to set just two columns.
    cells[16] = cells[17] = cells[18] = cells[19] = kEmpty;
    if (start == std::string::npos) return;
    const std::string c = tail.substr(start, tail.find_last_not_of(' ') - start + 1);
    column += start;
    long v = 0;
    if (c[0] == 'T') {
      if (!number({c.substr(1), column + 1}, 0, 255, v)) return;
      cells[16] = kTableChange;
      cells[17] = static_cast<uint8_t>(v);
    } else if (c[0] == '=' && c.size() == 9) {
      for (int i = 0; i < 4; ++i) {
        // The pairs start at 1, 3, 5 and 7, behind the "=".
        const size_t at = 1 + 2 * static_cast<size_t>(i);
        if (!hex_byte({c.substr(at, 2), column + at}, cells[static_cast<size_t>(16 + i)])) return;
      }
    } else {
      fail(column, "a row command is \"T\" and a table, or \"=\" and eight hex digits");
    }
  }

  // A reference, not a copy: the text must live until parse has returned.
  const std::string& text_;
  std::string line_;
  size_t line_no_ = 0;
  std::string error_;
  std::string name_;
  Friendly fr_;
  bool pages_seen_ = false;
  int page_ = 0;  // page of the rows that follow, 0 outside a page
  // File offset and value of each byte from the "bytes" lines, in text order, held until parse has
  // built the file.
  std::vector<std::pair<size_t, uint8_t>> patches_;
};

}  // namespace

std::string to_text(std::span<const uint8_t> file, const std::string& name) {
  // The file must have passed song_image::check, as friendly_of and the writers below rely on its
  // page count.
  const Friendly fr = friendly_of(file);
  std::ostringstream out;
  out << "# Sambrelovintrax song\n";
  out << "name " << name << "\n";
  // The int casts make the stream print numbers; a uint8_t would come out as a character.
  out << "speed " << int(fr.speed) << "\n";
  out << "octave " << int(fr.octave) << "\n";
  // Stands before the page and "bytes" lines because Reader refuses those until it knows the page
  // count.
  out << "pages " << fr.pages << "\n";
  out << "routing";
  for (uint8_t r : fr.routing) out << " " << int(r);
  out << "\n";
  write_programs(out, fr.midi);
  for (int k = 0; k < kArrangement; k += kPerArrangementLine) {
    out << "arrangement " << k + 1 << ":";
    for (int i = k; i < k + kPerArrangementLine; ++i)
      out << " " << arrangement_token(fr.arrangement[static_cast<size_t>(i)]);
    out << "\n";
  }
  for (int ch = 1; ch <= kChannels; ++ch) {
    out << "voice " << ch;
    for (uint8_t b : fr.voices[static_cast<size_t>(ch - 1)]) out << " " << hex2(b);
    out << "\n";
  }
  for (int t = 1; t <= kTables; ++t) {
    const auto& table = fr.tables[static_cast<size_t>(t - 1)];
    if (table_is_blank(table)) continue;
    out << "table " << t << " sounds";
    for (int h = 0; h < 9; ++h) out << " " << int(table[static_cast<size_t>(h)]);
    out << " speed " << int(table[9]) << "\n";
  }
  write_pages(out, fr, file);
  // Compares with a file built from the same fr that gave the lines above, so what is left over is
  // what those lines cannot express.
  write_patches(out, file, fr.build());
  return out.str();
}

Parsed from_text(const std::string& text) {
  // Editors that save UTF-8 may put a byte-order mark first.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // The shortened copy is a temporary that lives until the end of this statement, which covers the
  // whole of parse and the reference Reader keeps.
  if (text.starts_with(kByteOrderMark)) return Reader(text.substr(kByteOrderMark.size())).parse();
  return Reader(text).parse();
}

}  // namespace song_text
