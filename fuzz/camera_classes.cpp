// Linked into the drawing-file and DXF fuzzers of the camera: registers the camera classes before
// the first input, so cameras in the inputs are read by the camera's own filing rather than kept
// as proxies.
#include "ov4_OvCamera.h"

namespace {
const bool g_registered = [] {
  ov4_OvCamera::rxInit();
  CHvxOvCamera::rxInit();
  return acrxBuildClassHierarchy();
}();
}  // namespace
