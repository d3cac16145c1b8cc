// The toolkit's library cursor over damaged libraries: a mutated file is walked depth first through
// every move the cursor has, then written to through it. No move may read past the file, loop or
// crash, and no key it builds may pass the cursor's limit.
#include <cstdint>
#include <cstdlib>

#include "fuzz_files.h"
#include "ov3objects/library.h"
#include "win32/text.h"

namespace {

// Walks below the current folder; `budget` bounds the whole walk (a damaged file may hold a chain
// of distinct nodes as long as the file allows).
void visit(COv3Library& library, int depth, int& budget) {
  WCHAR key[OV3_LIBRARY_MAX_KEY + 1];
  WCHAR name[OV3_LIBRARY_MAX_KEY + 1];
  FILETIME time;
  for (int leaf = 0; leaf < 2; ++leaf) {
    if ((leaf ? library.PointerFirstChildLeaf() : library.PointerFirstChildBranch()) != 1) continue;
    do {
      if (--budget < 0) return;
      library.PointerKey(key);
      if (u16len(key) > OV3_LIBRARY_MAX_KEY) std::abort();
      library.PointerEntryName(name);
      library.PointerLastModified(&time);
      if (!leaf && depth < 16) visit(library, depth + 1, budget);
    } while (library.PointerNext() == 1);
    library.PointerParent();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ov_fuzz_init_drives();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!ov_fuzz_write_file("C:\\fuzz.plib", data, size)) return 0;
  COv3PlantLibrary library;
  library.SetName(u"C:\\fuzz.plib");
  library.Version();
  if (library.PointerSeek(u"") > 0) {
    int budget = 512;
    visit(library, 0, budget);
  }
  library.DeleteEntry(u"a\\");
  library.AddFolder(u"b\\c\\");
  library.PointerSeek(u"b\\c\\");
  library.PointerParent();
  library.PointerNext();
  return 0;
}
