// Mouse driver layer and the pattern editor's click dispatcher.
#include "shell/program.h"

uint16_t Program::ALUSTAHIIRI() { return 0; }
void Program::NAYTAKURSORI() {}
void Program::KATKEKURSORI() {}
void Program::LUETILA(int16_t&, int16_t&, int16_t&, int16_t&) {}
void Program::HEIVAAHIIRI() {}
void Program::NAPPAAHIIRI() { A = 0; }
void Program::NOLLAAHIIRU() {}
void Program::HIIRULAINEN() {}
void Program::HIIRUMENEE() {}
