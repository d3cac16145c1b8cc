// The blocks a drag hands over from another process: the namespace's drop block (and a file drop's)
// and the shell's item-list array, each read within the size of its global memory.
#include "DropBlocks.h"
#include "fuzz_files.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ov_fuzz_init_drives();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An allocation of exactly the input's length, so a read past it is caught.
  std::vector<BYTE> block(data, data + size);
  const BYTE* bytes = block.empty() ? nullptr : block.data();
  for (const std::u16string& path : NseDropBlockPaths(bytes, block.size())) (void)path.size();
  for (LPITEMIDLIST item : NseIdListArrayItems(bytes, block.size())) ILFree(item);
  return 0;
}
