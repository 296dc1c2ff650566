// The song file image: the song variables as the bytes of a ".sod" file and
// back. Pure functions over the song and sound state, shared by the loader,
// the writer, the rescue file, the demo song generator and the fuzz target.
//
// Layout (single bytes, no header), P = page count:
//   0     16   track routing KAMA[1..16]
//   16    1    SPEED
//   17    1    OCTAVE
//   18    200  arrangement PALET[1..200] (signed)
//   218   1    P
//   219   (16P + 1) x 20   song rows 0..16P, columns 1..20
//   239 + 320P   231   voice block: 21 groups of 11 bytes
//   470 + 320P   3200  tables 1..100 x slots 1..16 x bytes 1..2
//
// After the tables, where a reader of the fields above never looks, a song
// whose MIDI channels have instruments carries them in a tagged block:
//   3670 + 320P  4    tag "GMPR"
//                2    payload length, 32, low byte first
//                16   program of channels 1..16: 0 none, 1..128
//                16   1 for a channel besides 10 that plays drums, else 0
// A song without instruments has no block: its file is the fields alone.
// Bytes there that are no well-formed block are padding, as before.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "song/song_state.h"
#include "sound/sound_state.h"

namespace song_image {

constexpr size_t kBaseBytes = 3670;
constexpr size_t kPageBytes = 320;
constexpr int kMaxPages = 125;
constexpr size_t kPageCountOffset = 218;
constexpr size_t kRowsOffset = 219;

constexpr size_t file_size(int pages) { return kBaseBytes + kPageBytes * static_cast<size_t>(pages); }
constexpr size_t kMaxFileBytes = file_size(kMaxPages);
// Bytes after the last table are ignored (old copy tools padded files, often
// with 0x1A), but a file this long is no padded song.
constexpr size_t kLongestFileBytes = size_t{1} << 20;

// The MIDI instruments block.
inline constexpr std::array<uint8_t, 4> kMidiBlockTag = {'G', 'M', 'P', 'R'};
constexpr size_t kMidiPayloadBytes = 32;
constexpr size_t kMidiBlockBytes = kMidiBlockTag.size() + 2 + kMidiPayloadBytes;
constexpr uint8_t kNoProgram = 0;
constexpr uint8_t kLastProgram = 128;

// The instruments of MIDI channels 1..16 (index 0 is channel 1).
struct MidiInstruments {
  std::array<uint8_t, 16> program{};  // 0 none, 1..128
  std::array<uint8_t, 16> drums{};    // 1: the channel plays drums (channel 10 always does)
  bool any() const;
  bool operator==(const MidiInstruments&) const = default;
};
MidiInstruments midi_instruments_of(const SongState& song);
void set_midi_instruments(const MidiInstruments& instruments, SongState& song);
// The block's bytes.
std::vector<uint8_t> midi_block(const MidiInstruments& instruments);
// The block that stands right after the fields of a well-formed file, if
// one does (one that sets nothing is none: no song is written with it).
std::optional<MidiInstruments> find_midi_block(std::span<const uint8_t> bytes);

enum class Status {
  kOk,
  kTooShort,      // ends before its page count, or before the fields P needs
  kTooLong,       // longer than any padded song file
  kTooManyPages,  // P above 125: rows the song data does not have
};

// What is wrong with a file, in a few words for a message.
const char* describe(Status status);

// Whether bytes are a whole, well-formed song file.
Status check(std::span<const uint8_t> bytes);

// How many bytes of a well-formed file follow the fields its page count
// needs and the MIDI instruments block, if it has one: the padding that a
// load ignores.
size_t surplus_bytes(std::span<const uint8_t> bytes);

// The page count a song written now needs: LOPPU (at most 125), raised to
// the last page that holds anything, so no typed row is left out.
uint8_t pages_to_write(const SongState& song);

// The song as a song file with pages_to_write(song) pages, and the MIDI
// instruments block when a channel has one.
std::vector<uint8_t> encode(const SongState& song, const SoundState& sound);

// A song name DOS itself would take for a new file: one to eight letters,
// digits or the punctuation DOS allows in names, and not a device such as
// CON. Blanks, wildcards, dots and separators are refused, so a song name
// never reaches outside the song folder and always loads back as itself.
bool is_song_file_name(const std::string& name);

// The rescue file's name part, and the names an earlier run's rescue is
// kept under (RESCUE1 .. RESCUE99).
inline constexpr const char* kRescueName = "RESCUE";
constexpr int kKeptRescues = 99;
// A rescue's name, in any case: a song loaded from it has no name of its
// own yet.
bool is_rescue_name(const std::string& name);
// A name the user may give a song: a song file name that is no rescue's,
// since the autosave writes over RESCUE and start-up moves a newer one on.
bool is_name_for_a_song(const std::string& name);

// Stores a song file into the song variables: routing, SPEED, OCTAVE,
// arrangement 1..200, LOPPU, every song row (rows beyond 16P become 254),
// the voice registers (group 21 decides slot 1 of channels 1..9) and tables
// 1..100, and the MIDI instruments (none without their block). Checks the
// whole file first and changes nothing unless it is kOk.
Status decode(std::span<const uint8_t> bytes, SongState& song, SoundState& sound);

}  // namespace song_image
