// Writes the demo songs of the bundled drive. The songs are written here as
// note texts, one line of 16 cells per track and page ("C-4" a note, "C#4"
// a sharp, "..." holds the note, "---" note off); the FM sounds are named
// from the sound bank and become sound numbers by their line in it.
//
//   make_demo_songs <sound_bank.txt> <song folder>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/song_image.h"

namespace {

using Voice = std::array<uint8_t, 11>;

// The sound bank: sound number = order of the instrument lines.
class Bank {
 public:
  explicit Bank(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string name;
      if (!(fields >> name) || name[0] == '#') continue;
      Voice voice{};
      for (uint8_t& byte : voice) {
        std::string hex;
        if (!(fields >> hex)) throw std::runtime_error("short bank line: " + line);
        byte = static_cast<uint8_t>(std::stoul(hex, nullptr, 16));
      }
      numbers_[name] = static_cast<int>(voices_.size());
      voices_.push_back(voice);
    }
  }
  int number(const std::string& name) const {
    auto it = numbers_.find(name);
    if (it == numbers_.end()) throw std::runtime_error("no sound " + name + " in the bank");
    return it->second;
  }
  const Voice& voice(const std::string& name) const { return voices_[static_cast<size_t>(number(name))]; }

 private:
  std::map<std::string, int> numbers_;
  std::vector<Voice> voices_;
};

