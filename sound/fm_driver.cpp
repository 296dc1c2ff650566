// FM synthesizer driver: the only code that writes the OPL2 ports.
#include "shell/program.h"

void Program::DELLAAFM() {}
void Program::FMOUT() {}
void Program::SOITAFM() {}
void Program::FMOFF() {}
void Program::TESTAAON() {}
void Program::TESTAAOFF() {}
void Program::W() {}
void Program::J() {}
void Program::set_ofs() {
  OFS = 0;
  if (DB > 3 && DB < 7) OFS = 5;
  if (DB > 6 && DB < 10) OFS = 10;
}
