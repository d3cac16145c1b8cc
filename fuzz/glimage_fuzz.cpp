// A picture file from the fuzzer's bytes, as the hosts take it for showing: a background for the
// model view (a block of bytes) and a DIB section. The first byte picks the format (by the file's
// extension), the rest is the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "ov3/bitmap_dialogs.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/memory.h"
#include "win32/paths.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char* const kExtensions[] = {"jpg", "tga", "bmp", "tif", "tiff"};
  const std::string path = ovfuzz::host_file(std::string("input.") + kExtensions[data[0] % 5]);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);
  BITMAPINFOHEADER info{};
  void* pixels = ov_get_glimage_from_image_file(ovw_windows_path(path).c_str(), &info);
  if (pixels) {
    // Every byte of the block is the picture's.
    volatile uint8_t sum = 0;
    const uint8_t* p = static_cast<const uint8_t*>(pixels);
    for (int64_t i = 0; i < int64_t(info.biWidth) * info.biHeight * 3; ++i) sum += p[i];
    ov_free(pixels);
  }
  BITMAPINFO dib_info{};
  void* bits = nullptr;
  if (HBITMAP dib = ov_get_dib_from_image_file(ovw_windows_path(path).c_str(), &dib_info, &bits)) {
    // Every padded row of the section was written.
    volatile uint8_t sum = 0;
    const int64_t stride = (int64_t(dib_info.bmiHeader.biWidth) * 3 + 3) & ~int64_t(3);
    const uint8_t* p = static_cast<const uint8_t*>(bits);
    for (int64_t i = 0; i < stride * dib_info.bmiHeader.biHeight; ++i) sum += p[i];
    ov_free_dib(dib);
  }
  std::remove(path.c_str());
  return 0;
}
