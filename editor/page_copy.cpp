// Page copy.
#include "shell/program.h"

void Program::COPYAREA() {}
