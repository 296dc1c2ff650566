// Output channel mapping screen.
#include "shell/program.h"

void Program::MIDICH() {}
void Program::POHJAT() {}
void Program::PAIVITA() {}
