#include "host/speech/announcer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/startup_notice.h"
#include "host/terminal/terminal_cp437.h"

namespace host {

namespace {

std::string utf8_of_cp437(const std::string& text) {
  std::string out;
  for (char ch : text) out += utf8(cp437_to_unicode(static_cast<uint8_t>(ch)));
  return out;
}

}  // namespace

Announcer::~Announcer() {
  if (fd_ >= 0) ::close(fd_);
}

bool Announcer::open_file(const std::string& path, std::string& error) {
  // Never waiting on the file: a FIFO whose reader lags loses a line
  // rather than stopping the editor.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd_ < 0) {
    error = "--announce: cannot open " + path + ": " +
            (errno == ENXIO ? std::string("no one reads the FIFO") : std::strerror(errno));
    return false;
  }
  has_file_ = true;
  return true;
}

std::string Announcer::start_speech() {
  std::string error;
  if (speech_.connect(error)) return startup_notice("Speech: speech-dispatcher");
  return startup_notice(std::string("Speech: speech-dispatcher is not running") +
                        (has_file_ ? "; announcements to the file only" : ""));
}

void Announcer::tell(const pc::Focus& focus) {
  const std::string text = utf8_of_cp437(focus.words());
  if (speech_.connected()) speech_.say(text);
  if (!has_file_) return;
  const std::string line = text + "\n";
  // A line the file cannot take whole is dropped; the next one is told.
  if (::write(fd_, line.data(), line.size()) < 0) return;
}

}  // namespace host
