#include <cstdio>

#include "host/entry.h"

namespace host {

int run_interactive(const Options&) {
  std::fprintf(stderr, "sambrelovintrax: the terminal front end is not available in this build\n");
  return 1;
}

}  // namespace host
