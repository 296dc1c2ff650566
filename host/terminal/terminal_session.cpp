#include "host/terminal/terminal_session.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/stop_signals.h"
#include "host/terminal/terminal_cp437.h"

namespace host {

namespace {

constexpr int kColumns = pc::TextScreen::kColumns;
constexpr int kRows = pc::TextScreen::kRows;

// Any-event tracking (every motion, so the pointer follows the mouse) with
// SGR reports, and focus reports (the mouse went to another window).
constexpr char kMouseOn[] = "\033[?1003h\033[?1006h\033[?1004h";
constexpr char kMouseOff[] = "\033[?1004l\033[?1006l\033[?1003l\033[?1002l\033[?1000l";

volatile std::sig_atomic_t g_resized = 0;

// What a crash handler writes to give the terminal back: it may not call
// into ncurses, so the bytes and the saved modes are ready beforehand.
char g_crash_restore[512];
size_t g_crash_restore_length = 0;
struct termios g_saved_modes;
bool g_have_saved_modes = false;
TerminalSession* g_active_session = nullptr;

void on_resize(int) {
  g_resized = 1;
  wake_from_signal();
}

// From the crash handler (stop_signals.h): the bytes and the modes saved
// beforehand, no ncurses.
void restore_after_crash() {
  if (g_crash_restore_length > 0) {
    [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, g_crash_restore, g_crash_restore_length);
  }
  if (g_have_saved_modes) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_modes);
}

void restore_at_exit() {
  if (g_active_session != nullptr) g_active_session->restore();
}

void install(int signal, void (*handler)(int), int flags) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

void append_capability(std::string& out, const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value != nullptr && value != reinterpret_cast<char*>(-1)) out += value;
}

void prepare_crash_restore(bool mouse) {
  std::string bytes;
  if (mouse) bytes += kMouseOff;
  append_capability(bytes, "sgr0");
  append_capability(bytes, "cnorm");
  append_capability(bytes, "rmkx");
  append_capability(bytes, "rmcup");
  bytes += "\r\n";
  g_crash_restore_length = std::min(bytes.size(), sizeof g_crash_restore);
  std::memcpy(g_crash_restore, bytes.data(), g_crash_restore_length);
}

// Glyphs need a UTF-8 locale; the user's own when it is one.
void choose_locale() {
  std::setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0) return;
  if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) std::setlocale(LC_ALL, "C.utf8");
}

// Whether the terminal type places the cursor anywhere (cursor_address):
// without it (dumb, a printing terminal, no type at all) the screen could
// only be drawn as a jumble of lines.
bool can_address_cursor() {
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) return false;
  const char* cup = tigetstr("cup");
  const bool addressable = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  return addressable;
}

void write_all(const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes, length);
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
}

}  // namespace

bool TerminalSession::start(bool want_mouse, std::string& error) {
  choose_locale();
  const char* term = std::getenv("TERM");
  const std::string refusal = std::string("cannot use the terminal type \"") + (term ? term : "") + "\"";
  if (!can_address_cursor()) {
    error = refusal;
    return false;
  }
  g_have_saved_modes = ::tcgetattr(STDIN_FILENO, &g_saved_modes) == 0;
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    error = refusal;
    return false;
  }
  active_ = true;
  g_active_session = this;
  static bool exit_hook = false;
  if (!exit_hook) exit_hook = std::atexit(restore_at_exit) == 0;

  raw();  // Ctrl-C and Ctrl-Break are keys, not signals
  noecho();
  nonl();
  meta(stdscr, TRUE);
  // Keypad transmit mode (smkx, sent here by ncurses): out of it, st sends
  // Delete as ESC [ P (F1's form) and Insert as ESC [ 4 h.
  keypad(stdscr, TRUE);
  leaveok(stdscr, TRUE);
  curs_set(0);
  if (has_colors()) {
    start_color();
    color_mode_ = color_mode(COLORS, COLOR_PAIRS);
    for_each_color_pair(color_mode_, [](short pair, short fg, short bg) { init_pair(pair, fg, bg); });
  }
  if (want_mouse) enable_mouse();
  prepare_crash_restore(mouse_enabled_);

  install_stop_signals();
  set_crash_restore(restore_after_crash);
  install(SIGWINCH, on_resize, SA_RESTART);

  // A resize between newterm and our handler went to ncurses' own handler,
  // whose news we never read: take the size the terminal has now.
  take_terminal_size();
  adopt_size();
  return true;
}

