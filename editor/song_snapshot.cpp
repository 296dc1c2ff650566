// Song snapshot: the undoable song variables as a block of bytes and back.
#include "editor/song_snapshot.h"

#include <algorithm>
#include <cassert>
#include <type_traits>

namespace song_snapshot {
namespace {

constexpr size_t kMaxName = 255;

// One walk over the fields in snapshot order, for taking and putting alike:
// visit(byte) is called with a reference to each byte of the song.
template <typename Song, typename Sound, typename Visit>
void each_byte(Song& song, Sound& sound, Visit visit) {
  for (int r = 0; r <= 2000; ++r)
    for (int c = 1; c <= 20; ++c) visit(song.N[r][c]);
  for (int t = 1; t <= 16; ++t) visit(song.ONOFF[t]);
  for (int t = 1; t <= 16; ++t) visit(song.KAMA[t]);
  for (int k = -8; k <= 251; ++k) visit(song.PALET[k]);
  for (auto& table : song.MUTOS)
    for (auto& slot : table)
      for (int j = 1; j <= 2; ++j) visit(slot[j]);
  visit(song.SPEED);
  visit(song.OCTAVE);
  visit(song.LOPPU);
  for (auto& channel : sound.XB)
    for (int k = 1; k <= 20; ++k) visit(channel[k]);
  for (int c = 1; c <= 16; ++c) visit(song.midi_program[c]);
  for (int c = 1; c <= 16; ++c) visit(song.midi_drums[c]);
}

}  // namespace

std::vector<uint8_t> take(const SongState& song, const SoundState& sound) {
  std::vector<uint8_t> out;
  out.reserve(kSize);
  each_byte(song, sound, [&](const auto& byte) { out.push_back(static_cast<uint8_t>(byte)); });
  assert(out.size() == kNameAt);
  const size_t length = std::min(song.NAME.size(), kMaxName);
  out.push_back(static_cast<uint8_t>(length));
  out.insert(out.end(), song.NAME.begin(), song.NAME.begin() + static_cast<std::ptrdiff_t>(length));
  out.resize(kSize, 0);
  return out;
}

void put(std::span<const uint8_t> snapshot, SongState& song, SoundState& sound) {
  if (snapshot.size() != kSize) return;
  size_t at = 0;
  each_byte(song, sound,
            [&](auto& byte) { byte = static_cast<std::remove_reference_t<decltype(byte)>>(snapshot[at++]); });
  const size_t length = snapshot[kNameAt];
  song.NAME.assign(snapshot.begin() + kNameAt + 1,
                   snapshot.begin() + kNameAt + 1 + static_cast<std::ptrdiff_t>(length));
}

Place place_of(size_t offset) {
  Place place;
  if (offset < kSwitchesAt) {
    place.row = static_cast<int>(offset / kRowColumns);
    place.column = static_cast<int>(offset % kRowColumns) + 1;
  } else if (offset < kArrangementAt) {
    place.track = static_cast<int>((offset - kSwitchesAt) % 16) + 1;
  }
  return place;
}

}  // namespace song_snapshot
