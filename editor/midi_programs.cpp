// MIDI programs screen: the General MIDI instrument of each MIDI channel,
// its drum kit on a drum channel, and a note to hear it.
#include <string>

#include "console/keys.h"
#include "editor/editor.h"
#include "formats/general_midi.h"
#include "formats/song_image.h"

namespace {
constexpr uint8_t kLastProgram = song_image::kLastProgram;
constexpr uint8_t kFamily = 8;  // General MIDI groups its programs by eight
constexpr int kDrumChannel = 10;
constexpr int kFirstLineRow = 3;                     // window row of channel 1
constexpr uint8_t kHeardNote = 60, kHeardDrum = 38;  // middle C; a snare on a drum channel
constexpr uint8_t kVelocity = 0x40;
constexpr int kHeardMs = 600;
constexpr size_t kLineWidth = 55;

// "  11       33     Acoustic Bass": the channel, a drum mark, the program
// or "none", and the instrument's name.
std::string program_line(int channel, uint8_t program, bool drums) {
  std::string number = std::to_string(channel);
  std::string line = std::string(4 - number.size(), ' ') + number + (drums ? "  D  " : "     ");
  const std::string value = program == 0 ? "none" : std::to_string(program);
  line += std::string(8 - value.size(), ' ') + value + "     ";
  if (program == 0) {
    line += "nothing is sent";
  } else {
    line += drums ? general_midi::drum_kit_name(program) : general_midi::program_name(program);
  }
  return Console::padded(line, kLineWidth);
}
}  // namespace

// The MIDI programs screen until ESC or the right mouse button; one visit
// is one step of the undo history.
void Editor::midi_programs() {
  step_label = "MIDI programs";
  list_screen(&Editor::draw_midi_programs_frame, &Editor::draw_midi_program_lines, &Editor::midi_programs_key,
              &Editor::midi_programs_plain_key);
}

// The frame, the title, the column heads and the keys.
void Editor::draw_midi_programs_frame() {
  framed_window(12, 2, 68, 24, 14, 1);
  con.GOTOXY(1, 1);
  con.write(Console::padded("                    MIDI programs", kLineWidth));
  con.TEXTCOLOR(15);
  con.GOTOXY(1, 2);
  con.write(" Channel   Program    Instrument");
  con.TEXTCOLOR(7);
  con.GOTOXY(1, 20);
  con.write(std::string(" ") + char(24) + char(25) + " channel  " + char(27) + char(26) +
            " program  PgUp/PgDn by eight");
  con.GOTOXY(1, 21);
  con.write(" Ins drums  Del none  Enter hear it  Esc leave");
}

// The sixteen channel lines, the selected one highlighted.
void Editor::draw_midi_program_lines() {
  for (int channel = 1; channel <= 16; ++channel) {
    const bool selected = channel == midi_channel_cursor;
    con.TEXTBACKGROUND(selected ? 7 : 1);
    con.TEXTCOLOR(selected ? 0 : 15);
    con.GOTOXY(1, kFirstLineRow + channel - 1);
    con.write(program_line(channel, midi_program[channel], is_drum_channel(channel)));
  }
  con.TEXTBACKGROUND(1);
}

// The extended key in CH: picks the channel, steps its program (none below
// 1), marks it as a drum channel or takes its program away.
void Editor::midi_programs_key() {
  int channel = midi_channel_cursor;
  if (CH == key::kDown) ++channel;
  if (CH == key::kUp) --channel;
  if (channel < 1) channel = 1;
  if (channel > 16) channel = 16;
  midi_channel_cursor = static_cast<uint8_t>(channel);
  int program = midi_program[channel];
  if (CH == key::kRight) ++program;
  if (CH == key::kLeft) --program;
  if (CH == key::kPgDn) program += kFamily;
  if (CH == key::kPgUp) program -= kFamily;
  if (CH == key::kDelete) program = 0;
  if (program < 0) program = 0;
  if (program > kLastProgram) program = kLastProgram;
  midi_program[channel] = static_cast<uint8_t>(program);
  if (CH == key::kInsert && channel != kDrumChannel) midi_drums[channel] = midi_drums[channel] == 1 ? 0 : 1;
}

// A plain key: Enter sends the channel's instrument and plays a note on it.
void Editor::midi_programs_plain_key() {
  if (CH != key::kEnter) return;
  const int channel = midi_channel_cursor;
  const uint8_t ch = static_cast<uint8_t>(channel - 1);
  const uint8_t note = is_drum_channel(channel) ? kHeardDrum : kHeardNote;
  send_midi_instrument(channel);
  midi_message(static_cast<uint8_t>(0x90 | ch), note, kVelocity);
  con.DELAY(kHeardMs);
  midi_message(static_cast<uint8_t>(0x80 | ch), note, 0);
}
