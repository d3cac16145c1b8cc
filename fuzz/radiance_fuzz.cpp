// A Radiance picture from the fuzzer's bytes, read into an image buffer and written out again.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "ov3/image_buffer.h"
#include "ov3/radiance.h"
#include "win32/paths.h"

#include "fuzz_input.h"

// Each input overwrites the same host file, which is then read, and for small pictures rewritten,
// through its Windows name.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = ovfuzz::host_file("input.hdr");
  static const std::u16string name = ovw_windows_path(path);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  // Closing flushes the buffered bytes, so the reader below sees the whole input.
  std::fclose(f);
  _OV3_IMAGE_BUFFER* image = ov_new_image_buffer(4, 4, OV3_IMAGE_PACKED);
  // The 64-bit product cannot overflow on huge dimensions; 64 by 63 is written back, 64 by 64 is
  // not.
  if (ov_read_radiance_file(name.c_str(), image, nullptr, nullptr) && image->width * int64_t(image->height) < 4096)
    ov_write_radiance_file(name.c_str(), image);
  ov_destroy_image_buffer(image);
  return 0;
}
