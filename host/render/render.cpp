// Renders a song file to an audio file without a terminal: the program
// resets as at start-up, loads the song and plays it on a virtual clock.
// Its FM writes and MIDI bytes, restamped on the song's clock (SongEvents),
// go to the render pipeline, which computes the FM chip and the built-in
// MIDI synthesizer on threads of their own and hands the mixed audio to the
// file. Further listeners (the recorders of --midi-record and --opl-record)
// hook onto the same events.
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "formats/song_image.h"
#include "host/entry.h"
#include "host/files/drive_setup.h"
#include "host/files/posix_file_store.h"
#include "host/render/dro_recorder.h"
#include "host/render/midi_file_export.h"
#include "host/render/render_pipeline.h"
#include "host/render/smf_recorder.h"
#include "host/render/song_events.h"
#include "host/render/vgm_writer.h"
#include "pc/pc.h"
#include "shell/program.h"
#include "song/song_bytes.h"

namespace host {

namespace {

namespace fs = std::filesystem;

constexpr int kRateHz = 48000;
constexpr double kTailMs = 1000;  // lets the last released notes ring out
constexpr uint8_t kEscKey = 27;
constexpr uint8_t kStopEntry = 250;
constexpr int8_t kRepeat = 126;

int fail(const std::string& message) {
  std::fprintf(stderr, "sambrelovintrax: %s\n", message.c_str());
  return 1;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// What a render makes: audio, the FM writes as VGM, or the song as MIDI.
enum class OutputKind { kAudio, kVgm, kMidi };

OutputKind output_kind(const fs::path& out) {
  const std::string ext = lower(out.extension().string());
  if (ext == ".vgm") return OutputKind::kVgm;
  if (ext == ".mid") return OutputKind::kMidi;
  return OutputKind::kAudio;
}

// The libsndfile format for an output name, or 0 for one it does not know.
int format_for(const fs::path& out) {
  const std::string ext = lower(out.extension().string());
  if (ext == ".wav") return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  if (ext == ".flac") return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  return 0;
}

// Writes the audio to a temporary file beside the output and puts it in
// the output's place only when the render has succeeded.
class AudioFile {
 public:
  AudioFile(const fs::path& out, int format) : out_(out) {
    temp_ = temp_path(out);
    SF_INFO info{};
    info.samplerate = kRateHz;
    info.channels = 2;
    info.format = format;
    file_ = sf_open(temp_.c_str(), SFM_WRITE, &info);
    if (!file_) {
      error_ = sf_strerror(nullptr);
      return;
    }
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  }
  ~AudioFile() {
    if (file_) sf_close(file_);
    if (!committed_) {
      std::error_code ec;
      fs::remove(temp_, ec);
    }
  }
  bool ok() const { return file_ != nullptr && error_.empty(); }
  const std::string& error() const { return error_; }

  // Appends interleaved stereo frames.
  void write(const std::vector<float>& stereo) {
    for (float s : stereo) peak_ = std::max(peak_, std::fabs(s));
    const sf_count_t frames = static_cast<sf_count_t>(stereo.size() / 2);
    if (ok() && sf_writef_float(file_, stereo.data(), frames) != frames) error_ = sf_strerror(file_);
    frames_ += frames;
  }
  bool commit() {
    if (!ok()) return false;
    if (sf_close(file_) != 0) error_ = "the audio file could not be finished";
    file_ = nullptr;
    if (!error_.empty()) return false;
    std::error_code ec;
    fs::rename(temp_, out_, ec);
    if (ec) {
      error_ = ec.message();
      return false;
    }
    committed_ = true;
    return true;
  }
  float peak() const { return peak_; }
  int64_t frames() const { return frames_; }
  static fs::path temp_path(const fs::path& out) {
    fs::path temp = out;
    temp += ".part-" + std::to_string(::getpid());
    return temp;
  }

 private:
  fs::path out_, temp_;
  SNDFILE* file_ = nullptr;
  std::string error_;
  bool committed_ = false;
  float peak_ = 0;
  int64_t frames_ = 0;
};

// While a render runs: a signal that would end the process asks the render
// to stop (so its temporary file is removed), a write past the file-size
// limit fails as a write error, and a crash removes the temporary file
// before it ends the process. The handlers that were there come back after.
class RenderSignals {
 public:
  explicit RenderSignals(const fs::path& temp) {
    std::snprintf(temp_path_, sizeof temp_path_, "%s", temp.c_str());
    stop_signal_ = 0;
    for (size_t i = 0; i < std::size(kStops); ++i) install(kStops[i], on_stop, &saved_[i]);
    for (size_t i = 0; i < std::size(kCrashes); ++i)
      install(kCrashes[i], on_crash, &saved_[std::size(kStops) + i], SA_RESETHAND | SA_NODEFER);
    install(SIGXFSZ, SIG_IGN, &saved_xfsz_);
  }
  ~RenderSignals() {
    for (size_t i = 0; i < std::size(kStops); ++i) sigaction(kStops[i], &saved_[i], nullptr);
    for (size_t i = 0; i < std::size(kCrashes); ++i) sigaction(kCrashes[i], &saved_[std::size(kStops) + i], nullptr);
    sigaction(SIGXFSZ, &saved_xfsz_, nullptr);
    temp_path_[0] = '\0';
  }
  RenderSignals(const RenderSignals&) = delete;
  RenderSignals& operator=(const RenderSignals&) = delete;
  static int stop_signal() { return stop_signal_; }

 private:
  static constexpr int kStops[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGUSR1, SIGUSR2,
                                   SIGALRM, SIGPIPE, SIGXCPU, SIGVTALRM, SIGPROF};
  static constexpr int kCrashes[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
  static void install(int signal, void (*handler)(int), struct sigaction* saved, int flags = 0) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, saved);
  }
  static void on_stop(int signal) { stop_signal_ = signal; }
  static void on_crash(int signal) {
    if (temp_path_[0] != '\0') ::unlink(temp_path_);
    std::raise(signal);
  }
  static inline volatile std::sig_atomic_t stop_signal_ = 0;
  static inline char temp_path_[4096] = {};
  struct sigaction saved_[std::size(kStops) + std::size(kCrashes)] = {};
  struct sigaction saved_xfsz_ = {};
};

// The world of an offline render: a clock that jumps to each deadline, and
// a hook that sees every wait before the time moves on.
class RenderHost : public pc::Host {
 public:
  std::function<void(pc::Pc&, double)> on_wait;
  double now_ms() override { return now_ms_; }
  void wait_until(pc::Pc& pc, double deadline_ms) override {
    if (on_wait) on_wait(pc, deadline_ms);
    now_ms_ = std::max(now_ms_, deadline_ms);
  }
  // Nothing types during a render: a wait for input would never end.
  void idle(pc::Pc&) override { throw pc::HostStop{}; }

