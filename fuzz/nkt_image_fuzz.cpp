// The NKT library's Targa or BMP reader (OV_FUZZ_TARGA chooses) on one file, reached as the bitmap
// class reads a file by its extension; what it read then goes through the class's conversions, its
// crop and its own scaler.
#include "fuzz_input.h"

#include "nkt/bitmap.h"

#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

namespace {

void touch(HBITMAP bitmap) {
  DIBSECTION section = {};
  if (GetObjectW(bitmap, sizeof section, &section) == sizeof section && section.dsBm.bmBits) {
    // Every byte, so that a section smaller than its header claims shows.
    const BYTE* bits = static_cast<const BYTE*>(section.dsBm.bmBits);
    const size_t bytes = size_t(section.dsBm.bmWidthBytes) * size_t(section.dsBm.bmHeight);
    unsigned sum = 0;
    for (size_t i = 0; i < bytes; ++i) sum += bits[i];
    (void)sum;
  }
}

void release(HBITMAP bitmap) {
  if (bitmap) {
    touch(bitmap);
    DeleteObject(bitmap);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#if OV_FUZZ_TARGA
  const std::u16string path = ovfuzz::write_input("input.tga", data, size);
#else
  const std::u16string path = ovfuzz::write_input("input.bmp", data, size);
#endif
  CNKTBitmap bitmap;
  if (!bitmap.ReadFromFile(CNKTString(reinterpret_cast<const WCHAR*>(path.c_str())), FALSE)) return 0;
  touch(static_cast<HBITMAP>(bitmap.m_hObject));
  const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
  // Pictures of a few hundred thousand pixels at most go further, so that each run stays short.
  if (int64_t(w) * h > (int64_t(1) << 18)) return 0;
  std::vector<BYTE> buffer(size_t(std::max(bitmap.GetImageSize32(), bitmap.GetImageSize24())) + 4);
  bitmap.Get32BitsFrom24(UINT(buffer.size()), buffer.data());
  bitmap.Get24BitsFrom32(UINT(buffer.size()), buffer.data());
  void* bits = nullptr;
  release(bitmap.CreateDIBCopy24(&bits));
  release(bitmap.CreateDIBCopy32(&bits));
  release(bitmap.CreateInvertedAlphaBitmap());
  release(bitmap.CreateCroppedCopy(RECT{w / 3 - 1, -2, w + 5, h / 2 + 1}));
  const HBITMAP own = static_cast<HBITMAP>(bitmap.m_hObject);
  release(NKTSmoothScaleBitmap(own, WORD(std::max(1, w / 3)), WORD(std::max(1, h / 2))));
  if (int64_t(w) * h <= 4096) release(NKTSmoothScaleBitmap(own, WORD(w * 3 + 1), WORD(h * 2 + 1)));
  bitmap.FlipVertically();
  return 0;
}
