// A "Shell IDList Array" block of any bytes: the list read out of it is null, or a whole list no
// longer than the two lists the block can hold, made only of what lay inside the block.
#include <browser2/OV4ShellIDListArray.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LPITEMIDLIST list = OV4PidlFromShellIDListArray(data, size);
  if (!list) return 0;
  const UINT length = ILGetSize(list);
  if (length < sizeof(USHORT) || length > 2 * size) abort();
  ILFree(list);
  return 0;
}
