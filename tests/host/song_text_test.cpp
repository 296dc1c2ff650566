// Songs as text: the exact round trip, lines that stay put under small
// edits, and errors that name their line and column.
#include "formats/song_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "formats/song_image.h"
#include "host/entry.h"
#include "host/options.h"

namespace {

namespace fs = std::filesystem;

// Reads through stream buffer iterators, which skip no whitespace, so with binary mode the bytes
// arrive unchanged. A path that can't be opened gives an empty vector rather than an error, so
// callers notice it only by their own checks.
std::vector<uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// std::getline drops the newline, and a newline at the very end adds no empty last line. A
// carriage return would stay in the line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// EXPECT is used because gtest's ASSERT macros can't return from a function with a value. After a
// parse error the caller's comparison therefore still runs, against whatever song_file then holds.
std::vector<uint8_t> round_trip(const std::vector<uint8_t>& song) {
  const song_text::Parsed parsed = song_text::from_text(song_text::to_text(song, "SONG"));
  EXPECT_EQ(parsed.error, "");
  return parsed.song_file;
}

// A song image of random bytes throughout, a few of them in the places
// the friendly lines read (notes, marks, table changes), most anywhere.
std::vector<uint8_t> random_song(std::mt19937& rng) {
  // Both ends are included, so songs with no pages and with the full page count come up too.
  const int pages = std::uniform_int_distribution<int>(0, song_image::kMaxPages)(rng);
  std::vector<uint8_t> song(song_image::file_size(pages));
  std::uniform_int_distribution<int> byte(0, 255);
  for (uint8_t& b : song) b = static_cast<uint8_t>(byte(rng));
  // The random fill has overwritten this byte as well. It must go back to the count that sized the
  // buffer, or the image would claim a different length from the one it has.
  song[song_image::kPageCountOffset] = static_cast<uint8_t>(pages);
  // Some rows as a song holds them: empty, with notes and a table change.
  for (int r = 0; r <= 16 * pages; r += 3) {
    // A row is 20 bytes: 16 track cells, then the table change flag at 16 and its value at 17.
    // There is one row more than 16 per page, so r may equal 16 * pages.
    uint8_t* row = &song[song_image::kRowsOffset + 20 * static_cast<size_t>(r)];
    for (int c = 0; c < 20; ++c) row[c] = 254;
    if (r % 2 == 0) {
      // Gives 24 to 120, the codes that read as notes: 24 is C of octave 0, and 121 is already
      // beyond the range.
      row[0] = static_cast<uint8_t>(24 + byte(rng) % 97);
      row[16] = 1;
      row[17] = static_cast<uint8_t>(byte(rng) % 101);
    }
  }
  // Now and then the padding an old copy tool left after the fields.
  if (byte(rng) % 4 == 0) song.insert(song.end(), static_cast<size_t>(1 + byte(rng)), 0x1A);
  return song;
}

TEST(SongText, DemoSongsComeBackByteForByte) {
  const fs::path folder = fs::path(SAMBRE_BUNDLED_DRIVE) / "editor" / "songdata";
  int songs = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".sod") continue;
    SCOPED_TRACE(entry.path().string());
    const std::vector<uint8_t> song = read_bytes(entry.path());
    // Stops at a damaged or unreadable demo song, so that a bad input isn't taken for a fault in
    // the text conversion.
    ASSERT_EQ(song_image::check(song), song_image::Status::kOk);
    EXPECT_EQ(round_trip(song), song);
    // A song this program wrote needs no raw bytes lines.
    EXPECT_EQ(song_text::to_text(song, "X").find("\nbytes "), std::string::npos);
    ++songs;
  }
  // Without this count the test would pass on a folder holding no .sod files, as the loop would
  // compare nothing.
  EXPECT_GE(songs, 2);
}

