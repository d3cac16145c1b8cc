// The search-path sheet's reading of the radiosity warning switch, as any program may have left the
// registry value: whatever the bytes, the reading ends inside them and gives a number.
#include "ov4acad/search_paths_dialog.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the given bytes: a read past them is found by the address checks.
  std::vector<uint8_t> bytes(data, data + size);
  const unsigned on = ov4::search_switch_value(bytes.data(), bytes.size());
  // An empty value leaves the warning on.
  if (size == 0 && on != 1) std::abort();
  return 0;
}
