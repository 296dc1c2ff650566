// FM voice editor.
#include "shell/program.h"

void Program::SOUNDEDIT() {}
