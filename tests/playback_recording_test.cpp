// What the player sends, row by row, held against recordings kept in
// tests/recordings/: each bundled demo song and a few small songs made
// here, loaded with Alt-L after a reset and played on the virtual clock.
// A line of a recording is one played row: its time from the start in ms,
// its arrangement entry, page and line, then the FM register writes
// (register=value) and the MIDI bytes it sent, in hex; the last line holds
// what the end of playing sent.
//
// A change that is meant to alter what is played writes the recordings
// anew: SAMBRE_REGENERATE_RECORDINGS=1 build/tests/sambre_tests
// --gtest_filter='PlaybackRecording*' (then read the diff before it goes in).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "formats/song_image.h"
#include "tests/harness.h"

namespace {

const std::string kRecordings = std::string(SAMBRE_SOURCE_DIR) + "/tests/recordings/";
const std::string kBundledDrive = SAMBRE_BUNDLED_DRIVE;

std::vector<uint8_t> read_host_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string hex(unsigned value) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

// The words of a line after its label (what comes before the colon).
std::vector<std::string> items(const std::string& line) {
  std::istringstream words(line.substr(line.find(':') + 1));
  std::vector<std::string> out;
  for (std::string word; words >> word;) out.push_back(word);
  return out;
}

// Where a played line first departs from its recorded line, in words.
std::string difference(const std::string& recorded, const std::string& played) {
  const std::string recorded_label = recorded.substr(0, recorded.find(':'));
  const std::string played_label = played.substr(0, played.find(':'));
  if (recorded_label != played_label) return "played as \"" + played_label + "\", recorded \"" + recorded_label + "\"";
  const std::vector<std::string> want = items(recorded), got = items(played);
  std::string part = "item";
  int number = 0;  // of the item within its part
  for (size_t i = 0; i < want.size() || i < got.size(); ++i) {
    const std::string w = i < want.size() ? want[i] : "nothing";
    const std::string g = i < got.size() ? got[i] : "nothing";
    if (w == g && (w == "fm" || w == "midi")) {
      part = w == "fm" ? "FM write" : "MIDI byte";
      number = 0;
      continue;
    }
    ++number;
    if (w != g) return part + " " + std::to_string(number) + " played " + g + ", recorded " + w;
  }
  return "";
}

// A note cell: "C-4", "C#4" a note, "..." the note sounds on, "---" off.
uint8_t cell(const std::string& text) {
  if (text == "...") return song_byte::kContinue;
  if (text == "---") return song_byte::kNoteOff;
  static const std::string kLetters = "C D EF G A B";
  const int semitone = static_cast<int>(kLetters.find(text[0])) + (text[1] == '#' ? 1 : 0);
  return static_cast<uint8_t>(song_byte::kLowestNote + 12 * (text[2] - '0') + semitone);
}

// A song made for the recordings: written into a program just reset.
struct MadeSong {
  Program& p;
  // A track's 16 cells of one page, as texts.
  void track(int page, int track, const std::string& cells) {
    std::istringstream texts(cells);
    int line = 0;
    for (std::string text; texts >> text && line < 16; ++line) p.N[(page - 1) * 16 + line][track] = cell(text);
  }
  void table_change(int page, int line, uint8_t table) {
    p.N[(page - 1) * 16 + line][17] = song_byte::kTableChange;
    p.N[(page - 1) * 16 + line][18] = table;
  }
  void table(int number, std::vector<uint8_t> sounds, uint8_t speed) {
    for (size_t h = 1; h <= sounds.size(); ++h) p.MUTOS[static_cast<size_t>(number)][h][1] = sounds[h - 1];
    p.MUTOS[static_cast<size_t>(number)][10][1] = speed;
  }
  void arrangement(std::vector<int8_t> entries) {
    for (size_t k = 0; k < entries.size(); ++k) p.PALET[static_cast<int>(k) + 1] = entries[k];
  }
};

// Two pages to END: FM and MIDI tracks, held notes and note-offs, a table
// change at the start, one mid-page with another speed, one naming no
// table (ignored), a track routed nowhere, notes in the closing rows.
void end_song(MadeSong s) {
  s.table(1, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 150);
  s.table(2, {10, 11, 12, 13, 14, 15, 16, 17, 18}, 200);
  s.p.KAMA[10] = 10;  // drums
  s.p.KAMA[13] = 1;   // a piano on MIDI channel 1
  s.p.KAMA[14] = 0;   // no output: sounds nothing
  s.table_change(1, 0, 1);
  s.table_change(1, 8, 2);
  s.table_change(2, 4, 101);
  s.track(1, 1, "C-4 ... ... --- E-4 ... G-4 --- C-5 ... ... ... --- --- A#4 ---");
  s.track(1, 2, "C-2 --- C-2 --- G-1 --- G-1 --- F-1 ... ... ... ... ... ... ---");
  s.track(1, 10, "C-1 --- F#1 --- D-1 --- F#1 --- C-1 --- F#1 --- D-1 --- F#1 ---");
  s.track(1, 13, "C-3 ... E-3 ... G-3 ... C-4 ... --- --- E-4 ... ... ... ... ...");
  s.track(1, 14, "C-4 --- C-4 --- C-4 --- C-4 --- C-4 --- C-4 --- C-4 --- C-4 ---");
  s.track(2, 1, "D-4 ... F-4 ... A-4 ... ... ... B-4 --- G-4 ... ... ... ... ...");
  s.track(2, 3, "D-3 ... ... ... ... ... ... ... ... ... ... ... ... ... ... ...");
  s.track(2, 13, "D-3 ... ... ... ... ... ... ... ... ... ... ... ... ... ... ...");
  s.track(125, 1, "--- --- --- --- --- --- --- --- --- --- --- --- --- C-5 ... ---");
  s.track(125, 13, "--- --- --- --- --- --- --- --- --- --- --- --- --- C-4 --- ---");
  s.arrangement({1, 2, song_byte::kEnd});
}

// Page 2, then page 1, then RPT: the first entry again after a table
// change has changed the voices and the speed.
void repeat_song(MadeSong s) {
  s.table(1, {20, 21, 22, 23, 24, 25, 26, 27, 28}, 120);
  s.table(2, {30, 31, 32, 33, 34, 35, 36, 37, 38}, 180);
  s.table_change(1, 0, 2);
  s.table_change(2, 0, 1);
  s.track(1, 1, "E-4 ... G-4 ... --- --- B-4 ... E-5 --- --- --- D-5 ... ... ---");
  s.track(1, 9, "E-2 ... ... ... ... ... ... ... B-1 ... ... ... ... ... ... ...");
  s.track(2, 1, "A-4 --- C-5 --- E-5 --- C-5 --- A-4 --- C-5 --- E-5 --- A-5 ---");
  s.track(2, 9, "A-1 ... ... ... ... ... ... ... E-2 ... ... ... ... ... ... ...");
  s.arrangement({2, 1, song_byte::kRepeat});
}

// MIDI alone on several channels, a note that sounds on across the page
// (its note-off after the continue cells), and an arrangement that ends on
// an entry neither a page nor RPT, as END does.
void midi_song(MadeSong s) {
  for (int t = 1; t <= 9; ++t) s.p.KAMA[t] = static_cast<uint8_t>(t);
  s.p.KAMA[16] = 16;
  s.track(1, 1, "C-4 ... ... ... ... ... ... ... ... ... ... ... ... ... ... ...");
  s.track(1, 2, "E-4 --- G-4 --- E-4 --- G-4 --- E-4 --- G-4 --- E-4 --- G-4 ---");
  s.track(1, 9, "C-8 --- C-0 --- C-8 --- C-0 --- --- --- --- --- --- --- --- ---");
  s.track(1, 16, "C-2 ... ... --- C#2 ... ... --- D-2 ... ... --- D#2 ... ... ---");
  s.track(2, 1, "--- --- --- --- F-4 ... ... ... ... ... ... ... ... ... ... ...");
  s.track(2, 16, "E-2 ... ... ... ... ... ... ... ... ... ... ... ... ... ... ...");
  s.arrangement({1, 2, 127});
}

struct Recorded {
  const char* name;                    // the song file's name part, and the recording's
  std::function<void(MadeSong)> make;  // empty: a bundled demo song
  size_t row_limit;                    // playing stops after this many rows, as the end of the program stops it
};

std::ostream& operator<<(std::ostream& os, const Recorded& r) { return os << r.name; }

class PlaybackRecording : public test::ProgramTest, public ::testing::WithParamInterface<Recorded> {
 protected:
  // The bundled drive's sounds, and the song alone in the song folder, so
  // that the loader's first line is the song.
  void put_song() {
    for (const auto& entry : std::filesystem::directory_iterator(kBundledDrive + "/editor/sound"))
      write_file("editor/sound/" + entry.path().filename().string(), read_host_file(entry.path()));
    const Recorded& song = GetParam();
    const std::string file = std::string("editor/songdata/") + song.name + ".sod";
    if (!song.make) {
      write_file(file, read_host_file(kBundledDrive + "/" + file));
      return;
    }
    reset();
    song.make(MadeSong{*prog});
    write_file(file, song_image::encode(*prog, *prog));
    make_program();  // each song plays in a program just started
  }

