// Sun and sky settings blocks read from a stream of UTF-16 units.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ov3/sunsky_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::memset(ov_sunsky_working_copy(), 0, sizeof(_OV3_SUNSKY_DATA));
  FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!f) return 0;
  ov_parse_sunsky_block(f);
  std::fclose(f);
  return 0;
}
