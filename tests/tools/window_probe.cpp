// Looks at the editor's window from outside, as a test sees a terminal
// through tmux: reads the window's pixels from the X server and turns them
// back into the cells they show, or asks the window to close as a window
// manager does.
//   window_probe text WINDOW           the 25 rows as UTF-8, trailing blanks cut
//   window_probe attrs WINDOW ROW      the 80 attributes of a row (from 1), in hex
//   window_probe close WINDOW          sends WM_DELETE_WINDOW
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "host/terminal/terminal_cp437.h"
#include "host/window/console_font.h"
#include "host/window/vga_picture.h"

namespace {

constexpr int kColumns = 80, kRows = 25;

int palette_index(uint32_t rgb) {
  for (int i = 0; i < 16; ++i)
    if (host::kVgaPalette[i] == rgb) return i;
  return -1;
}

// Which pixels of a cell are lit, as a string of '0' and '1'.
using Shape = std::string;

class CellReader {
 public:
  explicit CellReader(const host::Cp437Font& font) : picture_(font) {
    // The first code with a shape names it: a blank is a space.
    shapes_.emplace(shape_of(32), 32);
    for (int code = 1; code < 255; ++code) shapes_.emplace(shape_of(static_cast<uint8_t>(code)), code);
  }
  int cell_width() const { return picture_.cell_width(); }
  int cell_height() const { return picture_.cell_height(); }

  // The cell of the palette colours of its pixels; '?' where no glyph fits.
  pc::Cell read(const std::vector<int>& colours) const {
    std::vector<int> seen;
    for (int c : colours)
      if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
    if (seen.size() == 1) {
      const int c = seen[0] < 0 ? 0 : seen[0];
      return c < 8 ? pc::Cell{' ', static_cast<uint8_t>(c << 4 | c)} : pc::Cell{219, static_cast<uint8_t>(c)};
    }
    if (seen.size() == 2 && seen[0] >= 0 && seen[1] >= 0) {
      // Backgrounds are of the first eight colours: try that way first.
      for (const auto& [fg, bg] : {std::pair{seen[0], seen[1]}, std::pair{seen[1], seen[0]}}) {
        if (bg >= 8) continue;
        Shape shape;
        for (int c : colours) shape += c == fg ? '1' : '0';
        const auto found = shapes_.find(shape);
        if (found != shapes_.end()) return {static_cast<uint8_t>(found->second), static_cast<uint8_t>(bg << 4 | fg)};
      }
    }
    return {'?', 0x07};
  }

 private:
  Shape shape_of(uint8_t code) const {
    Shape shape;
    for (int y = 0; y < picture_.cell_height(); ++y)
      for (int x = 0; x < picture_.cell_width(); ++x) shape += picture_.lit(code, x, y) ? '1' : '0';
    return shape;
  }
  host::VgaPicture picture_;
  std::map<Shape, int> shapes_;
};

// The cells the window shows.
bool read_cells(Display* display, Window window, const CellReader& reader, std::vector<pc::Cell>& cells) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return false;
  XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  const int picture_w = reader.cell_width() * kColumns, picture_h = reader.cell_height() * kRows;
  const host::PictureRect rect = host::fit_picture(attributes.width, attributes.height, picture_w, picture_h);
  const auto colour_at = [&](int px, int py) {
    // The middle of the window pixels that show picture pixel px, py.
    const int x = rect.x + (2 * px + 1) * rect.w / (2 * picture_w);
    const int y = rect.y + (2 * py + 1) * rect.h / (2 * picture_h);
    const unsigned long pixel = XGetPixel(image, x, y);
    const auto channel = [&](unsigned long mask) {
      int shift = 0;
      while (mask != 0 && (mask & 1) == 0) mask >>= 1, ++shift;
      return static_cast<uint32_t>((pixel >> shift) & 0xFF);
    };
    return palette_index(channel(image->red_mask) << 16 | channel(image->green_mask) << 8 | channel(image->blue_mask));
  };
  cells.clear();
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      std::vector<int> colours;
      for (int y = 0; y < reader.cell_height(); ++y)
        for (int x = 0; x < reader.cell_width(); ++x)
          colours.push_back(colour_at(column * reader.cell_width() + x, row * reader.cell_height() + y));
      cells.push_back(reader.read(colours));
    }
  }
  XDestroyImage(image);
  return true;
}

void close_window(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: window_probe text|attrs|close WINDOW [ROW]\n");
    return 2;
  }
  const std::string command = argv[1];
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "window_probe: no display\n");
    return 1;
  }
  const Window window = std::strtoul(argv[2], nullptr, 0);
  if (command == "close") {
    close_window(display, window);
    XCloseDisplay(display);
    return 0;
  }
  host::Cp437Font font;
  std::string error;
  if (!host::load_window_font("", font, error)) {
    std::fprintf(stderr, "window_probe: %s\n", error.c_str());
    return 1;
  }
  const CellReader reader(font);
  std::vector<pc::Cell> cells;
  if (!read_cells(display, window, reader, cells)) {
    std::fprintf(stderr, "window_probe: cannot read the window\n");
    return 1;
  }
  XCloseDisplay(display);
  if (command == "attrs" && argc > 3) {
    const int row = std::atoi(argv[3]) - 1;
    for (int column = 0; column < kColumns; ++column)
      std::printf("%02x%c", cells[row * kColumns + column].attr, column == kColumns - 1 ? '\n' : ' ');
    return 0;
  }
  for (int row = 0; row < kRows; ++row) {
    std::string line;
    for (int column = 0; column < kColumns; ++column) line += static_cast<char>(cells[row * kColumns + column].ch);
    line.erase(line.find_last_not_of(' ') + 1);
    std::string text;
    for (const char ch : line) text += host::utf8(host::cp437_to_unicode(static_cast<uint8_t>(ch)));
    std::puts(text.c_str());
  }
  return 0;
}
