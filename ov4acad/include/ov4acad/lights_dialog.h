#pragma once
// The lights dialog: the drawing's lights and the sun listed with their type, state and output;
// lights placed, attached, detached, edited alone or as a group, switched and deleted; lighting
// zones made, edited, deleted and filled by dragging lights onto them; the radiosity method switched
// on behind its warning. It runs on the render windows' thread; the drawing's work goes to the CAD
// thread as host requests.
#include <windows.h>

#include "ov4acad/xdata.h"

#include <cstddef>
#include <string>
#include <vector>

struct ac_zone;

// Opens the lights dialog over the parent: 0 when it could not run, else its end value (1).
OV4_API int ac_lights_dialog(HWND parent);
// The radiosity warning, unless the user asked not to see it again: nonzero when accepted (or not
// shown), 0 when cancelled.
OV4_API int ac_radiosity_warning(HWND parent);
// The zone editor on the zone itself (the caller restores it on Cancel): 1 OK, 0 Cancel.
OV4_API int ac_edit_zone(HWND parent, ac_zone* zone);

namespace ov4 {
struct HostParts;
// The lights dialog as dialog 1 of the dialog loop (other numbers go on to the entry it found).
void install_lights_dialog(HostParts& parts);
// The warning's text file as list lines: a byte-order mark skipped, CR LF taken off, the text
// ending at its first zero unit, lines longer than 1023 units given as pieces of that length.
std::vector<std::u16string> warning_text_lines(const char16_t* units, size_t count);
// The warning's registry switch from the value's bytes (at most 512 are read, a terminator or
// not): a number truncated to a whole one, so 0 for anything between -1 and 1 and for no number.
int warning_switch_value(const BYTE* bytes, size_t size);
}  // namespace ov4
