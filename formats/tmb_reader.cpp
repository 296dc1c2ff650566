// TMB: a timbre bank of 128 melodic and 128 percussion instruments.
// From the public description of the timbre format on the ModdingWiki
// (moddingwiki.shikadi.net/wiki/Apogee_Sound_System_Timbre_Format):
//   no header or signature; 256 entries of 13 bytes, melodic 0..127 first,
//   then percussion 0..127 (by MIDI note):
//   registers 20 23 40 43 60 63 80 83 E0 E3 C0, then transpose (signed;
//   for percussion the key it plays) and a velocity offset (signed).
//   The instruments have no names.
#include "formats/instrument_bank.h"

namespace exchange {

Bank read_tmb(std::span<const uint8_t> bytes) {
  constexpr size_t kCount = 256, kEntryBytes = 13, kMelodic = 128;
  Bank bank;
  if (bytes.size() != kCount * kEntryBytes) {
    bank.error = "a timbre bank is 3328 bytes long (256 instruments of 13 bytes)";
    return bank;
  }
  for (size_t i = 0; i < kCount; ++i) {
    const auto entry = bytes.subspan(i * kEntryBytes, kEntryBytes);
    if (bank_bytes::all_zero(entry)) continue;  // an unused slot
    Instrument ins;
    ins.percussion = i >= kMelodic;
    const size_t number = ins.percussion ? i - kMelodic : i;
    ins.name = std::string(ins.percussion ? "TMB P" : "TMB M") + std::to_string(number);
    for (size_t k = 0; k < ins.voice.size(); ++k) ins.voice[k] = entry[k];
    if (ins.percussion) {
      ins.fixed_note = entry[11];
    } else {
      bank_bytes::drop_if_set(ins, static_cast<int8_t>(entry[11]), "note offset");
    }
    bank_bytes::drop_if_set(ins, static_cast<int8_t>(entry[12]), "velocity offset");
    bank.instruments.push_back(ins);
  }
  return bank;
}

}  // namespace exchange