TEST(SongText, FuzzedSongImagesComeBackByteForByte) {
  // The fixed seed makes a failure repeatable with the same standard library, and the trace of i
  // tells which image it was.
  std::mt19937 rng(19);
  for (int i = 0; i < 60; ++i) {
    SCOPED_TRACE(i);
    const std::vector<uint8_t> song = random_song(rng);
    ASSERT_EQ(round_trip(song), song);
  }
}

TEST(SongText, TextShowsTheSongAsTheEditorDoes) {
  std::vector<uint8_t> song(song_image::file_size(2), 0);
  song[song_image::kPageCountOffset] = 2;
  // Two pages have 2 * 16 + 1 = 33 rows. 254 marks an empty cell; the zeros from the constructor
  // would not be empty cells.
  for (size_t i = song_image::kRowsOffset; i < song_image::kRowsOffset + 33 * 20; ++i) song[i] = 254;
  uint8_t* row = &song[song_image::kRowsOffset + 20 * 17];  // page 2, line 1
  row[0] = 25;                                              // C#0
  // Notes count semitones from 24: 81 - 24 = 57 = 4 * 12 + 9, the tenth note of octave 4, which is
  // A.
  row[1] = 81;                                              // A 4
  row[2] = 255;                                             // held
  // One past the last note, so the text falls back to the value in hex, $79.
  row[3] = 121;                                             // no text
  row[16] = 1;                                              // table change to 7
  row[17] = 7;
  const std::vector<std::string> lines = lines_of(song_text::to_text(song, "TUNE"));
  EXPECT_EQ(lines[1], "name TUNE");
  auto page2 = std::find(lines.begin(), lines.end(), "page 2");
  ASSERT_NE(page2, lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "page 1"), lines.end()) << "an empty page is left out";
  EXPECT_EQ(*(page2 + 2), "01 C#0 A 4  .  $79  -   -   -   -   -   -   -   -   -   -   -   -   T7");
  EXPECT_EQ(*(page2 + 1), "00  -   -   -   -   -   -   -   -   -   -   -   -   -   -   -   -");
}

