// Reads the options and runs the program in the terminal, or renders a song.
#include <cstdio>

#include "host/entry.h"
#include "host/options.h"

int main(int argc, char** argv) {
  const host::Options options = host::parse_options(argc, argv);
  if (options.help) {
    std::fputs(host::usage().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts("Sambrelovintrax 0.3");
    return 0;
  }
  if (!options.errors.empty()) {
    for (const std::string& error : options.errors) std::fprintf(stderr, "sambrelovintrax: %s\n", error.c_str());
    std::fputs("Try sambrelovintrax --help\n", stderr);
    // An option the mode does not use is a mistake in the command: 2. A
    // batch job (render, import, song text): its other bad input ends it with 1, as a bad
    // song does.
    if (options.mode_refused) return 2;
    const bool batch =
        !options.render.empty() || !options.imports.empty() || !options.to_text.empty() || !options.from_text.empty();
    return batch ? 1 : 2;
  }
  if (!options.imports.empty()) return host::import_instruments(options);
  if (!options.to_text.empty()) return host::print_song_text(options);
  if (!options.from_text.empty()) return host::write_song_from_text(options);
  if (!options.render.empty()) return host::render_song(options);
  return host::run_interactive(options);
}
