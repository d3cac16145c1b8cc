// Luminance image files (".ovi") from the fuzzer's bytes, read into a view with every block asked
// for; a file that reads is drawn and written out again, and its thumbnail is read.
#include "fuzz_files.h"
#include "ov3objects/document.h"
#include "ov3objects/toolkit.h"
#include "ov3objects/utility.h"
#include "ov3objects/view.h"

#include <cstddef>
#include <cstdint>

namespace {

struct World {
  COv3Toolkit toolkit;
  COv3Doc doc;
  COv3View view{&doc, u"Fuzzed"};
  COv3DibSection thumbnail{128, 128, 24};
  World() { ov_fuzz_init_drives(); }
};

World& world() {
  static World* w = new World;
  return *w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  World& w = world();
  if (!ov_fuzz_write_file("C:\\in.ovi", data, size)) return 0;
  w.view.ReadLumFileThumbnail(u"C:\\in.ovi", 0, &w.thumbnail);
  void* block = nullptr;
  int block_size = 0;
  if (w.view.ReadLumFile(u"C:\\in.ovi", 0, 3, &block, &block_size) == 1) {
    if (block) w.view.FreePrivateLumFileData(block);
    int width = 0, height = 0;
    w.view.Resolution(width, height);
    if (static_cast<int64_t>(width) * height <= 4096) {
      w.view.DisplayRaytracingInDibSection(&w.thumbnail, 1);
      float rgb[3], alpha, a[3], b[3], distance;
      unsigned short id;
      w.view.GetImagePixel(width / 2, height / 2, rgb, &alpha, a, b, &distance, &id);
      w.view.WriteLumFile(u"C:\\out.ovi", 0, nullptr, 0);
    }
  }
  return 0;
}
