// NKTImageSupport_mcl4: reading, writing and scaling of bitmaps for the utility library's bitmap
// class, which loads this module by name and binds the four functions below. Each call works on an
// image of its own and frees it before returning; the bitmaps passed in stay the caller's,
// untouched, and every bitmap returned is new and the caller's.
#include <mcl/mcl.h>

#define NKT_SUPPORT_EXPORT extern "C" __attribute__((visibility("default")))

NKT_SUPPORT_EXPORT int ReadFromFile(const char* path, HBITMAP* bitmap) {
  if (!bitmap) return 0;
  MCLIMG image = MclImgCreate();
  if (!image || MclSimpleReadImage(path, 0, image) != 0) {
    MclImgFree(image);
    *bitmap = nullptr;
    return 0;
  }
  // A picture read but not made into a bitmap (memory) is a failed read, not a success with null.
  *bitmap = MclImgToDIB(image);
  MclImgFree(image);
  return *bitmap ? 1 : 0;
}

NKT_SUPPORT_EXPORT int WriteToFile(const char* path, HBITMAP bitmap) {
  MCLIMG image = MclImgCreate();
  if (!image) return 0;
  MclDIBToImg(image, bitmap);
  const int status = MclSimpleWriteImage(image, path, MCL_FMT_FROM_NAME, 100.0);
  MclImgFree(image);
  return status == 0 ? 1 : 0;
}

NKT_SUPPORT_EXPORT HBITMAP GetResampledImage(HBITMAP bitmap, int width, int height) {
  MCLIMG image = MclImgCreate();
  if (!image) return nullptr;
  MclDIBToImg(image, bitmap);
  MclImgResample(image, width, height);
  HBITMAP result = MclImgToDIB(image);
  MclImgFree(image);
  return result;
}

NKT_SUPPORT_EXPORT HBITMAP GetRescaledImage(HBITMAP bitmap, int width, int height) {
  MCLIMG image = MclImgCreate();
  if (!image) return nullptr;
  MclDIBToImg(image, bitmap);
  MclImgResize(image, width, height);
  HBITMAP result = MclImgToDIB(image);
  MclImgFree(image);
  return result;
}
