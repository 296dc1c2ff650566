// The rescue a crashed program writes. A crash signal's handler may make
// only the system's plainest calls (no allocation, no locks, no stdio), so
// the song, its file names and the words to tell are kept ready by the
// program's own thread after every change, and the handler only opens,
// writes and renames.
#pragma once
#include <cstddef>

#include "pc/file_store.h"

namespace host {

// From the program's thread: keeps the copy in place of the one before.
void keep_crash_copy(const pc::CrashCopy& copy);

// What the handler has to tell: bytes for standard error, none when there
// was nothing to rescue.
struct CrashTold {
  const char* text = nullptr;
  size_t length = 0;
};

// From a crash signal's handler: writes the copy kept, the file there before
// and its versions moved on as a song's are. Once per process.
CrashTold write_crash_copy();

}  // namespace host
