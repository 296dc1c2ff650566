// Configuration file, DOS paths on drives and the directory listing.
#include "pc/memory_file_store.h"
#include "tests/harness.h"

namespace test {
namespace {

class ListingTest : public ProgramTest {
 protected:
  void list(const std::string& path, const std::string& ext) {
    prog->PATH = path;
    prog->RDI = ext;
    prog->DIRRILENKKI();
  }
  std::vector<std::string> names() const {
    return {prog->DIRRI.begin(), prog->DIRRI.begin() + std::max<int>(prog->COUNT, 0)};
  }
  void touch(const std::string& relative) const { write_file(relative, {1, 2, 3}); }
};

TEST_F(ListingTest, NamesComeInTheOrderTheFilesWereMade) {
  touch("editor/sound/B.BN0");
  touch("editor/sound/piano.bn0");
  // A later change does not move a file.
  write_file("editor/sound/B.BN0", {4, 5, 6});
  list("C:\\editor\\sound\\", ".bn0");
  EXPECT_EQ(prog->COUNT, 2);
  EXPECT_EQ(names(), (std::vector<std::string>{"B", "PIANO"}));
  EXPECT_EQ(prog->PATH, "C:\\editor\\sound\\*.bn0");
}

// As a DOS directory keeps its entries: a song written again (replaced
// whole, the way Alt-W writes) keeps its place, a removed one frees its
// place for the next new one, a renamed one keeps its place, and the order
// is the folder's own, so a PC started anew lists it the same way.
TEST_F(ListingTest, ARewrittenFileKeepsItsPlaceAndARemovedOneFreesIt) {
  const std::string folder = "C:\\editor\\songdata\\";
  for (const char* name : {"A", "B", "C"}) ASSERT_TRUE(pc.drives.write(folder + name + ".sod", {1}).ok());
  ASSERT_TRUE(pc.drives.replace(folder + "A.sod", {2}, {folder + "A.tmp", folder + "A.bak"}).ok());
  list(folder, ".sod");
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C"}));
  ASSERT_TRUE(pc.drives.remove(folder + "B.sod"));
  ASSERT_TRUE(pc.drives.write(folder + "D.sod", {3}).ok());
  ASSERT_TRUE(pc.drives.rename(folder + "C.sod", folder + "E.sod").ok());
  list(folder, ".sod");
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "D", "E"}));

  ScriptHost other_host;
  pc::Pc other(other_host, files);
  other.drives.map('C', drive_root);
  std::vector<std::string> listed;
  for (const pc::DirEntry& e : other.drives.find(folder + "*.*", 0x31)) listed.push_back(e.name);
  EXPECT_EQ(listed, (std::vector<std::string>{"A.SOD", "D.SOD", "E.SOD", "A.BAK"}));
}

// Sounds copied into the folder from outside list after the ones the drive
// wrote; a sound the program writes later comes after them, so their
// numbers (places in the listing) stay, even where a removed sound freed a
// place ahead of them. With none from outside a freed place is taken.
TEST_F(ListingTest, FilesPutInFromOutsideKeepTheirPlaces) {
  struct Case {
    std::vector<std::string> steps;  // "+X" the program writes X, "-X" removes it, "cX" X is copied in
    std::vector<std::string> listed;
  };
  const Case cases[] = {
      {{"+OLD", "cHAND", "+NEW"}, {"OLD", "HAND", "NEW"}},
      {{"+A", "cH1", "cH2", "+N1", "+N2"}, {"A", "H1", "H2", "N1", "N2"}},
      {{"+A", "+B", "+C", "-B", "cHAND", "+NEW"}, {"A", "C", "HAND", "NEW"}},
      {{"+A", "+B", "+C", "-B", "+NEW"}, {"A", "NEW", "C"}},
  };
  const std::string folder = "C:\\editor\\sound\\";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.steps));
    remove_files("editor/sound");
    make_folder("editor/sound");
    for (const std::string& step : c.steps) {
      const std::string file = step.substr(1) + ".bn0";
      if (step[0] == '+') {
        ASSERT_TRUE(pc.drives.write(folder + file, {1}).ok());
      } else if (step[0] == '-') {
        ASSERT_TRUE(pc.drives.remove(folder + file));
      } else {
        write_file("editor/sound/" + file, {2});
      }
    }
    list(folder, ".bn0");
    EXPECT_EQ(names(), c.listed);
  }
}

TEST_F(ListingTest, NamePartsDotsAndHiddenFiles) {
  touch("editor/x/LONGNAME12.SOD");
  touch("editor/x/.hidden.sod");
  touch("editor/x/notes.txt");
  make_folder("editor/x/dir.sod");
  list("C:\\EDITOR\\X", ".sod");  // a folder without the final "\" counts as a folder
  auto got = names();
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"DIR", "LONGNAME"}));
}

TEST_F(ListingTest, NameWithoutDotIsTakenWhole) {
  touch("editor/y/README");
  list("C:\\editor\\y\\", "");
  EXPECT_EQ(names(), (std::vector<std::string>{"README"}));
}

TEST_F(ListingTest, NamePartEndsAtTheFirstDotFromTheSecondCharacterOn) {
  const std::pair<std::string, std::string> cases[] = {{"PIANO.BN0", "PIANO"},
                                                       {"A.B.C", "A"},
                                                       {".SOD", ".SOD"},
                                                       {".HIDDEN.SOD", ".HIDDEN."},
                                                       {"README", "README"},
                                                       {"NINECHARS", "NINECHAR"},
                                                       {"LONGNAME12.SOD", "LONGNAME"},
                                                       {"X", "X"}};
  prog->DIR.clear();
  for (const auto& c : cases) prog->DIR.push_back({0x20, 0, 0, c.first});
  prog->COUNT = static_cast<int16_t>(prog->DIR.size());
  prog->DIRRI[std::size(cases)] = "KEPT";
  prog->PRINTFILES();
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(prog->DIRRI[i], cases[i].second) << cases[i].first;
  EXPECT_EQ(prog->DIRRI[std::size(cases)], "KEPT");
}

