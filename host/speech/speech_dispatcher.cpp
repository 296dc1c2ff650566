#include "host/speech/speech_dispatcher.h"

#include <libspeechd.h>

#include <cstdlib>

namespace host {

namespace {
SPDConnection* as_connection(void* connection) { return static_cast<SPDConnection*>(connection); }
}  // namespace

SpeechDispatcher::~SpeechDispatcher() {
  if (connection_ != nullptr) spd_close(as_connection(connection_));
}

bool SpeechDispatcher::connect(std::string& error) {
  char* failure = nullptr;
  // No autospawn: when the user's server is not running, the editor says
  // so rather than starting one of its own.
  SPDConnection* connection = spd_open2("sambrelovintrax", "editor", nullptr, SPD_MODE_SINGLE, nullptr, 0, &failure);
  if (connection == nullptr) {
    error = failure != nullptr ? failure : "speech-dispatcher does not answer";
    std::free(failure);
    return false;
  }
  connection_ = connection;
  return true;
}

bool SpeechDispatcher::say(const std::string& text) {
  if (connection_ == nullptr) return false;
  spd_cancel(as_connection(connection_));
  return spd_say(as_connection(connection_), SPD_TEXT, text.c_str()) >= 0;
}

}  // namespace host
