// Editor keys and note entry.
#include "shell/program.h"

void Program::READCHAR() {}
void Program::READ2() {}
void Program::VAIHTO() {}
