// The dragged item out of a "Shell IDList Array" block: a count, the offsets of the parent's list
// and of each item's list, then the lists. The block comes from another program: every offset and
// every item's length is checked against the block before anything is read.
#include <browser2/OV4ShellIDListArray.h>

#include <cstring>
#include <vector>

namespace {

// The length of the item list at offset, its terminator included, when the whole list lies in
// the block; 0 otherwise.
size_t list_length(const BYTE* block, size_t size, size_t offset) {
  size_t at = offset;
  while (at <= size && size - at >= sizeof(USHORT)) {
    USHORT cb = 0;
    std::memcpy(&cb, block + at, sizeof cb);
    if (cb == 0) return at + sizeof(USHORT) - offset;
    if (cb < sizeof(USHORT) || size - at < cb) return 0;
    at += cb;
  }
  return 0;
}

}  // namespace

LPITEMIDLIST OV4PidlFromShellIDListArray(const BYTE* block, size_t size) {
  if (!block || size < 3 * sizeof(UINT)) return nullptr;
  UINT count = 0, parentAt = 0, itemAt = 0;
  std::memcpy(&count, block, sizeof count);
  if (count != 1) return nullptr;
  std::memcpy(&parentAt, block + sizeof(UINT), sizeof parentAt);
  std::memcpy(&itemAt, block + 2 * sizeof(UINT), sizeof itemAt);
  const size_t parentLength = list_length(block, size, parentAt), itemLength = list_length(block, size, itemAt);
  if (!parentLength || !itemLength) return nullptr;
  // Aligned copies: the offsets need not be.
  std::vector<BYTE> parent(block + parentAt, block + parentAt + parentLength);
  std::vector<BYTE> item(block + itemAt, block + itemAt + itemLength);
  return ILCombine(reinterpret_cast<LPCITEMIDLIST>(parent.data()), reinterpret_cast<LPCITEMIDLIST>(item.data()));
}
