// The bottom layer: the machine, the console and the way out.
#include "console/console_layer.h"

#include <utility>

ConsoleLayer::ConsoleLayer(pc::Pc& pc_ref, ProgramOptions opts) : pc(pc_ref), con(pc_ref), options(std::move(opts)) {}

void ConsoleLayer::halt(int exit_code) { throw pc::ProgramExit{exit_code}; }