TEST(SongText, ChangingOneNoteChangesOneLine) {
  std::mt19937 rng(7);
  std::vector<uint8_t> song = random_song(rng);
  while (song[song_image::kPageCountOffset] < 2) song = random_song(rng);
  const std::vector<std::string> before = lines_of(song_text::to_text(song, "S"));
  // random_song set row 3 to 254 throughout (a multiple of 3, but odd, so no note), so 60 is sure
  // to differ from what was there. Were the cell random, it might already hold 60 and no line
  // would change.
  song[song_image::kRowsOffset + 20 * 3 + 5] = 60;  // row 3, track 6
  const std::vector<std::string> after = lines_of(song_text::to_text(song, "S"));
  // Must hold before the loop, which uses the size of one list to index both.
  ASSERT_EQ(before.size(), after.size());
  int changed = 0;
  for (size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
  EXPECT_EQ(changed, 1);
}

// Raw bytes after the rows (a table slot no friendly line carries) are
// counted from the voice block, so a text given another page count keeps
// them on their field instead of writing them into a song row. A text of
// the older form, counted from the file's start, still reads as it did.
TEST(SongText, RawBytesAfterTheRowsFollowAChangedPageCount) {
  std::vector<uint8_t> song(song_image::file_size(1), 0);
  song[song_image::kPageCountOffset] = 1;
  for (size_t i = song_image::kRowsOffset; i < song_image::kRowsOffset + 17 * 20; ++i) song[i] = 254;
  // Slots are two bytes each, so slot 11 starts 20 bytes into its table: 470 + 320 + 20 = 810. The
  // 320 is one page of 16 rows of 20 bytes. The text below gives the same byte as voices+251,
  // which puts the voice block at 559 in a one-page song.
  const size_t slot_11 = 470 + 320 + 2 * 10;  // table 1, slot 11, its first byte
  song[slot_11] = 0x05;
  std::string text = song_text::to_text(song, "T");
  ASSERT_NE(text.find("\nbytes voices+251 05\n"), std::string::npos) << text;
  EXPECT_EQ(song_text::from_text(text).song_file, song);

  text.replace(text.find("pages 1"), 7, "pages 2");
  // A row needs all 16 cells, so 15 empty ones follow the note. Each is a parting blank and a cell
  // three characters wide.
  std::string row = "00 C 4";
  for (int track = 2; track <= 16; ++track) row += "  - ";
  // The new page goes in ahead of the raw bytes line, which stays as it was written for one page.
  text.insert(text.find("bytes voices+"), "page 2\n" + row + "\n");
  const song_text::Parsed two_pages = song_text::from_text(text);
  ASSERT_EQ(two_pages.error, "");
  // The second page moves what follows the rows by 16 * 20 = 320 bytes, so the byte is now at 810
  // + 320 = 1130.
  EXPECT_EQ(two_pages.song_file[slot_11 + 320], 0x05) << "the slot's byte on its slot";
  // Row 29 exists only with the second page. An offset of 810 taken from the file's start would
  // land in this cell, so it must still be empty.
  EXPECT_EQ(two_pages.song_file[song_image::kRowsOffset + 20 * 29 + 11], 254) << "no row cell written";

  // Swaps the ten characters of "voices+251" for the plain offset 810. The page count is unchanged
  // here, so both forms mean the same byte.
  std::string older = song_text::to_text(song, "T");
  older.replace(older.find("voices+251"), 10, std::to_string(slot_11));
  EXPECT_EQ(song_text::from_text(older).song_file, song);
}

TEST(SongText, MidiInstrumentsAreProgramLinesAndComeBackByteForByte) {
  const fs::path demo = fs::path(SAMBRE_BUNDLED_DRIVE) / "editor" / "songdata" / "DEMO1.sod";
  const std::vector<uint8_t> plain = read_bytes(demo);
  song_image::MidiInstruments midi;
  // Indexes count from 0 and the text from 1, so program[10] is written as channel 11. Channel 5
  // gets drums but no program, which the text shows as "none".
  midi.program[10] = 33;
  midi.program[11] = 49;
  midi.drums[4] = 1;
  std::vector<uint8_t> song = plain;
  const std::vector<uint8_t> block = song_image::midi_block(midi);
  song.insert(song.end(), block.begin(), block.end());
  const std::string text = song_text::to_text(song, "DEMO1");
  const std::vector<std::string> lines = lines_of(text);
  auto routing =
      std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("routing", 0) == 0; });
  ASSERT_NE(routing, lines.end());
  EXPECT_EQ(*(routing + 1), "program 5 none drums");
  EXPECT_EQ(*(routing + 2), "program 11 33");
  EXPECT_EQ(*(routing + 3), "program 12 49");
  EXPECT_EQ(text.find("\nbytes "), std::string::npos) << "the block needs no raw bytes";
  EXPECT_EQ(round_trip(song), song);
  // Padding after the block, and a block that is none, stay raw bytes.
  std::vector<uint8_t> padded = song;
  padded.insert(padded.end(), 5, 0x1A);
  EXPECT_EQ(round_trip(padded), padded);
  std::vector<uint8_t> empty_block = plain;
  // A block with nothing set has no program lines to stand for it, so only raw bytes can keep it
  // from being lost in the round trip.
  const std::vector<uint8_t> none = song_image::midi_block({});
  empty_block.insert(empty_block.end(), none.begin(), none.end());
  EXPECT_EQ(round_trip(empty_block), empty_block);
  // Program lines taken out leave the song as it was, block and all gone.
  std::string without;
  for (const std::string& line : lines)
    if (line.rfind("program", 0) != 0) without += line + "\n";
  EXPECT_EQ(song_text::from_text(without).song_file, plain);
}

