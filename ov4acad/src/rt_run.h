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
// The seconds the current or last ray trace has run: set to 0 at its start, counted by the page.
int& rt_elapsed_seconds();

// What the trace threads report while they run, read as whole values: the request's fraction done
// (0 to 1), the document's pass number and its pass value (the row the pass has reached).
struct RtProgress {
  double fraction;
  int pass;
  double pass_value;
};
RtProgress rt_progress(const _OV3_DOCUMENT* doc);

}  // namespace ov4
