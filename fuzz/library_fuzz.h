#pragma once
// What the library fuzzers share: the keys a walk of the mutated library meets, gathered first so
// each can then be read on its own.
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "ov3/library_file.h"

// The first 64 keys the walk from the root meets, in walk order; folder keys too when asked.
inline std::vector<std::u16string> ov_fuzz_library_keys(HANDLE file, bool folders = false) {
  std::vector<std::u16string> keys;
  const OV3_LIBFILE_WALK_FN note = [](HANDLE, void* user, const WCHAR* key) -> int {
    auto* seen = static_cast<std::vector<std::u16string>*>(user);
    if (seen->size() < 64) seen->emplace_back(key);
    return 1;
  };
  ov_libfile_in_order_read_ex(file, &keys, ov_file_seek(file, u""), u"", note, folders ? note : nullptr);
  return keys;
}
