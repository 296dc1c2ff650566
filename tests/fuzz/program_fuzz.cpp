// Fuzz target: the whole program on the virtual PC. An input is a stream of
// keys, mouse events and pauses, then a song file: the program starts on a
// drive held in memory, loads the song (Alt-L, Enter) and takes the stream
// through its screens on the virtual clock. It fails on a crash, an
// uncaught exception, a sanitizer report, or a program that stops taking
// its input: a loop that keeps finding a key it never reads while no time
// passes aborts here, and one that never asks the PC at all runs into the
// fuzzer's timeout.
//
// Input: two bytes (little endian) give the stream's length E, then E
// stream bytes, then the song's bytes. The song is made a file the loader
// takes: its page count byte (offset 218) is held to 0..125 and the file
// cut or filled (with 254) to that count's length; every other value is
// left as it came.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "formats/song_image.h"
#include "pc/memory_file_store.h"
#include "pc/pc.h"
#include "shell/program.h"

namespace {

// Stream bytes that are events; every other byte is a plain key.
constexpr uint8_t kExtended = 0xF0;  // the next byte is the scan code of an extended key
constexpr uint8_t kMove = 0xF1;      // the next two bytes: column and row of the pointer
constexpr uint8_t kLeftDown = 0xF2;
constexpr uint8_t kRightDown = 0xF3;
constexpr uint8_t kButtonsUp = 0xF4;
constexpr uint8_t kPause = 0xF5;  // the next byte times 10 ms pass with nothing done

constexpr uint8_t kAltL = 38;
// Polls in a row with a key waiting, none taken and no time passing.
constexpr int kSpinLimit = 10000;

// The person at the keyboard: one event of the stream each time the
// program gives the PC its turn (a wait for input, for time or for a
// button); a poll that finds a key waiting costs no event. The stream's end
// ends the run.
class FuzzHost : public pc::Host {
 public:
  explicit FuzzHost(std::vector<uint8_t> stream) : stream_(std::move(stream)) {}

  double now_ms() override { return now_ms_; }
  void wait_until(pc::Pc& pc, double deadline_ms) override {
    if (deadline_ms > now_ms_) now_ms_ = deadline_ms;
    next_event(pc);
  }
  void idle(pc::Pc& pc) override {
    now_ms_ += 1;
    next_event(pc);
  }
  void poll(pc::Pc& pc) override {
    const double now = pc.now_ms();
    const uint64_t codes_read = pc.keyboard.codes_read();
    if (now != spin_time_ms_ || codes_read != spin_codes_read_) {
      spin_time_ms_ = now;
      spin_codes_read_ = codes_read;
      spin_polls_ = 0;
      return;
    }
    if (++spin_polls_ < kSpinLimit) return;
    std::fprintf(stderr, "the program spins: %d polls with a key waiting, none taken, no time passed\n", kSpinLimit);
    std::abort();
  }

 private:
  uint8_t take() { return next_ < stream_.size() ? stream_[next_++] : 0; }

  void next_event(pc::Pc& pc) {
    if (next_ >= stream_.size()) throw pc::HostStop{};
    const uint8_t code = take();
    switch (code) {
      case kExtended:
        pc.keyboard.push_extended(take());
        return;
      case kMove: {
        const int column = take() % 80, row = take() % 25;
        pc.mouse.host_move(8 * column, 8 * row);
        return;
      }
      case kLeftDown:
        left_ = true;
        break;
      case kRightDown:
        right_ = true;
        break;
      case kButtonsUp:
        left_ = right_ = false;
        break;
      case kPause:
        now_ms_ += 10.0 * take();
        return;
      default:
        pc.keyboard.push_char(code);
        return;
    }
    pc.mouse.host_buttons(left_, right_);
  }

  std::vector<uint8_t> stream_;
  size_t next_ = 0;
  double now_ms_ = 0;
  bool left_ = false, right_ = false;
  double spin_time_ms_ = -1;
  uint64_t spin_codes_read_ = 0;
  int spin_polls_ = 0;
};

// A file the loader takes, from any bytes.
std::vector<uint8_t> song_file(std::span<const uint8_t> bytes) {
  const int pages = bytes.size() > song_image::kPageCountOffset ? bytes[song_image::kPageCountOffset] % 126 : 0;
  std::vector<uint8_t> file(song_image::file_size(pages), 254);
  std::copy_n(bytes.begin(), std::min(bytes.size(), file.size()), file.begin());
  file[song_image::kPageCountOffset] = static_cast<uint8_t>(pages);
  return file;
}

// An SBI sound file whose voice bytes start at `first`.
std::vector<uint8_t> sound_file(uint8_t first) {
  std::vector<uint8_t> bytes(52, 0);
  bytes[0] = 'S', bytes[1] = 'B', bytes[2] = 'I', bytes[3] = 0x1A;
  for (size_t k = 0; k < 11; ++k) bytes[36 + k] = static_cast<uint8_t>(first + 17 * k);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> input(data, size);
  const size_t length = size >= 2 ? std::min<size_t>(size - 2, data[0] | data[1] << 8) : 0;
  const std::span<const uint8_t> events = input.subspan(std::min<size_t>(size, 2), length);
  const std::span<const uint8_t> song = input.subspan(std::min<size_t>(size, 2) + length);

  // The introduction is closed with a key, then the song is loaded.
  std::vector<uint8_t> stream = {'x', kExtended, kAltL, 13};
  stream.insert(stream.end(), events.begin(), events.end());

  pc::MemoryFileStore store;
  store.put("/drive/editor/editor.dat", {'C', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  store.put("/drive/editor/sound/LEAD.bn0", sound_file(0x21));
  store.put("/drive/editor/sound/BASS.bn0", sound_file(0x05));
  store.put("/drive/editor/sound/LEAD.sbi", sound_file(0x21));
  store.put("/drive/editor/songdata/FUZZ.sod", song_file(song));

  FuzzHost host(std::move(stream));
  auto machine = std::make_unique<pc::Pc>(host, store);
  pc::Pc& pc = *machine;
  pc.drives.map('C', "/drive");
  pc.drives.set_current('C');
  pc.mouse.set_installed(true);
  ProgramOptions options;
  options.quick_start = true;
  auto program = std::make_unique<Program>(pc, options);
  try {
    program->run();
  } catch (const pc::HostStop&) {
    // The stream has ended: the song is rescued as a hang-up would.
    if (program->song_needs_rescue()) {
      std::string message;
      program->write_rescue(message);
    }
  }
  return 0;
}
