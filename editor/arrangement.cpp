// Arrangement editor "Build".
#include "shell/program.h"

void Program::BUILD() {}
void Program::POHJAT2() {}
void Program::PAIVITA2() {}
