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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "console/keys.h"
#include "formats/song_image.h"
#include "host/audio/limiter.h"
#include "host/entry.h"
#include "host/files/drive_setup.h"
#include "host/files/new_file.h"
#include "host/files/posix_file_store.h"
#include "host/render/audio_file.h"
#include "host/render/dro_recorder.h"
#include "host/render/midi_file_export.h"
#include "host/render/render_pipeline.h"
#include "host/render/smf_recorder.h"
#include "host/render/song_events.h"
#include "host/render/stems.h"
#include "host/render/vgm_writer.h"
#include "host/stop_signals.h"
#include "pc/pc.h"
#include "songfiles/song_files.h"

namespace host {

namespace {

namespace fs = std::filesystem;

constexpr int kRateHz = 48000;
constexpr double kTailMs = 1000;  // lets the last released notes ring out
// The song's FM tuning sounds 5.2 semitones below the MIDI notes of the
// same bytes (its C of block B is frequency number 256, 388 Hz for C 4
// where MIDI has 523): a MIDI file of it is moved by whole semitones.
constexpr int kSongTuningSemitones = -5;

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
  if (ext == ".ogg") return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  if (ext == ".opus") return SF_FORMAT_OGG | SF_FORMAT_OPUS;
  if (ext == ".mp3") return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  return 0;
}

// A crash in the middle of a render removes the audio written so far: the
// temporary file's path is kept where the crash handler can read it.
char g_render_temp[4096] = {};
void remove_render_temp() {
  if (g_render_temp[0] != '\0') ::unlink(g_render_temp);
}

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

// Where a --render or --to-text value's song is: a song of the song folder
// by its name part, with or without ".sod", in any case (as the loader
// finds it), else a host path. The song's name is its file's name part.
struct SongPlace {
  fs::path path;         // the host's path, for messages
  std::string dos_path;  // the song folder's file; empty for a host path
};

std::optional<SongPlace> find_song(const Listing& listing, const pc::Drives& drives, const std::string& wanted,
                                   std::string& error) {
  std::string name = wanted;
  if (name.size() > 4 && lower(name.substr(name.size() - 4)) == ".sod") name.resize(name.size() - 4);
  const std::string folder = listing.song_folder();
  const std::string dos_path = folder + name + ".sod";
  // The real file store's paths are the host's own.
  if (song_image::is_song_file_name(name) && drives.stat(dos_path).regular)
    return SongPlace{fs::path(*drives.resolve(dos_path)), dos_path};
  std::error_code ec;
  if (fs::is_regular_file(wanted, ec)) return SongPlace{fs::path(wanted), ""};
  error = "no song " + wanted + " in the song folder " + host_place(drives, folder) + " and no song file of that path";
  return std::nullopt;
}

// A song file outside the drives is reached as DOS reaches another folder:
// through a drive letter of its own, the last one free.
std::string dos_path_on_spare_drive(pc::Drives& drives, const fs::path& path, std::string& error) {
  std::error_code ec;
  const fs::path folder = fs::absolute(path, ec).parent_path();
  for (char letter = 'Z'; letter >= 'D' && !ec; --letter) {
    if (drives.mapped(letter)) continue;
    drives.map(letter, folder.string());
    return std::string(1, letter) + ":\\" + path.filename().string();
  }
  error = "cannot read " + path.string() + ": no drive letter is free for its folder";
  return "";
}

// The song a render plays, read whole and checked through the program's
// drives; padding after the song is told on the error stream.
struct SongToPlay {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::optional<SongToPlay> read_song_to_play(const SongFiles& prog, pc::Drives& drives, const std::string& wanted,
                                            std::string& error) {
  std::optional<SongPlace> place = find_song(prog, drives, wanted, error);
  if (!place) return std::nullopt;
  if (place->dos_path.empty()) place->dos_path = dos_path_on_spare_drive(drives, place->path, error);
  if (place->dos_path.empty()) return std::nullopt;
  SongToPlay song{place->path.stem().string(), {}};
  song_image::Status status = song_image::Status::kOk;
  if (!prog.read_song_file(place->dos_path, song.bytes, status)) {
    error = "cannot read " + place->path.string();
    return std::nullopt;
  }
  if (status != song_image::Status::kOk) {
    error = place->path.string() + " is not a song file: " + song_image::describe(status);
    return std::nullopt;
  }
  if (const size_t surplus = song_image::surplus_bytes(song.bytes); surplus > 0)
    std::fprintf(stderr, "sambrelovintrax: %s: %zu bytes of padding after the song ignored\n", place->path.c_str(),
                 surplus);
  return song;
}

// Lines the program or the drive setup met on the way (sound files skipped,
// say) go to the error stream, as the start-up screen would have shown them.
void tell(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    const size_t start = line.find_first_not_of(' ');
    if (start != std::string::npos) std::fprintf(stderr, "sambrelovintrax: %s\n", line.c_str() + start);
  }
}

std::string clock_text(double ms) {
  const long tenths = std::lround(ms / 100.0);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld.%ld", tenths / 600, (tenths / 10) % 60, tenths % 10);
  return text;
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

// A bar of how far the render is, on standard error: on a terminal it is
// redrawn in place about once a second of the song; into a file or a pipe,
// where the carriage returns would pile up, it is a line at each tenth.
class ProgressBar {
 public:
  ProgressBar() : in_place_(::isatty(STDERR_FILENO) == 1) {}

  // After each row: the fraction done at that song time.
  void update(double fraction, double song_ms) {
    if (in_place_) {
      if (song_ms < shown_ms_ + 1000) return;
      shown_ms_ = song_ms;
      draw(fraction, song_ms, "\r");
      return;
    }
    const int tenth = static_cast<int>(10 * fraction);
    if (tenth <= tenths_shown_) return;
    tenths_shown_ = tenth;
    draw(fraction, song_ms, "");
  }
  // The render is whole: the full bar, and its line ended.
  void finish(double song_ms) {
    if (in_place_ || tenths_shown_ < 10) draw(1.0, song_ms, in_place_ ? "\r" : "");
    if (in_place_) std::fputc('\n', stderr);
  }
  // The render broke off: a bar drawn in place gets its line ended before
  // the message.
  void interrupt() {
    if (in_place_) std::fputc('\n', stderr);
  }

 private:
  void draw(double fraction, double song_ms, const char* start) const {
    constexpr int kWidth = 30;
    const int filled = static_cast<int>(kWidth * fraction);
    std::fprintf(stderr, "%sRendering [%s%s] %s%s", start, std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(kWidth - filled), '.').c_str(), clock_text(song_ms).c_str(),
                 in_place_ ? "" : "\n");
    std::fflush(stderr);
  }

  bool in_place_;
  double shown_ms_ = -1000;  // song time of the last bar drawn in place
  int tenths_shown_ = -1;    // tenths done at the last line written
};

// When to stop: after the wanted passes (each ended by an RPT) or at the
// time limit. Stopping is Esc seen after the row, as a person would press
// it, so the closing rows follow.
struct StopRule {
  int passes_wanted = 1;
  double limit_ms = 600000;
  int passes = 0;
  bool stopped = false;
  bool at_repeat = false;  // stopped at the RPT that ends the last pass wanted