  // As start-up does: the drive from editor.dat, then the reset.
  void reset() {
    prog->LOADER2();
    prog->NOLLAUS();
  }

  // The recording of one play of the song, after a reset and its load.
  std::vector<std::string> record() {
    reset();
    key(13);
    EXPECT_TRUE(run([&] { prog->DISKL(); }));
    EXPECT_EQ(prog->NAME, GetParam().name) << "the song did not load";
    fm.writes.clear();
    midi.bytes.clear();
    const double start_ms = host.now_ms();
    std::vector<std::string> lines;
    host.on_wait = [&](pc::Pc& p) {
      // The row delay begins: the row is over.
      const int row = prog->COUNTER1;
      lines.push_back("row " + std::to_string(lines.size() + 1) + " at " + time_text(p.now_ms() - start_ms) +
                      " entry " + std::to_string(prog->PG) + " page " + std::to_string(row / 16 + 1) + " line " +
                      std::to_string(row % 16) + ":" + sent_since_last());
      if (lines.size() == GetParam().row_limit) throw pc::HostStop{0};
    };
    run([&] { prog->PLAY(); });
    host.on_wait = nullptr;
    lines.push_back("end:" + sent_since_last());
    return lines;
  }

 private:
  static std::string time_text(double ms) {
    std::ostringstream text;
    text << ms;
    return text.str();
  }

