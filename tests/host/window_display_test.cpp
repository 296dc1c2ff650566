// The window on a real X display (Xvfb, started here): the program's first
// screens drawn into it and read back from SDL's own surface, compared
// pixel for pixel with the screen buffer drawn through the font; the blink
// phase; SDL's events as the PC's keys and mouse; closing ends the run.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "host/window/console_font.h"
#include "host/window/window_front_end.h"
#include "tests/host/host_drive_test.h"

namespace {

// An X server of its own on a free display number, for the test's process.
class Xvfb {
 public:
  bool start(std::string& error) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    // Xvfb writes its display number when it is ready for clients.
    std::string number;
    struct pollfd ready = {fds[0], POLLIN, 0};
    char ch = 0;
    while (::poll(&ready, 1, 20000) > 0 && ::read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
    ::close(fds[0]);
    if (number.empty()) {
      error = "Xvfb did not start (is the xvfb package installed?)";
      return false;
    }
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
  }
  ~Xvfb() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

class WindowDisplayTest : public test::HostDriveTest {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(xvfb.start(error)) << error;
    ASSERT_TRUE(host::load_window_font("", font, error)) << error;
    window = std::make_unique<host::WindowFrontEnd>(font);
    ASSERT_TRUE(window->open(true, error)) << error;
  }

  // The window as it should look: every pixel worked out from the cells
  // and the font alone.
  std::vector<uint32_t> expected(const host::Frame& frame, bool blink_shown, int width, int height) const {
    const host::PictureRect rect = window->picture_rect();
    const int picture_w = 720, picture_h = 400;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0);
    for (int y = rect.y; y < rect.y + rect.h; ++y) {
      for (int x = rect.x; x < rect.x + rect.w; ++x) {
        const int px = (x - rect.x) * picture_w / rect.w, py = (y - rect.y) * picture_h / rect.h;
        const pc::Cell cell = frame[(py / 16) * 80 + px / 9];
        const int gx = px % 9, gy = py % 16;
        const bool line_drawing = cell.ch >= 192 && cell.ch <= 223;
        const bool lit = gx < 8 ? font.pixel(cell.ch, gx, gy) : line_drawing && font.pixel(cell.ch, 7, gy);
        const bool hidden = (cell.attr & 0x80) && !blink_shown;
        const int colour = lit && !hidden ? cell.attr & 0x0F : (cell.attr >> 4) & 0x07;
        pixels[static_cast<size_t>(y) * width + x] = host::kVgaPalette[colour];
      }
    }
    return pixels;
  }

  // Shows the frame at the time and compares the window with it.
  void check_shown(const host::Frame& frame, double now_ms, const std::string& what) {
    window->present(frame, now_ms);
    std::vector<uint32_t> shown;
    int width = 0, height = 0;
    ASSERT_TRUE(window->read_back(shown, width, height));
    const std::vector<uint32_t> wanted = expected(frame, host::blink_shown_at(now_ms), width, height);
    for (size_t i = 0; i < shown.size(); ++i) {
      if (shown[i] == wanted[i]) continue;
      const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
      FAIL() << what << ": pixel " << x << "," << y << " is " << std::hex << shown[i] << ", wanted " << wanted[i];
    }
  }

  void service() { window->service(pc, 0, true); }

  // A key pressed as the display reports it: the key, then its text if
  // it types any.
  static void push_typed(SDL_Keycode key, uint16_t mod, const char* text) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
    if (*text == 0) return;
    event = SDL_Event{};
    event.type = SDL_TEXTINPUT;
    std::strcpy(event.text.text, text);
    SDL_PushEvent(&event);
  }

  // The keys the PC's keyboard holds, 0 before each scan code.
  std::vector<int> keys_read() {
    std::vector<int> keys;
    while (pc.keyboard.has_key()) keys.push_back(pc.keyboard.read());
    return keys;
  }

  Xvfb xvfb;
  host::Cp437Font font;
  std::unique_ptr<host::WindowFrontEnd> window;
};

TEST_F(WindowDisplayTest, TheFirstScreensPixelForPixel) {
  std::vector<std::pair<std::string, host::Frame>> frames;
  const auto capture = [&](const std::string& name) {
    step([&frames, name](pc::Pc& p) { frames.emplace_back(name, host::compose_frame(p.screen, p.mouse)); });
  };
  pc.mouse.set_installed(true);  // the editor's screen shows the pointer
  ASSERT_TRUE(run([&] { prog->credits_screen(); }));
  frames.emplace_back("credits", host::compose_frame(pc.screen, pc.mouse));
  capture("introduction");
  key('x');
  capture("pattern editor");
  key('h');
  capture("help");
  run_program();
  ASSERT_EQ(frames.size(), 4u);
  // Drawn one after another: each draw changes only the cells that differ.
  for (const auto& [name, frame] : frames) check_shown(frame, 0, name);
  // A window of twice the picture's size fits the display.
  EXPECT_EQ(window->picture_rect(), (host::PictureRect{0, 0, 1440, 800}));
}