// Note byte of a cell text: 24 + 12 x octave + semitone, 255 hold, 254 off.
uint8_t note_byte(const std::string& cell) {
  if (cell == "...") return 255;
  if (cell == "---") return 254;
  static const std::map<char, int> semitones{{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
  if (cell.size() != 3 || !semitones.count(cell[0]) || (cell[1] != '-' && cell[1] != '#') || cell[2] < '0' ||
      cell[2] > '8')
    throw std::runtime_error("not a note: " + cell);
  return static_cast<uint8_t>(24 + 12 * (cell[2] - '0') + semitones.at(cell[0]) + (cell[1] == '#' ? 1 : 0));
}

struct TrackLine {
  int track;
  std::string cells;  // 16 cells
};

struct Page {
  int table;  // table change on line 0, or 0 for none
  std::vector<TrackLine> tracks;
};

struct Table {
  int number;
  std::array<const char*, 9> sounds;  // FM channels 1..9
  int speed;
};

struct DemoSong {
  const char* file;
  std::map<int, int> routing;  // track -> output, where it differs from the reset
  std::vector<Table> tables;
  std::vector<Page> pages;
  std::vector<int> arrangement;  // pages, then END (0) or RPT (126)
};

// A note held for the whole page.
std::string held(const std::string& note) {
  std::string cells = note;
  for (int i = 1; i < 16; ++i) cells += " ...";
  return cells;
}

// Song data as a reset leaves them.
void reset_song(SongState& song, SoundState& sound) {
  for (int r = -1; r <= 2000; ++r) song.N[r].fill(254);
  for (int k = 1; k <= 249; ++k) song.PALET[k] = static_cast<int8_t>(k < 125 ? k : 125);
  song.PALET[250] = 125;
  for (int t = 1; t <= 16; ++t) song.KAMA[t] = static_cast<uint8_t>(t <= 9 ? t + 16 : t);
  for (auto& table : song.MUTOS) {
    for (int h = 1; h <= 9; ++h) table[static_cast<size_t>(h)][1] = 0;
    table[10][1] = 40;
  }
  song.SPEED = 80;
  song.OCTAVE = 4;
  for (auto& voice : sound.XB) voice.fill(0);
}

void build(const DemoSong& demo, const Bank& bank, SongState& song, SoundState& sound) {
  reset_song(song, sound);
  for (auto [track, output] : demo.routing) song.KAMA[track] = static_cast<uint8_t>(output);
  for (const Table& table : demo.tables) {
    auto& slots = song.MUTOS[static_cast<size_t>(table.number)];
    for (size_t h = 1; h <= 9; ++h) slots[h][1] = static_cast<uint8_t>(bank.number(table.sounds[h - 1]));
    slots[10][1] = static_cast<uint8_t>(table.speed);
  }
  // The first table's voices are on the chip from the load on.
  const Table& first = demo.tables.front();
  song.SPEED = static_cast<uint8_t>(first.speed);
  for (size_t n = 1; n <= 9; ++n) {
    const Voice& voice = bank.voice(first.sounds[n - 1]);
    for (int k = 1; k <= 11; ++k) sound.XB[n][k] = voice[static_cast<size_t>(k - 1)];
  }
  for (size_t p = 0; p < demo.pages.size(); ++p) {
    const int row0 = static_cast<int>(p) * 16;
    const Page& page = demo.pages[p];
    if (page.table != 0) {
      song.N[row0][17] = 1;
      song.N[row0][18] = static_cast<uint8_t>(page.table);
    }
    for (const TrackLine& line : page.tracks) {
      std::istringstream cells(line.cells);
      std::string cell;
      int l = 0;
      while (cells >> cell) {
        if (l == 16) throw std::runtime_error(std::string(demo.file) + ": more than 16 cells");
        song.N[row0 + l++][line.track] = note_byte(cell);
      }
      if (l != 16) throw std::runtime_error(std::string(demo.file) + ": fewer than 16 cells: " + line.cells);
    }
  }
  for (size_t k = 0; k < demo.arrangement.size(); ++k)
    song.PALET[static_cast<int>(k) + 1] = static_cast<int8_t>(demo.arrangement[k]);
  song.LOPPU = static_cast<uint8_t>(demo.pages.size());
}

// Tracks of both songs: 1..6 FM channels 1..6 (lead, bass, three pad
// voices, a counter line); 10..12 General MIDI drums on channel 10 (kick,
// snare, hi-hat); 13 a MIDI piano.
constexpr int kLead = 1, kBass = 2, kPad1 = 3, kPad2 = 4, kPad3 = 5, kCounter = 6;
constexpr int kKick = 10, kSnare = 11, kHat = 12, kPiano = 13;
const std::map<int, int> kRouting{{kSnare, 10}, {kHat, 10}, {kPiano, 1}};

std::vector<TrackLine> pad(const char* low, const char* middle, const char* high) {
  return {{kPad1, held(low)}, {kPad2, held(middle)}, {kPad3, held(high)}};
}

std::vector<TrackLine> with(std::vector<TrackLine> lines, const std::vector<TrackLine>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// "Sunny": C, G, Am, F in four bars, again louder, and an ending chord.
DemoSong sunny() {
  const std::vector<TrackLine> beat{
      {kKick, "C-1 --- --- --- --- --- --- --- C-1 --- C-1 --- --- --- --- ---"},
      {kSnare, "--- --- --- --- D-1 --- --- --- --- --- --- --- D-1 --- --- ---"},
      {kHat, "F#1 --- F#1 --- F#1 --- F#1 --- F#1 --- F#1 --- F#1 --- A#1 ---"},
  };
  auto bar = [&](int table, const char* lead, const char* bass, std::vector<TrackLine> chord, const char* piano,
                 const char* counter) {
    std::vector<TrackLine> lines = with(chord, beat);
    lines.push_back({kLead, lead});
    lines.push_back({kBass, bass});
    lines.push_back({kPiano, piano});
    if (counter) lines.push_back({kCounter, counter});
    return Page{table, lines};
  };
  DemoSong song{"DEMO1.sod", kRouting, {}, {}, {}};
  song.tables = {
      {1, {"FLUTE", "BASS1", "STRINGS", "STRINGS", "STRINGS", "MARIMBA", "PIANO1", "PIANO1", "PIANO1"}, 150},
      {2, {"BRASS1", "SYNBASS", "ORGAN1", "ORGAN1", "ORGAN1", "VIBES", "PIANO1", "PIANO1", "PIANO1"}, 150},
  };
  song.pages = {
      bar(1, "E-4 ... ... --- G-4 ... C-5 ... ... --- B-4 ... G-4 ... ... ---",
          "C-1 ... --- C-1 --- --- C-1 --- C-2 ... --- C-1 --- --- G-1 ---", pad("C-3", "E-3", "G-3"),
          "C-3 ... G-3 ... E-4 ... G-3 ... C-4 ... G-3 ... E-4 ... G-3 ...", nullptr),
      bar(0, "D-4 ... ... --- G-4 ... B-4 ... ... --- A-4 ... G-4 ... ... ---",
          "G-1 ... --- G-1 --- --- G-1 --- G-2 ... --- G-1 --- --- D-1 ---", pad("B-2", "D-3", "G-3"),
          "G-2 ... D-3 ... B-3 ... D-3 ... G-3 ... D-3 ... B-3 ... D-3 ...", nullptr),
      bar(0, "C-4 ... E-4 ... A-4 ... ... --- G-4 ... E-4 ... C-4 ... ... ---",
          "A-1 ... --- A-1 --- --- A-1 --- A-2 ... --- A-1 --- --- E-1 ---", pad("A-2", "C-3", "E-3"),
          "A-2 ... E-3 ... C-4 ... E-3 ... A-3 ... E-3 ... C-4 ... E-3 ...", nullptr),
      bar(0, "F-4 ... A-4 ... C-5 ... ... --- A-4 ... G-4 ... ... ... ... ---",
          "F-1 ... --- F-1 --- --- F-1 --- F-2 ... --- F-1 --- --- C-1 ---", pad("A-2", "C-3", "F-3"),
          "F-2 ... C-3 ... A-3 ... C-3 ... F-3 ... C-3 ... A-3 ... C-3 ...", nullptr),
      bar(2, "G-4 ... C-5 ... E-5 ... ... ... D-5 ... C-5 ... D-5 ... E-5 ---",
          "C-1 ... --- C-1 --- --- C-1 --- C-2 ... --- C-1 --- --- G-1 ---", pad("C-3", "E-3", "G-3"),
          "C-3 ... G-3 ... E-4 ... G-3 ... C-4 ... G-3 ... E-4 ... G-3 ...",
          "--- --- G-4 --- --- --- E-4 --- --- --- G-4 --- --- --- C-5 ---"),
      bar(0, "D-5 ... ... ... B-4 ... G-4 ... ... --- A-4 ... B-4 ... D-5 ---",
          "G-1 ... --- G-1 --- --- G-1 --- G-2 ... --- G-1 --- --- D-1 ---", pad("B-2", "D-3", "G-3"),
          "G-2 ... D-3 ... B-3 ... D-3 ... G-3 ... D-3 ... B-3 ... D-3 ...",
          "--- --- G-4 --- --- --- D-4 --- --- --- G-4 --- --- --- B-4 ---"),
      bar(0, "C-5 ... ... ... A-4 ... E-4 ... ... --- E-5 ... D-5 ... C-5 ---",
          "A-1 ... --- A-1 --- --- A-1 --- A-2 ... --- A-1 --- --- E-1 ---", pad("A-2", "C-3", "E-3"),
          "A-2 ... E-3 ... C-4 ... E-3 ... A-3 ... E-3 ... C-4 ... E-3 ...",
          "--- --- E-4 --- --- --- C-4 --- --- --- E-4 --- --- --- A-4 ---"),
      bar(0, "A-4 ... ... ... C-5 ... F-5 ... ... ... E-5 ... D-5 ... ... ---",
          "F-1 ... --- F-1 --- --- F-1 --- F-2 ... --- F-1 --- --- G-1 ---", pad("A-2", "C-3", "F-3"),
          "F-2 ... C-3 ... A-3 ... C-3 ... F-3 ... C-3 ... A-3 ... C-3 ...",
          "--- --- F-4 --- --- --- C-4 --- --- --- A-4 --- --- --- G-4 ---"),
      Page{1,
           with(pad("C-3", "E-3", "G-3"), {{kLead, held("C-5")},
                                           {kBass, held("C-1")},
                                           {kPiano, held("C-3")},
                                           {kKick, "C-1 --- --- --- --- --- --- --- --- --- --- --- --- --- --- ---"},
                                           {kHat, "C#2 --- --- --- --- --- --- --- --- --- --- --- --- --- --- ---"}})},
  };
  song.arrangement = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 9, 0};
  return song;
}

// "Night bells": Am, F, C, G with bells and a harp, a turn to E, and round
// again until Esc.
DemoSong night() {
  const std::vector<TrackLine> beat{
      {kKick, "C-1 --- --- --- --- --- C-1 --- --- --- C-1 --- --- --- --- ---"},
      {kSnare, "--- --- --- --- D-1 --- --- --- --- --- --- --- D-1 --- --- ---"},
      {kHat, "F#1 --- F#1 --- F#1 --- F#1 --- F#1 --- F#1 --- F#1 --- A#1 ---"},
  };
  auto bar = [&](int table, const char* lead, const char* bass, std::vector<TrackLine> chord, const char* harp,
                 const char* piano) {
    std::vector<TrackLine> lines = with(chord, beat);
    lines.push_back({kLead, lead});
    lines.push_back({kBass, bass});
    lines.push_back({kCounter, harp});
    lines.push_back({kPiano, piano});
    return Page{table, lines};
  };
  DemoSong song{"DEMO2.sod", kRouting, {}, {}, {}};
  song.tables = {
      {1, {"BELL1", "SYNBASS", "SLOWSTR", "SLOWSTR", "SLOWSTR", "HARP", "PIANO1", "PIANO1", "PIANO1"}, 130},
      {2, {"VIBES", "BASS1", "CHOIR", "CHOIR", "CHOIR", "KOTO", "PIANO1", "PIANO1", "PIANO1"}, 130},
  };
  song.pages = {
      bar(1, "A-4 ... ... ... E-4 ... ... ... C-5 ... B-4 ... A-4 ... ... ---",
          "A-1 ... ... ... ... ... ... --- A-1 ... ... --- E-1 ... ... ---", pad("A-2", "C-3", "E-3"),
          "A-3 C-4 E-4 A-4 E-4 C-4 A-3 C-4 E-4 A-4 E-4 C-4 A-3 C-4 E-4 C-4",
          "A-3 --- --- E-4 --- --- A-3 --- --- E-4 --- --- C-4 --- --- ---"),
      bar(0, "A-4 ... ... ... C-5 ... ... ... F-5 ... E-5 ... C-5 ... ... ---",
          "F-1 ... ... ... ... ... ... --- F-1 ... ... --- C-1 ... ... ---", pad("A-2", "C-3", "F-3"),
          "F-3 A-3 C-4 F-4 C-4 A-3 F-3 A-3 C-4 F-4 C-4 A-3 F-3 A-3 C-4 A-3",
          "F-3 --- --- C-4 --- --- F-3 --- --- C-4 --- --- A-3 --- --- ---"),
      bar(2, "G-4 ... ... ... E-5 ... ... ... D-5 ... C-5 ... G-4 ... ... ---",
          "C-1 ... ... ... ... ... ... --- C-1 ... ... --- G-1 ... ... ---", pad("G-2", "C-3", "E-3"),
          "C-4 E-4 G-4 C-5 G-4 E-4 C-4 E-4 G-4 C-5 G-4 E-4 C-4 E-4 G-4 E-4",
          "C-3 --- --- G-3 --- --- C-3 --- --- G-3 --- --- E-3 --- --- ---"),
      bar(0, "B-4 ... ... ... D-5 ... ... ... G-5 ... F#5 ... D-5 ... ... ---",
          "G-1 ... ... ... ... ... ... --- G-1 ... ... --- D-1 ... ... ---", pad("G-2", "B-2", "D-3"),
          "G-3 B-3 D-4 G-4 D-4 B-3 G-3 B-3 D-4 G-4 D-4 B-3 G-3 B-3 D-4 B-3",
          "G-3 --- --- D-4 --- --- G-3 --- --- D-4 --- --- B-3 --- --- ---"),
      bar(0, "G#4 ... ... ... B-4 ... ... ... E-5 ... D-5 ... B-4 ... G#4 ---",
          "E-1 ... ... ... ... ... ... --- E-1 ... ... --- B-1 ... ... ---", pad("G#2", "B-2", "E-3"),
          "E-3 G#3 B-3 E-4 B-3 G#3 E-3 G#3 B-3 E-4 B-3 G#3 E-3 G#3 B-3 D-4",
          "E-3 --- --- B-3 --- --- E-3 --- --- B-3 --- --- G#3 --- --- ---"),
  };
  song.arrangement = {1, 2, 3, 4, 1, 2, 3, 5, 126};
  return song;
}

void write_song(const DemoSong& demo, const Bank& bank, const std::string& folder) {
  auto song = std::make_unique<SongState>();
  auto sound = std::make_unique<SoundState>();
  build(demo, bank, *song, *sound);
  const std::vector<uint8_t> bytes = song_image::encode(*song, *sound);
  const std::string path = folder + "/" + demo.file;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_demo_songs <sound_bank.txt> <song folder>\n");
    return 2;
  }
  try {
    const Bank bank(argv[1]);
    std::ofstream order(std::string(argv[2]) + "/.order", std::ios::trunc);
    for (const DemoSong& demo : {sunny(), night()}) {
      write_song(demo, bank, argv[2]);
      order << demo.file << "\n";
    }
    // The order file keeps the songs' listing order wherever the folder goes.
    if (!order.flush()) throw std::runtime_error(std::string("cannot write the order file in ") + argv[2]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_demo_songs: %s\n", error.what());
    return 1;
  }
  return 0;
}
