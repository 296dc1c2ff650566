// Song player.
#include "shell/program.h"

void Program::PLAY() {}
void Program::PLAY2() {}
