#include "rt_run.h"

_OV3_RAYTRACE_ARGS& ov4::rt_request() {
  static _OV3_RAYTRACE_ARGS request{};
  return request;
}

int& ov4::rt_pending_start() {
  static int pending = 0;
  return pending;
}

int& ov4::rt_elapsed_seconds() { static int seconds = 0; return seconds; }

ov4::RtProgress ov4::rt_progress(const _OV3_DOCUMENT* doc) {
  RtProgress p;
  __atomic_load(&rt_request().progress.fraction, &p.fraction, __ATOMIC_RELAXED);
  if (doc) {
    p.pass = __atomic_load_n(&doc->pass, __ATOMIC_RELAXED);
    __atomic_load(&doc->current_row, &p.value, __ATOMIC_RELAXED);
  }
  return p;
}
