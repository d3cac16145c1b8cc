// The core's image readers on one file each: the format comes from the fuzzer's build (OV_FUZZ_FORMAT,
// an OV3_FORMAT_* key), so each reader is fuzzed by a program of its own.
#include "fuzz_input.h"

#include "ov3/bitmap.h"
#include "ov3/image_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  _OV3_IMAGE_FILE file = {};
  ov_init_bitmap_format(OV_FUZZ_FORMAT, &file);
  const std::u16string path = ovfuzz::write_input("input.img", data, size);
  for (size_t i = 0; i < path.size() && i + 1 < OV3_IMAGE_PATH_CHARS; ++i) file.path[i] = path[i];
  if (_OV3_BITMAP* bitmap = file.reader(&file)) {
    // Touch every pixel so that a buffer smaller than its fields claim shows.
    unsigned sum = 0;
    for (int i = 0; i < bitmap->byte_size; ++i) sum += bitmap->pixels[i];
    (void)sum;
    ov_free_bitmap(bitmap);
  }
  return 0;
}
