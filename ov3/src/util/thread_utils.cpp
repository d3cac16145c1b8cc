// Polling waits and the exception filter of the rendering threads.
#include "ov3/thread_utils.h"

#include <atomic>

namespace {

std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_host_filter{nullptr};

}  // namespace

OV3_API int ov_wait_for_state_variable_ex(int* state, int milliseconds, int mask) {
  // The flag is a plain int that another thread writes; read it atomically so that every poll really
  // reads memory and sees the writer's earlier stores.
  for (;;) {
    const int value = std::atomic_ref<int>(*state).load(std::memory_order_acquire);
    if (mask == 0 ? value == 0 : (value & mask) != 0) return value;
    Sleep(static_cast<DWORD>(milliseconds));
  }
}

OV3_API int ov_wait_for_state_variable(int* state) { return ov_wait_for_state_variable_ex(state, 100, 0xffffff); }

OV3_API int ov_install_exception_handler(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
  g_host_filter.store(filter);
  return 1;
}

OV3_API int ov_set_render_exception_filter() {
  LPTOP_LEVEL_EXCEPTION_FILTER filter = g_host_filter.load();
  if (filter == nullptr) return 0;
  SetUnhandledExceptionFilter(filter);
  return 1;
}
