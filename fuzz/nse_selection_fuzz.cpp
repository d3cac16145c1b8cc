// The "Shell IDList Array" block that a shell window's view hands over for its selection, read in an
// allocation of exactly its size.
#include "NseHelpers.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto* block = static_cast<BYTE*>(std::malloc(size ? size : 1));
  if (size) std::memcpy(block, data, size);
  if (LPITEMIDLIST list = NseSingleItemOfIdListArray(block, size)) {
    ILGetSize(list);
    ILFree(list);
  }
  std::free(block);
  return 0;
}
