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
    std::fputs(host::version_text().c_str(), stdout);
    return 0;
  }
  // A mistake in the command line is 2; a job that fails is 1.
  if (!options.errors.empty()) {
    for (const std::string& error : options.errors) std::fprintf(stderr, "sambrelovintrax: %s\n", error.c_str());
    std::fputs("Try sambrelovintrax --help\n", stderr);
    return 2;
  }
  if (!options.imports.empty()) return host::import_instruments(options);
  if (!options.to_text.empty()) return host::print_song_text(options);
  if (!options.from_text.empty()) return host::write_song_from_text(options);
  if (!options.render.empty()) return host::render_song(options);
  return host::run_interactive(options);
}
