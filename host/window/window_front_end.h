// The window as a front end: the PC's text screen drawn pixel for pixel as
// a VGA shows it (vga_picture.h), scaled by whole multiples with sharp
// pixels, Alt-Enter for full screen; SDL's keys and mouse as the PC's
// keyboard and mouse driver receive them. SDL's video lives only in here.
#pragma once
#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "host/front_end.h"
#include "host/pc_input.h"
#include "host/window/vga_picture.h"

namespace host {

class WindowFrontEnd : public FrontEnd {
 public:
  explicit WindowFrontEnd(const Cp437Font& font) : picture_(font) {}
  WindowFrontEnd(const WindowFrontEnd&) = delete;
  WindowFrontEnd& operator=(const WindowFrontEnd&) = delete;
  ~WindowFrontEnd() override { close(); }

  // Opens the window at the largest whole multiple of the picture that fits
  // the display; false with a reason when there is no display to open it on.
  bool open(bool want_mouse, std::string& error);
  // Closes the window; safe to call more than once.
  void close();
  bool mouse_enabled() const { return mouse_enabled_; }
  // The title names the program and the song whose name this gives.
  void name_song_by(std::function<std::string()> song_name) { song_name_ = std::move(song_name); }
  // What to do when the display goes away under the program (the X server
  // ends, the window is killed): the display library ends the process
  // right after, with the exit code of a hang-up.
  void on_display_lost(std::function<void()> last_words);

  void service(pc::Pc& pc, double now_ms, bool input_ready) override;
  int input_fd() const override { return input_fd_; }
  bool input_pending() override;
  std::optional<double> wake_deadline_ms(double now_ms) const override;
  bool needs_redraw(double now_ms) const override;
  void present(const Frame& frame, double now_ms) override;
  double refresh_interval_ms() const override { return refresh_interval_ms_; }

  // What the window shows now, as 0xRRGGBB pixels row after row.
  bool read_back(std::vector<uint32_t>& pixels, int& width, int& height) const;
  const VgaPicture& picture() const { return picture_; }
  PictureRect picture_rect() const { return rect_; }
  SDL_Window* window() const { return window_; }
  void toggle_full_screen();

 private:
  void handle(pc::Pc& pc, const SDL_Event& event);
  void handle_key(pc::Pc& pc, const SDL_KeyboardEvent& key);
  std::string text_of_press();
  void handle_mouse(pc::Pc& pc, InputEvent::MouseAction action, int button, int x, int y);
  void update_title();
  // Copies the picture's pixels in the rectangle to the window, scaled.
  void show_area(SDL_Surface* target, int x, int y, int w, int h, std::vector<SDL_Rect>& shown);

  VgaPicture picture_;
  SDL_Window* window_ = nullptr;
  SDL_Surface* source_ = nullptr;  // the picture's pixels as an SDL surface
  SDL_Surface* target_ = nullptr;  // the window's surface the last draw used
  int target_w_ = 0;
  int target_h_ = 0;
  bool video_started_ = false;
  bool mouse_enabled_ = false;
  bool full_screen_ = false;
  int input_fd_ = -1;
  double refresh_interval_ms_ = 1000.0 / 60;
  PcInput input_;
  bool drop_text_ = false;   // the key just pressed was taken as a key, not text
  pc::KeyPlace text_place_;  // where the key lies whose text comes next
  PictureRect rect_;
  ScreenMirror mirror_;
  bool redraw_all_ = true;
  bool blinking_shown_ = false;
  bool drawn_blink_shown_ = true;
  std::function<std::string()> song_name_;
  std::string title_;
};

}  // namespace host