 private:
  double now_ms_ = 0;
};

// The song a --render value names: a song of the song folder by its name
// part, with or without ".sod", in any case (as the loader finds it), else
// a host path. The song's name is its file's name part.
std::optional<fs::path> find_song(const Program& prog, const pc::Drives& drives, const std::string& wanted,
                                  std::string& error) {
  std::string name = wanted;
  if (name.size() > 4 && lower(name.substr(name.size() - 4)) == ".sod") name.resize(name.size() - 4);
  const std::string folder = prog.DAR + ":\\editor\\songdata\\";
  // The real file store's paths are the host's own.
  if (song_image::is_song_file_name(name) && drives.stat(folder + name + ".sod").regular)
    return fs::path(*drives.resolve(folder + name + ".sod"));
  std::error_code ec;
  if (fs::is_regular_file(wanted, ec)) return fs::path(wanted);
  error = "no song " + wanted + " in the song folder " + folder + " and no song file of that path";
  return std::nullopt;
}

// The song into the program as the loader stores it, voices into the chip.
void load_song(Program& prog, const std::vector<uint8_t>& bytes, const std::string& name) {
  song_image::decode(bytes, prog, prog);
  prog.NAME = name;
  prog.TABLE = 1;
  for (prog.DB = 1; prog.DB <= 9; ++prog.DB) {
    prog.set_ofs();
    prog.DELLAAFM();
  }
}

// What the program met on the way (sound files skipped, say) goes to the
// error stream, as the start-up screen would have shown it.
void tell_notices(Program& prog) {
  for (const std::string& line : prog.notices) {
    const size_t start = line.find_first_not_of(' ');
    if (start != std::string::npos) std::fprintf(stderr, "sambrelovintrax: %s\n", line.c_str() + start);
  }
  prog.notices.clear();
}

std::string clock_text(double ms) {
  const long tenths = std::lround(ms / 100.0);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld.%ld", tenths / 600, (tenths / 10) % 60, tenths % 10);
  return text;
}

// The rows the song plays before its closing rows when the arrangement
// says: its pages up to an END (or anything that ends as END does), or the
// passes wanted of the pages up to an RPT; without either, it runs to the
// stop entry.
int planned_rows(const Program& prog, int passes) {
  int pages = 0;
  for (int entry = 1; entry < kStopEntry; ++entry) {
    const int8_t value = prog.PALET[entry];
    if (value == kRepeat) return 16 * pages * passes;
    if (value < 1 || value > song_byte::kLastPage) break;
    ++pages;
  }
  return 16 * pages;
}

// How far the render is: by the song's own length, or by the time limit
// if that ends it first.
struct Progress {
  int planned_rows = 0;
  double limit_ms = 600000;

