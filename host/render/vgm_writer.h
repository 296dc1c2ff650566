// The FM chip's register writes as a VGM file (version 1.51): one YM3812 at
// 3579545 Hz, each write at its sample of 44100 Hz, an optional loop, and a
// GD3 tag. It listens to the song's timed FM writes (song time in ms) and
// makes the file's bytes at the end.
//
//   0x00 "Vgm ", end of file - 4, version 0x151, ... 0x14 GD3 offset,
//   0x18 samples, 0x1C loop offset, 0x20 loop samples, 0x34 data offset,
//   0x50 YM3812 clock (offsets relative to their own field); the data:
//   0x5A reg value (a YM3812 write), 0x61 nn nn (wait n samples), 0x62
//   (735), 0x63 (882), 0x7n (n + 1 samples), 0x66 (end). GD3: "Gd3 ",
//   version 1.00, length, eleven NUL-terminated UTF-16LE strings.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/ports.h"

namespace host {

class VgmWriter : public pc::FmSink {
 public:
  static constexpr int kSampleRateHz = 44100;
  static constexpr uint32_t kYm3812ClockHz = 3579545;

  struct Tags {
    std::string title;    // the song's name
    std::string system;   // the machine it plays on
    std::string made_by;  // the program that wrote the file
  };

  void fm_write(double song_ms, uint8_t reg, uint8_t value) override;

  // A loop may start at song_ms with the writes that come from now on
  // (the song's first row, after the voices it loads before it plays).
  void mark_loop_start(double song_ms);

  // The file, end_ms long (at least up to the last write). Looping, the
  // part from the loop start to end_ms plays again and again, and writes
  // at or after end_ms are left out.
  std::vector<uint8_t> file(double end_ms, bool looping, const Tags& tags) const;

  static uint32_t sample_of(double ms);

 private:
  struct Write {
    uint32_t sample;
    uint8_t reg;
    uint8_t value;
  };
  std::vector<Write> writes_;
  size_t loop_write_ = 0;  // the first write of the loop
  uint32_t loop_sample_ = 0;
};

}  // namespace host