TEST_F(ListingTest, MissingFolderListsNothingAndKeepsTheNames) {
  prog->DIRRI[0] = "OLD";
  list("C:\\editor\\songs", ".sod");
  EXPECT_EQ(prog->COUNT, 0);
  EXPECT_EQ(prog->DIRRI[0], "OLD");
  // The last component is no folder: it is dropped as a file name.
  EXPECT_EQ(prog->PATH, "C:\\editor\\*.sod");
  list("Q:\\nowhere\\", ".sod");
  EXPECT_EQ(prog->COUNT, 0);
}

TEST_F(ListingTest, AtMost255NamesAndHittoKeepsEntryZero) {
  for (int i = 0; i < 260; ++i) touch("editor/many/S" + std::to_string(i) + ".BN0");
  list("C:\\editor\\many\\", ".bn0");
  EXPECT_EQ(prog->COUNT, 255);
  EXPECT_FALSE(prog->DIRRI[254].empty());
  EXPECT_TRUE(prog->DIRRI[255].empty());
  prog->HITTO();
  EXPECT_FALSE(prog->DIRRI[0].empty());
  EXPECT_TRUE(prog->DIRRI[1].empty());
  EXPECT_TRUE(prog->DIRRI[254].empty());
}

TEST_F(ListingTest, FolderParameterReplacesEveryListingFolder) {
  touch("MUSIC/SONG1.SOD");
  touch("MUSIC/VOICE.BN0");
  ProgramOptions options;
  options.params = {"-x", "C:\\MUSIC"};
  make_program(options);
  list("C:\\editor\\songdata\\", ".sod");
  EXPECT_EQ(names(), (std::vector<std::string>{"SONG1"}));
  list("C:\\editor\\sound\\", ".bn0");
  EXPECT_EQ(names(), (std::vector<std::string>{"VOICE"}));
  EXPECT_EQ(prog->PATH, "C:\\MUSIC\\*.bn0");
}

TEST_F(ListingTest, ConfigurationFileNamesTheDrive) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::string dar;
  };
  const std::vector<Case> cases = {
      {{68, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "D"},
      {{67, 1}, "C"},  // shorter than six words: the letter still counts
      {{67}, ""},      // not even one word
  };
  for (const Case& c : cases) {
    write_file("editor/editor.dat", c.bytes);
    prog->LOADER2();
    EXPECT_EQ(prog->DAR, c.dar);
  }
  remove_files("editor/editor.dat");
  prog->LOADER2();
  EXPECT_EQ(prog->DAR, "");
}

TEST(Drives, PathsStayInsideTheDriveAndMatchWithoutCase) {
  const std::string root = "/drives-test";
  pc::MemoryFileStore store;
  store.make_folders(root + "/Editor/SongData");
  pc::Drives drives(store);
  drives.map('c', root);
  EXPECT_EQ(drives.expand("\\editor\\..\\..\\x"), "C:\\x");
  EXPECT_EQ(drives.expand("d:songs\\"), "D:\\songs\\");
  EXPECT_EQ(*drives.resolve("C:\\EDITOR\\songdata\\NEW.sod"), root + "/Editor/SongData/NEW.sod");
  EXPECT_EQ(*drives.resolve("C:\\..\\..\\editor"), root + "/Editor");  // ".." stops at the root
  EXPECT_FALSE(drives.resolve("C:\\missing\\dir\\file"));
  EXPECT_FALSE(drives.resolve("E:\\file"));
  EXPECT_TRUE(drives.is_directory("c:\\editor\\SONGDATA"));
}

// A folder joined onto a drive's folder stands for it and all below it;
// the rest of the drive, and ".." out of the joined folder, are as before.
TEST(Drives, AJoinedFolderStandsForTheDrivesFolder) {
  pc::MemoryFileStore store;
  store.make_folders("/drive/editor/songdata");
  store.make_folders("/music/old");
  pc::Drives drives(store);
  drives.map('C', "/drive");
  drives.join("C:\\EDITOR\\SONGDATA\\", "/music");
  ASSERT_TRUE(drives.write("c:\\editor\\songdata\\TUNE.sod", {1, 2}).ok());
  EXPECT_TRUE(store.stat("/music/TUNE.sod").exists);
  EXPECT_FALSE(store.stat("/drive/editor/songdata/TUNE.sod").exists);
  EXPECT_EQ(*drives.resolve("C:\\editor\\SongData\\old"), "/music/old");
  EXPECT_EQ(*drives.resolve("C:\\editor\\songdata\\..\\x"), "/drive/editor/x");
  EXPECT_EQ(*drives.resolve("C:\\editor"), "/drive/editor");
  const std::vector<pc::DirEntry> listed = drives.find("C:\\EDITOR\\SONGDATA\\*.sod", 0);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, "TUNE.SOD");
}

TEST(Drives, WildcardsIgnoreCase) {
  EXPECT_TRUE(pc::wildcard_match("*.sod", "SONG.SOD"));
  EXPECT_TRUE(pc::wildcard_match("S?NG.*", "song.sod"));
  EXPECT_FALSE(pc::wildcard_match("*.sod", "SONG.SODX"));
  EXPECT_FALSE(pc::wildcard_match("*.bn0", "BN0"));
}

}  // namespace
}  // namespace test
