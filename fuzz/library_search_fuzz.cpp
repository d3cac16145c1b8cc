// The hosts' library search: paths a toolkit lists (from the file system, so of any length and
// shape), each cut into the folder and the find record's file name handed to the per-file callback.
#include "ov3objects/toolkit.h"
#include "ov3objects/utility.h"

#include <win32/text.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

class Listing : public COv3Toolkit {
 public:
  int FindLibraryFiles(const WCHAR*, COv3FileList* list) override {
    for (const std::u16string& p : paths) list->AddItem(p.c_str());
    return found;
  }
  std::vector<std::u16string> paths;
  int found = 1;
};

int per_file(const WCHAR* folder, WIN32_FIND_DATAW* find, void* user) {
  // Both texts end within their fields.
  if (u16nlen(folder, 260) >= 260 || u16nlen(find->cFileName, 260) >= 260) std::abort();
  return *static_cast<int*>(user);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Listing* toolkit = new Listing();
  if (size < 2) return 0;
  toolkit->found = int(data[0] % 3) - 1;  // -1, 0 or 1
  int answer = data[1] % 2;
  toolkit->paths.clear();
  std::u16string path;
  for (size_t i = 2; i + 1 < size; i += 2) {
    const char16_t c = char16_t(data[i] | (data[i + 1] << 8));
    if (c == 0) {
      toolkit->paths.push_back(path);
      path.clear();
    } else {
      path += c;
    }
  }
  if (!path.empty()) toolkit->paths.push_back(path);
  ov3_search_library_files(toolkit, u"C:\\libs\\", u"*.mlib", per_file, &answer);
  return 0;
}
