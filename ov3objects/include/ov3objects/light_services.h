#pragma once
// What the toolkit shares of its light services with the libraries built on it: the lamp efficacy
// table, the core's light sheets bound by name, the switch of the sheets' own point picking and the
// spot sheet's pick callback.
#include <windows.h>

#include "ov3objects/base.h"

struct _OV3_DOCUMENT;
struct _OV3_LIGHT;

// Lumens per watt of lamp types 1 to 6; 0 for any other type.
OV3OBJ_API float ov3_lamp_efficacy(int lampType);
// The core's sheet of that name on the light: non-zero after OK, 0 after Cancel (or without one).
OV3OBJ_API int ov3_run_light_sheet(const char* name, _OV3_DOCUMENT* document, HWND parent, _OV3_LIGHT* light);
// 1 hides the sheets' pick buttons (the spot sheet keeps its own while a pick callback is set).
OV3OBJ_API int ov_no_pick_button(int hide);
// The spot sheet's point picking: (point kind 1 location, 2 target; the sheet's window; the point,
// current on entry, picked on return) -> non-zero when a point was picked. Null removes it.
typedef int (*OV3_PICK_LIGHT_POINTS_FN)(int kind, HWND dialog, double* point);
OV3OBJ_API int ov_set_pick_light_points(OV3_PICK_LIGHT_POINTS_FN fn);
OV3OBJ_API OV3_PICK_LIGHT_POINTS_FN ov_pick_light_points();
