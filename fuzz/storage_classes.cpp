// Linked into the drawing-file and DXF fuzzers of the document storage: registers the storage
// class before the first input, so storage records in the inputs are read by the storage's own
// filing rather than kept as proxies.
#include <browser2/OV4DocumentStorage.h>

namespace {
const bool g_registered = [] {
  COV4DocumentStorage::rxInit();
  return acrxBuildClassHierarchy();
}();
}  // namespace
