// The scene-object library's toolkit-request flag: while it is set the render host works for that
// library, which shows its own progress and keeps the user's drawing as it is.
#include "ov4acad/xdata.h"

namespace {
int g_toolkit_request = 0;
}

OV4_API int ac_set_toolkit_request(int flag) {
  g_toolkit_request = flag;
  return 1;
}

OV4_API int ac_toolkit_request(void) { return g_toolkit_request; }
