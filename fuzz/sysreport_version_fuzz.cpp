// A file's version block as the report reads it: the fixed part, the translation list and the
// twelve texts of the chosen string table.
#include "VersionResource.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The platform's blocks begin aligned; copy so the texts inside are where a real block has them.
  std::vector<uint32_t> aligned((size + 3) / 4 + 1, 0);
  std::memcpy(aligned.data(), data, size);
  CVersionResource version;
  version.ReadBlock(aligned.data(), size);
  return 0;
}
