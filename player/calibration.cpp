// Timing calibration and the row delay.
#include "shell/program.h"

void Program::CALIBRATE() { VALT = 0; }
void Program::BEATTI() {}
