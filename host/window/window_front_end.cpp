#include "host/window/window_front_end.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "host/stop_signals.h"
#include "host/terminal/terminal_cp437.h"
#include "host/window/window_keys.h"

namespace host {

namespace {

constexpr char kProgramName[] = "Sambrelovintrax";

// The descriptor of the display connection, to sleep on; -1 where the
// video driver is not X11 (sleeps then end only on time).
int display_fd(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
    return ConnectionNumber(info.info.x11.display);
#else
  (void)window;
#endif
  return -1;
}

std::function<void()> g_display_lost;

#if defined(SDL_VIDEO_DRIVER_X11)
// Called by the X library when the connection breaks; it may not return
// to the program.
int on_broken_display(Display*) {
  if (g_display_lost) g_display_lost();
  std::fflush(nullptr);
  std::_Exit(128 + SIGHUP);
}
#endif

}  // namespace

void WindowFrontEnd::on_display_lost(std::function<void()> last_words) {
  g_display_lost = std::move(last_words);
#if defined(SDL_VIDEO_DRIVER_X11)
  if (input_fd_ >= 0) XSetIOErrorHandler(on_broken_display);
#endif
}

bool WindowFrontEnd::open(bool want_mouse, std::string& error) {
  // The program's own handlers keep the song safe on a signal; SDL's would
  // only post a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The window's own framebuffer (shared memory with the X server), not a
  // texture through a 3D renderer: exact pixels, partial updates, and no
  // processor time for a software 3D driver on every draw.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  video_started_ = true;
  // When no display answers, SDL falls back on drivers that show nothing
  // (offscreen, dummy): the editor would run unseen, for ever.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (driver != "x11" && driver != "wayland") {
    const char* display = std::getenv("DISPLAY");
    error = std::string("cannot open a window: no display answers") +
            (display && *display ? std::string(" at DISPLAY=") + display : std::string());
    close();
    return false;
  }
  SDL_Rect usable{0, 0, picture_.width(), picture_.height()};
  SDL_GetDisplayUsableBounds(0, &usable);
  const int scale = std::max(1, std::min(usable.w / picture_.width(), usable.h / picture_.height()));
  window_ = SDL_CreateWindow(kProgramName, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, picture_.width() * scale,
                             picture_.height() * scale, SDL_WINDOW_RESIZABLE);
  if (window_ == nullptr) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    close();
    return false;
  }
  source_ = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(picture_.pixels().data()), picture_.width(),
                                               picture_.height(), 32, picture_.width() * 4, SDL_PIXELFORMAT_RGB888);
  if (source_ == nullptr) {
    error = std::string("cannot draw the window: ") + SDL_GetError();
    close();
    return false;
  }
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
    refresh_interval_ms_ = 1000.0 / mode.refresh_rate;
  mouse_enabled_ = want_mouse;
  // The PC's driver draws its own pointer: the system's is hidden over
  // the window.
  if (mouse_enabled_) SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  input_fd_ = display_fd(window_);
  install_stop_signals();
  redraw_all_ = true;
  return true;
}

void WindowFrontEnd::close() {
  if (source_ != nullptr) SDL_FreeSurface(source_);
  source_ = nullptr;
  g_display_lost = nullptr;
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
  target_ = nullptr;
  input_fd_ = -1;
  if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  video_started_ = false;
}

bool WindowFrontEnd::input_pending() {
  if (window_ == nullptr) return false;
  // Events the display library already read would not wake a sleep on its
  // connection.
  SDL_PumpEvents();
  return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// The display's events are read (pumped) only when a sleep found some or
// before a sleep (input_pending): each pump costs system calls.
void WindowFrontEnd::service(pc::Pc& pc, double, bool input_ready) {
  if (window_ == nullptr) return;
  if (input_ready) SDL_PumpEvents();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) handle(pc, event);
}

void WindowFrontEnd::handle(pc::Pc& pc, const SDL_Event& event) {
  using Action = InputEvent::MouseAction;
  switch (event.type) {
    case SDL_QUIT:
      // Closing the window is the end a hung-up terminal is.
      throw pc::HostStop{SIGHUP};
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) throw pc::HostStop{SIGHUP};
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_RESTORED || event.window.event == SDL_WINDOWEVENT_SHOWN)
        redraw_all_ = true;
      return;
    case SDL_KEYDOWN:
      handle_key(pc, event.key);
      return;
    case SDL_TEXTINPUT:
      if (!drop_text_)
        for (InputEvent key : pc_keys_of_text(event.text.text)) {
          key.place = text_place_;
          input_.deliver(pc, key);
          text_place_ = {};
        }
      return;
    case SDL_MOUSEMOTION: {
      const Uint32 held = event.motion.state;
      const int button = (held & SDL_BUTTON_LMASK) ? 0 : (held & SDL_BUTTON_RMASK) ? 2 : 3;
      handle_mouse(pc, Action::Motion, button, event.motion.x, event.motion.y);
      return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int button = event.button.button == SDL_BUTTON_LEFT ? 0 : event.button.button == SDL_BUTTON_RIGHT ? 2 : 1;
      handle_mouse(pc, event.type == SDL_MOUSEBUTTONDOWN ? Action::Press : Action::Release, button, event.button.x,
                   event.button.y);
      return;
    }
    default:
      return;
  }
}

void WindowFrontEnd::handle_key(pc::Pc& pc, const SDL_KeyboardEvent& key) {
  const uint16_t mod = key.keysym.mod;
  const std::string text = text_of_press();
  const bool alt = alt_held(key.keysym.sym, mod, text);
  if (alt && (key.keysym.sym == SDLK_RETURN || key.keysym.sym == SDLK_KP_ENTER)) {
    drop_text_ = true;
    if (!key.repeat) toggle_full_screen();
    return;
  }
  const std::optional<InputEvent> pc_key = pc_key_of(key.keysym.sym, mod, text);
  // A key taken as a key types no text as well (Alt-B is not "b"); so does
  // Alt with a key the PC has no code for.
  drop_text_ = pc_key.has_value() || alt;
  text_place_ = {pc_scan_of(key.keysym.scancode), (mod & KMOD_SHIFT) != 0};
  if (pc_key) input_.deliver(pc, *pc_key);
}

