// A background picture for the model view from the fuzzer's bytes: the first byte picks the format
// (by the file's extension), the rest is the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/memory.h"
#include "win32/paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char* const kExtensions[] = {"jpg", "tga", "bmp", "tif", "tiff"};
  const std::string path =
      "/tmp/glimage_fuzz_" + std::to_string(getpid()) + "." + kExtensions[data[0] % 5];
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);
  _OV3_GL_IMAGE_SIZE info{};
  void* pixels = ov_get_glimage_from_image_file(ovw_windows_path(path).c_str(), &info);
  if (pixels) {
    // Every byte of the block is the picture's.
    volatile uint8_t sum = 0;
    const uint8_t* p = static_cast<const uint8_t*>(pixels);
    for (int64_t i = 0; i < int64_t(info.width) * info.height * 3; ++i) sum += p[i];
    ov_free(pixels);
  }
  std::remove(path.c_str());
  return 0;
}
