#include "engine/progress_ui.h"

#include "core/core_state.h"
#include "ov3/dialogs.h"
#include "ov3/thread_utils.h"

// The window's template lives in the resource module: without it there is no window to show.
bool ov_progress_ui_open(_OV3_PROGRESS* progress) {
  return ov_resource_module != nullptr && ov_progress_window(progress) != 0;
}

void ov_progress_ui_wait_until_up(_OV3_PROGRESS* progress) { ov_wait_for_state_variable(&progress->state); }

void ov_progress_ui_refresh(_OV3_PROGRESS* progress, bool on_top) {
  if (on_top) ov_put_window_on_top_of_host(progress->dialog);
  ov_set_progress_window(progress);
}
