#pragma once
// What the item-ID list fuzzers share: the input cut into items by the sizes it gives (each at most
// what is left), ended by a zero size, in a malloc'd allocation of exactly that length, so a reader
// stepping past the list's end is caught. The caller frees the list.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

inline LPITEMIDLIST ov_fuzz_item_id_list(const uint8_t* data, size_t size) {
  std::vector<BYTE> list;
  size_t at = 0;
  while (at + 2 <= size) {
    size_t cb = data[at] | size_t(data[at + 1]) << 8;
    if (cb < 2) break;
    if (cb > size - at) cb = size - at;
    const size_t start = list.size();
    list.insert(list.end(), data + at, data + at + cb);
    const USHORT c = USHORT(cb);
    std::memcpy(list.data() + start, &c, 2);
    at += cb;
  }
  list.push_back(0);
  list.push_back(0);
  auto* heap = static_cast<BYTE*>(std::malloc(list.size()));
  std::memcpy(heap, list.data(), list.size());
  return reinterpret_cast<LPITEMIDLIST>(heap);
}
