#include "host/midi/midi_input.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <rtmidi/RtMidi.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "host/midi/midi_ports.h"
#include "host/midi/spsc_ring.h"
#include "host/startup_notice.h"
#include "pc/pc.h"

namespace host {

namespace {
constexpr const char* kClientName = "sambrelovintrax";
constexpr const char* kPortName = "midi_in";
// Notes that can wait between two polls of the front end; more are lost.
constexpr size_t kQueueBytes = 1024;
}  // namespace

// The notes played, from the port's thread (which may take no lock) to
// the program's.
struct MidiInput::Queue {
  SpscRing<uint8_t, kQueueBytes> ring;
};

MidiInput::MidiInput() : queue_(std::make_unique<Queue>()), wake_fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

MidiInput::~MidiInput() {
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

// Each note goes into the ring as one byte: its number, with the top bit
// set for a note-off.
void MidiInput::receive(const uint8_t* message, size_t length) {
  if (length < 3) return;
  const uint8_t status = message[0] & 0xF0;
  // A note-on with a velocity; a note-on of velocity 0 is a note-off.
  const bool on = status == 0x90 && message[2] != 0;
  if (!on && status != 0x80 && status != 0x90) return;
  if (!queue_->ring.push(static_cast<uint8_t>((message[1] & 0x7F) | (on ? 0 : 0x80)))) return;
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(wake_fd_, &one, sizeof one);
}

std::vector<MidiInput::Note> MidiInput::take_played() {
  uint64_t count = 0;
  [[maybe_unused]] ssize_t n = ::read(wake_fd_, &count, sizeof count);
  std::vector<Note> played;
  while (const std::optional<uint8_t> byte = queue_->ring.peek()) {
    played.push_back({static_cast<uint8_t>(*byte & 0x7F), (*byte & 0x80) == 0});
    queue_->ring.pop();
  }
  return played;
}

std::vector<uint8_t> MidiInput::take_notes() {
  std::vector<uint8_t> notes;
  for (const Note& note : take_played())
    if (note.on) notes.push_back(note.number);
  return notes;
}

namespace {

// A JACK MIDI input port of our own client.
class JackMidiInput : public MidiInput {
 public:
  static std::unique_ptr<MidiInput> open(std::string& error) {
    if (!jack_server_running(kClientName)) {
      error = "no JACK server running";
      return nullptr;
    }
    auto input = std::unique_ptr<JackMidiInput>(new JackMidiInput);
    jack_status_t status{};
    input->client_ = jack_client_open(kClientName, JackNoStartServer, &status);
    if (!input->client_) {
      error = "JACK client does not open";
      return nullptr;
    }
    input->port_ = jack_port_register(input->client_, kPortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    watch_for_shutdown(input->client_, input->server_gone_);
    if (!input->port_ || jack_set_process_callback(input->client_, process, input.get()) != 0 ||
        jack_activate(input->client_) != 0) {
      error = "JACK MIDI input port does not open";
      return nullptr;
    }
    input->description_ = std::string("JACK port ") + jack_port_name(input->port_);
    return input;
  }
  ~JackMidiInput() override {
    if (client_) jack_client_close(client_);
  }
  bool server_gone() const override { return server_gone_.load(); }

 private:
  static int process(jack_nframes_t frames, void* arg) {
    auto* self = static_cast<JackMidiInput*>(arg);
    void* buffer = jack_port_get_buffer(self->port_, frames);
    const uint32_t count = jack_midi_get_event_count(buffer);
    for (uint32_t i = 0; i < count; ++i) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, buffer, i) == 0) self->receive(event.buffer, event.size);
    }
    return 0;
  }
  jack_client_t* client_ = nullptr;
  jack_port_t* port_ = nullptr;
  std::atomic<bool> server_gone_{false};
};

// An ALSA sequencer input port through RtMidi: a port of our own that
// others connect to, or a connection from the port whose name holds target.
class AlsaMidiInput : public MidiInput {
 public:
  static std::unique_ptr<MidiInput> open(const std::string& target, std::string& error) {
    auto input = std::unique_ptr<AlsaMidiInput>(new AlsaMidiInput);
    try {
      {
        const QuietStderr quiet;
        input->in_ = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, kClientName);
      }
      input->in_->setErrorCallback([](RtMidiError::Type, const std::string&, void*) {}, nullptr);
      input->in_->setCallback(callback, input.get());
      if (target.empty()) {
        input->in_->openVirtualPort(kPortName);
        input->description_ = std::string("ALSA port ") + kClientName + ":" + kPortName;
        return input;
      }
      const unsigned count = input->in_->getPortCount();
      for (unsigned i = 0; i < count; ++i) {
        const std::string name = input->in_->getPortName(i);
        if (name.find(target) == std::string::npos) continue;
        input->in_->openPort(i, kPortName);
        input->description_ = "ALSA from " + name;
        return input;
      }
      error = "no ALSA port " + target;
    } catch (const RtMidiError& e) {
      error = "no ALSA MIDI (" + e.getMessage() + ")";
    }
    return nullptr;
  }
  ~AlsaMidiInput() override {
    if (in_) in_->closePort();
  }

 private:
  static void callback(double, std::vector<unsigned char>* message, void* arg) {
    static_cast<AlsaMidiInput*>(arg)->receive(message->data(), message->size());
  }
  std::unique_ptr<RtMidiIn> in_;
};

}  // namespace

std::unique_ptr<MidiInput> open_midi_input(const std::string& which, std::string& error) {
  if (which == "none" || which.empty()) return nullptr;
  if (which == "jack") return JackMidiInput::open(error);
  if (which == "alsa") return AlsaMidiInput::open("", error);
  if (which.rfind("alsa:", 0) == 0) return AlsaMidiInput::open(which.substr(5), error);
  error = "unknown MIDI input " + which;
  return nullptr;
}

std::string midi_input_notice(const std::string& which, const MidiInput* input, const std::string& error) {
  if (input) return startup_notice("MIDI in: " + input->description() + ", notes go into the editor");
  if (which == "none" || which.empty()) return startup_notice("MIDI in: off");
  return startup_notice("MIDI in: " + error + ", not used");
}

bool deliver_midi_notes(MidiInput& input, pc::Pc& pc) {
  bool taken = false;
  for (const MidiInput::Note& note : input.take_played()) {
    if (pc.note_input.jamming())
      taken = pc.note_input.play(note.number, note.on) || taken;
    else if (note.on)
      taken = pc.note_input.type_note(pc.keyboard, note.number) || taken;
  }
  return taken;
}

}  // namespace host
