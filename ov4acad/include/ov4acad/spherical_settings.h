#pragma once
// The spherical panorama settings an outside program lets the user edit (its record is
// ac_spherical_panorama_record of outside_api.h).
#include <windows.h>

#include "ov4acad/outside_api.h"

struct ac_loop_callback;

// Runs the control loop with the settings dialog as its callback: 1 after OK (the record then holds
// the user's settings), 0 otherwise (the record as it was).
OV4_API int ac_spherical_panorama_settings(ac_spherical_panorama_record* record);
// The loop callback: at the loop's start the dialog on the CAD main window, then the loop ended.
int ac_spherical_settings_callback(ac_loop_callback* record);
// Dialog 193 on a working copy of the record, copied back after OK with the quality settings: 1
// after OK, else 0.
OV4_API int ac_edit_spherical_settings(ac_spherical_panorama_record* record, HWND parent);

namespace ov4 {
struct HostParts;
// The settings dialog as the outside interface's session.
void install_spherical_settings(HostParts& parts);
}  // namespace ov4
