#include "host/render/midi_file_export.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "host/render/smf_bytes.h"

namespace host {

namespace {

constexpr uint8_t kNoteOn = 0x90, kNoteOff = 0x80, kControlChange = 0xB0, kProgramChange = 0xC0;
constexpr uint8_t kBankSelect = 0x00;
constexpr uint8_t kFmVelocity = 100;
constexpr int kDrumChannel = 9;
constexpr double kDefaultRowMs = 125;  // 120 beats a minute, before any row ended

// The frequency bytes of the FM driver's semitones (frequency number 256 + byte).
constexpr uint8_t kSemitoneBytes[12] = {0, 15, 32, 48, 66, 86, 106, 128, 150, 175, 200, 228};

// The note byte an FM key-on plays: the semitone whose frequency byte it
// sent, in its block; for another frequency, the nearest note by pitch.
uint8_t note_of(uint8_t a0, uint8_t b0) {
  const int block = (b0 >> 2) & 7;
  const int fnum = (b0 & 3) << 8 | a0;
  if ((b0 & 3) == 1) {
    for (int s = 0; s < 12; ++s)
      if (kSemitoneBytes[s] == a0) return static_cast<uint8_t>(24 + 12 * (block - 1) + s);
  }
  if (fnum == 0) return 0;
  // The driver's C of block b is frequency number 256 in that block.
  const double semitones = 12.0 * std::log2(fnum / 256.0) + 12.0 * (block - 1);
  return static_cast<uint8_t>(std::clamp(24 + static_cast<int>(std::lround(semitones)), 0, 127));
}

// The MIDI note nearest the pitch of an FM key-on.
uint8_t note_of_pitch(uint8_t a0, uint8_t b0) {
  const int block = (b0 >> 2) & 7;
  const int fnum = (b0 & 3) << 8 | a0;
  if (fnum == 0) return 0;
  const double hz = fnum * (3579545.0 / 72.0) / std::ldexp(1.0, 20 - block);
  return static_cast<uint8_t>(std::clamp(69 + static_cast<int>(std::lround(12.0 * std::log2(hz / 440.0))), 0, 127));
}

using smf::put_be;
constexpr auto put_vlq = smf::put_variable_length;

void put_text_event(std::vector<uint8_t>& track, uint8_t type, const std::string& text) {
  track.insert(track.end(), {0x00, 0xFF, type});
  put_vlq(track, static_cast<uint32_t>(text.size()));
  track.insert(track.end(), text.begin(), text.end());
}

void put_chunk(std::vector<uint8_t>& file, const std::vector<uint8_t>& track) {
  file.insert(file.end(), {'M', 'T', 'r', 'k'});
  put_be(file, static_cast<uint32_t>(track.size() + 4), 4);
  file.insert(file.end(), track.begin(), track.end());
  file.insert(file.end(), {0x00, 0xFF, 0x2F, 0x00});
}

}  // namespace

int MidiFileExport::program_for(const std::string& sound_name) {
  std::string name;
  for (unsigned char c : sound_name) name.push_back(static_cast<char>(std::toupper(c)));
  // More particular words before the words they contain.
  static const std::pair<const char*, int> kWords[] = {
      {"EPIANO", 4},  {"PIANO", 0},     {"HARPSI", 6},   {"CLAV", 7},      {"CELESTA", 8}, {"GLOCK", 9},
      {"VIBES", 11},  {"MARIMBA", 12},  {"XYLO", 13},    {"BELL", 14},     {"CHIME", 14},  {"ORGAN", 16},
      {"GUITAR", 24}, {"SLAP", 36},     {"SYNBASS", 38}, {"BASS", 33},     {"STRING", 48}, {"SLOWSTR", 49},
      {"CHOIR", 52},  {"VOICE", 53},    {"TRUMPET", 56}, {"TROMBONE", 57}, {"BRASS", 61},  {"SAX", 65},
      {"OBOE", 68},   {"CLARINET", 71}, {"FLUTE", 73},   {"LEAD", 80},     {"PAD", 88},    {"HARP", 46},
      {"KOTO", 107},  {"KICK", 118},    {"SNARE", 118},  {"HIHAT", 118},   {"TOM", 117},   {"DRUM", 118},
  };
  for (const auto& [word, program] : kWords)
    if (name.find(word) != std::string::npos) return program;
  return 0;
}

void MidiFileExport::add(int track, double ms, uint8_t status, uint8_t d1, uint8_t d2, int length, bool fm) {
  if (track < 1 || track > 16) return;
  SongTrack& t = tracks_[static_cast<size_t>(track)];
  t.fm = t.fm || fm;
  if (!fm && t.midi_channel < 0) t.midi_channel = status & 0x0F;
  if ((status & 0xF0) == kNoteOn && d2 > 0) t.sounded = true;
  t.events.push_back({ms, order_++, status, d1, d2, length});
}

void MidiFileExport::fm_key(int channel, double ms, uint8_t b0) {
  FmChannel& c = fm_[static_cast<size_t>(channel)];
  const bool key_on = (b0 & 0x20) != 0;
  if (c.keyed) add(c.track, ms, kNoteOff, c.note, 0, 3, true);
  c.keyed = false;
  if (!key_on) return;
  c.note =
      fm_concert ? note_of_pitch(c.a0, b0) : static_cast<uint8_t>(std::clamp(note_of(c.a0, b0) + fm_transpose, 0, 127));
  c.track = current_track();
  c.keyed = c.track > 0;
  if (!c.keyed) return;
  SongTrack& t = tracks_[static_cast<size_t>(c.track)];
  if (t.fm_channel == 0) t.fm_channel = channel + 1;
  add(c.track, ms, kNoteOn, c.note, kFmVelocity, 3, true);
}

void MidiFileExport::fm_write(double song_ms, uint8_t reg, uint8_t value) {
  if (reg >= 0xA0 && reg <= 0xA8) fm_[reg - 0xA0].a0 = value;
  if (reg >= 0xB0 && reg <= 0xB8) fm_key(reg - 0xB0, song_ms, value);
}

void MidiFileExport::midi_byte(double song_ms, uint8_t byte) {
  const auto m = parser_.feed(byte);
  if (!m) return;
  // The instruments belong to channels, not to the track playing: each
  // MIDI track of the channel starts with them.
  if (m->type() == kProgramChange) {
    setup_[m->channel()].program = m->data1;
    return;
  }
  if (m->type() == kControlChange && m->data1 == kBankSelect) {
    setup_[m->channel()].bank = m->data2;
    return;
  }
  const int key = m->channel() << 8 | m->data1;
  const bool note_on = m->type() == kNoteOn && m->data2 > 0;
  const bool note_off = m->type() == kNoteOff || (m->type() == kNoteOn && m->data2 == 0);
  int track = current_track();
  if (note_off) {
    // The player turns off a track's last note and its held note on every
    // note, sounding or not: note 0 before the first note, and most notes
    // twice. The file turns off only a sounding note, once.
    const auto sounding = midi_owner_.find(key);
    if (sounding == midi_owner_.end()) return;
    track = sounding->second;
    midi_owner_.erase(sounding);
  }
  if (note_on && track > 0) midi_owner_[key] = track;
  add(track, song_ms, m->status, m->data1, m->data2, m->length, false);
}

uint32_t MidiFileExport::tick_of(double ms) const {
  const auto end = std::upper_bound(row_ends_ms_.begin(), row_ends_ms_.end(), ms);
  const size_t row = static_cast<size_t>(end - row_ends_ms_.begin());
  double start = 0, length = kDefaultRowMs;
  if (row < row_ends_ms_.size()) {
    start = row == 0 ? 0 : row_ends_ms_[row - 1];
    length = row_ends_ms_[row] - start;
  } else if (!row_ends_ms_.empty()) {  // after the last row: its length goes on
    start = row_ends_ms_.back();
    length = row_ends_ms_.size() > 1 ? start - row_ends_ms_[row_ends_ms_.size() - 2] : start;
  }
  if (length <= 0) length = kDefaultRowMs;
  return static_cast<uint32_t>(std::lround(kTicksPerRow * (static_cast<double>(row) + (ms - start) / length)));
}

// MIDI channels: the MIDI tracks keep theirs; each FM track takes one that
// no MIDI track uses, leaving out the drum channel.
std::array<int, 17> MidiFileExport::fm_track_channels() const {
  std::array<bool, 16> used{};
  used[kDrumChannel] = true;
  for (const SongTrack& t : tracks_)
    if (t.sounded && !t.fm && t.midi_channel >= 0) used[static_cast<size_t>(t.midi_channel)] = true;
  std::array<int, 17> channel_of{};
  int next_free = 0;
  for (size_t n = 1; n <= 16; ++n) {
    const SongTrack& t = tracks_[n];
    if (!t.fm) continue;
    while (next_free < 16 && used[static_cast<size_t>(next_free)]) ++next_free;
    channel_of[n] = next_free < 16 ? next_free++ : 15;  // more FM tracks than channels share the last
  }
  return channel_of;
}

// The first track: the song's name, 4/4, and a tempo change wherever the
// row delay changes.
std::vector<uint8_t> MidiFileExport::tempo_track(const std::string& song_name) const {
  std::vector<uint8_t> tempo;
  put_text_event(tempo, 0x03, song_name);
  tempo.insert(tempo.end(), {0x00, 0xFF, 0x58, 0x04, 4, 2, 24, 8});  // 4/4
  uint32_t last_tick = 0, last_tempo = 0;
  double start = 0;
  for (size_t row = 0; row < row_ends_ms_.size(); ++row) {
    const uint32_t us_per_quarter = static_cast<uint32_t>(std::lround(4000.0 * (row_ends_ms_[row] - start)));
    start = row_ends_ms_[row];
    if (us_per_quarter == last_tempo || us_per_quarter == 0) continue;
    const uint32_t tick = static_cast<uint32_t>(row) * kTicksPerRow;
    put_vlq(tempo, tick - last_tick);
    tempo.insert(tempo.end(), {0xFF, 0x51, 0x03});
    put_be(tempo, us_per_quarter, 3);
    last_tick = tick;
    last_tempo = us_per_quarter;
  }
  return tempo;
}

// Song track n on its MIDI channel: its name, an FM track's program, and
// its events in time order.
std::vector<uint8_t> MidiFileExport::song_track(size_t n, int channel) const {
  const SongTrack& t = tracks_[n];
  std::vector<uint8_t> track;
  put_text_event(track, 0x03,
                 "Track " + std::to_string(n) + (t.fm ? " (FM " + std::to_string(t.fm_channel) + ")" : ""));
  if (t.fm) {
    track.insert(track.end(), {0x00, static_cast<uint8_t>(kProgramChange | channel),
                               static_cast<uint8_t>(program_for(fm_sound_name(t.fm_channel)))});
  } else {
    put_setup(track, channel);
  }
  std::vector<Event> events = t.events;
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.ms < b.ms; });
  uint32_t at = 0;
  for (const Event& e : events) {
    const uint32_t tick = std::max(at, tick_of(e.ms));
    put_vlq(track, tick - at);
    at = tick;
    track.push_back(t.fm ? static_cast<uint8_t>((e.status & 0xF0) | channel) : e.status);
    track.push_back(e.data1);
    if (e.length == 3) track.push_back(e.data2);
  }
  return track;
}

