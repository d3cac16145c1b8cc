// Linked into the drawing-file and DXF fuzzers of the storage objects: registers the content,
// document, environment and zone storage classes before the first input, so their records in the
// inputs are read by the objects' own filing rather than kept as proxies.
#include <browser2/OV4ContentStorage.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EnvironmentStorage.h>
#include <browser2/OV4ZoneStorage.h>

namespace {
const bool g_registered = [] {
  COV4ContentStorage::rxInit();
  COV4DocumentStorage::rxInit();
  COV4EnvironmentStorage::rxInit();
  OV4RegisterZoneStorageClasses();
  return acrxBuildClassHierarchy();
}();
}  // namespace
