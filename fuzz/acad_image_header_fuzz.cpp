// Image file headers as the CAD host's image attachment reads them, on arbitrary bytes.
#include "image_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int width = 0, height = 0;
  if (ovacad::image_pixel_size(data, size, width, height) && (width <= 0 || height <= 0)) __builtin_trap();
  return 0;
}