// A MIDI channel's instrument at the track's start.
void MidiFileExport::put_setup(std::vector<uint8_t>& track, int channel) const {
  const ChannelSetup& setup = setup_[static_cast<size_t>(channel)];
  if (setup.bank >= 0)
    track.insert(track.end(),
                 {0x00, static_cast<uint8_t>(kControlChange | channel), kBankSelect, static_cast<uint8_t>(setup.bank)});
  if (setup.program >= 0)
    track.insert(track.end(),
                 {0x00, static_cast<uint8_t>(kProgramChange | channel), static_cast<uint8_t>(setup.program)});
}

std::vector<uint8_t> MidiFileExport::file(const std::string& song_name) const {
  const std::array<int, 17> channel_of = fm_track_channels();
  std::vector<std::vector<uint8_t>> chunks = {tempo_track(song_name)};
  for (size_t n = 1; n <= 16; ++n) {
    const SongTrack& t = tracks_[n];
    if (t.sounded) chunks.push_back(song_track(n, t.fm ? channel_of[n] : t.midi_channel));
  }
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd'};
  put_be(file, 6, 4);
  put_be(file, 1, 2);  // format 1
  put_be(file, static_cast<uint32_t>(chunks.size()), 2);
  put_be(file, kTicksPerQuarter, 2);
  for (const auto& c : chunks) put_chunk(file, c);
  return file;
}

}  // namespace host
