// The virtual PC the program runs on: text screen, keyboard buffer, mouse
// driver, port bus with the FM chip and the DSP, drives, and a clock with
// the BIOS timer tick. The world behind it is a Host: a real terminal and
// clock, or a script and a virtual clock in tests and renders; its drives
// lie in a file store (the host's files, or files held in memory).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "pc/drives.h"
#include "pc/focus.h"
#include "pc/keyboard.h"
#include "pc/memory_file_store.h"
#include "pc/mouse.h"
#include "pc/note_input.h"
#include "pc/ports.h"
#include "pc/sound_devices.h"
#include "pc/text_screen.h"

namespace pc {

class Pc;

// The world the PC runs in.
class Host {
 public:
  virtual ~Host() = default;
  // The clock, in milliseconds since the PC started.
  virtual double now_ms() = 0;
  // Time passes until the deadline: sleep (real) or jump (virtual). Input
  // that arrives meanwhile goes into the PC; the display is kept drawn. A
  // note played on the MIDI keyboard while the PC takes them as played
  // ends the wait early.
  virtual void wait_until(Pc& pc, double deadline_ms) = 0;
  // The program polled and found nothing to read: wait briefly for input.
  virtual void idle(Pc& pc) = 0;
  // Bytes of memory the host could still give the program; 0 when it does
  // not say.
  virtual unsigned long long free_memory_bytes() { return 0; }
  // The program polled and a key is waiting: take new input and signals
  // without waiting, so a program that keeps finding a key it does not
  // read still hears the world.
  virtual void poll(Pc&) {}
  // The program waits for something other than a key (a button to come
  // up): a moment passes and input is taken, whatever keys wait.
  virtual void pause(Pc& pc) { idle(pc); }
  // Something the host has to tell the user while the program runs (a
  // MIDI server that went away), handed over once; empty when nothing.
  virtual std::string take_notice() { return {}; }
};

// Thrown by a host that must stop the program: a signal to end (the
// program's song is then rescued by the caller) or, in tests, a script
// that has run out of input.
struct HostStop {
  int signal = 0;
};

// Thrown by the program to end with an exit code (the end of a DOS
// program from deep inside it).
struct ProgramExit {
  int code = 0;
};

class Pc {
 public:
  static constexpr double kTickMs = 54.9254;  // 65536 / 1193182 Hz
  static constexpr uint16_t kKeyboardPort = 0x60;

  // A PC whose drives lie in `files`.
  Pc(Host& host, FileStore& files);
  // A PC without disks: its drives lie in an empty store of its own.
  explicit Pc(Host& host) : Pc(host, no_disks_) {}
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

 private:
  MemoryFileStore no_disks_;  // made before the drives that may use it

 public:
  TextScreen screen;
  KeyboardBuffer keyboard;
  MouseDriver mouse;
  NoteInput note_input;
  Focus focus;
  Drives drives;
  FmChipPort fm_port;
  Dsp dsp;

  Host& host() { return host_; }
  // The PC's clock: the host's, less how late the host woke from the last
  // delay (see delay_ms).
  double now_ms() { return virtual_time_ ? virtual_now_ms_ : host_.now_ms() - late_ms_; }
  // While on, time is the PC's own: delays pass at once and the tick
  // follows them (a calibration on an ideal machine, a faster-than-real
  // render). Turned off, the host's clock is back.
  void set_virtual_time(bool on);
  bool virtual_time() const { return virtual_time_; }
  // The low word of the BIOS tick count at 0040:006C.
  uint16_t timer_tick();
  // DELAY: a DOS delay loop ends on its deadline. A host that wakes late
  // (a busy machine) has the lateness, up to kForgivenLateMs, taken off
  // the clock: what the program does next carries the deadline's time, and
  // the next delay ends on time again, so a song's rows keep their rhythm
  // on the FM chip and the MIDI line. A longer stall is real and stays.
  void delay_ms(unsigned ms);
  static constexpr double kForgivenLateMs = 10;
  // While set, notes played on the MIDI keyboard (note_input, jamming) are
  // handed to it as soon as they arrive, also in the middle of a delay,
  // which then goes on to its deadline.
  void on_played_notes(std::function<void()> handler) { played_notes_handler_ = std::move(handler); }

  // KEYPRESSED: a key or pending scan code waits. The host has its turn
  // on every call: finding none, it waits a moment for input, so a polling
  // loop does not spin; finding one, it still takes input and signals.
  bool key_waiting();
  // A moment of a wait for a button: time passes, input comes in.
  void pause() { host_.pause(*this); }
  // READKEY: waits for a key.
  uint8_t read_key();

  void out(uint16_t port, uint8_t value) { ports_.out(port, value); }
  uint8_t in(uint16_t port) { return ports_.in(port); }

 private:
  class KeyboardPort : public PortDevice {
   public:
    explicit KeyboardPort(KeyboardBuffer& keyboard) : keyboard_(keyboard) {}
    void out(uint16_t, uint8_t) override {}
    // Scan code 1 is Esc pressed; 0x81 its release.
    uint8_t in(uint16_t) override { return keyboard_.esc_test() ? 0x01 : 0x81; }

   private:
    KeyboardBuffer& keyboard_;
  };

  Host& host_;
  // Back on the host's clock: waiting for input, there is no rhythm to keep.
  void forget_lateness() { late_ms_ = 0; }

  bool virtual_time_ = false;
  double virtual_now_ms_ = 0;
  double late_ms_ = 0;  // how late the host woke from the last delay
  std::function<void()> played_notes_handler_;
  PortBus ports_;
  KeyboardPort keyboard_port_;
};

}  // namespace pc
