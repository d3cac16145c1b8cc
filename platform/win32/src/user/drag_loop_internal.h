#pragma once
// What the drag loop takes from the scriptable user: one turn of the person's hand at a time.
#include "win32/types.h"

namespace ovw::user {

struct DragStep {
  bool escape = false;  // the Escape key was pressed
  POINT screen{0, 0};   // where the pointer is now
  DWORD keys = 0;       // MK_* buttons and modifiers held now
};
// The next pointer move, press or release (the key state follows it), Escape, or a wait (the clock
// moves on and the pointer stays); a look queued meanwhile is carried out on the way. False when
// the script holds nothing more for the drag (then the next action, if any, stays queued).
bool script_take_drag_step(DragStep& out);
// The MK_* state of the buttons and modifiers now.
DWORD drag_key_state();

}  // namespace ovw::user
