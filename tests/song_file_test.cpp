// Song files: the picker, the load, the write, their failures, and the
// rescue of a song with unsaved changes.
#include <algorithm>

#include "formats/song_image.h"
#include "tests/harness.h"

namespace test {
namespace {

using song_image::file_size;

// The fields a song file carries, copied out of the program for comparing.
struct SongFields {
  OffsetArray<uint8_t, 1, 16> KAMA;
  uint8_t SPEED, OCTAVE, LOPPU;
  std::vector<int8_t> palet;
  OffsetArray<SongRow, -1, 2000> N;
  std::array<VoiceRegisters, 10> XB;
  std::vector<uint8_t> tables;
  bool operator==(const SongFields&) const = default;
};

SongFields fields_of(const Program& p) {
  SongFields f{p.KAMA, p.SPEED, p.OCTAVE, p.LOPPU, {}, p.N, p.XB, {}};
  for (int k = 1; k <= 200; ++k) f.palet.push_back(p.PALET[k]);
  for (size_t t = 1; t <= 100; ++t)
    for (size_t h = 1; h <= 16; ++h)
      for (int j = 1; j <= 2; ++j) f.tables.push_back(p.MUTOS[t][h][j]);
  return f;
}

class SongFileTest : public ProgramTest {
 protected:
  SongFileTest() { reset(); }

  void reset() {
    prog->NOLLAUS();
    prog->DAR = "C";
  }

  // Every field of the file a value of its own, rows 0..16 x pages filled.
  void fill_song(int pages, int seed = 0) {
    Program& p = *prog;
    auto v = [seed](int i) { return static_cast<uint8_t>((i * 37 + seed * 11 + 5) % 256); };
    for (int t = 1; t <= 16; ++t) p.KAMA[t] = v(t);
    p.SPEED = v(100);
    p.OCTAVE = v(101);
    for (int k = 1; k <= 200; ++k) p.PALET[k] = static_cast<int8_t>(v(200 + k));
    p.LOPPU = static_cast<uint8_t>(pages);
    for (int r = 0; r <= 16 * pages; ++r)
      for (int i = 1; i <= 20; ++i) p.N[r][i] = v(r * 20 + i) == 254 ? 1 : v(r * 20 + i);
    for (size_t n = 0; n <= 9; ++n)
      for (int k = 1; k <= 20; ++k) p.XB[n][k] = v(5000 + static_cast<int>(n) * 20 + k);
    for (size_t t = 1; t <= 100; ++t)
      for (size_t h = 1; h <= 16; ++h)
        for (int j = 1; j <= 2; ++j) p.MUTOS[t][h][j] = v(7000 + static_cast<int>(t * 32 + h * 2) + j);
  }

  // Alt-W as the command loop runs it.
  bool write_song(const std::string& name) {
    prog->NAME = name;
    prog->song_named = true;
    return run([&] { prog->DISKW(); });
  }

  // Alt-L with the given keys for the picker; true if the load returned.
  bool load_with(const std::function<void()>& keys) {
    keys();
    return run([&] {
      prog->PATH = prog->DAR + ":\\editor\\songdata\\";
      prog->RDI = ".sod";
      prog->DISKL();
    });
  }
  bool load_first() {
    return load_with([&] { key(13); });
  }

  // Runs the loader, picks line `line` (1..), and records the screen while
  // its notice waits; the key that ends the notice is left for the caller.
  std::vector<std::string> load_line_and_read_notice(int line) {
    std::vector<std::string> notice;
    for (int i = 1; i < line; ++i) press(key::kDown);
    key(13);
    step([&](pc::Pc&) {
      for (int r = 10; r <= 17; ++r) notice.push_back(text(20, r, 19));
      notice_attr = attr(21, 12);
    });
    key(' ');
    EXPECT_TRUE(load_with([] {}));
    return notice;
  }

  uint8_t notice_attr = 0;

