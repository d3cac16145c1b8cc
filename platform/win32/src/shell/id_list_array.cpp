// Item lists read out of a "Shell IDList Array" block, within the block's bounds.
#include "win32/id_list_array.h"

#include "win32/shell.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace ovw {

SIZE_T id_list_size_in(const BYTE* block, SIZE_T size, SIZE_T offset) {
  if (!block) return 0;
  for (SIZE_T at = offset;;) {
    if (at > size || size - at < sizeof(USHORT)) return 0;
    USHORT cb;
    std::memcpy(&cb, block + at, sizeof cb);
    if (cb == 0) return at + sizeof(USHORT) - offset;
    if (cb < sizeof(USHORT) || cb > size - at) return 0;
    at += cb;
  }
}

UINT id_list_array_count(const BYTE* block, SIZE_T size) {
  if (!block || size < sizeof(UINT)) return 0;
  UINT count;
  std::memcpy(&count, block, sizeof count);
  return count;
}

ITEMIDLIST* id_list_array_item(const BYTE* block, SIZE_T size, UINT index) {
  const UINT count = id_list_array_count(block, size);
  if (index >= count) return nullptr;
  // The whole table of offsets lies in the block (in 64 bits: a count near the limit cannot wrap).
  if (uint64_t(sizeof(UINT)) * (uint64_t(count) + 2) > size) return nullptr;
  const uint64_t itemSlot = uint64_t(sizeof(UINT)) * (uint64_t(index) + 2);
  UINT parentOffset, itemOffset;
  std::memcpy(&parentOffset, block + sizeof(UINT), sizeof parentOffset);
  std::memcpy(&itemOffset, block + itemSlot, sizeof itemOffset);
  const SIZE_T parentSize = id_list_size_in(block, size, parentOffset);
  const SIZE_T itemSize = id_list_size_in(block, size, itemOffset);
  if (!parentSize || !itemSize) return nullptr;
  // Copies: the lists inside the block need not be aligned.
  std::basic_string<BYTE> parent(block + parentOffset, parentSize), item(block + itemOffset, itemSize);
  return ILCombine(reinterpret_cast<LPCITEMIDLIST>(parent.data()), reinterpret_cast<LPCITEMIDLIST>(item.data()));
}

}  // namespace ovw
