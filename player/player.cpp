// Song player: walks the arrangement, plays each page's rows to MIDI and FM,
// shows them in a scrolling window and waits the row delay after each.
#include "player/player.h"

#include "song/song_bytes.h"

namespace {
using song_byte::kContinue;
using song_byte::kEnd;
using song_byte::kNoteOff;
using song_byte::kRepeat;
using song_byte::kStopEntry;
using song_byte::kTableChange;
constexpr int8_t kHiddenPage = song_byte::kLastPage;  // rows of this page are played, not shown
constexpr int16_t kFirstClosingLine = 14;             // lines 13..15, counted from 1
using song_byte::kLastTable;
constexpr uint8_t kFirstFmOutput = 17;
constexpr uint8_t kLastFmOutput = 25;
constexpr uint8_t kEscPressed = 1;

bool is_page(int8_t entry) { return entry >= 1 && entry <= song_byte::kLastPage; }
}  // namespace

// PLAY: starts the player unless it is already running.
void Player::PLAY() {
  ++PLAYLASKURI;
  if (PLAYLASKURI > 1) PLAYLASKURI = 0;
  if (PLAYLASKURI == 1) PLAY2();
}

// PLAY2: plays the arrangement from entry 1 until END, Esc or the right
// button (then the closing rows of the stop entry), or an RPT after Esc.
// When the program ends in the middle of it (a signal, the terminal or the
// window gone, the mouse lost), the notes still sounding are ended on the
// way out: an outside synthesizer would hold them for ever.
void Player::PLAY2() {
  // A screen reader hears only the start and the end: the rows played say
  // nothing.
  con.focus_screen(1, 1, "Playing");
  try {
    play_arrangement();
    con.preface_focus("Stopped");
  } catch (...) {
    end_live_play();
    end_hanging_notes();
    PLAYLASKURI = 0;
    throw;
  }
  end_live_play();
}

void Player::play_arrangement() {
  VAPAA = 0;
  N2 = 0;
  start_live_play();
  framed_window(7, 21, 80, 25, 0, 1);
  con.GOTOXY(1, 3);
  send_midi_instruments();
  for (;;) {
    PG = start_entry;
    start_entry = 1;
    COUNTER2 = 1;
    X = 1;
    X1 = 1;
    // An arrangement that does not begin with a page plays as if it ended
    // there: only the closing rows.
    if (!is_page(entry_page())) {
      PG = kStopEntry;
      COUNTER2 = kFirstClosingLine;
    }
    for (;;) {
      play_row();
      if (COUNTER2 <= 16 && VAPAA != 1) continue;
      // The end of an entry; a looped one starts again, with no gap.
      COUNTER2 = 1;
      if (loop_entry && VAPAA != 1 && PG != kStopEntry) {
        if (A == 1) LUETILA(HX, HY, N1, N2);
        if (N2 != 1) continue;
      }
      ++PG;
      if (PG > kStopEntry) {
        end_hanging_notes();
        PLAYLASKURI = 0;
        return;
      }
      if (A == 1) LUETILA(HX, HY, N1, N2);
      // Anything but a page or RPT ends the song as END does.
      const int8_t entry = PALET[PG];
      const bool ends = solo_page != 0 || entry == kEnd || (!is_page(entry) && entry != kRepeat);
      solo_page = 0;
      if (VAPAA == 1 || ends || N2 == 1) {
        PG = kStopEntry;
        COUNTER2 = kFirstClosingLine;
      }
      con.CK();
      if (PALET[PG] == kRepeat) break;
    }
    if (VAPAA == 1) {
      end_hanging_notes();
      PLAYLASKURI = 0;
      return;
    }
  }
}

// The page of the entry being played: a page played alone stands in for
// the entry it starts from.
int8_t Player::entry_page() const { return solo_page != 0 ? solo_page : PALET[PG]; }

// Makes the next play start at the cursor's page: at the first entry that
// plays it, or with that page alone when the arrangement never reaches it
// (entries after an END or RPT are never played).
void Player::start_at_cursor_page() {
  start_entry = 1;
  solo_page = 0;
  for (int entry = 1; entry <= kStopEntry && is_page(PALET[entry]); ++entry) {
    if (PALET[entry] != SIVU) continue;
    start_entry = static_cast<uint8_t>(entry);
    return;
  }
  solo_page = static_cast<int8_t>(SIVU);
}

