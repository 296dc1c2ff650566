// SBI: one Sound Blaster instrument.
// From the public description of the SBI format on the ModdingWiki
// (moddingwiki.shikadi.net/wiki/SBI_Format):
//   char[4]  "SBI" and 0x1A (some files carry 0x1D instead of 0x1A)
//   char[32] instrument name, NUL-terminated
//   byte[16] registers 20 23 40 43 60 63 80 83 E0 E3 C0, then 5 bytes of
//            padding that some files lack (51 or 47 bytes are seen)
#include "formats/instrument_bank.h"

namespace exchange {

Bank read_sbi(std::span<const uint8_t> bytes) {
  constexpr size_t kNameAt = 4, kNameBytes = 32, kVoiceAt = 36;
  Bank bank;
  const bool signed_ok = bytes.size() >= 4 && bytes[0] == 'S' && bytes[1] == 'B' && bytes[2] == 'I' &&
                         (bytes[3] == 0x1A || bytes[3] == 0x1D);
  if (!signed_ok) {
    bank.error = "no SBI signature";
    return bank;
  }
  if (bytes.size() < kVoiceAt + 11) {
    bank.error = "the file ends before its eleven voice bytes";
    return bank;
  }
  Instrument ins;
  ins.name = bank_bytes::name_field(bytes.subspan(kNameAt, kNameBytes));
  for (size_t k = 0; k < ins.voice.size(); ++k) ins.voice[k] = bytes[kVoiceAt + k];
  bank.instruments.push_back(ins);
  return bank;
}

}  // namespace exchange
