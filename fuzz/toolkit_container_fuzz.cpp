// The document's solution container from outside: header, caller's block, settings, light sections
// and entity sections whose sizes come from the file. Sizes past the file must be refused before
// anything is allocated for them, and a damaged file must leave the document empty.
#include "fuzz_files.h"
#include "ov3/document.h"
#include "ov3objects/document.h"
#include "ov3objects/toolkit.h"
#include "ov3objects/utility.h"

#include <cstddef>
#include <cstdint>

namespace {

struct World {
  COv3Toolkit toolkit;
  COv3Doc doc;
};

World& world() {
  static World* w = new World;
  return *w;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ov_fuzz_init_drives();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!ov_fuzz_write_file("C:\\fuzz.ovr", data, size)) return 0;
  World& w = world();
  COv3WriteBuffer block;
  const int result = w.doc.ReadRadiosityFile(u"C:\\fuzz.ovr", nullptr, nullptr, nullptr, size % 2 ? &block : nullptr, 1);
  if (result <= 0 && (w.doc.LightList() || w.doc.EntityCount())) __builtin_trap();
  w.doc.RemoveAllGeometry();
  w.doc.RemoveAllLights();
  return 0;
}
