// Speech through speech-dispatcher's C library: a connection to the user's
// running server (none is started for us: a screen reader starts it), and
// each text said at once, cutting off what was still being said.
#pragma once
#include <string>

namespace host {

class SpeechDispatcher {
 public:
  SpeechDispatcher() = default;
  SpeechDispatcher(const SpeechDispatcher&) = delete;
  SpeechDispatcher& operator=(const SpeechDispatcher&) = delete;
  ~SpeechDispatcher();

  // False with the reason when no server answers.
  bool connect(std::string& error);
  bool connected() const { return connection_ != nullptr; }
  // Says the text (UTF-8); false when the server refused it.
  bool say(const std::string& text);

 private:
  void* connection_ = nullptr;  // SPDConnection
};

}  // namespace host
