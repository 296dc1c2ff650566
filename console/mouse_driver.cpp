// The mouse driver's functions and the mouse checks at start-up and on
// entering the editor.
#include "console/console_layer.h"

namespace {

const char* const kMouseFound = "                            Found compatible mouse ";
const char* const kMouseNotFound = "                               Mouse not found ";

}  // namespace

// ALUSTAHIIRI: driver function 0; nonzero when a driver is installed.
uint16_t ConsoleLayer::ALUSTAHIIRI() { return pc.mouse.reset(); }

// NAYTAKURSORI: driver function 1, show the pointer.
void ConsoleLayer::NAYTAKURSORI() { pc.mouse.show(); }

// KATKEKURSORI: driver function 2, hide the pointer.
void ConsoleLayer::KATKEKURSORI() { pc.mouse.hide(); }

// LUETILA: driver function 3, position and the left and right button bits.
// Without a driver the registers keep what they held, so the arguments do too.
void ConsoleLayer::LUETILA(int16_t& x, int16_t& y, int16_t& button1, int16_t& button2) {
  int16_t cx = x, dx = y;
  uint16_t bx = static_cast<uint16_t>((button1 & 1) | ((button2 & 1) << 1));
  pc.mouse.read(cx, dx, bx);
  x = cx;
  y = dx;
  button1 = static_cast<int16_t>(bx & 1);
  button2 = static_cast<int16_t>((bx >> 1) & 1);
}

// HEIVAAHIIRI: driver function 4, park the pointer at x 64, y 16.
void ConsoleLayer::HEIVAAHIIRI() { pc.mouse.set_position(64, 16); }

// NAPPAAHIIRI: detect the mouse at start-up and say whether it was found.
void ConsoleLayer::NAPPAAHIIRI() {
  if (ALUSTAHIIRI() != 0) {
    A = 1;
    con.writeln(kMouseFound);
  } else {
    A = 0;
    con.writeln(kMouseNotFound);
  }
  con.writeln();
}

// NOLLAAHIIRU: check the mouse on entering the editor; a lost mouse ends
// the program with exit code 1.
void ConsoleLayer::NOLLAAHIIRU() {
  if (ALUSTAHIIRI() == 0) {
    con.writeln();
    A = 0;
    con.CLRSCR();
    con.writeln(kMouseNotFound);
    con.writeln();
    halt(1);
  }
  A = 1;
}

// HIIRULAINEN: show the pointer and read the mouse state.
void ConsoleLayer::HIIRULAINEN() {
  NAYTAKURSORI();
  LUETILA(HX, HY, N1, N2);
}
