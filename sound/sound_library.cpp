// Sound library and the loading of sounds into FM channels.
#include "shell/program.h"

void Program::LATAASOUNDI() {}
void Program::VAIHDASOUNDI() {}
void Program::OTASOUNDI() {}
