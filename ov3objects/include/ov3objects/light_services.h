#pragma once
// What the toolkit shares of its light services with the libraries built on it: the lamp efficacy
// table and the core's light sheets bound by name (with the core's pick switches).
#include <windows.h>

#include "ov3/light_sheets.h"
#include "ov3objects/base.h"

struct _OV3_DOCUMENT;
struct _OV3_LIGHT;

// Lumens per watt of lamp types 1 to 6; 0 for any other type.
OV3OBJ_API float ov3_lamp_efficacy(int lampType);
// The core's sheet of that name on the light: non-zero after OK, 0 after Cancel (or without one).
OV3OBJ_API int ov3_run_light_sheet(const char* name, _OV3_DOCUMENT* document, HWND parent, _OV3_LIGHT* light);
// The sheets' pick switches (ov_no_pick_button, ov_set_pick_light_points) are the core's
// (ov3/light_sheets.h).