TEST_F(WindowDisplayTest, EveryGlyphInEveryColourAndTheBlinkPhase) {
  host::Frame frame;
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 7 + i / 256)};
  const double half = host::kBlinkPeriodMs / 2;
  check_shown(frame, 10, "blink shown");
  EXPECT_FALSE(window->needs_redraw(half - 1));
  EXPECT_TRUE(window->needs_redraw(half + 1));
  EXPECT_DOUBLE_EQ(*window->wake_deadline_ms(10), half);
  check_shown(frame, half + 1, "blink hidden");
  check_shown(frame, 2 * half + 1, "blink shown again");
}

TEST_F(WindowDisplayTest, FullScreenKeepsWholePixelsWithBlackAround) {
  host::Frame frame;
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = {static_cast<uint8_t>('A' + i % 26), 0x1E};
  check_shown(frame, 0, "window");
  window->toggle_full_screen();
  // The display tells of the new size in its own time.
  for (int i = 0; i < 200 && window->picture_rect().x == 0; ++i) {
    SDL_WaitEventTimeout(nullptr, 10);
    service();
    window->present(frame, 0);
  }
  EXPECT_EQ(window->picture_rect(), (host::PictureRect{80, 100, 1440, 800}));
  check_shown(frame, 0, "full screen");
}

// On a German layout AltGr+Q arrives as right Alt with Q and the text "@".
TEST_F(WindowDisplayTest, RightAltWithTheTextOfAnotherCharacterTypesIt) {
  window->present(host::Frame{}, 0);
  const struct {
    SDL_Keycode key;
    uint16_t mod;
    const char* text;
    std::vector<int> keys;
  } cases[] = {
      {SDLK_q, KMOD_RALT, "@", {'@'}},          // not Alt-Q
      {SDLK_8, KMOD_RALT, "[", {'['}},          // not Alt-8
      {SDLK_m, KMOD_RALT, "\xc2\xb5", {230}},   // micro sign, code page 437's 230
      {SDLK_e, KMOD_RALT, "\xe2\x82\xac", {}},  // the euro sign: not in the code page
      {SDLK_q, KMOD_RALT, "q", {0, 16}},        // US layout: right Alt is Alt
      {SDLK_q, KMOD_RALT, "", {0, 16}},         // with or without the text
      {SDLK_q, KMOD_LALT, "q", {0, 16}},        // left Alt is always Alt
  };
  for (const auto& c : cases) {
    push_typed(c.key, c.mod, c.text);
    push_typed(SDLK_x, 0, "x");  // the next key's text is its own
    service();
    std::vector<int> wanted = c.keys;
    wanted.push_back('x');
    EXPECT_EQ(keys_read(), wanted) << SDL_GetKeyName(c.key) << " mod " << c.mod << " " << c.text;
  }
}

TEST_F(WindowDisplayTest, EventsBecomeThePcsKeysAndMouse) {
  window->present(host::Frame{}, 0);
  pc.mouse.set_installed(true);
  pc.mouse.show();
  // Alt-B arrives as a key and as the text "b": only the key counts; a
  // later key's text counts again.
  push_typed(SDLK_b, KMOD_LALT, "b");
  push_typed(SDLK_c, 0, "c");
  service();
  // The pointer moved onto column 26, row 8 of the picture drawn twice as
  // large, and a left press there.
  const int pointer_x = 2 * (25 * 9) + 5, pointer_y = 2 * (7 * 16) + 3;
  SDL_WarpMouseInWindow(window->window(), pointer_x, pointer_y);
  for (int i = 0; i < 200 && pc.mouse.x() != 200; ++i) {
    SDL_WaitEventTimeout(nullptr, 10);
    service();
  }
  SDL_Event event{};
  event.type = SDL_MOUSEBUTTONDOWN;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.x = pointer_x;
  event.button.y = pointer_y;
  SDL_PushEvent(&event);
  service();
  EXPECT_EQ(pc.keyboard.read(), 0);
  EXPECT_EQ(pc.keyboard.read(), 48);
  EXPECT_EQ(pc.keyboard.read(), 'c');
  EXPECT_FALSE(pc.keyboard.has_key());
  int16_t x = 0, y = 0;
  uint16_t buttons = 0;
  pc.mouse.read(x, y, buttons);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 56);
  EXPECT_EQ(buttons, 1);

  window->name_song_by([] { return std::string("DEMO1"); });
  window->present(host::Frame{}, 0);
  EXPECT_STREQ(SDL_GetWindowTitle(window->window()), "Sambrelovintrax - DEMO1");

  // Closing the window ends the run as a hung-up terminal does.
  event = SDL_Event{};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
  try {
    service();
    FAIL() << "closing the window did not stop the run";
  } catch (const pc::HostStop& stop) {
    EXPECT_EQ(stop.signal, SIGHUP);
  }
}

}  // namespace