TEST(SongText, TrailingBlanksCutByAnEditorReadTheSame) {
  const fs::path demo = fs::path(SAMBRE_BUNDLED_DRIVE) / "editor" / "songdata" / "DEMO1.sod";
  const std::vector<uint8_t> song = read_bytes(demo);
  std::string cut;
  // Takes each line by value because the loop body shortens it.
  for (std::string line : lines_of(song_text::to_text(song, "DEMO1"))) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    cut += line + "\r\n";  // and line ends of another system
  }
  EXPECT_EQ(song_text::from_text(cut).song_file, song);
}

TEST(SongText, ErrorsNameLineAndColumn) {
  // These two lines make the first line after head number 3, and the one after a "page" heading
  // number 4.
  const std::string head = "name X\npages 1\n";
  const std::string row0 = "00 C 4";
  struct Case {
    std::string text;
    std::string error;
  };
  // Columns count from 1, and a missing value is reported one past the line's end: "voice 1 00 11"
  // has 13 characters, so column 14. An arrangement starting at 195 has room for six values up to
  // 200, so the seventh, at column 30, is the one refused. Errors that belong to the whole text
  // carry no line or column.
  const std::vector<Case> cases = {
      {"pages 1\nspeed 300\n", "line 2, column 7: \"300\" is not a number from 0 to 255"},
      {"page 1\n", "line 1, column 1: \"page\" before the \"pages\" line"},
      {head + "page 1\n00 H 4\n", "line 4, column 4: \"H 4\" is not a note"},
      {head + "page 1\n" + row0 + " C#9\n", "line 4, column 8: \"C#9\" is not a note"},
      {head + "page 1\n16 C 4\n", "line 4, column 1: a row starts with its line 00..15"},
      {head + "page 3\n00 C 4\n", "line 4, column 1: row beyond the page count"},
      {head + "00 C 4\n", "line 3, column 1: a row outside a \"page\""},
      {head + "voice 1 00 11\n", "line 3, column 14: voice N wants 12 values"},
      {head + "voice 2 00 11 22 33 44 55 66 77 88 99 XY\n",
       "line 3, column 39: \"XY\" is not a byte of two hex digits"},
      {head + "arrangement 195: 1 2 3 4 5 6 7\n", "line 3, column 30: the arrangement has 200 entries"},
      {head + "tempo 5\n", "line 3, column 1: unknown line \"tempo\""},
      {head + "program 17 1\n", "line 3, column 9: \"17\" is not a number from 1 to 16"},
      {head + "program 3 0\n", "line 3, column 11: \"0\" is not a number from 1 to 128"},
      {head + "program 3 5 drum\n", "line 3, column 13: \"drums\" or nothing expected"},
      {head + "program 3\n", "line 3, column 1: program wants a channel, a program and maybe \"drums\""},
      {head + "page 1\n00 C 4 -   -\n", "line 4, column 8: \"-  \" is not a note"},
      {head + "page 1\n00 C 4x -\n", "line 4, column 7: cells are parted by one blank"},
      {head + "bytes 218 05\n", "the bytes lines leave no song file: file too short"},
      {"name X\n", "the text has no \"pages\" line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const song_text::Parsed parsed = song_text::from_text(c.text);
    EXPECT_EQ(parsed.error, c.error);
    // A failed parse must hand back no partly built song, so a caller can't write one out by
    // mistake.
    EXPECT_TRUE(parsed.song_file.empty());
  }
}

// The command line: text out, text in, and a bad text writes nothing.
class SongTextCommandTest : public ::testing::Test {
 protected:
  // The process id keeps test processes running side by side out of each other's folder.
  SongTextCommandTest() : dir(fs::temp_directory_path() / ("song_text_" + std::to_string(::getpid()))) {
    fs::create_directories(dir);
  }
  ~SongTextCommandTest() override { fs::remove_all(dir); }
  int run(std::vector<std::string> args) {
    // The option parser expects the program's name as argv[0]. It is inserted before the pointers
    // are taken, since an insert may move the strings and leave those pointers dangling.
    args.insert(args.begin(), "sambrelovintrax");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    const host::Options o = host::parse_options(static_cast<int>(argv.size()), argv.data());
    // Picks the command as the options say: a --to-text path prints, and otherwise the call writes
    // a song. Both return the exit code, 0 for success and 1 for a refusal in these tests.
    if (!o.to_text.empty()) return host::print_song_text(o);
    return host::write_song_from_text(o);
  }
  fs::path dir;
};

TEST_F(SongTextCommandTest, FromTextWritesTheSongAndABadTextWritesNothing) {
  const fs::path demo = fs::path(SAMBRE_BUNDLED_DRIVE) / "editor" / "songdata" / "DEMO2.sod";
  const std::vector<uint8_t> song = read_bytes(demo);
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before run() reads it.
  std::ofstream(dir / "demo2.txt") << song_text::to_text(song, "DEMO2");
  ASSERT_EQ(run({"--from-text=" + (dir / "demo2.txt").string(), "--out=" + (dir / "COPY.sod").string()}), 0);
  EXPECT_EQ(read_bytes(dir / "COPY.sod"), song);

  std::ofstream(dir / "bad.txt") << "pages 1\npage 1\n00 Q 4\n";
  EXPECT_EQ(run({"--from-text=" + (dir / "bad.txt").string(), "--out=" + (dir / "BAD.sod").string()}), 1);
  // The text is the one that worked above, so the refusal here and in the next call can come only
  // from the output name.
  EXPECT_EQ(run({"--from-text=" + (dir / "demo2.txt").string(), "--out=" + (dir / "no name.sod").string()}), 1);
  EXPECT_EQ(run({"--from-text=" + (dir / "demo2.txt").string(), "--out=" + (dir / "RESCUE3.sod").string()}), 1)
      << "a rescue's name";
  EXPECT_EQ(run({"--to-text=" + (dir / "bad.txt").string()}), 1) << "not a song file";
  std::ofstream(dir / "huge.txt").put('x');
  fs::resize_file(dir / "huge.txt", 3ULL << 30);  // sparse: refused by its size, never read
  EXPECT_EQ(run({"--to-text=" + (dir / "huge.txt").string()}), 1) << "a file longer than any song";
  // Looks over the whole folder instead of the refused names alone, so a leftover under some other
  // name is caught as well.
  for (const auto& entry : fs::directory_iterator(dir)) {
    EXPECT_TRUE(entry.path().extension() == ".txt" || entry.path().filename() == "COPY.sod") << entry.path();
  }
}

// A byte-order mark that an editor put before the first line is no part of
// it; a text longer than any song gives is refused by its size, unread.
TEST_F(SongTextCommandTest, FromTextTakesAByteOrderMarkAndRefusesAHugeText) {
  const fs::path demo = fs::path(SAMBRE_BUNDLED_DRIVE) / "editor" / "songdata" / "DEMO2.sod";
  const std::vector<uint8_t> song = read_bytes(demo);
  // The mark is written as its three UTF-8 bytes, ahead of the text that has to parse as usual.
  std::ofstream(dir / "marked.txt") << "\xEF\xBB\xBF" << song_text::to_text(song, "DEMO2");
  ASSERT_EQ(run({"--from-text=" + (dir / "marked.txt").string(), "--out=" + (dir / "MARKED.sod").string()}), 0);
  EXPECT_EQ(read_bytes(dir / "MARKED.sod"), song);

  std::ofstream(dir / "huge.txt") << song_text::to_text(song, "DEMO2");
  // One byte over the limit tests the boundary itself. The file starts with a valid song text, so
  // its size is what must get it refused.
  fs::resize_file(dir / "huge.txt", song_text::kLongestTextBytes + 1);  // sparse
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run({"--from-text=" + (dir / "huge.txt").string(), "--out=" + (dir / "HUGE.sod").string()}), 1);
  // Also ends the capture, so later messages reach the real stderr again.
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(std::to_string(song_text::kLongestTextBytes + 1) + " bytes, more than the text of any song"),
            std::string::npos)
      << said;
  EXPECT_FALSE(fs::exists(dir / "HUGE.sod"));
}

}  // namespace
