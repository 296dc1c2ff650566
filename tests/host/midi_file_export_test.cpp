// MIDI file export: mido reads the file; its note-ons fall where the
// render's own captures (the MIDI line's recording and the FM capture) put
// them, one MIDI track per sounding song track, FM notes on a channel of
// their own with a program from the sound's name, rows on 16th notes.
#include "host/render/midi_file_export.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "formats/song_image.h"
#include "host/entry.h"
#include "host/options.h"
#include "tests/host/host_drive_test.h"

namespace {

namespace fs = std::filesystem;

const char* const kReader = R"(import mido, sys
f = mido.MidiFile(sys.argv[1])
print('F', f.type, len(f.tracks), f.ticks_per_beat)
tempos, tick = [], 0
for m in f.tracks[0]:
    tick += m.time
    if m.type == 'set_tempo': tempos.append((tick, m.tempo))
def seconds(t):
    s, last, tempo = 0.0, 0, 500000
    for at, te in tempos:
        if at >= t: break
        s += mido.tick2second(at - last, f.ticks_per_beat, tempo)
        last, tempo = at, te
    return s + mido.tick2second(t - last, f.ticks_per_beat, tempo)
print('C', len(tempos))
for i, tr in enumerate(f.tracks[1:], 1):
    print('T', i, tr.name.replace(' ', '_'))
    tick = 0
    for m in tr:
        tick += m.time
        if m.type == 'program_change': print('P', i, m.program)
        if m.type == 'note_on' and m.velocity > 0: print('N', i, m.channel, m.note, tick, '%.5f' % seconds(tick))
t = 0.0
for m in mido.MidiFile(sys.argv[2]):
    t += m.time
    if m.type == 'note_on' and m.velocity > 0: print('R', m.note, '%.5f' % t)
)";

struct NoteOn {
  int track, channel, note, tick;
  double ms;
};

class MidiFileExportTest : public test::HostDriveTest {
 protected:
  // Runs mido over the export and the recording; its lines.
  std::vector<std::string> read_with_mido(const fs::path& exported, const fs::path& recorded) {
    std::ofstream(drive_path("read.py")) << kReader;
    const std::string command = "/usr/bin/python3 " + drive_path("read.py").string() + " " + exported.string() + " " +
                                recorded.string() + " 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::vector<std::string> lines;
    char line[256];
    while (pipe && std::fgets(line, sizeof line, pipe)) lines.emplace_back(line);
    if (pipe) ::pclose(pipe);
    return lines;
  }
};

TEST_F(MidiFileExportTest, NoteOnsFallOnTheRenderedOnsets) {
  std::vector<uint8_t> sound = {'S', 'B', 'I', 0x1A};
  sound.resize(52, 0);
  write_file("editor/sound/STRINGS.bn0", sound);
  prog->LOADER2();
  prog->NOLLAUS();
  prog->PALET[2] = 0;
  prog->KAMA[10] = 2;          // track 10 on MIDI channel 2; track 1 on FM channel 1
  prog->MUTOS[1][10][1] = 60;  // table 1 at speed 60, table 2 at 120
  prog->MUTOS[2][10][1] = 120;
  prog->N[0][17] = 1, prog->N[0][18] = 1;
  prog->N[8][17] = 1, prog->N[8][18] = 2;
  for (int line = 0; line < 16; line += 2) prog->N[line][1] = static_cast<uint8_t>(48 + line);
  for (int line = 1; line < 16; line += 4) prog->N[line][10] = static_cast<uint8_t>(72 + line);
  write_file("TUNE.sod", song_image::encode(*prog, *prog));

  const fs::path mid = drive_path("tune.mid"), rec = drive_path("rec.mid"), dro = drive_path("rec.dro");
  std::vector<std::string> args = {"sambrelovintrax",
                                   "--render=" + drive_path("TUNE.sod").string(),
                                   "--out=" + mid.string(),
                                   "--midi-record=" + rec.string(),
                                   "--opl-record=" + dro.string(),
                                   "--mid-fm-notes=written",
                                   "--root=" + root.string()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(host::render_song(host::parse_options(static_cast<int>(argv.size()), argv.data())), 0);
  ::testing::internal::GetCapturedStderr();

  std::map<int, std::string> names;
  std::map<int, int> programs;
  std::vector<NoteOn> notes;
  std::vector<std::pair<int, double>> recorded;  // note, ms
  int format = -1, tracks = 0, per_quarter = 0, tempo_changes = 0;
  for (const std::string& line : read_with_mido(mid, rec)) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "F") in >> format >> tracks >> per_quarter;
    if (kind == "C") in >> tempo_changes;
    if (kind == "T") {
      int i = 0;
      in >> i >> names[i];
    }
    if (kind == "P") {
      int i = 0;
      in >> i >> programs[i];
    }
    if (kind == "N") {
      NoteOn n{};
      double s = 0;
      in >> n.track >> n.channel >> n.note >> n.tick >> s;
      n.ms = 1000 * s;
      notes.push_back(n);
    }
    if (kind == "R") {
      int note = 0;
      double s = 0;
      in >> note >> s;
      recorded.emplace_back(note, 1000 * s);
    }
    if (kind != "F" && kind != "C" && kind != "T" && kind != "P" && kind != "N" && kind != "R") ADD_FAILURE() << line;
  }
  EXPECT_EQ(format, 1);
  ASSERT_EQ(tracks, 3) << "the tempo track, track 1 and track 10";
  EXPECT_EQ(per_quarter, host::MidiFileExport::kTicksPerQuarter);
  EXPECT_EQ(tempo_changes, 2) << "the row delay of each table's speed";
  EXPECT_EQ(names[1], "Track_1_(FM_1)");
  EXPECT_EQ(names[2], "Track_10");
  EXPECT_EQ(programs[1], 48) << "the strings of FM channel 1";

  // The FM capture's key-ons, in milliseconds of the render.
  const std::vector<uint8_t> capture = read_file("rec.dro");
  std::vector<double> key_on_ms;
  double ms = 0;
  for (size_t i = 26u + capture[25]; i + 1 < capture.size(); i += 2) {
    if (capture[i] == capture[23]) {
      ms += capture[i + 1] + 1;
    } else if (capture[i] == capture[24]) {
      ms += (capture[i + 1] + 1) * 256.0;
    } else if (capture[26 + capture[i]] == 0xB0 && (capture[i + 1] & 0x20)) {
      key_on_ms.push_back(ms);
    }
  }
  std::vector<NoteOn> fm, midi;
  for (const NoteOn& n : notes) (n.track == 1 ? fm : midi).push_back(n);
  ASSERT_EQ(fm.size(), key_on_ms.size());
  ASSERT_EQ(fm.size(), 8u);
  for (size_t k = 0; k < fm.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(fm[k].note, 48 + 2 * static_cast<int>(k)) << "the song's note byte";
    EXPECT_NE(fm[k].channel, 1) << "not the channel of a MIDI track";
    EXPECT_NE(fm[k].channel, 9) << "not the drum channel";
    EXPECT_EQ(fm[k].tick, 2 * static_cast<int>(k) * host::MidiFileExport::kTicksPerRow) << "a 16th note a row";
    EXPECT_NEAR(fm[k].ms, key_on_ms[k], 1.0);
  }
  ASSERT_EQ(midi.size(), recorded.size());
  ASSERT_EQ(midi.size(), 4u);
  for (size_t k = 0; k < midi.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(midi[k].channel, 1);
    EXPECT_EQ(midi[k].note, recorded[k].first);
    EXPECT_EQ(midi[k].tick, (1 + 4 * static_cast<int>(k)) * host::MidiFileExport::kTicksPerRow);
    EXPECT_NEAR(midi[k].ms, recorded[k].second, 1.0);
  }
}

