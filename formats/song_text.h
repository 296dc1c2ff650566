// A song file as plain text that a person can read, edit, diff and keep
// under version control, and back. Pure functions over the bytes of a
// ".sod" file: song file -> text -> song file gives the same bytes.
//
//   # Sambrelovintrax song
//   name DEMO1
//   speed 80
//   octave 4
//   pages 3
//   routing 17 18 19 20 21 22 23 24 25 10 11 12 13 14 15 16
//   program 11 33                            MIDI channel 11 plays program 33
//   program 5 1 drums                        channel 5 plays drums, kit 1
//   arrangement 1: 1 2 3 RPT END ...      twenty entries a line, from entry 1
//   voice 1 21 21 1A 00 F0 F0 0F 0F 00 00 0E   eleven bytes of FM channel 1
//   table 1 sounds 0 1 2 3 4 5 6 7 8 speed 40
//   page 1
//   00 C 4 C#4  -   .  ...  T1              line, sixteen cells, row command
//   bytes 30 01 FF                           file bytes no line above carries
//   bytes voices+12 01                       the same, counted from the voice
//                                            block, which moves with "pages"
//
// Cells use the pattern editor's note texts ("C 4", "C#4", " - " note off)
// with " . " for a held note and "$hh" for a byte that has no text. A row
// command shows as "T" and the table number, or "=" and the four bytes of
// columns 17..20 in hex when they are anything else. Every page that holds
// anything is written whole, so changing one note changes one line.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace song_text {

// The text of a well-formed song file (song_image::check gives kOk).
std::string to_text(std::span<const uint8_t> song_file, const std::string& name);

struct Parsed {
  std::vector<uint8_t> song_file;  // empty when the text has an error
  std::string name;                // from the "name" line, if any
  std::string error;               // "line L, column C: what is wrong"
};

// A UTF-8 byte-order mark before the first line is no part of it.
Parsed from_text(const std::string& text);

// The longest text read: above the longest a song can give (a song file
// of the longest size, every byte of it in "bytes" lines, is about
// 4.3 MiB of text).
constexpr size_t kLongestTextBytes = size_t{8} << 20;

}  // namespace song_text