  // Called in the row delay of the row that the program is playing.
  bool stop_after_row(const SongFiles& prog, double row_end_ms) {
    if (stopped || prog.in_closing_rows()) return false;
    const bool last_row_of_pass = prog.pass_ends_after_row();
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

  SongExport(OutputKind kind, const SongFiles& prog, std::string name, SongEvents& events, int fm_transpose,
             bool fm_concert)
      : kind_(kind), name_(std::move(name)) {
    if (kind == OutputKind::kVgm) events.add_fm_sink(&vgm_);
    if (kind != OutputKind::kMidi) return;
    midi_.fm_transpose = fm_transpose;
    midi_.fm_concert = fm_concert;
    // The MIDI file learns from the player which track each note is for.
    midi_.current_track = [&prog] { return prog.track_playing(); };
    midi_.fm_sound_name = [&prog](int channel) { return prog.fm_sound_name(channel); };
    events.add_fm_sink(&midi_);
    events.add_midi_sink(&midi_);
  }
  // The song's first row begins: where an RPT plays it again.
  void started() { vgm_.mark_loop_start(0); }
  void row_end(double song_ms) { midi_.row_end(song_ms); }
  bool has_fm_notes() const { return midi_.has_fm_notes(); }

  // Writes the file; its length in words, or false and an error. A VGM
  // file of a song that repeats loops at its RPT when may_loop.
  bool write(const fs::path& out, double song_ms, bool may_loop, std::string& length, std::string& error) const {
    if (kind_ == OutputKind::kMidi) {
      length = clock_text(song_ms) + " long";
      return write_file_whole(out, midi_.file(name_), error);
    }
    const bool looping = may_loop && repeat_ms >= 0;
    const double end_ms = looping ? repeat_ms : song_ms + kTailMs;
    length = clock_text(end_ms) + " long" + (looping ? ", looping at the RPT" : "");
    const VgmWriter::Tags tags{name_, "IBM PC with an OPL2 (YM3812) sound card", "Sambrelovintrax"};
    return write_file_whole(out, vgm_.file(end_ms, looping, tags), error);
  }

 private:
  OutputKind kind_;
  std::string name_;
  VgmWriter vgm_;
  MidiFileExport midi_;
};

// What the options ask a render for.
struct RenderJob {
  fs::path out;       // with stems, the mix in their folder
  fs::path stems_in;  // the stems' folder, or empty for none
  std::string stem_extension;
  OutputKind kind = OutputKind::kAudio;
  int format = 0;  // an audio file's libsndfile format
  int passes = 1;
  double limit_ms = 600000;
  bool may_loop = false;    // a VGM file may loop at the RPT: no number of passes was asked for
  bool fm_concert = false;  // FM at concert pitch
  int fm_transpose = 0;     // semitones a MIDI file moves the FM notes by
};

// Stems go into a folder (made if it is not there yet), the mix beside
// them, all as floating point or 24 bits: the files are to add up to the
// mix, which 16-bit rounding alone would not let them.
bool stems_job(const Options& options, RenderJob& job, std::string& error) {
  job.stems_in = options.out;
  std::error_code ec;
  if (!fs::is_directory(job.stems_in, ec) && options.out.back() != '/') {
    error = "--stems wants --out=DIR/, a folder for the files";
    return false;
  }
  fs::create_directory(job.stems_in, ec);
  if (ec) {
    error = "cannot make the folder " + job.stems_in.string() + ": " + ec.message();
    return false;
  }
  const bool flac = options.stems == "flac";
  job.stem_extension = flac ? ".flac" : ".wav";
  job.format = flac ? SF_FORMAT_FLAC | SF_FORMAT_PCM_24 : SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  job.out = job.stems_in / ("mix" + job.stem_extension);
  job.kind = OutputKind::kAudio;
  return true;
}

std::optional<RenderJob> render_job(const Options& options, std::string& error) {
  RenderJob job;
  job.out = options.out;
  job.kind = output_kind(job.out);
  job.format = job.kind == OutputKind::kAudio ? format_for(job.out) : 0;
  // (with stems, the folder's name says nothing of the files)
  if (!options.stems.empty() && !options.out.empty() && !stems_job(options, job, error)) return std::nullopt;
  if (job.out.empty())
    error = "--render needs --out=FILE.wav, FILE.flac, FILE.vgm or FILE.mid";
  else if (job.kind == OutputKind::kAudio && job.format == 0)
    error =
        "cannot write " + job.out.string() + ": the output must end in .wav, .flac, .ogg, .opus, .mp3, .vgm or .mid";
  else if (options.loops < 1)
    error = "--loops wants a number of passes from 1 on";
  else if (options.seconds < 1)
    error = "--seconds wants a number of seconds from 1 on";
  if (!error.empty()) return std::nullopt;
  job.passes = options.loops;
  job.limit_ms = 1000.0 * options.seconds;
  job.may_loop = !options.loops_given;
  job.fm_concert = options.fm_tuning == "concert";
  if (!job.fm_concert && options.mid_fm_notes == "sounding") job.fm_transpose = kSongTuningSemitones;
  return job;
}

// Audio goes through the chip and the synthesizer; a VGM file takes the FM
// writes as they are.
SoundEngineConfig engine_config(const Options& options) {
  SoundEngineConfig config;
  config.rate_hz = kRateHz;
  config.midi_synth = true;
  config.soundfont = options.soundfont;
  config.fm_gain = gain_of_db(options.mix_fm_db);
  config.synth_gain = gain_of_db(options.mix_midi_db);
  if (auto core = opl_core_from_name(options.opl_core)) config.core = *core;
  // A resting stream gives silence where the running chip gives its idle
  // operators' floor (-1 in half of their phase): with stems, the mix and
  // the stems all run, so that they add up.
  config.rest_when_silent = options.stems.empty();
  return config;
}

ProgramOptions program_options(const Options& options, bool quick_start) {
  ProgramOptions program_options;
  program_options.params = options.params;
  program_options.quick_start = quick_start;
  program_options.fm_concert_tuning = options.fm_tuning == "concert";
  return program_options;
}

// One render: the song read through the program's drives, its events to
// the outputs, played on the virtual clock, and what came of it told.
class Render {
 public:
  Render(const Options& options, const RenderJob& job)
      : options_(options), job_(job), pc_(host_, files_), prog_(pc_, program_options(options, true)) {
    // The synthesizer loads its soundfont on a thread of its own while the
    // drives are set up and the song is read.
    if (job.kind == OutputKind::kAudio) pipeline_.emplace(engine_config(options));
  }
  bool open_song(std::string& error);
  bool open_outputs(const std::function<void(SongEvents&)>& listen, std::string& error);
  int play();
  int report();

