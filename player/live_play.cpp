// Playing live: while a song plays with the live option, the keys typed
// after each row switch tracks off and on, solo one and loop the entry
// being played, and a MIDI keyboard plays along on the track the cursor
// was on (and, recording, writes what it plays into the row sounding).
#include <utility>

#include "console/keys.h"
#include "player/player.h"
#include "song/song_bytes.h"

namespace {

constexpr uint8_t kFirstFmOutput = 17;
constexpr uint8_t kLastFmOutput = 25;
constexpr uint8_t kCtrlL = 12;
// The player's window: its frame's top row and the columns "Loop" and what
// was recorded are shown at.
constexpr int kFrameTop = 21, kFrameBottom = 25, kLoopColumn = 70, kRecordColumn = 60;
constexpr uint8_t kFrameAttr = 0x70;  // black on light grey, as the frame
// The header's switch blocks: track k's at column 11 + 4 (k - 1) of row 4.
constexpr int kSwitchRow = 4, kFirstSwitchColumn = 11;

// The track a switch key names (F1..F10, Shift-F1..F6), 0 for another key.
int switched_track(uint8_t scan) {
  if (scan >= key::kF1 && scan <= key::kF10) return scan - key::kF1 + 1;
  if (scan >= key::kShiftF1 && scan <= key::kShiftF6) return scan - key::kShiftF1 + 11;
  return 0;
}

// The track a solo key names (Ctrl-F1..F10, Alt-F1..F6), 0 for another key.
int soloed_track(uint8_t scan) {
  if (scan >= key::kCtrlF1 && scan < key::kCtrlF1 + 10) return scan - key::kCtrlF1 + 1;
  if (scan >= key::kAltF1 && scan < key::kAltF1 + 6) return scan - key::kAltF1 + 11;
  return 0;
}

bool is_midi(uint8_t output) { return output >= 1 && output < kFirstFmOutput; }
bool is_fm(uint8_t output) { return output >= kFirstFmOutput && output <= kLastFmOutput; }

}  // namespace

// At the start of a play: the MIDI keyboard plays the cursor's track.
void Player::start_live_play() {
  if (!options.play_live) return;
  jam_track = X1 >= 1 && X1 <= 16 ? X1 : 1;
  loop_entry = false;
  solo_armed = false;
  recorded_live = false;
  jam_sounding.fill(0);
  pc.note_input.set_jamming(true);
  pc.on_played_notes([this] { play_played_notes(); });
}

void Player::end_live_play() {
  if (!options.play_live) return;
  play_played_notes();
  pc.on_played_notes(nullptr);
  pc.note_input.set_jamming(false);
  loop_entry = false;
}

// The keys typed during the row just played; Esc stops as the Esc test
// does, a key with no meaning while playing is dropped.
void Player::take_live_keys() {
  while (pc.keyboard.has_key()) {
    uint8_t code = pc.keyboard.read();
    const bool extended = code == 0;
    if (extended) {
      if (!pc.keyboard.has_key()) break;
      code = pc.keyboard.read();
    }
    live_key(code, extended);
  }
  play_played_notes();
}

void Player::live_key(uint8_t code, bool extended) {
  if (!extended) {
    if (code == key::kEsc) VAPAA = 1;
    // The second forms, for terminals that cannot send Ctrl-L or the
    // solo keys: L loops, S makes the next switch key a solo key.
    if (code == kCtrlL || code == 'l' || code == 'L') toggle_loop();
    if (code == 's' || code == 'S') solo_armed = true;
    return;
  }
  if (const int track = switched_track(code); track != 0) {
    if (std::exchange(solo_armed, false))
      solo_live(track);
    else
      switch_track_live(track);
    return;
  }
  if (const int track = soloed_track(code); track != 0) solo_live(track);
}

// Turns a track off (its sounding note ended at once) or on (it sounds
// from its next note), as the pattern editor's switch key does.
void Player::switch_track_live(int track) {
  ONOFF[track] = ONOFF[track] == 1 ? 0 : 1;
  if (ONOFF[track] == 0) silence_track(track);
  show_track_switches();
}

