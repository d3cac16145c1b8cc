#pragma once
// What the colour dialogs share inside the core.
#include <windows.h>

#include <functional>

// A linear channel as the display byte of the core's display gamma table.
BYTE ov_display_byte(float linear);
// Where a pointer's x lies along a bar or picture control: (x - 2) / (width - 4) within [0, 1].
float ov_pointer_fraction(HWND control, int x);

// The colour picker opened from a page with its right edge at `at.x` and its middle at `at.y`,
// starting from `start`: `shown` hears every colour the person tries and, once the picker closes,
// the colour taken, or `start` again when nothing was (the picker's answer is not positive). A pick
// opened from within another keeps its own listener. The picker's answer.
using OvColourShown = std::function<void(const float rgb[3])>;
int ov_pick_colour(HWND page, const float start[3], POINT at, const OvColourShown& shown);
