// MIDI output through the sound card's DSP.
#include "shell/program.h"

void Program::ASETACOMMAND() {}
void Program::ODOTABITTI() {}
void Program::KANAVA() {}
void Program::SAMMUTA() {}
void Program::LAITANUOTTI() {}
void Program::LAITANUOTTI2() {}
void Program::VOLUME() {}
void Program::MIN() {}
void Program::MIDION() {}
void Program::MIDIOFF() {}
void Program::DSPRESET() {}