void TerminalSession::take_terminal_size() {
  struct winsize size;
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return;
  if (size.ws_row != LINES || size.ws_col != COLS) resizeterm(size.ws_row, size.ws_col);
}

// A larger terminal shows the screen in its middle.
void TerminalSession::adopt_size() {
  too_small_ = LINES < kRows || COLS < kColumns;
  origin_column_ = too_small_ ? 1 : 1 + (COLS - kColumns) / 2;
  origin_row_ = too_small_ ? 1 : 1 + (LINES - kRows) / 2;
  needs_redraw_ = true;
}

void TerminalSession::enable_mouse() {
  const mmask_t wanted = BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON3_PRESSED | BUTTON3_RELEASED;
  if (mousemask(wanted, nullptr) == 0 || !has_mouse()) {
    mousemask(0, nullptr);
    return;
  }
  mouse_enabled_ = true;
  // ncurses reads no input here (the decoder does), so the reports can be
  // the detailed kind: press, release and every motion.
  refresh();
  std::fflush(stdout);
  write_all(kMouseOn, sizeof kMouseOn - 1);
}

void TerminalSession::restore() {
  if (!active_) return;
  active_ = false;
  g_active_session = nullptr;
  set_crash_restore(nullptr);
  if (mouse_enabled_) {
    std::fflush(stdout);
    write_all(kMouseOff, sizeof kMouseOff - 1);
    mousemask(0, nullptr);
  }
  keypad(stdscr, FALSE);  // rmkx
  curs_set(1);
  endwin();
  std::fflush(stdout);
  delscreen(static_cast<SCREEN*>(screen_));
  screen_ = nullptr;
}

bool TerminalSession::follow_resize() {
  if (!g_resized) return false;
  g_resized = 0;
  take_terminal_size();
  adopt_size();
  return true;
}

void TerminalSession::present(const Frame& frame) {
  if (!active_) return;
  if (needs_redraw_) {
    clear();  // the next refresh repaints the whole terminal
    mirror_.invalidate();
    needs_redraw_ = false;
  }
  if (too_small_) {
    draw_too_small_notice();
  } else {
    draw_runs(frame);
  }
  if (cursor_column_ > 0 && !too_small_) {
    leaveok(stdscr, FALSE);
    curs_set(1);
    move(cursor_row_ + origin_row_ - 2, cursor_column_ + origin_column_ - 2);
  }
  refresh();
}

void TerminalSession::draw_runs(const Frame& frame) {
  std::vector<cchar_t> line;
  for (const CellRun& run : mirror_.update(frame)) {
    line.assign(run.cells.size() + 1, cchar_t{});
    for (size_t i = 0; i < run.cells.size(); ++i) {
      const pc::Cell& cell = run.cells[i];
      const CellStyle style = cell_style(cell.attr, color_mode_);
      const wchar_t glyph[2] = {style.blank ? L' ' : static_cast<wchar_t>(cp437_to_unicode(cell.ch)), 0};
      const attr_t attrs = (style.bold ? A_BOLD : 0) | (style.blink ? A_BLINK : 0);
      setcchar(&line[i], glyph, attrs, style.pair, nullptr);
    }
    mvadd_wchnstr(run.row + origin_row_ - 2, run.column + origin_column_ - 2, line.data(),
                  static_cast<int>(run.cells.size()));
  }
}

void TerminalSession::draw_too_small_notice() {
  mirror_.invalidate();
  erase();
  const std::string notice[] = {
      "The editor needs a terminal of", "at least 80 columns and 25 rows.",
      "Please enlarge this one",        "(now " + std::to_string(COLS) + " x " + std::to_string(LINES) + ").",
      "Keys are ignored until then.",
  };
  int row = 0;
  for (const std::string& text : notice) {
    if (row >= LINES) break;
    mvaddnstr(row++, 0, text.c_str(), COLS);
  }
}

std::string screen_text(const pc::TextScreen& screen) {
  std::vector<std::string> rows;
  for (int row = 1; row <= kRows; ++row) {
    std::string text = screen.row_text(row);
    for (char& ch : text)
      if (ch == 0) ch = ' ';
    text.erase(text.find_last_not_of(' ') + 1);
    std::string line;
    for (char ch : text) line += utf8(cp437_to_unicode(static_cast<uint8_t>(ch)));
    rows.push_back(line);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string out;
  for (const std::string& line : rows) out += line + "\n";
  return out;
}

}  // namespace host
