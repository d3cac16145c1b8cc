// The host's colour-index dialog, answered by the scriptable user.
#include <acedcolordialog.h>
#include <win32/user_script.h>

// Accepts a scripted answer only if it is a whole number from 1 to 255, or 0 to 256 with meta
// colours; otherwise returns 0, leaving color unchanged.
int acedSetColorDialog(int& color, Adesk::Boolean allowMetaColor, int) {
  ovw::CadAnswer answer;
  if (!ovw::script_take_cad_answer(answer) || answer.kind != ovw::CadAnswer::Real) return 0;
  const double v = answer.v[0];
  const int lowest = allowMetaColor ? 0 : 1, highest = allowMetaColor ? 256 : 255;
  if (v != double(int(v)) || v < lowest || v > highest) return 0;
  color = int(v);
  return 1;
}