 private:
  void started();
  void open_stems();
  int report_stems();
  void row_delay(pc::Pc& pc, double deadline_ms);
  void write_audio(const std::vector<float>& stereo);
  int report_export();
  int report_audio();

  const Options& options_;
  RenderJob job_;
  // Before any file is made: a signal at any moment after asks the render
  // to stop, and the files it made go.
  JobSignals signals_{remove_render_temp};
  std::optional<RenderPipeline> pipeline_;
  RenderHost host_;
  PosixFileStore files_;
  pc::Pc pc_;
  SongFiles prog_;
  SongToPlay song_;
  SongEvents events_;
  std::optional<SongExport> export_;
  std::optional<AudioFile> file_;
  PeakLimiter limiter_{kRateHz};  // the mix into the file without a clipped sample
  std::vector<float> limited_;
  std::optional<Stems> stems_;
  std::vector<float> mix_gains_;  // the limiter's gain of each mix frame, for the stems
  std::string stems_error_;
  std::optional<SmfRecorder> smf_;  // recordings are put in place only when the render succeeds
  std::optional<DroRecorder> dro_;
  StopRule rule_;
  Progress progress_;
  int rows_ = 0, closing_rows_ = 0;  // rows played (each one row delay), and of them the closing ones
  double play_start_ms_ = 0;
  ProgressBar bar_;
  double song_ms_ = 0;
};

bool Render::open_song(std::string& error) {
  std::vector<std::string> drive_notices;
  error = setup_drives(options_, pc_.drives, &drive_notices);
  if (!error.empty()) return false;
  tell(drive_notices);
  prog_.LOADER2();  // the drive letter of the song folder
  std::optional<SongToPlay> song = read_song_to_play(prog_, pc_.drives, options_.render, error);
  if (!song) return false;
  song_ = std::move(*song);
  return true;
}

bool Render::open_outputs(const std::function<void(SongEvents&)>& listen, std::string& error) {
  pc_.fm_port.add_sink(&events_);
  pc_.dsp.add_sink(&events_);
  if (listen) listen(events_);
  export_.emplace(job_.kind, prog_, song_.name, events_, job_.fm_transpose, job_.fm_concert);
  if (pipeline_) {
    events_.add_fm_sink(&*pipeline_);
    events_.add_midi_sink(&*pipeline_);
    if (!file_.emplace(job_.out, job_.format, kRateHz, song_.name).ok()) {
      error = "cannot write " + job_.out.string() + ": " + file_->error();
      return false;
    }
    pipeline_->on_audio = [this](const std::vector<float>& stereo) { write_audio(stereo); };
  }
  std::snprintf(g_render_temp, sizeof g_render_temp, "%s", file_ ? file_->temp_path().c_str() : "");
  if (!options_.midi_record.empty() && !smf_.emplace(options_.midi_record).ok()) error = smf_->error();
  if (error.empty() && !options_.opl_record.empty() && !dro_.emplace(options_.opl_record).ok()) error = dro_->error();
  if (!error.empty()) return false;
  if (smf_) events_.add_midi_sink(&*smf_);
  if (dro_) events_.add_fm_sink(&*dro_);
  rule_.passes_wanted = job_.passes;
  rule_.limit_ms = progress_.limit_ms = job_.limit_ms;
  return true;
}

// Plays the song; 0, or the exit code of a render that could not end.
int Render::play() {
  try {
    prog_.play_for_render(song_.bytes, song_.name, [this] { started(); });
    host_.on_wait = nullptr;
  } catch (const pc::ProgramExit& exit) {
    bar_.interrupt();
    return fail("the program ended during the render (exit code " + std::to_string(exit.code) + ")");
  } catch (const pc::HostStop& stop) {
    bar_.interrupt();
    if (stop.signal != 0) {
      fail(std::string("the render was stopped by signal ") + std::to_string(stop.signal) + "; nothing written");
      return 128 + stop.signal;
    }
    return fail("the program waited for input during the render");
  }
  // Stopping by Esc plays the first closing row without a row delay.
  if (rule_.stopped) {
    ++rows_;
    ++closing_rows_;
  }
  song_ms_ = host_.now_ms() - play_start_ms_;
  return 0;
}

// The program has been reset and holds the song: its first row is next.
void Render::started() {
  tell(prog_.take_notices());
  progress_.planned_rows = prog_.planned_rows(job_.passes);
  play_start_ms_ = host_.now_ms();
  if (!job_.stems_in.empty()) open_stems();
  events_.start(play_start_ms_);
  export_->started();
  host_.on_wait = [this](pc::Pc& pc, double deadline_ms) { row_delay(pc, deadline_ms); };
}

// In each row delay, before the clock moves on.
void Render::row_delay(pc::Pc& pc, double deadline_ms) {
  if (const int signal = JobSignals::stop_signal(); signal != 0) throw pc::HostStop{signal};
  const double row_end_ms = deadline_ms - play_start_ms_;
  ++rows_;
  if (prog_.in_closing_rows()) ++closing_rows_;
  export_->row_end(row_end_ms);
  if (rule_.stop_after_row(prog_, row_end_ms)) {
    pc.keyboard.push_char(key::kEsc);
    if (rule_.at_repeat) export_->repeat_ms = row_end_ms;
  }
  // Up to the start of this row: its writes are all in, the next row's not yet.
  if (pipeline_) pipeline_->render_until(pc.now_ms() - play_start_ms_);
  if (stems_) stems_->render_until(pc.now_ms() - play_start_ms_);
  bar_.update(progress_.fraction(rows_ - closing_rows_, row_end_ms), row_end_ms);
}

// The mixed audio to the file, through the limiter.
void Render::write_audio(const std::vector<float>& stereo) {
  limited_.clear();
  limiter_.process(stereo, limited_);
  file_->write(limited_);
  if (stems_) stems_->follow_mix_gains(mix_gains_);
}

int Render::report() {
  if (pipeline_) {
    pipeline_->finish(song_ms_ + kTailMs);
    limited_.clear();
    limiter_.finish(limited_);
    file_->write(limited_);
    if (stems_) stems_->follow_mix_gains(mix_gains_);
  }
  if (stems_) stems_->finish(song_ms_ + kTailMs);
  if (pipeline_ && !pipeline_->has_synth())
    std::fprintf(stderr, "sambrelovintrax: MIDI tracks stay silent: %s\n", pipeline_->synth_error().c_str());
  bar_.finish(song_ms_);
  tell(prog_.take_notices());
  if (smf_ && !smf_->close()) return fail(smf_->error());
  if (dro_ && !dro_->close()) return fail(dro_->error());
  if (job_.kind != OutputKind::kAudio) return report_export();
  if (const int code = report_audio(); code != 0) return code;
  return stems_ ? report_stems() : 0;
}

// The stems hear the song's events beside the mix, from the first row's
// routing on (the routing is the song's: playing does not change it).
void Render::open_stems() {
  Stems::Routing routing{};
  for (int track = 1; track <= 16; ++track) routing[static_cast<size_t>(track)] = prog_.track_output(track);
  stems_.emplace(engine_config(options_), job_.stems_in, job_.format, job_.stem_extension);
  if (!stems_->open(routing, stems_error_)) return;
  limiter_.log_gains(&mix_gains_);
  events_.add_fm_sink(&*stems_);
  events_.add_midi_sink(&*stems_);
}

int Render::report_stems() {
  std::vector<std::string> written;
  if (!stems_error_.empty() || !stems_->commit(written, stems_error_)) return fail(stems_error_);
  std::string names;
  for (const std::string& name : written) names += " " + name;
  std::fprintf(stderr, "Wrote %zu stems into %s:%s\n", written.size(), job_.stems_in.string().c_str(),
               written.empty() ? " none (no track played a note)" : names.c_str());
  return 0;
}

int Render::report_export() {
  std::string length, error;
  if (!export_->write(job_.out, song_ms_, job_.may_loop, length, error)) return fail(error);
  std::fprintf(stderr, "Wrote %s: %s, %d rows and %d closing rows\n", job_.out.string().c_str(), length.c_str(),
               rows_ - closing_rows_, closing_rows_);
  if (job_.kind == OutputKind::kMidi && job_.fm_transpose != 0 && export_->has_fm_notes())
    std::fprintf(stderr,
                 "FM notes are %d semitones lower than the song writes them, in the key the song sounds in "
                 "(--mid-fm-notes=written keeps them)\n",
                 -job_.fm_transpose);
  return 0;
}

int Render::report_audio() {
  if (!file_->commit()) return fail("cannot write " + job_.out.string() + ": " + file_->error());
  if (limiter_.lowest_gain() < 1.0)
    std::fprintf(stderr, "sambrelovintrax: the level was lowered by up to %.1f dB where the mix would have clipped\n",
                 -20.0 * std::log10(limiter_.lowest_gain()));
  const double peak_db = file_->peak() > 0 ? 20.0 * std::log10(file_->peak()) : -INFINITY;
  std::fprintf(stderr, "Wrote %s: %s long, %d rows and %d closing rows, peak %.1f dBFS\n", job_.out.string().c_str(),
               clock_text(1000.0 * static_cast<double>(file_->frames()) / kRateHz).c_str(), rows_ - closing_rows_,
               closing_rows_, peak_db);
  return 0;
}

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
  Listing listing(pc, program_options(options, false));
  listing.LOADER2();
  const std::optional<SongPlace> place = find_song(listing, pc.drives, wanted, error);
  if (!place) return std::nullopt;
  return place->path;
}

int render_song(const Options& options, const std::function<void(SongEvents&)>& listen) {
  std::string error;
  const std::optional<RenderJob> job = render_job(options, error);
  if (!job) return fail(error);
  Render render(options, *job);
  if (!render.open_song(error) || !render.open_outputs(listen, error)) return fail(error);
  if (const int code = render.play(); code != 0) return code;
  return render.report();
}

}  // namespace host
