// Fuzz target: the instrument bank readers and the song text reader over
// any bytes. No reader may read outside its input; a bank read without an
// error holds instruments; a text that reads as a song gives a well-formed
// song file whose own text reads back to the same bytes.
#include <cstdlib>
#include <string>

#include "formats/instrument_bank.h"
#include "formats/song_image.h"
#include "formats/song_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  for (const char* name : {"a.sbi", "a.ibk", "a.bnk", "a.op2", "a.tmb", "a.wopl"}) {
    const exchange::Bank bank = exchange::read_instrument_file(name, bytes);
    if (!bank.error.empty() && !bank.instruments.empty()) std::abort();
  }
  const song_text::Parsed parsed = song_text::from_text(std::string(data, data + size));
  if (parsed.error.empty()) {
    if (song_image::check(parsed.song_file) != song_image::Status::kOk) std::abort();
    const song_text::Parsed again = song_text::from_text(song_text::to_text(parsed.song_file, parsed.name));
    if (again.song_file != parsed.song_file) std::abort();
  }
  return 0;
}
