// The editor run by a person: the PC built over the real clock, drives,
// sound and MIDI, shown in a front end, and the song rescued on every way
// out that would lose it.
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "host/entry.h"
#include "host/files/drive_setup.h"
#include "host/files/editor_parameter.h"
#include "host/files/posix_file_store.h"
#include "host/live_host.h"
#include "host/sound_outputs.h"
#include "host/speech/announcer.h"
#include "host/startup_notice.h"
#include "host/stop_signals.h"
#include "host/terminal/terminal_front_end.h"
#include "host/window/window_front_end.h"
#include "shell/program.h"

namespace host {

namespace {

// Writes the song in memory to the rescue file if it has unsaved changes.
void rescue_song(Program& program) {
  if (!program.song_needs_rescue()) return;
  std::string message;
  program.write_rescue(message);
  std::fprintf(stderr, "sambrelovintrax: %s\n", message.c_str());
}

// Trouble the program met, told in full once the terminal is given back.
void tell_error_log(Program& program) {
  for (const std::string& line : program.error_log) std::fprintf(stderr, "sambrelovintrax: %s\n", line.c_str());
  program.error_log.clear();
}

// Runs the program until it ends; the front end is given back (restore)
// before anything is written to the terminal.
template <typename Restore, typename Finish>
int run_program(Program& program, Restore restore, Finish finish) {
  try {
    const int code = program.run();
    restore();
    finish();
    tell_error_log(program);
    if (code != 0) rescue_song(program);
    return code;
  } catch (const pc::HostStop& stop) {
    restore();
    tell_error_log(program);
    rescue_song(program);
    return 128 + stop.signal;
  } catch (const std::exception& failure) {
    restore();
    tell_error_log(program);
    std::fprintf(stderr, "sambrelovintrax: internal error: %s\n", failure.what());
    rescue_song(program);
    return 1;
  }
}

// Ends the recordings; one that could not be written whole is told, and
// turns a clean end into exit code 1.
int finish_recordings(SoundOutputs& sound, int code) {
  std::vector<std::string> errors;
  if (sound.finish(errors)) return code;
  for (const std::string& error : errors) std::fprintf(stderr, "sambrelovintrax: %s\n", error.c_str());
  return code == 0 ? 1 : code;
}

ProgramOptions program_options(const Options& options, const EditorParameter& parameter,
                               std::vector<std::string> notices) {
  ProgramOptions program_options;
  program_options.params = parameter.params;
  program_options.start_song = parameter.start_song;
  program_options.quick_start = options.quick_start;
  program_options.play_live = options.live;
  program_options.record_live = options.live_record;
  program_options.device_notices = std::move(notices);
  program_options.autosave_ms = 1000.0 * options.autosave_seconds;
  program_options.fm_concert_tuning = options.fm_tuning == "concert";
  return program_options;
}

// What a run shares in every front end: the PC over the real clock and
// the host's files, its drives, sound and MIDI.
struct LiveRun {
  explicit LiveRun(FrontEnd& front_end) : host(front_end), pc(host, files) {}

  // Sets up sound, drives and MIDI; the exit code with the reason shown, or
  // 0. Sound first: a recording that cannot be made stops the program
  // before anything else starts, and libraries that complain on standard
  // error do it before the screen is taken over.
  int start(const Options& options) {
    std::string error;
    sound = open_live_sound(options, pc, notices, error);
    if (!sound) {
      std::fprintf(stderr, "sambrelovintrax: %s\n", error.c_str());
      return 2;
    }
    if (error = setup_drives(options, pc.drives, &notices); !error.empty()) {
      std::fprintf(stderr, "sambrelovintrax: %s\n", error.c_str());
      return 1;
    }
    if (!read_editor_parameter(options, pc, parameter, error)) {
      std::fprintf(stderr, "sambrelovintrax: %s\n", error.c_str());
      return 2;
    }
    if (!parameter.notice.empty()) notices.push_back(parameter.notice);
    std::string midi_in_error;
    midi_input = open_midi_input(options.midi_in, midi_in_error);
    if (options.midi_in != "none")
      notices.push_back(midi_input_notice(options.midi_in, midi_input.get(), midi_in_error));
    host.set_midi_input(midi_input.get());
    host.watch([this] { return close_gone_jack(); });
    return start_announcements(options);
  }

  // --speech and --announce: what the program's focus names is told.
  int start_announcements(const Options& options) {
    if (!options.speech && options.announce.empty()) return 0;
    std::string error;
    if (!options.announce.empty() && !announcer.open_file(options.announce, error)) {
      std::fprintf(stderr, "sambrelovintrax: %s\n", error.c_str());
      return 2;
    }
    if (options.speech) notices.push_back(announcer.start_speech());
    host.follow_focus([this](const pc::Focus& focus) { announcer.tell(focus); }, options.speech);
    return 0;
  }

