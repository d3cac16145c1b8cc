// Reading the blocks a drag hands over from another process. They are global memory of a size the
// other process chose: nothing here reads past that size, whatever the block's own fields claim.
#include "DropBlocks.h"

#include <nkt/file_collection.h>

#include <win32/text.h>
#include <win32/winnls.h>

#include <cstring>

namespace {

constexpr SIZE_T kDropHeader = sizeof(DROPFILES);

std::u16string widen(const std::string& text) {
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
  std::u16string wide(size_t(n > 0 ? n : 0), u'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), wide.data(), n);
  return wide;
}

}  // namespace

std::vector<std::u16string> NseDropBlockPaths(const BYTE* block, SIZE_T size) {
  std::vector<std::u16string> paths;
  if (!block || size < kDropHeader) return paths;
  DROPFILES header;
  std::memcpy(&header, block, sizeof header);
  SIZE_T at = header.pFiles;
  if (at < kDropHeader || at > size) return paths;
  if (header.fWide) {
    for (;;) {
      std::u16string name;
      while (at + 2 <= size) {
        char16_t c;
        std::memcpy(&c, block + at, 2);
        at += 2;
        if (!c) break;
        name += c;
      }
      if (name.empty()) return paths;
      paths.push_back(name);
      if (at + 2 > size) return paths;
    }
  }
  for (;;) {
    std::string name;
    while (at < size && block[at]) name += char(block[at++]);
    ++at;
    if (name.empty()) return paths;
    paths.push_back(widen(name));
    if (at >= size) return paths;
  }
}

std::vector<LPITEMIDLIST> NseIdListArrayItems(const BYTE* block, SIZE_T size) {
  std::vector<LPITEMIDLIST> items;
  if (!block || size < sizeof(UINT)) return items;
  UINT count;
  std::memcpy(&count, block, sizeof count);
  if (count == 0 || (size - sizeof(UINT)) / sizeof(UINT) < SIZE_T(count) + 1) return items;
  // A list at an offset: every item's size stays inside the block and the terminator is there.
  auto list_at = [&](UINT offset) -> LPCITEMIDLIST {
    if (offset >= size) return nullptr;
    SIZE_T at = offset;
    for (;;) {
      if (at + 2 > size) return nullptr;
      USHORT cb;
      std::memcpy(&cb, block + at, 2);
      if (cb == 0) return reinterpret_cast<LPCITEMIDLIST>(block + offset);
      if (cb < 2 || at + cb > size) return nullptr;
      at += cb;
    }
  };
  UINT offset;
  std::memcpy(&offset, block + sizeof(UINT), sizeof offset);
  LPCITEMIDLIST parent = list_at(offset);
  if (!parent) return items;
  for (UINT i = 1; i <= count; ++i) {
    std::memcpy(&offset, block + sizeof(UINT) * (i + 1), sizeof offset);
    LPCITEMIDLIST item = list_at(offset);
    LPITEMIDLIST joined = item ? ILCombine(parent, item) : nullptr;
    if (!joined) {
      for (LPITEMIDLIST p : items) ILFree(p);
      return {};
    }
    items.push_back(joined);
  }
  return items;
}

