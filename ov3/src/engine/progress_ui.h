#pragma once
// The core's own progress window for index builds of a host that takes no progress callback.
#include "ov3/document.h"

// Opens the window on the record; false when the core has no progress window to show.
bool ov_progress_ui_open(_OV3_PROGRESS* progress);
// Clears the record for a new build under the caption of message `caption_id`. *use_host tells
// whether the host takes the progress; otherwise the core's window is opened. Returns whether the
// window is shown.
bool ov_progress_ui_begin(_OV3_PROGRESS* progress, int caption_id, bool* use_host);
// Waits for the build's thread and closes it, dispatching the caller's messages meanwhile; when the
// window was shown, returns only once it is gone.
void ov_progress_ui_wait_for_build(HANDLE thread, _OV3_PROGRESS* progress, bool window);
// Whether the document was asked to stop (a pause of the render or of the solution) while a
// build runs.
bool ov_progress_ui_stop_requested(const _OV3_DOCUMENT* doc);
// The bar at `entered` of `total` items, the last item filling it.
void ov_progress_ui_store_count(_OV3_PROGRESS* progress, int entered, int total);
// Called by the worker before it starts: returns once the window is up.
void ov_progress_ui_wait_until_up(_OV3_PROGRESS* progress);
// Shows the record's state (brought on top of the host first when asked).
void ov_progress_ui_refresh(_OV3_PROGRESS* progress, bool on_top);
