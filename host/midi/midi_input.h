// MIDI in from a keyboard: a JACK MIDI input port (libjack) or an ALSA
// sequencer port (RtMidi). Note-ons arrive on the port's own thread and
// wait in a lock-free queue; the front end takes them between its polls
// and offers them to the PC's note input, which types or drops them.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/options.h"

namespace pc {
class Pc;
}

namespace host {

class MidiInput {
 public:
  virtual ~MidiInput();

  // Readable when notes have arrived: a front end waits on it with its input.
  int wake_fd() const { return wake_fd_; }
  struct Note {
    uint8_t number = 0;
    bool on = true;  // false: a note-off
  };
  // The notes received since the last call, note-offs too, in order.
  std::vector<Note> take_played();
  // The note numbers of the note-ons received since the last call.
  std::vector<uint8_t> take_notes();
  // What the port is, for the start-up screen.
  const std::string& description() const { return description_; }
  // The port's server has gone (JACK shut down): the owner should close it.
  virtual bool server_gone() const { return false; }

 protected:
  MidiInput();
  // From the receiving thread: one complete MIDI message.
  void receive(const uint8_t* message, size_t length);
  std::string description_;

 private:
  struct Queue;
  std::unique_ptr<Queue> queue_;
  int wake_fd_ = -1;
};

// Opens the input --midi-in names: jack, alsa, or alsa:CLIENT:PORT (a
// connection from that port). nullptr for none, or with a reason in error.
std::unique_ptr<MidiInput> open_midi_input(const std::string& which, std::string& error);

// The notice line of the start-up screen for the MIDI input.
std::string midi_input_notice(const std::string& which, const MidiInput* input, const std::string& error);

// Offers the notes that arrived to the PC: played along while a song plays
// live, typed while its editor waits for a key, dropped otherwise. True if
// any note was taken.
bool deliver_midi_notes(MidiInput& input, pc::Pc& pc);

}  // namespace host
