#pragma once
// The core's own progress window for index builds of a host that takes no progress callback.
#include "ov3/document.h"

// Opens the window on the record; false when the core has no progress window to show.
bool ov_progress_ui_open(_OV3_PROGRESS* progress);
// Called by the worker before it starts: returns once the window is up.
void ov_progress_ui_wait_until_up(_OV3_PROGRESS* progress);
// Shows the record's state (brought on top of the host first when asked).
void ov_progress_ui_refresh(_OV3_PROGRESS* progress, bool on_top);
