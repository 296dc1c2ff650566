// MIDI out to other programs: an ALSA sequencer or JACK MIDI port opened
// through RtMidi. Each complete message of the MIDI line is sent at once.
// The editor's JACK output is JackMidiOut, which places each message on its
// frame; RtMidi's JACK path stays for comparison in bench_jack_midi.
#pragma once
#include <atomic>
#include <memory>
#include <string>

#include "host/midi/midi_parser.h"
#include "pc/ports.h"

class RtMidiOut;
struct _jack_client;

namespace host {

class MidiPortSink : public pc::MidiSink {
 public:
  enum class Api { alsa, jack };

  // A port named port_name that others connect to, or, with a target, a
  // connection to the first port whose name contains target. nullptr with
  // a reason in error when that cannot be had (after a newline, the
  // library's own words).
  static std::unique_ptr<MidiPortSink> open(Api api, const std::string& client_name, const std::string& port_name,
                                            const std::string& target, std::string& description, std::string& error);
  ~MidiPortSink() override;

  void midi_byte(double time_ms, uint8_t byte) override;

 private:
  explicit MidiPortSink(std::unique_ptr<RtMidiOut> out);
  std::unique_ptr<RtMidiOut> out_;
  MidiParser parser_;
};

// A JACK server is running (checked without starting one).
bool jack_server_running(const std::string& client_name);

// RtMidi's constructors write what went wrong to standard error (the
// terminal's screen) before they throw it, as no error callback can be set
// before them: while one of these lives, standard error goes nowhere, and
// the thrown words become a notice.
class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

// Sets gone when the JACK server shuts down under the client or throws it
// out (from a thread of libjack's); the program's thread looks at it often
// enough, so nothing is woken.
void watch_for_shutdown(_jack_client* client, std::atomic<bool>& gone);

}  // namespace host