  // The FM writes and MIDI bytes sent since the last call.
  std::string sent_since_last() {
    std::string text;
    if (fm_seen_ < fm.writes.size()) text += " fm";
    for (; fm_seen_ < fm.writes.size(); ++fm_seen_)
      text += " " + hex(fm.writes[fm_seen_].reg) + "=" + hex(fm.writes[fm_seen_].value);
    if (midi_seen_ < midi.bytes.size()) text += " midi";
    for (; midi_seen_ < midi.bytes.size(); ++midi_seen_) text += " " + hex(midi.bytes[midi_seen_]);
    return text;
  }
  size_t fm_seen_ = 0, midi_seen_ = 0;
};

TEST_P(PlaybackRecording, SendsWhatItsRecordingHolds) {
  put_song();
  const std::vector<std::string> played = record();
  ASSERT_FALSE(HasFailure()) << "the song did not load and play";
  const std::string path = kRecordings + GetParam().name + ".txt";
  if (std::getenv("SAMBRE_REGENERATE_RECORDINGS")) {
    std::ofstream out(path, std::ios::trunc);
    for (const std::string& line : played) out << line << "\n";
    ASSERT_TRUE(out.flush()) << "cannot write " << path;
    std::printf("wrote %s: %zu lines\n", path.c_str(), played.size());
    return;
  }
  const std::vector<std::string> recorded = read_lines(path);
  ASSERT_FALSE(recorded.empty()) << "no recording " << path;
  for (size_t i = 0; i < recorded.size() || i < played.size(); ++i) {
    const std::string want = i < recorded.size() ? recorded[i] : "(the recording ends)";
    const std::string got = i < played.size() ? played[i] : "(playing ended)";
    if (want == got) continue;
    FAIL() << GetParam().name << ": " << want.substr(0, want.find(':')) << " differs: " << difference(want, got)
           << "\n  recorded: " << want << "\n  played:   " << got;
  }
}

INSTANTIATE_TEST_SUITE_P(Songs, PlaybackRecording,
                         ::testing::Values(Recorded{"DEMO1", nullptr, 400},  // to END
                                           Recorded{"DEMO2", nullptr, 144},  // one pass, RPT, its first page
                                           Recorded{"ENDSONG", end_song, 100}, Recorded{"RPTSONG", repeat_song, 80},
                                           Recorded{"MIDISONG", midi_song, 100}),
                         [](const ::testing::TestParamInfo<Recorded>& info) { return std::string(info.param.name); });

}  // namespace
