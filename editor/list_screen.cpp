// The loop of the list screens (arrangement, output mapping, MIDI
// programs): keys step the list, the list is drawn again, the mouse is read
// for its right button.
#include "console/keys.h"
#include "editor/editor.h"

void Editor::list_screen(void (Editor::*draw)(), void (Editor::*redraw)(), void (Editor::*handle_key)(),
                         void (Editor::*plain_key)()) {
  (this->*draw)();
  (this->*redraw)();
  do {
    if (con.KEYPRESSED()) {
      CH = con.READKEY();
      // Only extended keys change a list; a plain key leaves it as drawn.
      if (CH == 0) {
        CH = con.READKEY();
        (this->*handle_key)();
        (this->*redraw)();
      } else if (plain_key != nullptr && CH != key::kEsc) {
        (this->*plain_key)();
        (this->*redraw)();
      }
    }
    N2 = 0;
    if (A == 1) LUETILA(HX, HY, N1, N2);
  } while (CH != key::kEsc && N2 != 1);
}
