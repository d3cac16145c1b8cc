// Icons as bitmaps and back, and images of resource modules loaded at a size.
#include "win32/errors.h"
#include "win32/gdi.h"
#include "win32/resources.h"
#include "win32/user.h"

#include <cstdint>
#include <vector>

bool ovw_user_icon_picture(HICON icon, int* width, int* height, const std::vector<uint32_t>** pixels);
bool ovw_user_icon_hotspot(HICON icon, POINT* hotspot, bool* isIcon);
HICON ovw_user_icon_create(bool cursor, int width, int height, std::vector<uint32_t> picture, POINT hotspot);

namespace {

// An icon's picture, top-down 0xAARRGGBB: its own, or for an icon without one the framed square
// DrawIconEx shows.
std::vector<uint32_t> icon_picture(HICON icon, int& width, int& height) {
  const std::vector<uint32_t>* pixels = nullptr;
  if (!ovw_user_icon_picture(icon, &width, &height, &pixels) || width <= 0 || height <= 0) return {};
  if (pixels) return *pixels;
  std::vector<uint32_t> frame(size_t(width) * size_t(height), 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (x == 0 || y == 0 || x == width - 1 || y == height - 1) frame[size_t(y) * size_t(width) + size_t(x)] = 0xFF000000u;
  return frame;
}

// The pixels of a bitmap as top-down 32-bit values (a monochrome bitmap gives white for 1 bits).
bool bitmap_pixels(HBITMAP bitmap, int& width, int& height, std::vector<uint32_t>& out) {
  BITMAP bm{};
  if (!bitmap || !GetObjectW(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return false;
  width = bm.bmWidth, height = bm.bmHeight;
  BITMAPINFO bmi{};
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  out.assign(size_t(width) * size_t(height), 0);
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return false;
  const int rows = GetDIBits(dc, bitmap, 0, UINT(height), out.data(), &bmi, DIB_RGB_COLORS);
  DeleteDC(dc);
  return rows == height;
}

// The nearest pixels of a picture at another size.
std::vector<uint32_t> resized(const std::vector<uint32_t>& from, int w, int h, int w2, int h2) {
  std::vector<uint32_t> out(size_t(w2) * size_t(h2));
  for (int y = 0; y < h2; ++y)
    for (int x = 0; x < w2; ++x)
      out[size_t(y) * size_t(w2) + size_t(x)] =
          from[size_t(int64_t(y) * h / h2) * size_t(w) + size_t(int64_t(x) * w / w2)];
  return out;
}

HANDLE load_icon(HINSTANCE module, UINT id, bool cursor, int cx, int cy, UINT flags) {
  const ovw::res::Module* m = ovw::res::module_resources(module);
  const ovw::res::Icon* found = nullptr;
  if (m)
    for (const auto& i : cursor ? m->cursors : m->icons)
      if (i.id == id) found = &i;
  if (!found) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const int w = cx ? cx : found->width, h = cy ? cy : found->height;
  if ((flags & LR_SHARED) && w == found->width && h == found->height)
    return cursor ? HANDLE(LoadCursorW(module, MAKEINTRESOURCEW(id))) : HANDLE(LoadIconW(module, MAKEINTRESOURCEW(id)));
  if (w <= 0 || h <= 0 || found->width <= 0 || found->height <= 0) return nullptr;
  HICON shared = cursor ? LoadCursorW(module, MAKEINTRESOURCEW(id)) : LoadIconW(module, MAKEINTRESOURCEW(id));
  int iw = 0, ih = 0;
  std::vector<uint32_t> picture = icon_picture(shared, iw, ih);
  if (picture.empty()) return nullptr;
  if (iw != w || ih != h) picture = resized(picture, iw, ih, w, h);
  return ovw_user_icon_create(cursor, w, h, std::move(picture), cursor ? POINT{0, 0} : POINT{w / 2, h / 2});
}

HANDLE load_bitmap(HINSTANCE module, LPCWSTR name, int cx, int cy, UINT flags) {
  HBITMAP own = LoadBitmapW(module, name);
  if (!own) return nullptr;
  BITMAP bm{};
  GetObjectW(own, sizeof bm, &bm);
  const int w = cx ? cx : bm.bmWidth, h = cy ? cy : bm.bmHeight;
  if (w == bm.bmWidth && h == bm.bmHeight && !(flags & LR_CREATEDIBSECTION)) return own;
  // Another size, or a DIB section asked for: a 32-bit section with the picture drawn into it.
  BITMAPINFO bmi{};
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP section = w > 0 && h > 0 ? CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  HDC from = CreateCompatibleDC(nullptr), to = CreateCompatibleDC(nullptr);
  if (section && from && to) {
    HGDIOBJ oldFrom = SelectObject(from, own), oldTo = SelectObject(to, section);
    StretchBlt(to, 0, 0, w, h, from, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
  }
  if (from) DeleteDC(from);
  if (to) DeleteDC(to);
  DeleteObject(own);
  return section;
}

}  // namespace

BOOL GetIconInfo(HICON icon, PICONINFO info) {
  POINT hotspot{};
  bool isIcon = true;
  if (!info || !ovw_user_icon_hotspot(icon, &hotspot, &isIcon)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int w = 0, h = 0;
  const std::vector<uint32_t> picture = icon_picture(icon, w, h);
  if (picture.empty()) return FALSE;
  // The mask's rows are whole 16-bit words, as monochrome bitmaps keep them; 1 marks transparent.
  const size_t maskRow = ((size_t(w) + 15) / 16) * 2;
  std::vector<BYTE> mask(maskRow * size_t(h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((picture[size_t(y) * size_t(w) + size_t(x)] >> 24) == 0) mask[size_t(y) * maskRow + size_t(x / 8)] |= BYTE(0x80 >> (x % 8));
  info->fIcon = isIcon;
  info->xHotspot = DWORD(hotspot.x);
  info->yHotspot = DWORD(hotspot.y);
  info->hbmColor = CreateBitmap(w, h, 1, 32, picture.data());
  info->hbmMask = CreateBitmap(w, h, 1, 1, mask.data());
  if (!info->hbmColor || !info->hbmMask) {
    if (info->hbmColor) DeleteObject(info->hbmColor);
    if (info->hbmMask) DeleteObject(info->hbmMask);
    info->hbmColor = info->hbmMask = nullptr;
    return FALSE;
  }
  return TRUE;
}

HICON CreateIconIndirect(PICONINFO info) {
  int w = 0, h = 0, mw = 0, mh = 0;
  std::vector<uint32_t> colour, mask;
  if (!info || !bitmap_pixels(info->hbmColor, w, h, colour)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const bool hasMask = bitmap_pixels(info->hbmMask, mw, mh, mask) && mw >= w && mh >= h;
  bool hasAlpha = false;
  for (uint32_t p : colour) hasAlpha = hasAlpha || (p >> 24) != 0;
  if (!hasAlpha) {
    // No alpha of its own: the mask's 1 (white) pixels are transparent, everything else opaque.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint32_t& p = colour[size_t(y) * size_t(w) + size_t(x)];
        const bool clear = hasMask && (mask[size_t(y) * size_t(mw) + size_t(x)] & 0x00FFFFFF) != 0;
        p = clear ? 0 : (p | 0xFF000000u);
      }
  }
  const POINT hotspot = info->fIcon ? POINT{w / 2, h / 2} : POINT{LONG(info->xHotspot), LONG(info->yHotspot)};
  return ovw_user_icon_create(!info->fIcon, w, h, std::move(colour), hotspot);
}

HBITMAP ovw_load_bitmap_file(LPCWSTR path, UINT flags);

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  // Bitmaps are read from .bmp files (the instance unused) at their own size.
  if ((flags & LR_LOADFROMFILE) && type == IMAGE_BITMAP && name && !IS_INTRESOURCE(name) && cx == 0 && cy == 0)
    return ovw_load_bitmap_file(name, flags);
  // Otherwise images are taken from resource modules (bitmaps by id or name, icons and cursors by
  // id); icon and cursor files and the system's own images are not kept here.
  if (!instance || !name || (!IS_INTRESOURCE(name) && type != IMAGE_BITMAP) || (flags & LR_LOADFROMFILE) || cx < 0 ||
      cy < 0) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const UINT id = UINT(reinterpret_cast<uintptr_t>(name));
  if ((flags & LR_DEFAULTSIZE) && type != IMAGE_BITMAP) {
    if (!cx) cx = GetSystemMetrics(type == IMAGE_CURSOR ? SM_CXCURSOR : SM_CXICON);
    if (!cy) cy = GetSystemMetrics(type == IMAGE_CURSOR ? SM_CYCURSOR : SM_CYICON);
  }
  switch (type) {
    case IMAGE_BITMAP: return load_bitmap(instance, name, cx, cy, flags);
    case IMAGE_ICON: return load_icon(instance, id, false, cx, cy, flags);
    case IMAGE_CURSOR: return load_icon(instance, id, true, cx, cy, flags);
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}
