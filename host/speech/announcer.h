// Tells a screen reader's user what the program's focus names, each news
// once: spoken through speech-dispatcher when it answers, and as one line
// of the announce file (a file or a FIFO) when one is named.
#pragma once
#include <string>

#include "host/speech/speech_dispatcher.h"
#include "pc/focus.h"

namespace host {

class Announcer {
 public:
  Announcer() = default;
  Announcer(const Announcer&) = delete;
  Announcer& operator=(const Announcer&) = delete;
  ~Announcer();

  // Opens the announce file for appending (a FIFO must have its reader);
  // false with the reason when it cannot be opened.
  bool open_file(const std::string& path, std::string& error);
  // Connects to speech-dispatcher; the line for the start-up notices.
  std::string start_speech();
  // The focus's words as speech and as a line.
  void tell(const pc::Focus& focus);

 private:
  int fd_ = -1;
  bool has_file_ = false;
  SpeechDispatcher speech_;
};

}  // namespace host
