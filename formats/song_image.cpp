// Song file image: encoding and checked decoding of the ".sod" layout.
#include "formats/song_image.h"

#include <algorithm>
#include <cstring>

#include "song/song_bytes.h"

namespace song_image {
namespace {

// Turns the song and sound state into the bytes of a song file and back, and judges which names
// such a file may have. encode writes the fields one after another for the page count that
// pages_to_write picks, and decode reads them back in the same order. The functions that read a
// file begin with check, which proves that the offsets derived from the page count lie inside it.
// The MIDI instruments travel as a separate block behind the tables, built by midi_block and
// recognised by find_midi_block.
constexpr int kLastRow = 2000;

// DOS names are the same in any case.
std::string upper_case(const std::string& name) {
  // Changes a to z and leaves other bytes as they are, so the result does not depend on the
  // locale.
  std::string upper;
  for (char c : name) upper.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c);
  return upper;
}
constexpr int kColumns = 20;
constexpr int kVoiceGroups = 21;
constexpr int kGroupBytes = 11;
constexpr int kTables = 100;
constexpr int kSlots = 16;
using song_byte::kEmpty;

int last_row(int pages) { return 16 * pages; }
// The fields before the rows take 219 bytes and row 0 takes 20 more, hence 239; each page then
// adds 16 rows of 20 bytes.
size_t voice_offset(int pages) { return 239 + kPageBytes * static_cast<size_t>(pages); }
// The voice block is 21 x 11 = 231 bytes long, and 239 + 231 = 470.
size_t table_offset(int pages) { return 470 + kPageBytes * static_cast<size_t>(pages); }

bool row_is_empty(const SongRow& row) {
  for (int i = 1; i <= kColumns; ++i)
    if (row[i] != kEmpty) return false;
  return true;
}

}  // namespace

const char* describe(Status status) {
  switch (status) {
    case Status::kOk:
      return "a song file";
    case Status::kTooShort:
      return "file too short";
    case Status::kTooLong:
      return "file too long";
    case Status::kTooManyPages:
      return "page count above 125";
  }
  return "not a song file";
}

Status check(std::span<const uint8_t> bytes) {
  if (bytes.size() > kLongestFileBytes) return Status::kTooLong;
  // The page count is byte 218, so 219 bytes must be there before it may be read.
  if (bytes.size() <= kPageCountOffset) return Status::kTooShort;
  const int pages = bytes[kPageCountOffset];
  // Tested before the size, so that an impossible count is reported as such and not as a short
  // file.
  if (pages > kMaxPages) return Status::kTooManyPages;
  if (bytes.size() < file_size(pages)) return Status::kTooShort;
  return Status::kOk;
}

bool MidiInstruments::any() const {
  for (size_t c = 0; c < 16; ++c)
    if (program[c] != kNoProgram || drums[c] != 0) return true;
  return false;
}

MidiInstruments midi_instruments_of(const SongState& song) {
  MidiInstruments instruments;
  for (int c = 1; c <= 16; ++c) {
    instruments.program[static_cast<size_t>(c - 1)] = song.midi_program[c];
    instruments.drums[static_cast<size_t>(c - 1)] = song.midi_drums[c];
  }
  return instruments;
}

// Sets all sixteen channels, so a default MidiInstruments clears what the song had.
void set_midi_instruments(const MidiInstruments& instruments, SongState& song) {
  for (int c = 1; c <= 16; ++c) {
    song.midi_program[c] = instruments.program[static_cast<size_t>(c - 1)];
    song.midi_drums[c] = instruments.drums[static_cast<size_t>(c - 1)];
  }
}

std::vector<uint8_t> midi_block(const MidiInstruments& instruments) {
  std::vector<uint8_t> block(kMidiBlockTag.begin(), kMidiBlockTag.end());
  block.push_back(static_cast<uint8_t>(kMidiPayloadBytes & 0xFF));
  block.push_back(static_cast<uint8_t>(kMidiPayloadBytes >> 8));
  block.insert(block.end(), instruments.program.begin(), instruments.program.end());
  block.insert(block.end(), instruments.drums.begin(), instruments.drums.end());
  return block;
}

std::optional<MidiInstruments> find_midi_block(std::span<const uint8_t> bytes) {
  if (check(bytes) != Status::kOk) return std::nullopt;
  const size_t at = file_size(bytes[kPageCountOffset]);
  // The size is tested before the tag and payload are touched; the whole block is 4 + 2 + 32 = 38
  // bytes.
  if (bytes.size() < at + kMidiBlockBytes) return std::nullopt;
  const std::span<const uint8_t> block = bytes.subspan(at, kMidiBlockBytes);
  if (!std::equal(kMidiBlockTag.begin(), kMidiBlockTag.end(), block.begin())) return std::nullopt;
  // Low byte first: a length of 32 is stored as 32, 0.
  if ((block[4] | block[5] << 8) != kMidiPayloadBytes) return std::nullopt;
  MidiInstruments instruments;
  for (size_t c = 0; c < 16; ++c) {
    instruments.program[c] = block[6 + c];
    instruments.drums[c] = block[6 + 16 + c];
    // Anything else is not a block this program wrote: padding.
    if (instruments.program[c] > kLastProgram || instruments.drums[c] > 1) return std::nullopt;
  }
  // Nor is one that sets nothing: no song is written with it.
  if (!instruments.any()) return std::nullopt;
  return instruments;
}

size_t surplus_bytes(std::span<const uint8_t> bytes) {
  if (check(bytes) != Status::kOk) return 0;
  const size_t block = find_midi_block(bytes) ? kMidiBlockBytes : 0;
  // Cannot go below zero: check has proved the fields are there, and find_midi_block returns a
  // block when all 38 of its bytes are.
  return bytes.size() - file_size(bytes[kPageCountOffset]) - block;
}

