// Pictures for hosts to show: a file read on its own (never into a document's cache list) and
// handed out as a 24-bit DIB section or as a block of red, green, blue bytes for OpenGL.
#include <cstdint>
#include <cstring>

#include "ov3/bitmap.h"
#include "ov3/bitmap_dialogs.h"
#include "ov3/display.h"
#include "ov3/image_file.h"
#include "ov3/memory.h"

namespace {

// The picture of the file, read into a list of its own so that freeing that list frees exactly what
// this read made (a picture the dialogs' temporary list took stays there). Null when unreadable.
_OV3_BITMAP* read_alone(const WCHAR* path, _OV3_BITMAP** own) {
  if (!path) return nullptr;
  _OV3_IMAGE_FILE request{};
  lstrcpynW(request.path, path, OV3_IMAGE_PATH_CHARS);
  _OV3_BITMAP* bitmap = ov_read_bitmap(&request, own);
  if (!bitmap || !bitmap->pixels || bitmap->width <= 0 || bitmap->height <= 0) return nullptr;
  return bitmap;
}

void fill_header(BITMAPINFOHEADER* header, const _OV3_BITMAP* bitmap) {
  std::memset(header, 0, sizeof *header);
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = bitmap->width;
  header->biHeight = bitmap->height;
  header->biPlanes = 1;
  header->biBitCount = 24;
  header->biCompression = BI_RGB;
}

// Channel k (0 red, 1 green, 2 blue) of pixel i; a grey picture repeats its byte, alpha is dropped.
inline BYTE channel(const _OV3_BITMAP* bitmap, int64_t i, int k) {
  const int n = bitmap->bytes_per_pixel;
  const BYTE* p = bitmap->pixels + i * n;
  return n >= 3 ? p[k] : p[0];
}

HBITMAP dib_of(_OV3_BITMAP* bitmap, BITMAPINFO* info, void** bits) {
  BITMAPINFO local{};
  if (!info) info = &local;
  void* local_bits = nullptr;
  if (!bits) bits = &local_bits;
  *bits = nullptr;
  fill_header(&info->bmiHeader, bitmap);
  HDC screen = GetDC(nullptr);
  HBITMAP dib = CreateDIBSection(screen, info, DIB_RGB_COLORS, bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  // Without a section there is nowhere to copy the rows to.
  if (!dib || !*bits) {
    if (dib) DeleteObject(dib);
    *bits = nullptr;
    return nullptr;
  }
  const int64_t stride = (int64_t(bitmap->width) * 3 + 3) & ~int64_t(3);
  for (int y = 0; y < bitmap->height; ++y) {
    BYTE* row = static_cast<BYTE*>(*bits) + y * stride;
    for (int x = 0; x < bitmap->width; ++x) {
      const int64_t i = int64_t(y) * bitmap->width + x;
      row[3 * x] = channel(bitmap, i, 2);
      row[3 * x + 1] = channel(bitmap, i, 1);
      row[3 * x + 2] = channel(bitmap, i, 0);
    }
  }
  return dib;
}

}  // namespace

OV3_API HBITMAP ov_get_dib_from_image_file(const WCHAR* path, BITMAPINFO* info, void** bits) {
  _OV3_BITMAP* own = nullptr;
  _OV3_BITMAP* bitmap = read_alone(path, &own);
  HBITMAP dib = bitmap ? dib_of(bitmap, info, bits) : nullptr;
  ov_free_bitmap_list(own);
  return dib;
}

OV3_API HBITMAP ov_get_dib_from_image(HWND parent, BITMAPINFO* info, void** bits) {
  _OV3_IMAGE_FILE file{};
  if (!ov_ui_select_bitmap(parent, &file, nullptr, nullptr)) return nullptr;
  return ov_get_dib_from_image_file(file.path, info, bits);
}

OV3_API int ov_free_dib(HBITMAP dib) {
  DeleteObject(dib);
  return 1;
}

OV3_API void* ov_get_glimage_from_image_file(const WCHAR* path, BITMAPINFOHEADER* header) {
  if (!header) return nullptr;
  _OV3_BITMAP* own = nullptr;
  _OV3_BITMAP* bitmap = read_alone(path, &own);
  BYTE* rgb = nullptr;
  if (bitmap) {
    const int64_t pixels = int64_t(bitmap->width) * bitmap->height;
    rgb = pixels * 3 <= 0x7FFFFFFF ? static_cast<BYTE*>(ov_malloc(static_cast<int>(pixels * 3))) : nullptr;
    if (rgb) {
      // Rows run from the bottom in both.
      for (int64_t i = 0; i < pixels; ++i)
        for (int k = 0; k < 3; ++k) rgb[3 * i + k] = channel(bitmap, i, k);
      fill_header(header, bitmap);
    }
  }
  ov_free_bitmap_list(own);
  return rgb;
}
