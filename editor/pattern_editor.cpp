// Pattern editor screen.
#include "shell/program.h"

// Until the editor screen is built: wait for one key and hand its code back.
void Program::EDIT1() {
  CH = con.READKEY();
  if (CH == 0) CH = con.READKEY();
}
void Program::EDITORWINDOW1() {}