  double fraction(int rows, double song_ms) const {
    const double by_rows = planned_rows > 0 ? double(rows) / planned_rows : 0.0;
    return std::min(1.0, std::max(by_rows, song_ms / limit_ms));
  }
};

// A bar of how far the render is, redrawn in place.
void show_progress(double fraction, double song_ms) {
  constexpr int kWidth = 30;
  const int filled = static_cast<int>(kWidth * fraction);
  std::fprintf(stderr, "\rRendering [%s%s] %s", std::string(static_cast<size_t>(filled), '#').c_str(),
               std::string(static_cast<size_t>(kWidth - filled), '.').c_str(), clock_text(song_ms).c_str());
  std::fflush(stderr);
}

// When to stop: after the wanted passes (each ended by an RPT) or at the
// time limit. Stopping is Esc seen after the row, as a person would press
// it, so the closing rows follow.
struct StopRule {
  int passes_wanted = 1;
  double limit_ms = 600000;
  int passes = 0;
  bool stopped = false;
  bool at_repeat = false;  // stopped at the RPT that ends the last pass wanted

  // Called in the row delay of the row that Program is playing.
  bool stop_after_row(const Program& prog, double row_end_ms) {
    if (stopped || prog.PG == kStopEntry) return false;
    const bool last_row_of_pass = prog.COUNTER2 > 16 && prog.PALET[prog.PG + 1] == kRepeat;
    if (last_row_of_pass) ++passes;
    at_repeat = last_row_of_pass && passes >= passes_wanted;
    stopped = at_repeat || row_end_ms >= limit_ms;
    return stopped;
  }
};

// The files a render makes of the song's events rather than of its sound:
// the FM writes as a VGM file, or the song as a MIDI file.
class SongExport {
 public:
  double repeat_ms = -1;  // song time at which the last pass ended at an RPT, if it did

  SongExport(OutputKind kind, const Program& prog, SongEvents& events) : kind_(kind), prog_(prog) {
    if (kind == OutputKind::kVgm) events.add_fm_sink(&vgm_);
    if (kind != OutputKind::kMidi) return;
    // The MIDI file learns from the player which track each note is for.
    midi_.current_track = [&prog] { return prog.PLAYLASKURI ? int(prog.X) : 0; };
    midi_.fm_sound_name = [&prog](int channel) {
      return prog.DIRRI[prog.MUTOS[prog.TABLE][static_cast<size_t>(channel)][1]];
    };
    events.add_fm_sink(&midi_);
    events.add_midi_sink(&midi_);
  }
  // The song's first row begins: where an RPT plays it again.
  void started() { vgm_.mark_loop_start(0); }
  void row_end(double song_ms) { midi_.row_end(song_ms); }

  // Writes the file; its length in words, or false and an error. A VGM
  // file of a song that repeats loops at its RPT when may_loop.
  bool write(const fs::path& out, double song_ms, bool may_loop, std::string& length, std::string& error) const {
    if (kind_ == OutputKind::kMidi) {
      length = clock_text(song_ms) + " long";
      return write_file_whole(out, midi_.file(prog_.NAME), error);
    }
    const bool looping = may_loop && repeat_ms >= 0;
    const double end_ms = looping ? repeat_ms : song_ms + kTailMs;
    length = clock_text(end_ms) + " long" + (looping ? ", looping at the RPT" : "");
    const VgmWriter::Tags tags{prog_.NAME, "IBM PC with an OPL2 (YM3812) sound card", "Sambrelovintrax"};
    return write_file_whole(out, vgm_.file(end_ms, looping, tags), error);
  }

