/*
 * Keeps the ray trace's shared state in function-local statics that are handed out by reference,
 * and reads the progress for one document.
 */
#include "rt_run.h"

#include <atomic>

_OV3_RAYTRACE_ARGS& ov4::rt_request() {
  static _OV3_RAYTRACE_ARGS request{};
  return request;
}

int& ov4::rt_pending_start() {
  static int pending = 0;
  return pending;
}

int& ov4::rt_elapsed_seconds() {
  static int seconds = 0;
  return seconds;
}

ov4::RtProgress ov4::rt_progress(const _OV3_DOCUMENT* doc) {
  // Three separate acquire loads, so the fields can stem from slightly different moments; a null
  // document leaves the pass at zero.
  RtProgress p{std::atomic_ref<double>(rt_request().progress.fraction).load(std::memory_order_acquire), 0, 0.0};
  if (doc) {
    p.pass = __atomic_load_n(&doc->pass, __ATOMIC_ACQUIRE);
    p.pass_value = std::atomic_ref<const double>(doc->current_row).load(std::memory_order_acquire);
  }
  return p;
}
