// Table editor, sound picker and the table speed stepper.
#include "shell/program.h"

void Program::EXTENDED() {}
void Program::BANK() {}
void Program::OPTIONS() {}