 private:
  OutputKind kind_;
  const Program& prog_;
  VgmWriter vgm_;
  MidiFileExport midi_;
};

}  // namespace

bool read_song(const fs::path& path, std::vector<uint8_t>& bytes, std::string& error) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    error = "no song file " + path.string();
    return false;
  }
  // A file longer than the longest song is refused by its size, unread.
  const uintmax_t size = fs::file_size(path, ec);
  if (!ec && size > song_image::kLongestFileBytes) {
    error = path.string() + " is not a song file: " + song_image::describe(song_image::Status::kTooLong);
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  bytes.assign(song_image::kLongestFileBytes + 1, 0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  if (in.bad()) {
    error = "cannot read " + path.string();
    return false;
  }
  const song_image::Status status = song_image::check(bytes);
  if (status != song_image::Status::kOk) {
    error = path.string() + " is not a song file: " + song_image::describe(status);
    return false;
  }
  if (const size_t surplus = song_image::surplus_bytes(bytes); surplus > 0)
    std::fprintf(stderr, "sambrelovintrax: %s: %zu bytes of padding after the song ignored\n", path.c_str(), surplus);
  return true;
}

std::optional<fs::path> locate_song(const Options& options, const std::string& wanted, std::string& error) {
  RenderHost host;
  PosixFileStore files;
  pc::Pc pc(host, files);
  error = setup_drives(options, pc.drives);
  if (!error.empty()) return std::nullopt;
  ProgramOptions program_options;
  program_options.params = options.params;
  Program prog(pc, program_options);
  prog.LOADER2();
  return find_song(prog, pc.drives, wanted, error);
}

int render_song(const Options& options, const std::function<void(SongEvents&)>& listen) {
  const fs::path out = options.out;
  if (out.empty()) return fail("--render needs --out=FILE.wav, FILE.flac, FILE.vgm or FILE.mid");
  const OutputKind kind = output_kind(out);
  const int format = kind == OutputKind::kAudio ? format_for(out) : 0;
  if (kind == OutputKind::kAudio && format == 0)
    return fail("cannot write " + out.string() + ": the output must end in .wav, .flac, .vgm or .mid");
  if (options.loops < 1) return fail("--loops wants a number of passes from 1 on");
  if (options.seconds < 1) return fail("--seconds wants a number of seconds from 1 on");

  // Audio goes through the chip and the synthesizer; a VGM file takes the
  // FM writes as they are. The synthesizer loads its soundfont on a thread
  // of its own while the drives are set up and the song is read.
  SoundEngineConfig config;
  config.rate_hz = kRateHz;
  config.midi_synth = true;
  config.soundfont = options.soundfont;
  if (auto core = opl_core_from_name(options.opl_core)) config.core = *core;
  std::optional<RenderPipeline> pipeline;
  if (kind == OutputKind::kAudio) pipeline.emplace(config);

  RenderHost host;
  PosixFileStore files;
  pc::Pc pc(host, files);
  std::vector<std::string> drive_notices;
  std::string error = setup_drives(options, pc.drives, &drive_notices);
  if (!error.empty()) return fail(error);
  for (const std::string& line : drive_notices)
    std::fprintf(stderr, "sambrelovintrax: %s\n", line.substr(line.find_first_not_of(' ')).c_str());
  ProgramOptions program_options;
  program_options.params = options.params;
  program_options.quick_start = true;
  Program prog(pc, program_options);
  prog.LOADER2();  // the drive letter of the song folder
  const std::optional<fs::path> song = find_song(prog, pc.drives, options.render, error);
  if (!song) return fail(error);
  std::vector<uint8_t> bytes;
  if (!read_song(*song, bytes, error)) return fail(error);

  SongEvents events;
  pc.fm_port.add_sink(&events);
  pc.dsp.add_sink(&events);
  if (listen) listen(events);
  const RenderSignals signals(AudioFile::temp_path(out));
  std::optional<AudioFile> file;
  SongExport song_export(kind, prog, events);
  if (kind == OutputKind::kAudio) {
    events.add_fm_sink(&*pipeline);
    events.add_midi_sink(&*pipeline);
    file.emplace(out, format);
    if (!file->ok()) return fail("cannot write " + out.string() + ": " + file->error());
    pipeline->on_audio = [&file](const std::vector<float>& stereo) { file->write(stereo); };
  }
  // Recordings are put in place only when the render succeeds.
  std::optional<SmfRecorder> smf;
  std::optional<DroRecorder> dro;
  if (!options.midi_record.empty() && !smf.emplace(options.midi_record).ok()) return fail(smf->error());
  if (!options.opl_record.empty() && !dro.emplace(options.opl_record).ok()) return fail(dro->error());
  if (smf) events.add_midi_sink(&*smf);
  if (dro) events.add_fm_sink(&*dro);

  StopRule rule;
  rule.passes_wanted = options.loops;
  rule.limit_ms = 1000.0 * options.seconds;
  int rows = 0, closing_rows = 0;  // rows played (each one row delay), and of them the closing ones
  Progress progress;
  progress.limit_ms = rule.limit_ms;
  double play_start_ms = 0;
  double shown_ms = -1000;  // song time of the last progress shown
  try {
    prog.VALT = 1;
    prog.NOLLAUS();
    tell_notices(prog);
    load_song(prog, bytes, song->stem().string());
    progress.planned_rows = planned_rows(prog, options.loops);
    play_start_ms = host.now_ms();
    events.start(play_start_ms);
    song_export.started();
    host.on_wait = [&](pc::Pc& p, double deadline_ms) {
      if (const int signal = RenderSignals::stop_signal(); signal != 0) throw pc::HostStop{signal};
      ++rows;
      if (prog.PG == kStopEntry) ++closing_rows;
      song_export.row_end(deadline_ms - play_start_ms);
      if (rule.stop_after_row(prog, deadline_ms - play_start_ms)) {
        p.keyboard.push_char(kEscKey);
        if (rule.at_repeat) song_export.repeat_ms = deadline_ms - play_start_ms;
      }
      // Up to the start of this row: its writes are all in, the next row's not yet.
      if (pipeline) pipeline->render_until(p.now_ms() - play_start_ms);
      if (deadline_ms - play_start_ms >= shown_ms + 1000) {
        shown_ms = deadline_ms - play_start_ms;
        show_progress(progress.fraction(rows - closing_rows, shown_ms), shown_ms);
      }
    };
    prog.PLAY();
    host.on_wait = nullptr;
  } catch (const pc::ProgramExit& exit) {
    std::fputc('\n', stderr);
    return fail("the program ended during the render (exit code " + std::to_string(exit.code) + ")");
  } catch (const pc::HostStop& stop) {
    std::fputc('\n', stderr);
    if (stop.signal != 0) {
      fail(std::string("the render was stopped by signal ") + std::to_string(stop.signal) + "; nothing written");
      return 128 + stop.signal;
    }
    return fail("the program waited for input during the render");
  }
  // Stopping by Esc plays the first closing row without a row delay.
  if (rule.stopped) {
    ++rows;
    ++closing_rows;
  }
  const double song_ms = host.now_ms() - play_start_ms;
  if (pipeline) pipeline->finish(song_ms + kTailMs);
  if (pipeline && !pipeline->has_synth())
    std::fprintf(stderr, "sambrelovintrax: MIDI tracks stay silent: %s\n", pipeline->synth_error().c_str());
  show_progress(1.0, song_ms);
  std::fputc('\n', stderr);
  tell_notices(prog);
  if (smf && !smf->close()) return fail(smf->error());
  if (dro && !dro->close()) return fail(dro->error());
  if (kind != OutputKind::kAudio) {
    std::string length;
    if (!song_export.write(out, song_ms, !options.loops_given, length, error)) return fail(error);
    std::fprintf(stderr, "Wrote %s: %s, %d rows and %d closing rows\n", out.string().c_str(), length.c_str(),
                 rows - closing_rows, closing_rows);
    return 0;
  }
  if (!file->commit()) return fail("cannot write " + out.string() + ": " + file->error());
  const double peak_db = file->peak() > 0 ? 20.0 * std::log10(file->peak()) : -INFINITY;
  std::fprintf(stderr, "Wrote %s: %s long, %d rows and %d closing rows, peak %.1f dBFS\n", out.string().c_str(),
               clock_text(1000.0 * static_cast<double>(file->frames()) / kRateHz).c_str(), rows - closing_rows,
               closing_rows, peak_db);
  return 0;
}

}  // namespace host
