// Song files: loading and writing.
#include "shell/program.h"

void Program::DISKL() {}
void Program::DISKW() {}
bool Program::write_rescue(std::string& message) {
  message = "no rescue file written";
  return false;
}

void Program::mark_song_clean() {}
bool Program::song_needs_rescue() { return false; }