  // A JACK server that went away took our ports with it: they are closed
  // and the program goes on without them, the status line saying so.
  std::string close_gone_jack() {
    const bool out_gone = sound->close_gone_midi();
    const bool in_gone = midi_input && midi_input->server_gone();
    if (in_gone) {
      host.set_midi_input(nullptr);
      midi_input.reset();
    }
    if (out_gone && in_gone) return "JACK gone: MIDI off";
    if (out_gone) return "JACK gone: MIDI none";
    return in_gone ? "JACK gone: MIDI in off" : "";
  }

  LiveHost host;
  PosixFileStore files;
  pc::Pc pc;
  std::unique_ptr<SoundOutputs> sound;
  std::unique_ptr<MidiInput> midi_input;
  EditorParameter parameter;
  std::vector<std::string> notices;
  Announcer announcer;
};

int run_in_terminal(const Options& options) {
  // The terminal is standard input and output both: with output going to a
  // file the editor would run unseen.
  if (!::isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "sambrelovintrax: standard output is not a terminal; the editor runs in a terminal\n");
    return 2;
  }
  TerminalSession session;
  TerminalFrontEnd front_end(session, find_keyboard_layout(options.keyboard));
  LiveRun run(front_end);
  if (const int code = run.start(options); code != 0) return code;
  std::string error;
  if (!session.start(!options.no_mouse, error)) {
    std::fprintf(stderr, "sambrelovintrax: %s\n", error.c_str());
    return 1;
  }
  run.pc.mouse.set_installed(session.mouse_enabled());
  if (options.no_mouse) {
    run.notices.push_back(startup_notice("Mouse: off"));
  } else {
    run.notices.push_back(startup_notice(session.mouse_enabled() ? "Mouse: the terminal's, the pointer follows it"
                                                                 : "Mouse: this terminal reports none"));
  }

  Program program(run.pc, program_options(options, run.parameter, run.notices));
  const int code = run_program(
      program, [&] { session.restore(); },
      [&] {
        // The last screen stays in the terminal, as it stayed on the PC's.
        std::fputs(screen_text(run.pc.screen).c_str(), stdout);
        std::fflush(stdout);
      });
  return finish_recordings(*run.sound, code);
}

int run_in_window(const Options& options) {
  Cp437Font font;
  std::string error;
  if (!load_window_font(options.font, font, error)) {
    std::fprintf(stderr, "sambrelovintrax: %s\n", error.c_str());
    return 2;
  }
  WindowFrontEnd window(font);
  LiveRun run(window);
  if (const int code = run.start(options); code != 0) return code;
  if (!window.open(!options.no_mouse, error)) {
    std::fprintf(stderr, "sambrelovintrax: %s\n", error.c_str());
    return 2;
  }
  run.pc.mouse.set_installed(window.mouse_enabled());

  Program program(run.pc, program_options(options, run.parameter, run.notices));
  window.name_song_by([&program] { return program.song_name(); });
  window.on_display_lost([&program] { rescue_song(program); });
  return finish_recordings(*run.sound, run_program(
                                           program, [&] { window.close(); }, [] {}));
}

bool have_display() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

FrontEndChoice choose_front_end(bool want_window, bool have_terminal, bool have_display) {
  if (want_window) return have_display ? FrontEndChoice::Window : FrontEndChoice::NoDisplay;
  if (have_terminal) return FrontEndChoice::Terminal;
  return have_display ? FrontEndChoice::Window : FrontEndChoice::NoTerminal;
}

int run_interactive(const Options& options) {
  const FrontEndChoice choice = choose_front_end(options.window, ::isatty(STDIN_FILENO), have_display());
  if (choice == FrontEndChoice::NoTerminal) {
    std::fprintf(stderr,
                 "sambrelovintrax: standard input is not a terminal and there is no display; the editor runs in a "
                 "terminal or, with --window, in a window\n");
    return 2;
  }
  if (choice == FrontEndChoice::NoDisplay) {
    std::fprintf(stderr, "sambrelovintrax: --window needs a display, and there is none (DISPLAY is not set)\n");
    return 2;
  }
  // Sleeps end on their deadline rather than up to the kernel's default
  // slack later: a row delay is kept to the millisecond.
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  // From the start: a signal while the devices open is a stop too (the
  // front end installs the handlers again over any a library put there).
  install_stop_signals();
  return choice == FrontEndChoice::Window ? run_in_window(options) : run_in_terminal(options);
}

}  // namespace host
