// The song as a Standard MIDI File of format 1: a tempo track, then one
// track per song track that sounded. It listens to the song's timed MIDI
// bytes and FM register writes: MIDI tracks keep their messages as they
// played (but for note-offs of notes that do not sound), each with its
// channel's instrument (bank and program) as the song set it, at the
// start; FM tracks become notes (the note bytes the song holds, moved by
// fm_transpose, or the notes of their pitch when they are tuned to concert
// pitch) on a MIDI channel of their own, with a program change taken from
// the name of the FM sound. Rows fall on a 16th-note grid: each row is a
// 16th note and the tempo follows the row delay.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/midi/midi_parser.h"
#include "pc/ports.h"

namespace host {

class MidiFileExport : public pc::FmSink, public pc::MidiSink {
 public:
  static constexpr int kTicksPerQuarter = 96;
  static constexpr int kTicksPerRow = kTicksPerQuarter / 4;

  // The song track (1..16) the program sends for at this moment, 0 when
  // none; and the name of the sound FM channel 1..9 plays.
  std::function<int()> current_track = [] { return 0; };
  std::function<std::string(int)> fm_sound_name = [](int) { return std::string(); };

  // Semitones FM notes are moved by (the song's tuning sounds about five
  // below MIDI), and whether the FM part is tuned to concert pitch: then
  // each note is the one its pitch is, and is not moved.
  int fm_transpose = 0;
  bool fm_concert = false;

  // The song time at which each row ends, in order.
  void row_end(double song_ms) { row_ends_ms_.push_back(song_ms); }

  void fm_write(double song_ms, uint8_t reg, uint8_t value) override;
  void midi_byte(double song_ms, uint8_t byte) override;

  std::vector<uint8_t> file(const std::string& song_name) const;
  // Whether an FM track sounded.
  bool has_fm_notes() const {
    for (const SongTrack& t : tracks_)
      if (t.fm && t.sounded) return true;
    return false;
  }

  // The General MIDI program (0..127) for an FM sound's name: a few
  // instrument words, else the piano.
  static int program_for(const std::string& sound_name);

 private:
  struct Event {
    double ms;
    int order;       // sending order, for events at the same time
    uint8_t status;  // channel 0 for an FM track's events
    uint8_t data1, data2;
    int length;
  };
  struct SongTrack {
    bool fm = false;
    int fm_channel = 0;  // 1..9: the one whose sound names the program
    int midi_channel = -1;
    std::vector<Event> events;
    bool sounded = false;
  };
  struct FmChannel {
    uint8_t a0 = 0;
    bool keyed = false;
    uint8_t note = 0;
    int track = 0;
  };
  void add(int track, double ms, uint8_t status, uint8_t d1, uint8_t d2, int length, bool fm);
  void fm_key(int channel, double ms, uint8_t b0);
  uint32_t tick_of(double ms) const;
  std::array<int, 17> fm_track_channels() const;  // the MIDI channel of each FM song track 1..16
  std::vector<uint8_t> tempo_track(const std::string& song_name) const;
  std::vector<uint8_t> song_track(size_t n, int channel) const;

  // A MIDI channel's instrument as the song set it: bank select and
  // program, -1 where none was sent.
  struct ChannelSetup {
    int bank = -1;
    int program = -1;
  };
  void put_setup(std::vector<uint8_t>& track, int channel) const;

  std::array<SongTrack, 17> tracks_{};
  std::array<ChannelSetup, 16> setup_{};
  std::array<FmChannel, 9> fm_{};
  std::map<int, int> midi_owner_;  // sounding notes: (channel << 8 | note) -> track of its note-on
  MidiParser parser_;
  std::vector<double> row_ends_ms_;
  int order_ = 0;
};

}  // namespace host