// The note messages of chunk `index` of a Standard MIDI File (0 the tempo
// track), each as "on N" or "off N".
std::vector<std::string> notes_in_chunk(const std::vector<uint8_t>& file, int index) {
  size_t at = 14;
  for (int k = 0; k < index && at + 8 <= file.size(); ++k)
    at += 8 + (size_t{file[at + 4]} << 24 | size_t{file[at + 5]} << 16 | size_t{file[at + 6]} << 8 | file[at + 7]);
  if (at + 8 > file.size()) return {"no chunk " + std::to_string(index)};
  const size_t end = at + 8 + (size_t{file[at + 6]} << 8 | file[at + 7]);
  std::vector<std::string> notes;
  auto number = [&](size_t& i) {
    size_t n = 0;
    while (i < end && (file[i] & 0x80)) n = n << 7 | (file[i++] & 0x7F);
    return i < end ? n << 7 | file[i++] : n;
  };
  for (size_t i = at + 8; i < end;) {
    number(i);  // the delta time
    const uint8_t status = file[i++];
    if (status == 0xFF) {
      ++i;
      i += number(i);
      continue;
    }
    const uint8_t type = status & 0xF0;
    const size_t data = type == 0xC0 || type == 0xD0 ? 1 : 2;
    if (type == 0x90 || type == 0x80)
      notes.push_back((type == 0x90 && file[i + 1] > 0 ? "on " : "off ") + std::to_string(file[i]));
    i += data;
  }
  return notes;
}

// The player turns off a MIDI track's last note and the note it held on
// every new note and note off, whether they sound or not: the file keeps
// one note-off for each note that sounded, none for note 0 before the
// first note, none twice.
TEST(MidiFileExport, NoteOffsOnlyForSoundingNotes) {
  host::MidiFileExport out;
  out.current_track = [] { return 10; };
  const std::vector<std::vector<uint8_t>> rows = {
      {0x82, 0, 0, 0x82, 0, 0, 0x92, 60, 0x40},              // C 4 after the start: LAST and X3 are 0
      {},                                                    // continue: X3 takes 60
      {0x82, 60, 0, 0x82, 60, 0},                            // note off
      {0x82, 60, 0, 0x82, 60, 0, 0x92, 62, 0x40},            // D 4
      {0x82, 62, 0, 0x82, 60, 0, 0x92, 64, 0x40},            // E 4
      {0x92, 64, 0, 0x82, 64, 0, 0x82, 60, 0},               // a note-on of velocity 0 is an off as well
      {0x82, 64, 0, 0x82, 60, 0, 0x82, 64, 0, 0x82, 60, 0},  // the closing rows
  };
  double ms = 0;
  for (const auto& row : rows) {
    for (uint8_t byte : row) out.midi_byte(ms, byte);
    ms += 100;
    out.row_end(ms);
  }
  EXPECT_EQ(notes_in_chunk(out.file("T"), 1),
            (std::vector<std::string>{"on 60", "off 60", "on 62", "off 62", "on 64", "off 64"}));
}

TEST(MidiFileExport, ProgramsFromSoundNames) {
  const std::pair<const char*, int> cases[] = {{"PIANO1", 0},   {"EPIANO", 4}, {"SYNBASS", 38}, {"BASS1", 33},
                                               {"STRINGS", 48}, {"FLUTE", 73}, {"ZAP", 0},      {"", 0}};
  for (const auto& [name, program] : cases) EXPECT_EQ(host::MidiFileExport::program_for(name), program) << name;
}

}  // namespace
