// Framed windows and the header line of the base screen.
#include "console/console_layer.h"

// FRAMEWINDOW: a double-line frame, black on light grey (style 8: blinking
// sides); leaves the console window on the frame's rectangle.
void ConsoleLayer::FRAMEWINDOW(uint8_t WX, uint8_t WY, uint8_t WXE, uint8_t WXY, uint8_t TITTLE) {
  // The bottom-right corner goes in through a fill: writing that cell of a
  // window would scroll it.
  con.WINDOW(WXE, WXY, WXE, WXY);
  con.FILLWIN(188, 0x70);
  con.WINDOW(WX, WY, WXE, WXY);
  con.TEXTBACKGROUND(7);
  con.TEXTCOLOR(0);
  const int width = WXE - WX + 1;
  const int height = WXY - WY + 1;
  con.GOTOXY(1, 1);
  con.write(char(201));
  con.GOTOXY(1, height);
  con.write(char(200));
  con.GOTOXY(width, 1);
  con.write(char(187));
  for (int x = 2; x <= width - 1; ++x) {
    con.GOTOXY(x, height);
    con.write(char(205));
    con.GOTOXY(x, 1);
    con.write(char(205));
  }
  if (TITTLE == 8) con.TEXTCOLOR(128);
  for (int y = 2; y <= height - 1; ++y) {
    con.GOTOXY(1, y);
    con.write(char(186));
    con.GOTOXY(width, y);
    con.write(char(186));
  }
}

void ConsoleLayer::framed_window(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t text,
                                 uint8_t background, uint8_t style) {
  FRAMEWINDOW(left, top, right, bottom, style);
  con.WINDOW(left + 1, top + 1, right - 1, bottom - 1);
  con.TEXTCOLOR(text);
  con.TEXTBACKGROUND(background);
  con.CLRSCR();
}

// INITIALIZE: the base screen of the command loop: rows 2..24 cleared,
// the header line on row 1, row 25 cleared.
void ConsoleLayer::INITIALIZE() {
  // The terminal front end keeps the screen 80x25 in text mode, so the mode
  // check has nothing to switch.
  con.TEXTATTR = 30;
  con.WINDOW(1, 2, 80, 24);
  con.TEXTBACKGROUND(0);
  con.CLRSCR();
  con.LOWVIDEO();
  con.WINDOW(1, 1, 80, 25);
  con.GOTOXY(1, 1);
  con.CLREOL();
  con.write(" Sambrelovintrax V.0.3");
  con.GOTOXY(1, 25);
  con.CLREOL();
}
