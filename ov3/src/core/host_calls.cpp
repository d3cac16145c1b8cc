/*
 * Guards two host callbacks, so that the core gets 0 instead of calling through an empty slot.
 */
#include "core/host_calls.h"

#include "core/core_state.h"

OV3_STATE int ov_try_host_low_memory(int* result) {
  auto fn = ov_host.host_low_memory;
  if (!ov_host_switched(fn)) return 0;
  *result = fn();
  return 1;
}

OV3_API int ov_host_status_message(const WCHAR* text) {
  return ov_host.host_status_message ? ov_host.host_status_message(text) : 0;
}
