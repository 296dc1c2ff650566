// Notes from a MIDI keyboard: typed into the pattern editor as note texts,
// dropped anywhere else; through a real JACK server on its dummy backend.
#include "host/midi/midi_input.h"

#include <poll.h>
#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "host/midi/midi_ports.h"
#include "tests/host/host_drive_test.h"
#include "tests/host/jack_server.h"

namespace test {
namespace {

TEST(NoteInputTest, NotesBecomeTheKeysOfTheirNoteTexts) {
  const std::vector<std::pair<int, std::string>> cases = {{24, "C0"}, {60, "C3"},  {61, "C#3"}, {70, "A#3"}, {71, "B3"},
                                                          {72, "C4"}, {120, "C8"}, {23, ""},    {121, ""},   {10, ""}};
  for (const auto& [note, keys] : cases) EXPECT_EQ(pc::note_keys(note), keys) << note;
}

TEST(NoteInputTest, AClosedGateOrAFullBufferDropsTheWholeNote) {
  pc::KeyboardBuffer keyboard;
  pc::NoteInput input;
  EXPECT_FALSE(input.type_note(keyboard, 60)) << "closed";
  EXPECT_EQ(keyboard.size(), 0u);
  input.set_open(true);
  EXPECT_FALSE(input.type_note(keyboard, 10)) << "no note text";
  while (keyboard.room() > 2) keyboard.push_char('x');
  EXPECT_FALSE(input.type_note(keyboard, 61)) << "C#3 needs three keys";
  EXPECT_EQ(keyboard.room(), 2u);
  EXPECT_TRUE(input.type_note(keyboard, 60));
  EXPECT_EQ(keyboard.room(), 0u);
}

// A JACK server of the test's own on the dummy backend, and a client that
// plays into the program's MIDI input port.
class MidiInputTest : public HostDriveTest {
 protected:
  void SetUp() override {
    if (!DummyJackServer::installed()) GTEST_SKIP() << "jackd is not installed";
    // Long periods: a starved dummy server at short ones has been seen to
    // lose its frame clock, and messages with it.
    server_ = std::make_unique<DummyJackServer>("midi-in-test", 1024);
    ASSERT_TRUE(server_->ready()) << "jackd did not start";
    std::string error;
    input_ = host::open_midi_input("jack", error);
    ASSERT_TRUE(input_) << error;
    keyboard_ = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, "test-keyboard");
    const std::string ours = input_->description().substr(std::string("JACK port ").size());
    for (unsigned i = 0; i < keyboard_->getPortCount(); ++i)
      if (keyboard_->getPortName(i) == ours) keyboard_->openPort(i, "out");
    ASSERT_TRUE(keyboard_->isPortOpen()) << "no port " << ours;
    prog->NOLLAUS();
    prog->HVA = 1;
    prog->INITIALIZE();
    prog->SIVU = 1, prog->Y1 = 0, prog->X1 = 1;
  }
  void TearDown() override {
    keyboard_.reset();
    input_.reset();
    server_.reset();
  }
  void send(std::vector<unsigned char> message) { keyboard_->sendMessage(&message); }
  // Waits until the input has something, then offers it to the PC; again
  // until a note was typed or `tries` arrivals brought none.
  bool deliver_arrivals(pc::Pc& p, int tries = 3) {
    for (int i = 0; i < tries; ++i) {
      struct pollfd fd = {input_->wake_fd(), POLLIN, 0};
      if (::poll(&fd, 1, std::chrono::milliseconds(kGenerousWait).count()) <= 0) return false;
      if (host::deliver_midi_notes(*input_, p)) return true;
    }
    return false;
  }
  // A step of the script: the keyboard plays, the PC takes what arrives.
  void play(std::vector<std::vector<unsigned char>> messages) {
    step([this, messages](pc::Pc& p) {
      for (const auto& m : messages) send(m);
      EXPECT_TRUE(deliver_arrivals(p)) << "nothing typed";
    });
  }
  std::unique_ptr<host::MidiInput> input_;
  std::unique_ptr<RtMidiOut> keyboard_;
  std::unique_ptr<DummyJackServer> server_;
};

TEST_F(MidiInputTest, NoteOnsAreEnteredAsTypedNotesWithTheirPreviews) {
  const auto song_before = prog->N;
  play({{0x90, 60, 100}});
  play({{0x80, 60, 0}, {0x93, 10, 90}, {0x90, 61, 0}, {0x95, 61, 64}});  // note-offs and note 10 do nothing
  play({{0x9F, 72, 1}});
  EXPECT_FALSE(run([&] { prog->EDIT1(); })) << "the editor still waits";
  EXPECT_EQ(prog->N[0][1], 60);
  EXPECT_EQ(prog->N[1][1], 61);
  EXPECT_EQ(prog->N[2][1], 72);
  EXPECT_EQ(prog->Y1, 3);
  auto song_after = prog->N;
  for (int row = 0; row < 3; ++row) song_after[row][1] = song_before[row][1];
  EXPECT_TRUE(song_after == song_before) << "only the three cells changed";
  const std::vector<FmWrite> from_midi = fm.writes;

  // The same notes typed on the keyboard make the same previews.
  fm.writes.clear();
  make_program();
  prog->NOLLAUS();
  prog->HVA = 1;
  prog->INITIALIZE();
  prog->SIVU = 1, prog->Y1 = 0, prog->X1 = 1;
  fm.writes.clear();
  type("c3c#3c4");
  run([&] { prog->EDIT1(); });
  ASSERT_FALSE(fm.writes.empty());
  EXPECT_TRUE(fm.writes == from_midi) << "previews as for typed notes";
}

TEST_F(MidiInputTest, ANoteOutsideThePatternEditorIsDroppedNotKept) {
  const auto song_before = prog->N;
  step([this](pc::Pc& p) {
    send({0x90, 64, 100});
    struct pollfd fd = {input_->wake_fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&fd, 1, std::chrono::milliseconds(kGenerousWait).count()), 1) << "the note arrives";
    EXPECT_FALSE(host::deliver_midi_notes(*input_, p)) << "the table editor takes no note";
  });
  key(key::kEsc);
  ASSERT_TRUE(run([&] { prog->EXTENDED(); }));
  EXPECT_EQ(pc.keyboard.size(), 0u);
  EXPECT_FALSE(run([&] { prog->EDIT1(); }));
  EXPECT_TRUE(prog->N == song_before);
}

TEST(MidiInputNoticeTest, EachInputSaysWhatItIs) {
  std::string error;
  EXPECT_EQ(host::open_midi_input("none", error), nullptr);
  EXPECT_EQ(host::midi_input_notice("none", nullptr, error), std::string(28, ' ') + "MIDI in: off");
  setenv("JACK_DEFAULT_SERVER", "midi-in-none-running", 1);
  setenv("JACK_NO_START_SERVER", "1", 1);
  EXPECT_EQ(host::open_midi_input("jack", error), nullptr);
  EXPECT_EQ(host::midi_input_notice("jack", nullptr, error),
            std::string(28, ' ') + "MIDI in: no JACK server running, not used");
  if (!std::filesystem::exists("/dev/snd/seq")) {
    error.clear();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(host::open_midi_input("alsa", error), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the library's words are the notice's only";
    EXPECT_NE(error.find("ALSA"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace test