// The text a key press typed: the display's driver queues it right after
// the press, so it is the next event if there is any.
std::string WindowFrontEnd::text_of_press() {
  SDL_Event next;
  if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1 || next.type != SDL_TEXTINPUT)
    return {};
  return next.text.text;
}

void WindowFrontEnd::handle_mouse(pc::Pc& pc, InputEvent::MouseAction action, int button, int x, int y) {
  if (!mouse_enabled_ || rect_.w <= 0 || rect_.h <= 0) return;
  // Window pixels to the picture's, then to the cell under them.
  const int picture_x = std::clamp((x - rect_.x) * picture_.width() / rect_.w, 0, picture_.width() - 1);
  const int picture_y = std::clamp((y - rect_.y) * picture_.height() / rect_.h, 0, picture_.height() - 1);
  const int column = picture_x / picture_.cell_width() + 1;
  const int row = picture_y / picture_.cell_height() + 1;
  input_.deliver(pc, InputEvent::mouse(action, button, column, row));
}

std::optional<double> WindowFrontEnd::wake_deadline_ms(double now_ms) const {
  if (!blinking_shown_) return std::nullopt;
  return next_blink_turn_ms(now_ms);
}

bool WindowFrontEnd::needs_redraw(double now_ms) const {
  return redraw_all_ || (blinking_shown_ && blink_shown_at(now_ms) != drawn_blink_shown_);
}

void WindowFrontEnd::toggle_full_screen() {
  full_screen_ = !full_screen_;
  SDL_SetWindowFullscreen(window_, full_screen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  redraw_all_ = true;
}

void WindowFrontEnd::update_title() {
  std::string title = kProgramName;
  if (song_name_) {
    std::string name;
    for (const char ch : song_name_()) name += utf8(cp437_to_unicode(static_cast<uint8_t>(ch)));
    if (!name.empty()) title += " - " + name;
  }
  if (title == title_) return;
  title_ = title;
  SDL_SetWindowTitle(window_, title.c_str());
}

void WindowFrontEnd::present(const Frame& frame, double now_ms) {
  if (window_ == nullptr) return;
  update_title();
  SDL_Surface* target = SDL_GetWindowSurface(window_);
  if (target == nullptr) return;
  if (target != target_ || target->w != target_w_ || target->h != target_h_) redraw_all_ = true;
  target_ = target;
  target_w_ = target->w;
  target_h_ = target->h;

  const bool blink_shown = blink_shown_at(now_ms);
  Frame shown;
  blinking_shown_ = false;
  for (size_t i = 0; i < frame.size(); ++i) {
    shown[i] = shown_cell(frame[i], blink_shown);
    blinking_shown_ = blinking_shown_ || (frame[i].attr & 0x80) != 0;
  }
  drawn_blink_shown_ = blink_shown;

  const bool all = redraw_all_;
  if (all) {
    redraw_all_ = false;
    rect_ = fit_picture(target->w, target->h, picture_.width(), picture_.height());
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    mirror_.invalidate();
  }
  std::vector<SDL_Rect> changed;
  for (const CellRun& run : mirror_.update(shown)) {
    for (size_t i = 0; i < run.cells.size(); ++i)
      picture_.draw_cell(run.column - 1 + static_cast<int>(i), run.row - 1, run.cells[i]);
    show_area(target, (run.column - 1) * picture_.cell_width(), (run.row - 1) * picture_.cell_height(),
              static_cast<int>(run.cells.size()) * picture_.cell_width(), picture_.cell_height(), changed);
  }
  if (all) {
    SDL_UpdateWindowSurface(window_);
  } else if (!changed.empty()) {
    SDL_UpdateWindowSurfaceRects(window_, changed.data(), static_cast<int>(changed.size()));
  }
}

void WindowFrontEnd::show_area(SDL_Surface* target, int x, int y, int w, int h, std::vector<SDL_Rect>& shown) {
  // The edges are scaled, not the size, so neighbouring areas meet
  // without a gap at any scale.
  const int left = rect_.x + x * rect_.w / picture_.width();
  const int right = rect_.x + (x + w) * rect_.w / picture_.width();
  const int top = rect_.y + y * rect_.h / picture_.height();
  const int bottom = rect_.y + (y + h) * rect_.h / picture_.height();
  SDL_Rect from{x, y, w, h};
  SDL_Rect to{left, top, right - left, bottom - top};
  if (to.w <= 0 || to.h <= 0) return;
  SDL_BlitScaled(source_, &from, target, &to);
  shown.push_back({left, top, right - left, bottom - top});
}

bool WindowFrontEnd::read_back(std::vector<uint32_t>& pixels, int& width, int& height) const {
  if (window_ == nullptr) return false;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return false;
  SDL_Surface* copy = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB888, 0);
  if (copy == nullptr) return false;
  width = copy->w;
  height = copy->h;
  pixels.resize(static_cast<size_t>(width) * height);
  SDL_LockSurface(copy);
  for (int y = 0; y < height; ++y) {
    const auto* line = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(copy->pixels) + y * copy->pitch);
    for (int x = 0; x < width; ++x) pixels[static_cast<size_t>(y) * width + x] = line[x] & 0xFFFFFF;
  }
  SDL_UnlockSurface(copy);
  SDL_FreeSurface(copy);
  return true;
}

}  // namespace host
