// IBK: a Sound Blaster bank of 128 instruments.
// From the public description of the IBK format on the ModdingWiki
// (moddingwiki.shikadi.net/wiki/IBK_Format):
//   char[4]        "IBK" and 0x1A
//   byte[128][16]  instruments: registers 20 23 40 43 60 63 80 83 E0 E3 C0,
//                  then percussion voice (0 melodic, 6 bass drum, 7 snare,
//                  8 tom, 9 cymbal, 10 hi-hat), transpose (signed), the
//                  percussion pitch (MIDI note) and 2 bytes of padding
//   char[128][9]   names, NUL-terminated
#include "formats/instrument_bank.h"

namespace exchange {

Bank read_ibk(std::span<const uint8_t> bytes) {
  constexpr size_t kCount = 128, kEntryBytes = 16, kEntriesAt = 4, kNameBytes = 9;
  constexpr size_t kNamesAt = kEntriesAt + kCount * kEntryBytes;
  constexpr size_t kFileBytes = kNamesAt + kCount * kNameBytes;
  Bank bank;
  if (bytes.size() < 4 || bytes[0] != 'I' || bytes[1] != 'B' || bytes[2] != 'K' || bytes[3] != 0x1A) {
    bank.error = "no IBK signature";
    return bank;
  }
  if (bytes.size() < kFileBytes) {
    bank.error = "the bank ends before its 128 instruments and names";
    return bank;
  }
  for (size_t i = 0; i < kCount; ++i) {
    const auto entry = bytes.subspan(kEntriesAt + i * kEntryBytes, kEntryBytes);
    const std::string name = bank_bytes::name_field(bytes.subspan(kNamesAt + i * kNameBytes, kNameBytes));
    if (bank_bytes::all_zero(entry) && name.empty()) continue;  // an unused slot
    Instrument ins;
    ins.name = name;
    for (size_t k = 0; k < ins.voice.size(); ++k) ins.voice[k] = entry[k];
    ins.percussion = entry[11] != 0;
    if (ins.percussion) ins.fixed_note = entry[13];
    bank_bytes::drop_if_set(ins, static_cast<int8_t>(entry[12]), "note offset");
    bank.instruments.push_back(ins);
  }
  return bank;
}

}  // namespace exchange