// Every track but this one off; the same solo again puts the switches back
// as they were before the solo, another solo moves it to its track.
void Player::solo_live(int track) {
  if (solo_track == track) {
    for (int t = 1; t <= 16; ++t) ONOFF[t] = switches_before_solo[t];
    solo_track = 0;
  } else {
    if (solo_track == 0) switches_before_solo = ONOFF;
    for (int t = 1; t <= 16; ++t) {
      const uint8_t on = t == track ? 1 : 0;
      if (ONOFF[t] == 1 && on == 0) silence_track(t);
      ONOFF[t] = on;
    }
    solo_track = static_cast<uint8_t>(track);
  }
  show_track_switches();
}

// The note-offs of a track switched off; the driver's variables are given
// back as they were, the row being played goes on with them.
void Player::silence_track(int track) {
  const uint8_t saved_x = X, saved_x2 = X2;
  X = static_cast<uint8_t>(track);
  track_note_offs();
  X = saved_x;
  X2 = saved_x2;
}

// The header's switch blocks, drawn as the pattern editor draws them.
void Player::show_track_switches() {
  for (int t = 1; t <= 16; ++t) {
    const uint8_t attr = ONOFF[t] == 1 ? 0x19 : 0x4C;
    pc.screen.put(kFirstSwitchColumn + 4 * (t - 1), kSwitchRow, {221, attr});
  }
}

void Player::toggle_loop() {
  loop_entry = !loop_entry;
  show_on_frame(kFrameTop, kLoopColumn, loop_entry ? " Loop " : std::string(6, char(205)));
}

// Text on the player window's frame, in the frame's colours.
void Player::show_on_frame(int row, int column, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i)
    pc.screen.put(column + static_cast<int>(i), row, {static_cast<uint8_t>(text[i]), kFrameAttr});
}

// The notes played on the MIDI keyboard since the last look, on the output
// of the track it plays: its FM channel in that channel's voice, or its
// MIDI channel. Recording, each note-on goes into the row sounding.
void Player::play_played_notes() {
  for (const pc::NoteInput::Played& played : pc.note_input.take_played()) {
    play_along(played.note, played.on);
    if (played.on && options.record_live) record_played_note(played.note);
  }
}

void Player::play_along(uint8_t note, bool on) {
  const uint8_t saved_x = X, saved_x2 = X2, saved_nuot = NUOT, saved_num = NUOTTINUM;
  const uint8_t saved_hh = HH, saved_lf = LF, saved_bemr = BEMR;
  const uint8_t output = KAMA[jam_track];
  X = jam_track;
  if (is_midi(output)) {
    if (on) {
      NUOT = note;
      MIDION();
      midi_sounding[output].set(note & 0x7F);
    } else {
      X2 = note;
      MIDIOFF();
      midi_sounding[output].reset(note & 0x7F);
    }
  } else if (is_fm(output)) {
    // One FM channel plays one note: a note-off ends it only if it is the
    // note the keyboard keyed last.
    if (on) {
      NUOTTINUM = note;
      FMOUT();
      SOITAFM();
      fm_keyed[output - 16] = static_cast<uint8_t>(HH + 33);
      jam_sounding[jam_track] = note;
    } else if (jam_sounding[jam_track] == note) {
      NUOTTINUM = note;
      FMOUT();
      FMOFF();
      fm_keyed[output - 16] = static_cast<uint8_t>(HH + 1);
      jam_sounding[jam_track] = 0;
    }
  }
  X = saved_x;
  X2 = saved_x2;
  NUOT = saved_nuot;
  NUOTTINUM = saved_num;
  HH = saved_hh;
  LF = saved_lf;
  BEMR = saved_bemr;
}

// The note goes into the jam track's cell of the row sounding (the row
// last played), shown at the player window's foot.
void Player::record_played_note(uint8_t note) {
  if (note < 24 || note > 120) return;  // no note text names it
  N[COUNTER1][jam_track] = note;
  recorded_live = true;
  const uint8_t saved_num = NUOTTINUM;
  const std::string saved_text = NUOTTIASC;
  NUOTTINUM = note;
  MUUTOS();
  show_on_frame(kFrameBottom, kRecordColumn, " Rec " + NUOTTIASC + " ");
  NUOTTINUM = saved_num;
  NUOTTIASC = saved_text;
}
