#include "engine/progress_ui.h"

#include "core/core_state.h"
#include "dialogs/progress_bar_value.h"
#include "ov3/dialogs.h"
#include "ov3/strings.h"
#include "ov3/thread_utils.h"

#include <atomic>

// The window's template lives in the resource module: without it there is no window to show.
bool ov_progress_ui_open(_OV3_PROGRESS* progress) {
  return ov_resource_module != nullptr && ov_progress_window(progress) != 0;
}

bool ov_progress_ui_begin(_OV3_PROGRESS* progress, int caption_id, bool* use_host) {
  lstrcpynW(progress->caption, ov_get_message(nullptr, caption_id), 256);
  progress->line1[0] = progress->line2[0] = progress->line3[0] = 0;
  lstrcpynW(progress->bar.text, u"0%", 64);
  progress->bar.fraction = 0.0;
  progress->state = 0;
  progress->dialog = nullptr;
  *use_host = ov_host_switched(ov_host.host_progress);
  return !*use_host && ov_progress_ui_open(progress);
}

void ov_progress_ui_wait_for_build(HANDLE thread, _OV3_PROGRESS* progress, bool window) {
  // Messages keep the caller's windows alive while the worker builds; the wait itself ends with the
  // thread, whether or not a message ever arrives.
  for (;;) {
    const DWORD woke = MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (woke == WAIT_OBJECT_0) break;
  }
  CloseHandle(thread);
  // The window's thread reads the document's progress record until the window is gone.
  if (window)
    while (IsWindow(std::atomic_ref<HWND>(progress->dialog).load())) Sleep(1);
}

bool ov_progress_ui_stop_requested(const _OV3_DOCUMENT* doc) {
  return std::atomic_ref<const int>(doc->raytrace_pause).load(std::memory_order_relaxed) != 0 ||
         std::atomic_ref<const int>(doc->radiosity_pause).load(std::memory_order_relaxed) != 0;
}

void ov_progress_ui_store_count(_OV3_PROGRESS* progress, int entered, int total) {
  double f = total < 2 ? 0.0 : static_cast<double>(entered) / (total - 1);
  f = f < 0.0 ? 0.0 : (f > 1.0 ? 1.0 : f);
  ov_progress_bar_store(&progress->bar, f, false);
}

void ov_progress_ui_wait_until_up(_OV3_PROGRESS* progress) { ov_wait_for_state_variable(&progress->state); }

void ov_progress_ui_refresh(_OV3_PROGRESS* progress, bool on_top) {
  if (on_top) ov_put_window_on_top_of_host(progress->dialog);
  ov_set_progress_window(progress);
}
