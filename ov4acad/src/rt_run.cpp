#include "rt_run.h"

_OV3_RAYTRACE_ARGS& ov4::rt_request() {
  static _OV3_RAYTRACE_ARGS request{};
  return request;
}

int& ov4::rt_pending_start() {
  static int pending = 0;
  return pending;
}