uint8_t pages_to_write(const SongState& song) {
  int pages = std::min<int>(song.LOPPU, kMaxPages);
  // Row r is carried once 16 x P >= r.
  for (int r = kLastRow; r > last_row(pages); --r) {
    if (!row_is_empty(song.N[r])) {
      pages = (r + 15) / 16;
      break;
    }
  }
  return static_cast<uint8_t>(pages);
}

std::vector<uint8_t> encode(const SongState& song, const SoundState& sound) {
  const int pages = pages_to_write(song);
  std::vector<uint8_t> out;
  out.reserve(file_size(pages));
  for (int t = 1; t <= 16; ++t) out.push_back(song.KAMA[t]);
  out.push_back(song.SPEED);
  out.push_back(song.OCTAVE);
  for (int k = 1; k <= 200; ++k) out.push_back(static_cast<uint8_t>(song.PALET[k]));
  out.push_back(static_cast<uint8_t>(pages));
  // Row 0 comes on top of the 16 rows per page, so even a song of 0 pages carries one row.
  for (int r = 0; r <= last_row(pages); ++r)
    for (int i = 1; i <= kColumns; ++i) out.push_back(song.N[r][i]);
  // Voice block: groups 1..20 carry slot k of channels 0..9; group 21 the
  // slot 1 of channels 1..9 again. Unread bytes are 0.
  for (int k = 1; k <= 20; ++k) {
    for (int n = 0; n <= 9; ++n) out.push_back(sound.XB[static_cast<size_t>(n)][k]);
    out.push_back(0);
  }
  // Here byte n belongs to channel n + 1, unlike groups 1..20 where it belongs to channel n. Nine
  // values and two zeros fill the group's 11 bytes.
  for (int n = 0; n <= 8; ++n) out.push_back(sound.XB[static_cast<size_t>(n + 1)][1]);
  out.push_back(0);
  out.push_back(0);
  for (int t = 1; t <= kTables; ++t)
    for (int h = 1; h <= kSlots; ++h)
      for (int j = 1; j <= 2; ++j) out.push_back(song.MUTOS[static_cast<size_t>(t)][static_cast<size_t>(h)][j]);
  const MidiInstruments instruments = midi_instruments_of(song);
  if (instruments.any()) {
    const std::vector<uint8_t> block = midi_block(instruments);
    out.insert(out.end(), block.begin(), block.end());
  }
  return out;
}

Status decode(std::span<const uint8_t> bytes, SongState& song, SoundState& sound) {
  const Status status = check(bytes);
  // Returning before the first assignment is what keeps the song and sound state unchanged for a
  // refused file.
  if (status != Status::kOk) return status;
  const int pages = bytes[kPageCountOffset];
  size_t at = 0;
  for (int t = 1; t <= 16; ++t) song.KAMA[t] = bytes[at++];
  song.SPEED = bytes[at++];
  song.OCTAVE = bytes[at++];
  for (int k = 1; k <= 200; ++k) song.PALET[k] = static_cast<int8_t>(bytes[at++]);
  song.LOPPU = bytes[at++];
  // Emptied first, because the file may have fewer rows than the song holds and old rows must not
  // show behind it.
  for (int r = 0; r <= kLastRow; ++r)
    for (int i = 1; i <= kColumns; ++i) song.N[r][i] = kEmpty;
  for (int r = 0; r <= last_row(pages); ++r)
    for (int i = 1; i <= kColumns; ++i) song.N[r][i] = bytes[at++];
  at = voice_offset(pages);
  // The order of the groups matters: group 21 comes last and so replaces the slot 1 that group 1
  // gave channels 1..9. Channel 0 keeps the value from group 1.
  for (int k = 1; k <= kVoiceGroups; ++k) {
    for (int n = 0; n <= 9; ++n) {
      const uint8_t value = bytes[at + static_cast<size_t>(n)];
      if (k <= 20) {
        sound.XB[static_cast<size_t>(n)][k] = value;
      } else if (n <= 8) {
        sound.XB[static_cast<size_t>(n + 1)][1] = value;  // the copy that counts
      }
    }
    at += kGroupBytes;
  }
  at = table_offset(pages);
  for (int t = 1; t <= kTables; ++t)
    for (int h = 1; h <= kSlots; ++h)
      for (int j = 1; j <= 2; ++j) song.MUTOS[static_cast<size_t>(t)][static_cast<size_t>(h)][j] = bytes[at++];
  // A file without a block clears the instruments of the song that was loaded before.
  set_midi_instruments(find_midi_block(bytes).value_or(MidiInstruments{}), song);
  return Status::kOk;
}

bool is_rescue_name(const std::string& name) {
  const std::string upper = upper_case(name);
  if (upper == kRescueName) return true;
  // The number is compared as written without leading zeros: "rescue7" is a rescue's name,
  // "RESCUE07" is not.
  for (int n = 1; n <= kKeptRescues; ++n)
    if (upper == kRescueName + std::to_string(n)) return true;
  return false;
}

bool is_name_for_a_song(const std::string& name) { return is_song_file_name(name) && !is_rescue_name(name); }

bool is_song_file_name(const std::string& name) {
  if (name.empty() || name.size() > 8) return false;
  for (unsigned char c : name) {
    const bool letter_or_digit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    // strchr also finds the terminating NUL of its string, so a zero byte has to be ruled out
    // first.
    const bool punctuation = c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
    if (!letter_or_digit && !punctuation) return false;
  }
  const std::string upper = upper_case(name);
  // Compared in upper case, so "con" and "Com1" are refused too; a longer name such as CONGA
  // passes.
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3"}) {
    if (upper == device) return false;
  }
  return true;
}

}  // namespace song_image
