// A library from outside, browsed: the split view's reader opens every folder it finds, from the
// root down, as a person unfolding the whole tree would. None of it may read past the file, loop
// or crash, and everything read is freed again.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "ov3/library_browser.h"
#include "ov3/library_file.h"
#include "ov3/memory.h"
#include "ov3/strings.h"

namespace {

// Reads the folder and every folder below it (at most `budget` folders in all); the nodes read
// hang off the folder, as in the browser.
void unfold(HANDLE file, const std::u16string& key, _OV3_LIB_FOLDER* folder, int& budget) {
  if (budget-- <= 0 || !ov_libsplit_expand(file, key.c_str(), folder)) return;
  for (_OV3_LIB_FOLDER* child = folder->children; child; child = child->next) {
    std::u16string child_key = key + child->name + u"\\";
    if (child_key.size() >= OV3_LIB_KEY_CHARS) continue;
    WCHAR composed[OV3_LIB_KEY_CHARS], library[OV3_LIB_NAME_CHARS];
    ov_lib_folder_key(child, composed, library, 0);  // the key the browser composes for the node
    unfold(file, child_key, child, budget);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ov_fuzz_init_drives();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!ov_fuzz_write_file("C:\\fuzz.mlib", data, size)) return 0;
  HANDLE file = ov_libfile_open(u"C:\\fuzz.mlib", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return 0;
  // A library entry as the search makes it, so the browser's own free releases all that was read.
  auto* entry = static_cast<_OV3_LIBRARY_ENTRY*>(ov_calloc(1, sizeof(_OV3_LIBRARY_ENTRY)));
  auto* root = static_cast<_OV3_LIB_FOLDER*>(ov_calloc(1, sizeof(_OV3_LIB_FOLDER)));
  entry->name = ov_dupestring(u"fuzz");
  entry->path = ov_dupestring(u"C:\\fuzz.mlib");
  entry->root = root;
  root->flags = OV3_LIB_FOLDER_ROOT;
  root->name = entry->name;
  root->parent = entry;
  int budget = 256;
  unfold(file, u"", root, budget);
  CloseHandle(file);
  ov_libtree_free(entry);
  return 0;
}
