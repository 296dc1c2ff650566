#include <cstdio>

#include "host/entry.h"

namespace host {

int render_song(const Options&) {
  std::fprintf(stderr, "sambrelovintrax: rendering is not available in this build\n");
  return 1;
}

}  // namespace host
