// The song as one fixed block of bytes, for the undo history: everything a
// user can change and take back. The song rows (every row and column), the
// track switches, the routing, the whole arrangement list, every table,
// SPEED, OCTAVE, LOPPU, the voice registers, the MIDI instruments and the
// song name. The same
// fields always stand at the same offsets, so two snapshots compare byte
// for byte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "song/song_state.h"
#include "sound/sound_state.h"

namespace song_snapshot {

constexpr size_t kRowColumns = 20;
constexpr size_t kRows = 2001;  // rows 0..2000
constexpr size_t kRowsAt = 0;
constexpr size_t kSwitchesAt = kRowsAt + kRows * kRowColumns;  // ONOFF[1..16]
constexpr size_t kRoutingAt = kSwitchesAt + 16;                // KAMA[1..16]
constexpr size_t kArrangementAt = kRoutingAt + 16;             // PALET[-8..251]
constexpr size_t kTablesAt = kArrangementAt + 260;             // MUTOS[0..100][0..16][1..2]
constexpr size_t kScalarsAt = kTablesAt + 101 * 17 * 2;        // SPEED, OCTAVE, LOPPU
constexpr size_t kVoicesAt = kScalarsAt + 3;                   // XB[0..9][1..20]
constexpr size_t kMidiAt = kVoicesAt + 10 * 20;                // midi_program[1..16], midi_drums[1..16]
constexpr size_t kNameAt = kMidiAt + 2 * 16;                   // length, then 255 characters
constexpr size_t kSize = kNameAt + 256;

std::vector<uint8_t> take(const SongState& song, const SoundState& sound);
// Stores a snapshot of kSize bytes back into the song variables.
void put(std::span<const uint8_t> snapshot, SongState& song, SoundState& sound);

// What a byte of the snapshot belongs to: a song row's column, a track (of
// the switches or the routing), or neither.
struct Place {
  int row = -1;    // song row 0..2000, or -1
  int column = 0;  // its column 1..20
  int track = 0;   // track 1..16 of a switch or a routing byte, or 0
};
Place place_of(size_t offset);

}  // namespace song_snapshot
