// The media conversion library's image decoders, one program a format (OV_FUZZ_FORMAT, an MCL_FMT_*
// code): the bytes are decoded from memory as the file reader hands them over, and a picture that
// comes back is scaled and made into a bitmap, so that a size its fields claim but its pixels lack
// shows.
#include "fuzz_input.h"

#include "mcl_image.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MclImage image;
  if (mcl_decode_memory(data, size, OV_FUZZ_FORMAT, image) != MCL_OK) return 0;
  if (image.rgba.size() != size_t(image.width) * size_t(image.height) * 4) __builtin_trap();
  MclImage scaled = image;
  mcl_resample(scaled, 3, 2);
  mcl_resize(image, 2, 3);
  HBITMAP bitmap = MclImgToDIB(&scaled);
  if (bitmap) DeleteObject(bitmap);
  return 0;
}
