// Photometric data files as the reader meets them: bytes in a file of their own, read into a
// distribution that is then looked up.
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "ov3/light.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = ovfuzz::host_file("input.ies");
  static const std::u16string wide(path.begin(), path.end());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  _OV3_GONIOMETRY* g = ov_new_goniometry();
  if (ov_read_ies_file(wide.c_str(), g)) {
    for (double h = -3.0; h <= 3.2; h += 0.7)
      for (double v = -0.2; v <= 3.3; v += 0.5) ov_goniometry_candela(g, h, v);
  }
  ov_free_goniometry(g);
  return 0;
}
