// A drop block as another program hands it over: each file name and the drop point are read.
#include <cstdint>
#include <cstring>

#include "win32/file_drops.h"
#include "win32/heap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
  if (!block) return 0;
  if (size) std::memcpy(GlobalLock(block), data, size), GlobalUnlock(block);
  const UINT count = DragQueryFileW(block, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count && i < 64; ++i) {
    WCHAR name[260];
    DragQueryFileW(block, i, name, 260);
    DragQueryFileW(block, i, nullptr, 0);
  }
  POINT at{};
  DragQueryPoint(block, &at);
  DragFinish(block);
  return 0;
}
