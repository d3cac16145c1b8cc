#pragma once
// The ray trace the control window runs: the module's one request and the start that the ray-trace
// page's one-second timer carries out for the commands' loop callbacks.
#include <ov3/raytrace.h>

namespace ov4 {

// The module's one ray-trace request (kind, flags, progress, document, view, region). The core's
// trace threads write its progress while the UI thread reads it.
_OV3_RAYTRACE_ARGS& rt_request();
// The pending start: 0 none, else the start mode plus one. Set and cleared on the UI thread.
int& rt_pending_start();
// The elapsed seconds of the running ray trace: reset by the start, counted by the page's timer (UI thread).
int& rt_elapsed_seconds();
// The running trace's progress as the core's threads last wrote it: the request's fraction done and
// the document's pass number and pass value. Read atomically, for the trace threads write them.
struct RtProgress {
  double fraction = 0;
  int pass = 0;
  double value = 0;
};
RtProgress rt_progress(const _OV3_DOCUMENT* doc);

}  // namespace ov4