  void put_song(const std::string& name, const std::vector<uint8_t>& bytes) const {
    write_file("editor/songdata/" + name, bytes);
  }
  std::vector<uint8_t> image() const { return song_image::encode(*prog, *prog); }
};

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST_F(SongFileTest, WrittenSongLoadsBackFieldByField) {
  for (int pages : {0, 1, 125}) {
    SCOPED_TRACE(pages);
    remove_files("editor/songdata");
    make_folder("editor/songdata");
    reset();
    fill_song(pages, pages);
    const SongFields written = fields_of(*prog);
    ASSERT_TRUE(write_song("SONG"));
    EXPECT_EQ(read_file("editor/songdata/SONG.sod").size(), file_size(pages));
    EXPECT_FALSE(prog->song_needs_rescue());

    reset();
    ASSERT_TRUE(load_first());
    EXPECT_EQ(prog->NAME, "SONG");
    EXPECT_TRUE(fields_of(*prog) == written);
    EXPECT_FALSE(prog->song_needs_rescue());
  }
}

TEST_F(SongFileTest, LoadSetsTableOneAndDbTenAndKeepsCursorSwitchesAndStopEntry) {
  fill_song(2);
  put_song("TUNE.sod", image());
  reset();
  prog->SIVU = 7;
  prog->Y1 = 3;
  prog->X1 = 12;
  prog->TABLE = 55;
  prog->ONOFF[4] = 0;
  prog->PALET[250] = 99;
  prog->MUTOS[0][1][1] = 77;
  ASSERT_TRUE(load_first());
  EXPECT_EQ(prog->TABLE, 1);
  EXPECT_EQ(prog->DB, 10);
  EXPECT_EQ(prog->SIVU, 7);
  EXPECT_EQ(prog->Y1, 3);
  EXPECT_EQ(prog->X1, 12);
  EXPECT_EQ(prog->ONOFF[4], 0);
  EXPECT_EQ(prog->ONOFF[5], 1);
  EXPECT_EQ(prog->PALET[250], 99);
  EXPECT_EQ(prog->MUTOS[0][1][1], 77);
  // Rows beyond the file's pages are empty.
  EXPECT_EQ(prog->N[33][1], 254);
  EXPECT_EQ(prog->N[2000][20], 254);
}

TEST_F(SongFileTest, LoadPutsChannelsOneToNineOnTheChipInOrder) {
  fill_song(1);
  put_song("TUNE.sod", image());
  const auto XB = prog->XB;
  reset();
  fm.writes.clear();
  ASSERT_TRUE(load_first());
  std::vector<FmWrite> connections;
  for (const FmWrite& w : fm.writes)
    if (w.reg >= 0xC0 && w.reg <= 0xC8) connections.push_back(w);
  std::vector<FmWrite> expected;
  for (uint8_t n = 1; n <= 9; ++n) expected.push_back({0, static_cast<uint8_t>(0xC0 + n - 1), XB[n][11]});
  EXPECT_EQ(connections, expected);
}

TEST_F(SongFileTest, VoiceGroup21DecidesSlotOneOfChannelsOneToNine) {
  std::vector<uint8_t> bytes = image();
  const size_t voices = 239;  // P = 125 after a reset
  ASSERT_EQ(bytes[218], 125);
  for (size_t n = 0; n <= 9; ++n) bytes[voices + 320 * 125 + n] = static_cast<uint8_t>(10 + n);  // group 1
  for (size_t n = 0; n <= 8; ++n) bytes[voices + 320 * 125 + 20 * 11 + n] = static_cast<uint8_t>(90 + n);
  put_song("G21.sod", bytes);
  ASSERT_TRUE(load_first());
  EXPECT_EQ(prog->XB[0][1], 10);  // channel 0 only in group 1
  for (size_t n = 1; n <= 9; ++n) EXPECT_EQ(prog->XB[n][1], 90 + n - 1) << n;
}

TEST_F(SongFileTest, PickerShowsTheListAndItsSelectedTopLine) {
  put_song("FIRST.sod", image());
  put_song("SECOND.sod", image());
  press(key::kDown);
  step([&](pc::Pc&) {
    EXPECT_EQ(trimmed(text(10, 3, 21)), "  SECOND");
    EXPECT_EQ(attr(12, 3), 0x71);  // blue on light grey
    EXPECT_EQ(trimmed(text(10, 4, 21)), "");
    EXPECT_EQ(attr(10, 4), 0x1F);  // white on blue
    EXPECT_EQ(text(10, 22, 8), std::string(" Use ") + char(24) + char(25) + " ");
  });
  press(key::kUp);
  step([&](pc::Pc&) {
    EXPECT_EQ(trimmed(text(10, 3, 21)), "  FIRST");
    EXPECT_EQ(trimmed(text(10, 4, 21)), "  SECOND");
    EXPECT_EQ(ch(9, 2), 201);
    EXPECT_EQ(ch(31, 23), 188);
  });
  key(27);
  EXPECT_TRUE(load_with([] {}));
}

TEST_F(SongFileTest, PickerRangeIsOneTo200WhateverTheFiles) {
  fill_song(1, 1);
  put_song("ONE.sod", image());
  fill_song(1, 2);
  const std::vector<uint8_t> two = image();
  put_song("TWO.sod", two);
  struct Case {
    int downs, ups;
    std::string loaded;
  };
  // 205 downs stop at 200, so 199 ups come back to line 1; ups on line 1
  // stay there.
  for (const Case& c : {Case{205, 199, "ONE"}, Case{0, 3, "ONE"}, Case{1, 0, "TWO"}}) {
    reset();
    for (int i = 0; i < c.downs; ++i) press(key::kDown);
    for (int i = 0; i < c.ups; ++i) press(key::kUp);
    ASSERT_TRUE(load_first());
    EXPECT_EQ(prog->NAME, c.loaded);
  }
  // A line beyond the files loads "temp".
  put_song("TEMP.SOD", two);
  reset();
  for (int i = 0; i < 5; ++i) press(key::kDown);
  ASSERT_TRUE(load_first());
  EXPECT_EQ(prog->NAME, "temp");
  EXPECT_EQ(image(), two);
}

TEST_F(SongFileTest, EscInThePickerKeepsTheSong) {
  put_song("OTHER.sod", image());
  fill_song(3);
  prog->NAME = "MINE";
  const SongFields before = fields_of(*prog);
  ASSERT_TRUE(load_with([&] { key(27); }));
  EXPECT_TRUE(fields_of(*prog) == before);
  EXPECT_EQ(prog->NAME, "MINE");
  EXPECT_EQ(prog->CH, 27);
}

TEST_F(SongFileTest, MissingFileShowsTheErrorNoticeAndKeepsTheSong) {
  fill_song(2);
  prog->NAME = "MINE";
  const SongFields before = fields_of(*prog);
  const auto notice = load_line_and_read_notice(1);  // no files: "temp"
  EXPECT_EQ(notice[0], std::string(19, ' '));
  EXPECT_EQ(trimmed(notice[2]), " Missing path or");
  EXPECT_EQ(trimmed(notice[3]), " disk error ...");
  EXPECT_EQ(trimmed(notice[4]), " Press any key");
  EXPECT_EQ(trimmed(notice[5]), " to continue");
  EXPECT_TRUE(fields_of(*prog) == before);
  EXPECT_EQ(prog->NAME, "MINE");
  EXPECT_TRUE(pc.keyboard.has_key());  // the key that ended the notice is left
}

TEST_F(SongFileTest, DamagedFilesAreRefusedAndChangeNothing) {
  const std::vector<uint8_t> good = image();  // P = 125
  std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
  std::vector<uint8_t> too_many_pages(file_size(126), 254);
  too_many_pages[218] = 126;
  std::vector<uint8_t> tiny(100, 1);
  std::vector<uint8_t> huge = good;
  huge.resize(song_image::kLongestFileBytes + 1, 0x1A);
  for (const auto& bytes : {truncated, too_many_pages, tiny, huge}) {
    SCOPED_TRACE(bytes.size());
    put_song("BAD.sod", bytes);
    reset();
    fill_song(1);
    prog->NAME = "MINE";
    const SongFields before = fields_of(*prog);
    const auto notice = load_line_and_read_notice(1);
    EXPECT_EQ(trimmed(notice[2]), " Damaged file or");
    EXPECT_EQ(trimmed(notice[3]), " not a song ...");
    EXPECT_EQ(notice_attr, 0x74 | 0x80);  // red blinking on light grey
    EXPECT_TRUE(fields_of(*prog) == before);
    EXPECT_EQ(prog->NAME, "MINE");
  }
}

// Old copy tools padded files to their block size, often with 0x1A: the
// bytes after the last table are ignored, and the notice says how many.
TEST_F(SongFileTest, PaddedFileLoadsAndTellsWhatWasIgnored) {
  fill_song(2, 3);
  const SongFields written = fields_of(*prog);
  std::vector<uint8_t> padded = image();
  padded.resize(padded.size() + 390, 0x1A);
  put_song("OLD.sod", padded);
  reset();
  const auto notice = load_line_and_read_notice(1);
  EXPECT_EQ(trimmed(notice[2]), " Song loaded;");
  EXPECT_EQ(trimmed(notice[3]), " padding of 390");
  EXPECT_EQ(trimmed(notice[4]), " bytes ignored");
  EXPECT_EQ(notice_attr, 0x71);  // blue on light grey: no error
  EXPECT_EQ(prog->NAME, "OLD");
  EXPECT_TRUE(fields_of(*prog) == written);
  EXPECT_FALSE(prog->song_needs_rescue());
}

TEST_F(SongFileTest, RightButtonEndsTheNoticeWhenAMouseIsInUse) {
  pc.mouse.set_installed(true);
  prog->A = 1;
  key(13);
  step([&](pc::Pc& p) { p.mouse.host_buttons(false, true); });
  step([](pc::Pc&) {});  // one more poll, which sees the button
  EXPECT_TRUE(load_with([] {}));
  EXPECT_FALSE(pc.keyboard.has_key());
  EXPECT_EQ(prog->N2, 1);
}

TEST_F(SongFileTest, WriteKeepsTheOlderFileAsBak) {
  fill_song(1, 1);
  const std::vector<uint8_t> first = image();
  ASSERT_TRUE(write_song("SONG"));
  fill_song(2, 2);
  ASSERT_TRUE(write_song("SONG"));
  EXPECT_EQ(read_file("editor/songdata/SONG.bak"), first);
  EXPECT_EQ(read_file("editor/songdata/SONG.sod"), image());
  EXPECT_FALSE(file_exists("editor/songdata/SONG.tmp"));
}

TEST_F(SongFileTest, WriteErrorShowsInTheSongWindowAndEndsOnTheBaseScreen) {
  prog->NAME = "SHOWN";
  prog->song_named = true;
  make_folder("editor/songdata/SHOWN.tmp");
  step([&](pc::Pc&) {
    EXPECT_EQ(ch(19, 9), 201);
    EXPECT_EQ(ch(39, 18), 188);
    EXPECT_EQ(trimmed(text(20, 12, 19)), " Write error ...");
    EXPECT_EQ(trimmed(text(20, 13, 19)), " song not saved");
  });
  key(' ');
  ASSERT_TRUE(run([&] { prog->DISKW(); }));
  EXPECT_TRUE(host.script_done()) << "the error window was shown and waited for the key";
  EXPECT_EQ(trimmed(row(1)), " Sambrelovintrax V.0.3");
}

// Failed writes, tried again and again, cost neither the song file nor any
// of its older versions; the next write that succeeds keeps them all.
TEST_F(SongFileTest, FailedWriteLeavesTheOldFileAndTheSongWhole) {
  std::vector<std::string> names = {"SONG.sod", "SONG.bak"};
  for (int n = 1; n <= 9; ++n) names.push_back("SONG.b0" + std::to_string(n));
  for (size_t i = 0; i < names.size(); ++i) {  // every version in use
    fill_song(1, 1 + static_cast<int>(i));
    ASSERT_TRUE(write_song("SONG"));
  }
  auto folder_files = [&] {
    std::vector<std::vector<uint8_t>> files;
    for (const std::string& name : names) files.push_back(read_file("editor/songdata/" + name));
    return files;
  };
  const auto before = folder_files();
  fill_song(3, 2);
  const SongFields song = fields_of(*prog);
  const std::vector<uint8_t> clean = prog->clean_song_image;
  // A folder where the temporary file would go makes the write fail.
  make_folder("editor/songdata/SONG.tmp");
  const std::vector<std::string> listed = folder_names("editor/songdata");
  for (int attempt = 0; attempt < 3; ++attempt) {
    key(' ');
    ASSERT_TRUE(write_song("SONG"));
    EXPECT_TRUE(folder_files() == before) << "attempt " << attempt;
    EXPECT_EQ(folder_names("editor/songdata"), listed) << "attempt " << attempt;
    EXPECT_TRUE(pc.keyboard.has_key());
    pc.keyboard.flush();
  }
  EXPECT_TRUE(fields_of(*prog) == song);
  EXPECT_EQ(prog->clean_song_image, clean);
  EXPECT_TRUE(prog->song_needs_rescue());

  remove_files("editor/songdata/SONG.tmp");
  ASSERT_TRUE(write_song("SONG"));
  const auto after = folder_files();
  for (size_t v = 1; v < names.size(); ++v) EXPECT_EQ(after[v], before[v - 1]) << names[v];
}

TEST_F(SongFileTest, AReadOnlySongFileIsNotReplaced) {
  fill_song(1, 1);
  ASSERT_TRUE(write_song("SONG"));
  const std::vector<uint8_t> old_file = read_file("editor/songdata/SONG.sod");
  memory.set_read_only(store_path("editor/songdata/SONG.sod"), true);
  remove_files("editor/songdata/SONG.bak");
  fill_song(3, 2);
  std::vector<std::string> told;
  step([&](pc::Pc&) {
    for (int r = 12; r <= 14; ++r) told.push_back(trimmed(text(20, r, 19)));
  });
  key(' ');
  ASSERT_TRUE(write_song("SONG"));
  EXPECT_EQ(told, (std::vector<std::string>{" Write error ...", " file is read-only", " song not saved"}));
  EXPECT_EQ(read_file("editor/songdata/SONG.sod"), old_file);
  EXPECT_TRUE(files.stat(store_path("editor/songdata/SONG.sod")).read_only);
  EXPECT_FALSE(file_exists("editor/songdata/SONG.bak"));
  EXPECT_FALSE(file_exists("editor/songdata/SONG.tmp"));
  EXPECT_TRUE(prog->song_needs_rescue());

  // Nor is a read-only rescue file, nor are its versions moved.
  std::string message;
  ASSERT_TRUE(prog->write_rescue(message));
  ASSERT_TRUE(prog->write_rescue(message));
  const std::vector<uint8_t> rescue = read_file("editor/songdata/RESCUE.sod");
  const std::vector<uint8_t> rescue_backup = read_file("editor/songdata/RESCUE.bak");
  memory.set_read_only(store_path("editor/songdata/RESCUE.sod"), true);
  prog->N[0][2] = 77;
  EXPECT_FALSE(prog->write_rescue(message));
  EXPECT_NE(message.find("RESCUE.sod is read-only"), std::string::npos) << message;
  EXPECT_EQ(read_file("editor/songdata/RESCUE.sod"), rescue);
  EXPECT_EQ(read_file("editor/songdata/RESCUE.bak"), rescue_backup);
  EXPECT_FALSE(file_exists("editor/songdata/RESCUE.b01"));
}

TEST_F(SongFileTest, SongFolderThatIsAFileShowsAnError) {
  remove_files("editor/songdata");
  write_file("editor/songdata", {1, 2, 3});
  step([&](pc::Pc&) { EXPECT_EQ(trimmed(text(20, 12, 19)), " Write error ..."); });
  key(' ');
  ASSERT_TRUE(write_song("SONG"));
  EXPECT_TRUE(host.script_done()) << "the error window was shown and waited for the key";
  EXPECT_EQ(read_file("editor/songdata"), (std::vector<uint8_t>{1, 2, 3}));
  std::string message;
  EXPECT_FALSE(prog->write_rescue(message));
  EXPECT_NE(message.find("could not"), std::string::npos) << message;
}

// A name that no song file can have is never used: the writer asks for
// another one, and refuses it typed there too.
TEST_F(SongFileTest, NamesThatAreNoPlainFileNameAreNeverUsedAsPaths) {
  for (const std::string& name : std::vector<std::string>{
           "",        "A.B", "..",  "..\\X", "SUB/X", "C:X",  "NINECHARS", "A\tB", "A*",  "S?NG",
           "MY SONG", "A<B", "A|B", "A+B",   "A;B",   "A[1]", "\xC4X",     "CON",  "nul", "Lpt1"}) {
    SCOPED_TRACE(name);
    step([&](pc::Pc&) { EXPECT_EQ(trimmed(row(25)), " New song name :"); });
    if (name != "A\tB") type(name);  // a tab is no key of a line
    key(key::kEnter);
    step([&](pc::Pc&) { EXPECT_EQ(trimmed(row(25)), " 1 to 8 letters or digits.  New song name :"); });
    key(key::kEsc);
    ASSERT_TRUE(write_song(name));
  }
  EXPECT_TRUE(folder_names("editor/songdata").empty());
  EXPECT_EQ(static_cast<std::ptrdiff_t>(folder_names("editor").size()), 3);
  // Letters, digits and the punctuation DOS takes in a name are written.
  for (const std::string name : {"MY-SONG", "a_1{~}", "COM5"}) {
    ASSERT_TRUE(write_song(name));
    EXPECT_EQ(read_file("editor/songdata/" + name + ".sod").size(), file_size(125)) << name;
  }
}

// The rescue's names are no song's: the autosave would write over a song
// named RESCUE, and start-up would move it on as a rescue. Alt-W asks
// again, saying why.
TEST_F(SongFileTest, ARescueNameIsNoNameForASong) {
  for (const std::string name : {"RESCUE", "rescue", "Rescue7"}) {
    SCOPED_TRACE(name);
    // Named RESCUE (as a click could not name it), the song is asked for a
    // name first; typed there, the name is refused.
    step([&](pc::Pc&) { EXPECT_EQ(trimmed(row(25)), " New song name :"); });
    type(name);
    key(key::kEnter);
    step([&](pc::Pc&) { EXPECT_EQ(trimmed(row(25)), " That name is kept for rescues.  New song name :"); });
    key(key::kEsc);
    ASSERT_TRUE(write_song(name));
    EXPECT_TRUE(host.script_done());
  }
  EXPECT_TRUE(folder_names("editor/songdata").empty());
  EXPECT_TRUE(song_image::is_name_for_a_song("RESCUER"));
  EXPECT_FALSE(song_image::is_name_for_a_song("RESCUE12"));
}

// Alt-W on a song that has never been named asks for its name on the
// status line; a name no file can have is asked again, Esc writes nothing.
TEST_F(SongFileTest, UnnamedSongIsNamedFromTheKeyboard) {
  key(key::kEsc);
  ASSERT_TRUE(run([&] { prog->DISKW(); }));
  EXPECT_TRUE(folder_names("editor/songdata").empty());
  EXPECT_EQ(prog->NAME, "Temp");

  step([&](pc::Pc&) { EXPECT_EQ(trimmed(row(25)), " New song name :"); });
  type("..\\X");
  key(key::kEnter);
  type("first");
  key(key::kEnter);
  ASSERT_TRUE(run([&] { prog->DISKW(); }));
  EXPECT_EQ(prog->NAME, "first");
  EXPECT_EQ(read_file("editor/songdata/first.sod"), image());
  EXPECT_FALSE(prog->song_needs_rescue());
  // Named now: the next write asks nothing.
  prog->N[0][1] = 60;
  ASSERT_TRUE(run([&] { prog->DISKW(); }));
  EXPECT_EQ(read_file("editor/songdata/first.sod"), image());
}

// A file of the name that is not the song's own (loaded or written under
// that name in this run) is written over only when the user says so; no
// sends the user back to the name.
TEST_F(SongFileTest, WritingOverAnotherSongsFileAsksFirst) {
  const std::vector<uint8_t> other = std::vector<uint8_t>(file_size(0), 7);
  put_song("OTHER.sod", other);
  prog->N[0][1] = 60;
  prog->NAME = "other";  // named by a click on the name
  prog->song_named = true;
  step([&](pc::Pc&) { EXPECT_EQ(trimmed(row(25)), " other.sod exists. Overwrite? (Y/N)"); });
  key('n');
  step([&](pc::Pc&) { EXPECT_EQ(trimmed(row(25)), " New song name :"); });
  key(key::kEsc);
  ASSERT_TRUE(run([&] { prog->DISKW(); }));
  EXPECT_EQ(read_file("editor/songdata/OTHER.sod"), other);

  key('y');
  ASSERT_TRUE(run([&] { prog->DISKW(); }));
  EXPECT_EQ(read_file("editor/songdata/OTHER.sod"), image());
  EXPECT_EQ(read_file("editor/songdata/other.bak"), other);  // spelt as the song's name
  prog->N[0][2] = 61;                                        // its own file now: no question
  ASSERT_TRUE(run([&] { prog->DISKW(); }));
  EXPECT_EQ(read_file("editor/songdata/OTHER.sod"), image());
  EXPECT_TRUE(host.script_done());

  // A loaded song's file is its own as well.
  reset();
  ASSERT_TRUE(load_first());
  prog->N[0][3] = 62;
  ASSERT_TRUE(run([&] { prog->DISKW(); }));
  EXPECT_EQ(read_file("editor/songdata/OTHER.sod"), image());
}

// Ctrl-N, as the editor's first key, asks for a new name as a click on the
// song name does; the next Alt-W writes the loaded song under it, asking
// first when that is another song's file, and the loaded file stays as it
// was.
TEST_F(SongFileTest, CtrlNGivesALoadedSongANewNameForAltW) {
  prog->N[0][1] = 60;
  const std::vector<uint8_t> loaded = image();
  put_song("LOADED.sod", loaded);
  const std::vector<uint8_t> other = std::vector<uint8_t>(file_size(0), 7);
  put_song("OTHER.sod", other);
  prog->HVA = 1;
  auto pass = [&] { ASSERT_TRUE(run([&] { prog->command_pass(); })); };
  press(key::kAltL);
  key(key::kEnter);  // LOADED, the first of the list
  pass();
  ASSERT_EQ(prog->NAME, "LOADED");

  key(14);
  step([&](pc::Pc&) { EXPECT_EQ(text(9, 5, 17), " New song name : "); });
  type("NEW\r");
  pass();
  EXPECT_EQ(prog->NAME, "NEW");
  type("d4");
  press(key::kAltW);
  pass();
  EXPECT_EQ(read_file("editor/songdata/NEW.sod"), image());
  EXPECT_NE(image(), loaded);
  EXPECT_EQ(read_file("editor/songdata/LOADED.sod"), loaded);
  EXPECT_FALSE(file_exists("editor/songdata/LOADED.bak"));

  key(14);
  type("OTHER\r");
  pass();
  press(key::kAltW);
  step([&](pc::Pc&) { EXPECT_EQ(trimmed(row(25)), " OTHER.sod exists. Overwrite? (Y/N)"); });
  key('y');
  pass();
  EXPECT_EQ(read_file("editor/songdata/OTHER.sod"), image());
  EXPECT_EQ(read_file("editor/songdata/OTHER.bak"), other);
  EXPECT_EQ(read_file("editor/songdata/LOADED.sod"), loaded);
  EXPECT_TRUE(host.script_done());
}

// Each write keeps the file before it as NAME.bak and the older ones as
// NAME.b01 (newest) .. NAME.b09; the oldest goes first. Songs are listed
// without them; the rescue file keeps its versions the same way.
TEST_F(SongFileTest, WritesKeepNumberedVersionsOldestRemovedFirst) {
  std::vector<std::vector<uint8_t>> versions;
  for (int i = 0; i < 12; ++i) {
    prog->N[0][1] = static_cast<uint8_t>(24 + i);
    versions.push_back(image());
    ASSERT_TRUE(write_song("SONG"));
  }
  EXPECT_EQ(read_file("editor/songdata/SONG.sod"), versions[11]);
  EXPECT_EQ(read_file("editor/songdata/SONG.bak"), versions[10]);
  for (int n = 1; n <= 9; ++n)
    EXPECT_EQ(read_file("editor/songdata/SONG.b0" + std::to_string(n)), versions[10 - n]) << n;
  EXPECT_FALSE(file_exists("editor/songdata/SONG.b10"));
  EXPECT_EQ(static_cast<std::ptrdiff_t>(folder_names("editor/songdata").size()), 11);
  prog->PATH = "C:\\editor\\songdata\\";
  prog->RDI = ".sod";
  prog->DIRRILENKKI();
  EXPECT_EQ(prog->COUNT, 1);
  EXPECT_EQ(prog->DIRRI[0], "SONG");

  std::string message;
  for (int i = 0; i < 3; ++i) {
    prog->N[0][2] = static_cast<uint8_t>(30 + i);
    ASSERT_TRUE(prog->write_rescue(message));
  }
  prog->N[0][2] = 30;
  EXPECT_EQ(read_file("editor/songdata/RESCUE.b01"), image());
}

// While the song has changes that are neither written nor rescued, the
// editor writes it to RESCUE.sod once the autosave interval has passed; an
// unchanged song is never autosaved, and an autosaved one not again.
TEST_F(SongFileTest, AutosaveWritesUnsavedChangesToTheRescueFile) {
  ProgramOptions options;
  options.autosave_ms = 1000;
  make_program(options);
  reset();
  prog->HVA = 1;
  host.at(host.now_ms() + 5000, [](pc::Pc& p) { p.keyboard.push_extended(key::kAltE); });
  ASSERT_TRUE(run([&] { prog->EDIT1(); }));
  EXPECT_FALSE(file_exists("editor/songdata/RESCUE.sod")) << "nothing to rescue";

  // The editor looks at the song whenever it polls: after each of these
  // moments of a person's waiting.
  type("c4");
  host.at(host.now_ms() + 500, [](pc::Pc&) {});
  host.at(host.now_ms() + 1200, [](pc::Pc&) {});
  host.at(host.now_ms() + 700,
          [&](pc::Pc&) { EXPECT_FALSE(file_exists("editor/songdata/RESCUE.sod")) << "not before the interval"; });
  host.at(host.now_ms() + 1500,
          [&](pc::Pc&) { EXPECT_EQ(read_file("editor/songdata/RESCUE.sod"), image()) << "byte for byte"; });
  host.at(host.now_ms() + 9000, [](pc::Pc& p) { p.keyboard.push_extended(key::kAltE); });
  ASSERT_TRUE(run([&] { prog->EDIT1(); }));
  EXPECT_EQ(prog->N[0][1], 72);
  EXPECT_FALSE(file_exists("editor/songdata/RESCUE.bak")) << "an autosaved song is not written again";
  EXPECT_FALSE(prog->song_needs_rescue());
}

// An autosave that fails while the song is edited is shown at once on the
// pattern editor's status line, its cause first in the write-error
// window's words; the whole message, paths and all, is kept for the
// host's error stream, and the command loop's notice tells the cause too.
TEST_F(SongFileTest, FailedAutosaveShowsOnTheStatusLineAtOnce) {
  ProgramOptions options;
  options.autosave_ms = 1000;
  make_program(options);
  reset();
  prog->HVA = 1;
  put_song("RESCUE.sod", image());
  memory.set_read_only(store_path("editor/songdata/RESCUE.sod"), true);
  type("c4");
  prog->next_autosave_ms = host.now_ms() + 1000;  // the first look after the keys
  std::string shown;
  host.at(host.now_ms() + 1200, [](pc::Pc&) {});  // a moment's wait, when the editor looks
  host.at(host.now_ms() + 1500, [&](pc::Pc&) { shown = row(23); });
  host.at(host.now_ms() + 2000, [](pc::Pc& p) { p.keyboard.push_extended(key::kAltE); });
  ASSERT_TRUE(run([&] { prog->EDIT1(); }));
  EXPECT_NE(shown.find(" No autosave: file is read-only"), std::string::npos) << shown;
  ASSERT_EQ(prog->error_log.size(), 1u);
  EXPECT_NE(prog->error_log[0].find("could not be rescued: C:\\editor\\songdata\\RESCUE.sod is read-only"),
            std::string::npos)
      << prog->error_log[0];
  ASSERT_EQ(prog->notices.size(), 1u);
  EXPECT_EQ(prog->notices[0], "Autosave failed: the unsaved song could not be rescued: file is read-only");
}

// An autosave that cannot write is told once, not at every interval.
TEST_F(SongFileTest, FailedAutosaveIsToldOnce) {
  ProgramOptions options;
  options.autosave_ms = 1000;
  make_program(options);
  reset();
  remove_files("editor/songdata");
  prog->N[0][1] = 60;
  for (int look = 0; look < 3; ++look) {
    prog->con.DELAY(2000);  // past the interval each time
    prog->autosave_if_due();
  }
  ASSERT_EQ(prog->notices.size(), 1u);
  EXPECT_NE(prog->notices[0].find("Autosave failed: the unsaved song could not be rescued"), std::string::npos)
      << prog->notices[0];
  EXPECT_TRUE(prog->song_needs_rescue());
}

// At start-up, a rescue file newer than every written song is told of,
// and kept apart under the first free RESCUEn name, where this run's
// autosaves cannot push it out (its name still counts as a rescue's). An
// older rescue stays where it is, untold.
TEST_F(SongFileTest, StartUpKeepsARescueNewerThanTheWrittenSongsApart) {
  // DOS times of one day: noon and some minutes.
  auto at_minute = [](uint32_t minute) { return uint32_t{(46 << 9 | 1 << 5 | 1)} << 16 | (12 << 11 | minute << 5); };
  struct Case {
    bool rescue_newer;
    bool rescue1_taken;
    const char* kept_as;  // nullptr: not told, left as RESCUE.sod
  };
  const Case cases[] = {{false, false, nullptr}, {true, false, "RESCUE1"}, {true, true, "RESCUE2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kept_as ? c.kept_as : "older");
    remove_files("editor/songdata");
    make_folder("editor/songdata");
    reset();
    prog->N[3][4] = 61;
    const std::vector<uint8_t> rescued = image();
    prog->N[3][4] = 254;
    const std::vector<uint8_t> written = image();
    put_song("MINE.sod", written);
    put_song("RESCUE.sod", rescued);
    if (c.rescue1_taken) put_song("RESCUE1.sod", written);
    memory.set_dos_time(store_path("editor/songdata/MINE.sod"), at_minute(c.rescue_newer ? 55 : 59));
    memory.set_dos_time(store_path("editor/songdata/RESCUE.sod"), at_minute(57));
    make_program();
    prog->VALT = 1;
    ASSERT_TRUE(run([&] { prog->EDITOR(); }));
    std::string screen;
    for (int r = 1; r <= 25; ++r) screen += row(r) + "\n";
    if (!c.kept_as) {
      EXPECT_EQ(screen.find("Unsaved changes were rescued"), std::string::npos) << screen;
      EXPECT_EQ(read_file("editor/songdata/RESCUE.sod"), rescued);
      continue;
    }
    const std::string kept = c.kept_as;
    EXPECT_NE(screen.find("Unsaved changes were rescued to " + kept + ".sod:"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Alt-L and pick " + kept + " to load them."), std::string::npos) << screen;
    EXPECT_EQ(read_file("editor/songdata/" + kept + ".sod"), rescued);
    EXPECT_FALSE(file_exists("editor/songdata/RESCUE.sod"));
    if (c.rescue1_taken) {
      EXPECT_EQ(read_file("editor/songdata/RESCUE1.sod"), written);
    }
  }
  EXPECT_TRUE(song_image::is_rescue_name("rescue2"));
  EXPECT_FALSE(song_image::is_rescue_name("RESCUE0"));
  EXPECT_FALSE(song_image::is_rescue_name("RESCUER"));
}

TEST_F(SongFileTest, WriteCoversPagesTypedBeyondTheLoadedPageCount) {
  fill_song(1);
  put_song("SHORT.sod", image());
  ASSERT_TRUE(load_first());
  ASSERT_EQ(prog->LOPPU, 1);
  prog->N[4 * 16 + 2][5] = 60;  // page 5, line 2
  EXPECT_TRUE(prog->song_needs_rescue());
  ASSERT_TRUE(write_song("SHORT"));
  EXPECT_EQ(prog->LOPPU, 5);
  EXPECT_EQ(read_file("editor/songdata/SHORT.sod").size(), file_size(5));
  const SongFields written = fields_of(*prog);
  reset();
  ASSERT_TRUE(load_first());
  EXPECT_EQ(prog->N[66][5], 60);
  EXPECT_TRUE(fields_of(*prog) == written);
}

// A stop (a signal) during the start-up's countdown comes before the song
// is first reset: there is nothing of the user's to rescue.
TEST_F(SongFileTest, AStopDuringTheStartUpRescuesNothing) {
  make_program();
  prog->VALT = 1;
  bool counting_down = false;
  host.at(pc.now_ms() + 1000, [&](pc::Pc&) {
    counting_down = row(16).find("Check counter=") != std::string::npos;
    throw pc::HostStop{15};
  });
  EXPECT_FALSE(run([&] { prog->EDITOR(); })) << "stopped";
  EXPECT_TRUE(counting_down);
  EXPECT_FALSE(prog->song_needs_rescue());
}

TEST_F(SongFileTest, RescueWritesTheSongInMemoryAndKeepsTheOlderRescue) {
  EXPECT_FALSE(prog->song_needs_rescue());  // a reset song
  prog->N[0][1] = 48;
  EXPECT_TRUE(prog->song_needs_rescue());
  prog->ONOFF[2] = 0;  // not part of the song file
  prog->N[0][1] = 254;
  EXPECT_FALSE(prog->song_needs_rescue());

  prog->N[17][3] = 50;
  std::string message;
  ASSERT_TRUE(prog->write_rescue(message));
  EXPECT_NE(message.find("C:\\editor\\songdata\\RESCUE.sod"), std::string::npos) << message;
  const std::vector<uint8_t> first = read_file("editor/songdata/RESCUE.sod");
  EXPECT_EQ(first, image());
  prog->N[17][3] = 51;
  ASSERT_TRUE(prog->write_rescue(message));
  EXPECT_EQ(read_file("editor/songdata/RESCUE.bak"), first);
  EXPECT_EQ(read_file("editor/songdata/RESCUE.sod"), image());

  reset();
  ASSERT_TRUE(load_first());
  EXPECT_EQ(prog->NAME, "RESCUE");
  EXPECT_EQ(prog->N[17][3], 51);
  // Its first write asks for a name of its own.
  step([&](pc::Pc&) { EXPECT_EQ(trimmed(row(25)), " New song name :"); });
  type("saved");
  key(key::kEnter);
  ASSERT_TRUE(run([&] { prog->DISKW(); }));
  EXPECT_EQ(read_file("editor/songdata/saved.sod"), image());
  EXPECT_TRUE(host.script_done());
}

// The player's table changes load voices and speeds into the song: that is
// no edit, so a song only listened to needs no rescue; an edited one still
// does.
TEST_F(SongFileTest, ASongOnlyListenedToNeedsNoRescue) {
  std::vector<uint8_t> lead(52, 0);
  for (size_t k = 0; k < 11; ++k) lead[36 + k] = static_cast<uint8_t>(0x21 + k);
  write_file("editor/sound/LEAD.bn0", lead);  // sound 0
  for (const bool edited : {false, true}) {
    reset();
    prog->LATAASOUNDI();
    // One page whose first row changes to table 2, which gives channel 1
    // the lead: a voice other than the one the song holds.
    prog->PALET[1] = 1;
    prog->PALET[2] = 0;
    prog->N[0][17] = 1;
    prog->N[0][18] = 2;
    prog->MUTOS[2][1][1] = 0;
    prog->XB[1][1] = 0x01;
    prog->mark_song_clean();
    if (edited) prog->N[3][2] = 60;
    const std::vector<uint8_t> before = image();
    ASSERT_TRUE(run([&] { prog->play_keeping_clean(); }));
    EXPECT_EQ(prog->XB[1][1], 0x21) << "playing changed no voice: the case shows nothing";
    EXPECT_NE(image(), before);
    EXPECT_EQ(prog->song_needs_rescue(), edited);
  }
}

TEST(SongImage, CheckAndDecodeRules) {
  using song_image::Status;
  std::vector<uint8_t> bytes(file_size(3), 0);
  bytes[218] = 3;
  EXPECT_EQ(song_image::check(bytes), Status::kOk);
  bytes.push_back(0x1A);
  EXPECT_EQ(song_image::check(bytes), Status::kOk);
  EXPECT_EQ(song_image::surplus_bytes(bytes), 1u);
  bytes.resize(song_image::kLongestFileBytes + 1);
  EXPECT_EQ(song_image::check(bytes), Status::kTooLong);
  bytes.resize(file_size(3) - 1);
  EXPECT_EQ(song_image::check(bytes), Status::kTooShort);
  bytes.resize(218);
  EXPECT_EQ(song_image::check(bytes), Status::kTooShort);
  bytes.assign(file_size(200), 0);
  bytes[218] = 200;
  EXPECT_EQ(song_image::check(bytes), Status::kTooManyPages);
  auto song = std::make_unique<SongState>();
  auto sound = std::make_unique<SoundState>();
  song->SPEED = 9;
  EXPECT_EQ(song_image::decode(bytes, *song, *sound), Status::kTooManyPages);
  EXPECT_EQ(song->SPEED, 9);
}

TEST(SongImage, PageCountIsRaisedToTheLastPageHoldingAnything) {
  struct Case {
    uint8_t loppu;
    int filled_row;  // -1: none
    uint8_t pages;
  };
  // Row r is carried once 16 x P >= r; row 0 always is; the count never
  // goes below LOPPU, nor above 125.
  const Case cases[] = {{0, -1, 0}, {0, 0, 0},  {0, 1, 1},  {0, 16, 1},     {0, 17, 2},
                        {3, 48, 3}, {3, 49, 4}, {5, 10, 5}, {3, 2000, 125}, {200, -1, 125}};
  for (const Case& c : cases) {
    auto song = std::make_unique<SongState>();
    for (int r = 0; r <= 2000; ++r)
      for (int i = 1; i <= 20; ++i) song->N[r][i] = 254;
    song->LOPPU = c.loppu;
    if (c.filled_row >= 0) song->N[c.filled_row][19] = 0;
    EXPECT_EQ(song_image::pages_to_write(*song), c.pages) << int(c.loppu) << " row " << c.filled_row;
  }
}

}  // namespace
}  // namespace test
