#pragma once
// What the colour dialogs share inside the core.
#include <windows.h>

// A linear channel as the display byte of the core's display gamma table.
BYTE ov_display_byte(float linear);
// Where a pointer's x lies along a bar or picture control: (x - 2) / (width - 4) within [0, 1].
float ov_pointer_fraction(HWND control, int x);
