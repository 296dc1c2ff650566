// Fuzz target: the song file parser over any bytes. A file it accepts must
// encode back to the same bytes (less any padding after the last table), apart from the voice block bytes that the
// format does not store (byte 10 of every group, byte 9 of group 21) and
// slot 1 of channels 1..9 in group 1, which group 21 replaces.
#include <cstdlib>
#include <memory>

#include "formats/song_image.h"

namespace {

bool stored_byte(size_t offset, int pages) {
  const size_t voices = 239 + song_image::kPageBytes * static_cast<size_t>(pages);
  if (offset < voices || offset >= voices + 231) return true;
  const size_t group = (offset - voices) / 11 + 1;
  const size_t n = (offset - voices) % 11;
  if (group == 1) return n == 0;
  return group <= 20 ? n <= 9 : n <= 8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto song = std::make_unique<SongState>();
  static auto sound = std::make_unique<SoundState>();
  const std::span<const uint8_t> bytes(data, size);
  if (song_image::decode(bytes, *song, *sound) != song_image::Status::kOk) return 0;
  const std::vector<uint8_t> again = song_image::encode(*song, *sound);
  const size_t song_bytes = size - song_image::surplus_bytes(bytes);
  if (again.size() != song_bytes) std::abort();
  const int pages = data[song_image::kPageCountOffset];
  for (size_t i = 0; i < song_bytes; ++i)
    if (stored_byte(i, pages) && again[i] != data[i]) std::abort();
  return 0;
}