// One song row: its table change, the notes of the 16 tracks, the row's
// line in the window, the row delay and the Esc test.
void Player::play_row() {
  con.TEXTBACKGROUND(1);
  con.write(' ');
  COUNTER1 = static_cast<int16_t>(entry_page() * 16 + COUNTER2 - 17);
  if (N[COUNTER1][17] == kTableChange) apply_table_change();
  con.TEXTBACKGROUND(1);
  con.TEXTCOLOR(14);
  for (X = 1; X <= 16; ++X) play_track();
  const bool shown = entry_page() != kHiddenPage;
  if (shown) {
    con.CLREOL();
    con.write("  ");
    con.write_int(COUNTER1);
  }
  if (A == 1) HEIVAAHIIRI();
  X = 1;
  ++COUNTER2;
  if (VAPAA != 1) BEATTI();
  con.writeln();
  VAPAA = 0;
  if (pc.in(pc::Pc::kKeyboardPort) == kEscPressed) VAPAA = 1;
  if (options.play_live) take_live_keys();
  con.CK();
}

// The row's table change: the table's nine sounds into FM channels 1..9
// and its speed. A table number beyond the tables is ignored.
void Player::apply_table_change() {
  const uint8_t table = N[COUNTER1][18];
  if (table > kLastTable) return;
  TABLE = table;
  load_table_voices();
  SPEED = MUTOS[TABLE][10][1];
}

// Track X of the current row: its note to the track's output, then its
// note text on the row's line.
void Player::play_track() {
  const uint8_t output = KAMA[X];
  // Output 0 names no channel (only a song file can hold it): it sounds nothing.
  const bool midi = output >= 1 && output < kFirstFmOutput;
  const bool fm = output >= kFirstFmOutput && output <= kLastFmOutput;
  NUOTTINUM = N[COUNTER1][X];
  if (NUOTTINUM == kContinue) {
    X3[X] = NUOTTINU[X];
  } else if (NUOTTINUM < 200) {
    if (NUOTTINUM < 128) {
      NUOTTINU[X] = NUOTTINUM;
      W();
      track_note_offs();
    }
    W();
    NUOT = NUOTTINU[X];
    if (midi && ONOFF[X] == 1) {
      MIDION();
      midi_sounding[output].set(NUOT & 0x7F);
      LAST[X] = NUOT;
    }
    if (fm && ONOFF[X] == 1) {
      W();
      FMOUT();
      SOITAFM();
      fm_keyed[output - 16] = static_cast<uint8_t>(HH + 33);
    }
  } else if (NUOTTINUM == kNoteOff) {
    track_note_offs();
  }
  MUUTOS();
  if (entry_page() != kHiddenPage) {
    con.write(' ');
    if (N[COUNTER1][17] == kTableChange) {
      con.TEXTBACKGROUND(11);
      con.TEXTCOLOR(15);
    }
    con.write(NUOTTIASC);
  }
}

// The note-offs of track X, whatever its switch: MIDI for its last sent
// note and its note at the last continue cell, or a key-off on FM.
void Player::track_note_offs() {
  const uint8_t output = KAMA[X];
  if (output >= 1 && output < kFirstFmOutput) {
    X2 = LAST[X];
    MIDIOFF();
    midi_sounding[output].reset(X2 & 0x7F);
    W();
    X2 = X3[X];
    MIDIOFF();
    midi_sounding[output].reset(X2 & 0x7F);
  } else if (output >= kFirstFmOutput && output <= kLastFmOutput) {
    FMOFF();
    fm_keyed[output - 16] = static_cast<uint8_t>(HH + 1);
  }
}

// Turns off what playing left sounding (a song stopped without closing
// rows, or closing rows with notes), so no note hangs on a synthesizer.
// The driver's channel and note variables are given back as they were.
void Player::end_hanging_notes() {
  const uint8_t saved_x = X, saved_x2 = X2, saved_db = DB, saved_ofs = OFS, saved_hh = HH;
  for (uint8_t channel = 1; channel <= 16; ++channel) {
    if (midi_sounding[channel].none()) continue;
    for (X = 1; X <= 16 && KAMA[X] != channel; ++X) {
    }
    for (int note = 0; note < 128 && X <= 16; ++note) {
      if (!midi_sounding[channel].test(static_cast<size_t>(note))) continue;
      X2 = static_cast<uint8_t>(note);
      MIDIOFF();
    }
    midi_sounding[channel].reset();
  }
  for (DB = 1; DB <= 9; ++DB) {
    const uint8_t key_byte = fm_keyed[DB];
    fm_keyed[DB] = 0;
    if ((key_byte & 0x20) == 0) continue;
    set_ofs();
    // The key-off byte HH + 1 is the key-on byte without its key bit: block
    // and high frequency bits stay, so the note's release keeps its pitch.
    HH = static_cast<uint8_t>((key_byte & ~0x20) - 1);
    TESTAAOFF();
  }
  X = saved_x;
  X2 = saved_x2;
  DB = saved_db;
  OFS = saved_ofs;
  HH = saved_hh;
}
