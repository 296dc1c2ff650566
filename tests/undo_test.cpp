// Undo and redo: every kind of change to the song taken back and done
// again through the running command loop, the cursor and the status line
// after an undo, the depth of the history, and what is not an edit.
#include <functional>
#include <vector>

#include "editor/song_snapshot.h"
#include "editor/undo_history.h"
#include "formats/song_image.h"
#include "tests/harness.h"

namespace test {
namespace {

constexpr uint8_t kCtrlZ = 26, kCtrlY = 25;

class UndoTest : public ProgramTest {
 protected:
  UndoTest() { fresh(); }

  // A reset program with a mouse, some notes on page 1 and a history that
  // starts here.
  void fresh() {
    make_program();
    pc.mouse.set_installed(true);
    pc.mouse.host_buttons(false, false);
    prog->LOADER2();
    prog->NOLLAUS();
    prog->A = 1;
    prog->HVA = 1;
    for (int line = 0; line < 16; line += 2) prog->N[line][1 + line % 5] = static_cast<uint8_t>(48 + line);
    prog->start_song_history();
  }

  // The command loop over the keys scripted so far, until it waits.
  void loop() {
    run([&] {
      while (prog->command_pass()) {
      }
    });
  }
  // The whole song as written to a file, with what a file does not carry.
  std::vector<uint8_t> whole_song() const {
    std::vector<uint8_t> bytes = song_image::encode(*prog, *prog);
    bytes.insert(bytes.end(), prog->NAME.begin(), prog->NAME.end());
    for (int t = 1; t <= 16; ++t) bytes.push_back(prog->ONOFF[t]);
    return bytes;
  }
  // A left click; what the click asks for is typed before the button is
  // let go.
  void click(int x, int y, const std::string& typed = "") {
    step([=](pc::Pc& p) {
      p.mouse.host_move(x, y);
      p.mouse.host_buttons(true, false);
    });
    type(typed);
    step([](pc::Pc& p) { p.mouse.host_buttons(false, false); });
  }
  std::string prompt_place() const { return text(48, 23, 23); }
  uint8_t cell(int page, int line, int track) const { return prog->N[(page - 1) * 16 + line][track]; }
};

TEST_F(UndoTest, EveryKindOfChangeIsUndoneAndRedoneWhole) {
  struct Case {
    const char* name;
    std::function<void()> prepare;  // before the history starts
    std::function<void()> action;
    const char* message;  // shown after the undo
  };
  auto none = [] {};
  const std::vector<Case> cases = {
      {"note", none, [this] { type("c4"); }, "Undo: note"},
      {"note off over a note", none, [this] { type(" "); }, "Undo: note"},
      {"table change", none, [this] { press(key::kInsert); }, "Undo: table change"},
      {"track switch", none, [this] { press(key::kF1 + 2); }, "Undo: track switch"},
      {"track switch by click", none, [this] { click(48 + 32 * 4, 24); }, "Undo: track switch"},
      {"page copy", none,
       [this] {
         press(key::kAltC);
         press(key::kPgDn);
         key(key::kEnter);
         key(key::kEsc);
       },
       "Undo: page copy"},
      {"arrangement", none,
       [this] {
         press(key::kAltB);
         press(key::kDown);
         press(key::kEnd);
         key(key::kEsc);
       },
       "Undo: arrangement"},
      {"routing", none,
       [this] {
         press(key::kAltM);
         press(key::kRight);
         key(key::kEsc);
       },
       "Undo: routing"},
      {"table speed and the row's table", none,
       [this] {
         press(key::kAltT);
         press(key::kPgDn);
         press(key::kRight);
         key(key::kEsc);
       },
       "Undo: tables"},
      {"sound picked for a channel", none,
       [this] {
         press(key::kAltT);
         key(key::kEnter);
         press(key::kDown);
         key(key::kEnter);
         key(key::kEsc);
       },
       "Undo: tables"},
      {"speed range", [this] { prog->MUTOS[1][10][1] = 3; }, [this] { press(key::kAltO); }, "Undo: table speed"},
      {"voice byte", none,
       [this] {
         press(key::kAltS);
         press(key::kRight);
         key(key::kEsc);
       },
       "Undo: voices"},
      {"song name", none, [this] { click(464, 8, "TUNE\r"); }, "Undo: song name"},
      {"MIDI programs", none,
       [this] {
         key(16);  // Ctrl-P
         press(key::kRight);
         press(key::kDown);
         press(key::kInsert);
         key(key::kEsc);
       },
       "Undo: MIDI programs"},
      {"delete", none,
       [this] {
         press(key::kAltD);
         type("y");
       },
       "Undo: delete song"},
      {"load",
       [this] {
         Program other(pc);
         other.NOLLAUS();
         other.N[40][3] = 60;
         other.KAMA[2] = 30;
         other.PALET[1] = 9;
         other.XB[4][2] = 0x55;
         write_file("editor/songdata/OTHER.sod", song_image::encode(other, other));
       },
       [this] {
         press(key::kAltL);
         key(key::kEnter);
       },
       "Undo: load"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    c.prepare();
    prog->start_song_history();
    const std::vector<uint8_t> before = whole_song();
    c.action();
    loop();
    const std::vector<uint8_t> after = whole_song();
    ASSERT_NE(after, before) << "the action changed the song";
    EXPECT_EQ(prog->song_history.undo_steps(), 1u) << "one action, one step";

    key(kCtrlZ);
    loop();
    EXPECT_EQ(whole_song(), before);
    EXPECT_EQ(prompt_place(), Console::padded(std::string(" ") + c.message, 23));
    key(kCtrlY);
    loop();
    EXPECT_EQ(whole_song(), after);
    EXPECT_EQ(prog->song_history.redo_steps(), 0u);
  }
}

TEST_F(UndoTest, UndoShowsThePlaceOfTheChangeAndSaysWhatWasUndone) {
  prog->SIVU = 3;
  prog->Y1 = 5;
  prog->X1 = 7;
  type("c4");
  press(key::kHome);
  key(kCtrlZ);
  loop();
  EXPECT_EQ(cell(3, 5, 7), 254);
  EXPECT_EQ(prog->SIVU, 3);
  EXPECT_EQ(prog->Y1, 5);
  EXPECT_EQ(prog->X1, 7);
  EXPECT_EQ(text(9, 23, 9), "  Page 3 ");
  EXPECT_EQ(attr(34, 10), 0x40) << "the cursor cell of line 5, track 7";
  EXPECT_EQ(prompt_place(), " Undo: note            ");
  EXPECT_EQ(attr(48, 23), 0x71) << "in the status line's colours";
  EXPECT_EQ(attr(70, 23), 0x71);

  // The next key's prompts clear it, as they clear each other.
  press(key::kDown);
  loop();
  EXPECT_EQ(prompt_place(), " Wait note or command  ");

  key(kCtrlZ);
  loop();
  EXPECT_EQ(prompt_place(), " Nothing to undo       ");
  key(kCtrlY);
  key(kCtrlY);
  loop();
  EXPECT_EQ(cell(3, 5, 7), 72);
  EXPECT_EQ(prompt_place(), " Nothing to redo       ");
}

TEST_F(UndoTest, ControlCodesAfterThePromptKeepTheirMeaning) {
  prog->PALET[2] = 0;  // a play is page 1, then END
  prog->start_song_history();
  prog->Y1 = 4;
  prog->X1 = 5;
  type("x");
  key(kCtrlZ);  // 26 after the prompt: back to the loop, which runs nothing
  loop();
  EXPECT_EQ(prog->Y1, 4);
  EXPECT_EQ(prog->X1, 5);
  EXPECT_EQ(prog->CH, kCtrlZ);
  type("x");
  key(kCtrlY);  // 25 after the prompt plays, as Alt-P does
  loop();
  EXPECT_EQ(prog->X1, 1) << "the player starts each row on track 1";
  EXPECT_EQ(prog->song_history.undo_steps(), 0u);
}

TEST_F(UndoTest, ANewChangeAfterUndoDropsTheRedoSteps) {
  type("c4d4");
  key(kCtrlZ);
  type("e4");
  key(kCtrlY);
  loop();
  EXPECT_EQ(cell(1, 0, 1), 72);
  EXPECT_EQ(cell(1, 1, 1), 76) << "e4 where d4 was";
  EXPECT_EQ(prompt_place(), " Nothing to redo       ");
  EXPECT_EQ(prog->song_history.undo_steps(), 2u);
}

TEST_F(UndoTest, UndoneNameReturnsToTheLoopWhichShowsTheNameAndRunsNoCommand) {
  prog->PALET[2] = 0;
  prog->X1 = 5;
  prog->start_song_history();
  click(464, 8, "TUNE\r");
  key(kCtrlY);  // nothing to redo: the editor stays
  key(kCtrlZ);
  loop();
  EXPECT_EQ(prog->NAME, "Temp");
  EXPECT_EQ(text(30, 1, 26), " Song name for edit : Temp");
  EXPECT_EQ(prompt_place(), " Undo: song name       ");
  key(kCtrlY);  // 25, and the loop must not take it for Alt-P
  loop();
  EXPECT_EQ(prog->NAME, "TUNE");
  EXPECT_EQ(prog->X1, 5) << "nothing was played";
  EXPECT_EQ(text(30, 1, 26), " Song name for edit : TUNE");
}

TEST_F(UndoTest, UndoNeverWritesAndMakesAWrittenSongDifferAgain) {
  prog->NAME = "SONG";
  prog->song_named = true;  // as a click on the name names it
  type("c4");
  press(key::kAltW);
  loop();
  const std::vector<uint8_t> file = read_file("editor/songdata/SONG.sod");
  ASSERT_FALSE(file.empty());
  ASSERT_FALSE(prog->song_needs_rescue());
  EXPECT_EQ(prog->song_history.undo_steps(), 1u) << "a write is no step";
  key(kCtrlZ);
  loop();
  EXPECT_EQ(cell(1, 0, 1), 48);
  EXPECT_TRUE(prog->song_needs_rescue());
  EXPECT_EQ(read_file("editor/songdata/SONG.sod"), file);
  key(kCtrlY);
  loop();
  EXPECT_FALSE(prog->song_needs_rescue());
}

TEST_F(UndoTest, PlayingMakesNoStep) {
  for (const uint8_t play_key : {key::kAltP, key::kAltR}) {
    SCOPED_TRACE(play_key);
    fresh();
    // Page 1 then END, with a table change that loads table 2's voices and
    // its speed.
    prog->PALET[2] = 0;
    prog->N[0][17] = 1;
    prog->N[0][18] = 2;
    prog->MUTOS[2][10][1] = 99;
    prog->start_song_history();
    type("c4");
    press(key::kHome);
    press(play_key);
    loop();
    ASSERT_EQ(prog->SPEED, 99) << "the table change was played";
    EXPECT_EQ(prog->song_history.undo_steps(), 1u);
    key(kCtrlZ);
    loop();
    EXPECT_EQ(prompt_place(), " Undo: note            ");
    EXPECT_EQ(cell(1, 0, 1), 48);
    EXPECT_EQ(prog->SPEED, 99) << "what playing set stays";
  }
}

// What a MIDI keyboard recorded while the song played live is one step,
// undone as a whole; the song needs a rescue until then.
TEST_F(UndoTest, ALiveRecordingIsOneStepOfItsOwn) {
  ProgramOptions options;
  options.play_live = options.record_live = true;
  make_program(options);
  prog->LOADER2();
  prog->NOLLAUS();
  prog->HVA = 1;
  prog->PALET[2] = 0;
  prog->X1 = 3;
  prog->start_song_history();
  const auto before = whole_song();
  press(key::kAltP);
  for (double ms : {400.0, 900.0, 1500.0}) host.at(host.now_ms() + ms, [](pc::Pc& p) { p.note_input.play(67, true); });
  loop();
  int recorded = 0;
  for (int row = 0; row < 16; ++row) recorded += prog->N[row][3] == 67;
  EXPECT_EQ(recorded, 3);
  EXPECT_TRUE(prog->song_needs_rescue());
  EXPECT_EQ(prog->song_history.undo_steps(), 1u);
  key(kCtrlZ);
  loop();
  EXPECT_NE(prompt_place().find("Undo: live recording"), std::string::npos) << prompt_place();
  EXPECT_EQ(whole_song(), before);
}

TEST_F(UndoTest, UndoneVoiceIsLoadedIntoItsChannel) {
  prog->XB[1][1] = 0x21;
  prog->start_song_history();
  press(key::kAltS);
  press(key::kRight);
  key(key::kEsc);
  loop();
  ASSERT_EQ(prog->XB[1][1], 0x22);
  const uint8_t db = prog->DB;
  fm.writes.clear();
  key(kCtrlZ);
  loop();
  std::vector<uint8_t> channel_1_writes;
  for (const FmWrite& w : fm.writes)
    if (w.reg == 0x20) channel_1_writes.push_back(w.value);
  EXPECT_EQ(channel_1_writes, std::vector<uint8_t>{0x21});
  EXPECT_EQ(prog->DB, db) << "the note preview keeps its channel";
}

TEST_F(UndoTest, AThousandNotesAndAHundredPageCopiesUndoBackToTheStart) {
  const std::vector<uint8_t> start = whole_song();
  const std::string notes = "cdefgab";
  for (int i = 0; i < 1000; ++i) type(std::string(1, notes[static_cast<size_t>(i % 7)]) + char('1' + i % 7));
  for (int i = 0; i < 100; ++i) {
    press(key::kAltC);
    key(key::kEnter);
    key(key::kEsc);
    press(key::kPgDn);
  }
  loop();
  ASSERT_EQ(prog->song_history.undo_steps(), 1100u);
  EXPECT_NE(whole_song(), start);
  for (int i = 0; i < 1100; ++i) key(kCtrlZ);
  loop();
  EXPECT_EQ(whole_song(), start);
  EXPECT_EQ(prog->song_history.redo_steps(), 1100u);
}

// The history on its own, over small songs of bytes.
TEST(UndoHistory, OldestStepsGoBeyondTheStepLimit) {
  UndoHistory history;
  std::vector<uint8_t> song(64, 0);
  history.start(song);
  const size_t steps = UndoHistory::kMaxSteps + 5;
  for (size_t i = 1; i <= steps; ++i) {
    song[i % 64] = static_cast<uint8_t>(i);
    ASSERT_TRUE(history.record(song, "note"));
  }
  EXPECT_EQ(history.undo_steps(), UndoHistory::kMaxSteps);
  while (history.undo()) {
  }
  std::vector<uint8_t> expected(64, 0);
  for (size_t i = 1; i <= 5; ++i) expected[i % 64] = static_cast<uint8_t>(i);
  EXPECT_EQ(history.song(), expected) << "the song after the five steps that were dropped";
}

TEST(UndoHistory, LargeStepsAreBoundedByMemoryButTheNewestStays) {
  UndoHistory history;
  std::vector<uint8_t> song(song_snapshot::kSize, 0);
  history.start(song);
  for (int i = 1; i <= 400; ++i) {
    std::fill(song.begin(), song.end(), static_cast<uint8_t>(i));
    history.record(song, "load");
  }
  EXPECT_LE(history.memory_bytes(), UndoHistory::kMaxStepBytes + 2 * song_snapshot::kSize + 4096);
  EXPECT_GT(history.undo_steps(), 100u);
  EXPECT_LT(history.undo_steps(), 400u);
  ASSERT_NE(history.undo(), nullptr);
  EXPECT_EQ(history.song(), std::vector<uint8_t>(song_snapshot::kSize, static_cast<uint8_t>(399)));
}

TEST(UndoHistory, NearChangesShareARunAndAnUnchangedSongMakesNoStep) {
  UndoHistory history;
  std::vector<uint8_t> song(100, 7);
  history.start(song);
  EXPECT_FALSE(history.record(song, "none"));
  song[10] = 1;
  song[14] = 1;  // within the join gap of 10
  song[60] = 1;  // far from both
  ASSERT_TRUE(history.record(song, "two runs"));
  const UndoHistory::Step* step = history.undo();
  ASSERT_NE(step, nullptr);
  ASSERT_EQ(step->runs.size(), 2u);
  EXPECT_EQ(step->runs[0].offset, 10u);
  EXPECT_EQ(step->runs[0].length, 5u);
  EXPECT_EQ(step->runs[1].offset, 60u);
  EXPECT_EQ(step->runs[1].length, 1u);
  EXPECT_EQ(history.song(), std::vector<uint8_t>(100, 7));
}

}  // namespace
}  // namespace test
