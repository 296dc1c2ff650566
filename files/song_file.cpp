// Song files: loading and writing.
#include "shell/program.h"

void Program::DISKL() {}
void Program::DISKW() {}
