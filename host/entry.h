// The two ways the program runs: in a terminal, or rendering a song to an
// audio file without one.
#pragma once
#include "host/options.h"

namespace host {
int run_interactive(const Options& options);
int render_song(const Options& options);
}  // namespace host
