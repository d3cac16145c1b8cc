// The library's bitmap as a file, and cropped copies of bitmaps.
#include "nkt/bitmap.h"
#include "nkt/file_utils.h"

#include <algorithm>
#include <cstring>
#include <vector>

BOOL CNKTBitmap::WriteToFile(HBITMAP bitmap, const WCHAR* path, BOOL useSupportLibrary, int bitsPerPixel,
                             INKTBitmapAlphaCallback* alpha) {
  if (!bitmap || !path || useSupportLibrary || (bitsPerPixel != 24 && bitsPerPixel != 32)) return FALSE;
  const CNKTString extension = NKTGetFileExtension(path);
  if (lstrcmpiW(extension.Wide(), u"tga") == 0) return CNKTTargaImageWriter(bitmap, alpha).Write(path, bitsPerPixel);
  if (lstrcmpiW(extension.Wide(), u"bmp") == 0) return CNKT_BMPImageWriter(bitmap, alpha).Write(path, bitsPerPixel);
  return FALSE;
}

HBITMAP NKTCropBitmap(HBITMAP bitmap, const RECT& rectangle) {
  BITMAP bm{};
  if (!bitmap || !GetObjectW(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return nullptr;
  const LONG left = std::max<LONG>(rectangle.left, 0), top = std::max<LONG>(rectangle.top, 0);
  const LONG right = std::min<LONG>(rectangle.right, bm.bmWidth), bottom = std::min<LONG>(rectangle.bottom, bm.bmHeight);
  if (left >= right || top >= bottom) return nullptr;
  const int width = int(right - left), height = int(bottom - top);

  // The whole bitmap as 32-bit rows, top row first.
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = bm.bmWidth;
  bmi.bmiHeader.biHeight = -bm.bmHeight;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  std::vector<DWORD> source;
  try {
    source.resize(size_t(bm.bmWidth) * size_t(bm.bmHeight));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return nullptr;
  const int rows = GetDIBits(dc, bitmap, 0, UINT(bm.bmHeight), source.data(), &bmi, DIB_RGB_COLORS);
  HBITMAP crop = nullptr;
  void* bits = nullptr;
  if (rows == bm.bmHeight) {
    BITMAPINFO out = bmi;
    out.bmiHeader.biWidth = width;
    out.bmiHeader.biHeight = -height;
    crop = CreateDIBSection(dc, &out, DIB_RGB_COLORS, &bits, nullptr, 0);
  }
  DeleteDC(dc);
  if (!crop || !bits) {
    if (crop) DeleteObject(crop);
    return nullptr;
  }
  for (int y = 0; y < height; ++y)
    std::memcpy(static_cast<DWORD*>(bits) + size_t(y) * size_t(width),
                source.data() + size_t(top + y) * size_t(bm.bmWidth) + size_t(left), size_t(width) * sizeof(DWORD));
  return crop;
}
