#include "win32/shell.h"

#include <cstdlib>
#include <cstring>

LPVOID CoTaskMemAlloc(SIZE_T size) { return std::malloc(size ? size : 1); }

void CoTaskMemFree(LPVOID block) { std::free(block); }

namespace {
const BYTE* bytes(LPCITEMIDLIST list) { return reinterpret_cast<const BYTE*>(list); }
USHORT item_size(const BYTE* p) {
  USHORT cb;
  std::memcpy(&cb, p, sizeof cb);  // items need not be aligned
  return cb;
}
}  // namespace

void ILFree(LPITEMIDLIST list) { CoTaskMemFree(list); }

LPITEMIDLIST ILGetNext(LPCITEMIDLIST item) {
  if (!item) return nullptr;
  USHORT cb = item_size(bytes(item));
  if (cb == 0) return nullptr;
  return reinterpret_cast<LPITEMIDLIST>(const_cast<BYTE*>(bytes(item) + cb));
}

UINT ILGetSize(LPCITEMIDLIST list) {
  if (!list) return 0;
  const BYTE* p = bytes(list);
  UINT size = 0;
  while (USHORT cb = item_size(p + size)) size += cb;
  return size + sizeof(USHORT);
}

LPITEMIDLIST ILClone(LPCITEMIDLIST list) {
  if (!list) return nullptr;
  UINT size = ILGetSize(list);
  auto* copy = static_cast<LPITEMIDLIST>(CoTaskMemAlloc(size));
  if (copy) std::memcpy(copy, list, size);
  return copy;
}

LPITEMIDLIST ILFindLastID(LPCITEMIDLIST list) {
  if (!list) return nullptr;
  const BYTE* p = bytes(list);
  const BYTE* last = p;
  while (USHORT cb = item_size(p)) {
    last = p;
    p += cb;
  }
  return reinterpret_cast<LPITEMIDLIST>(const_cast<BYTE*>(last));
}

LPITEMIDLIST ILCombine(LPCITEMIDLIST first, LPCITEMIDLIST second) {
  if (!first && !second) return nullptr;
  UINT a = first ? ILGetSize(first) - sizeof(USHORT) : 0;
  UINT b = second ? ILGetSize(second) : sizeof(USHORT);
  auto* list = static_cast<BYTE*>(CoTaskMemAlloc(a + b));
  if (!list) return nullptr;
  if (a) std::memcpy(list, first, a);
  if (second) {
    std::memcpy(list + a, second, b);
  } else {
    std::memset(list + a, 0, b);
  }
  return reinterpret_cast<LPITEMIDLIST>(list);
}
