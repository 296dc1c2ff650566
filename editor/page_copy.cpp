// Page copy.
#include "console/keys.h"
#include "editor/editor.h"
#include "song/song_bytes.h"

using song_byte::kLastPage;

// COPYAREA: copies the source page (the editor's page) onto a destination
// page, the switched-on tracks and always the row commands, until ESC.
void Editor::COPYAREA() {
  X = static_cast<uint8_t>(SIVU + 1 > kLastPage ? 1 : SIVU + 1);
  con.WINDOW(1, 25, 80, 25);
  con.CLRSCR();
  con.write(" INS/DEL-Source page   PgUp/PgDn-Destination page  RETURN-Update    ESC-Exit");
  framed_window(9, 2, 37, 4, 0, 7);
  do {
    con.GOTOXY(1, 1);
    con.write(" Copy page ");
    con.write_int(SIVU);
    con.write(" to page ");
    con.write_int(X);
    con.FOCUS(con.WHEREX() - 1, 1, "Copy page " + std::to_string(SIVU) + " to page " + std::to_string(X));
    con.CLREOL();
    CH = con.READKEY();
    if (CH == 0) {
      CH = con.READKEY();
      if (CH == key::kPgUp) --X;
      if (X < 1) X = kLastPage;
      if (CH == key::kPgDn) ++X;
      if (X > kLastPage) X = 1;
      if (CH == key::kDelete) ++SIVU;
      if (SIVU > kLastPage) SIVU = 1;
      if (CH == key::kInsert) --SIVU;
      if (SIVU < 1) SIVU = kLastPage;
    }
    if (CH == key::kEnter) {
      copy_page();
      record_song_change("page copy");  // each page copied is one step
      con.CLRSCR();
      con.write("      Copying ");
      con.DELAY(200);
      con.CLREOL();
    }
  } while (CH != key::kEsc);
}

// Copies page SIVU onto page X: the notes of the tracks switched on, then
// columns 17..20 of every line.
void Editor::copy_page() {
  const int source = (SIVU - 1) * 16;
  const int destination = (X - 1) * 16;
  for (Y = 0; Y <= 15; ++Y)
    for (VAPAA = 1; VAPAA <= 16; ++VAPAA)
      if (ONOFF[VAPAA] == 1) N[destination + Y][VAPAA] = N[source + Y][VAPAA];
  for (Y = 0; Y <= 15; ++Y)
    for (VAPAA = 17; VAPAA <= 20; ++VAPAA) N[destination + Y][VAPAA] = N[source + Y][VAPAA];
}
