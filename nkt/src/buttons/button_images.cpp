// The owner-drawn button's images: icons and bitmaps taken, loaded by id, masked, and their grey
// and darker copies.
#include "nkt/buttons.h"

#include <win32/resources.h>

#include <cstdint>
#include <vector>

namespace {

// Handles of -2 and -3 are markers, not real images. The loaders and ReleaseImages test for them
// here before calling DestroyIcon or DeleteObject.
bool is_made_idle(const void* handle) {
  const auto v = reinterpret_cast<INT_PTR>(handle);
  return v == -2 || v == -3;
}

// The size of an icon: twice its hot spot, as icons keep their hot spot at the centre.
bool icon_size(HICON icon, DWORD& width, DWORD& height) {
  // GetIconInfo hands out fresh copies of the colour and mask bitmaps, which belong to the caller.
  // Both are deleted here, or each call would leak two GDI objects. A hot spot of 16,16 gives a
  // size of 32 by 32.
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return false;
  width = info.xHotspot * 2;
  height = info.yHotspot * 2;
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return true;
}

// A bitmap's pixels as top-down 0x00RRGGBB values, and back.
bool read_pixels(HBITMAP bitmap, int width, int height, std::vector<uint32_t>& out) {
  BITMAPINFO bmi{};
  // The negative height asks for rows from the top down, so that pixel (x, y) is at index y *
  // width + x. At 32 bits a pixel the rows need no padding.
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  out.assign(size_t(width) * size_t(height), 0);
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return false;
  // GetDIBits returns the number of rows copied, so a partial read counts as a failure. The bitmap
  // must not be selected into a device context at the time; the same holds for SetDIBits below.
  const bool read = GetDIBits(dc, bitmap, 0, UINT(height), out.data(), &bmi, DIB_RGB_COLORS) == height;
  DeleteDC(dc);
  return read;
}
bool write_pixels(HBITMAP bitmap, int width, int height, const std::vector<uint32_t>& pixels) {
  BITMAPINFO bmi{};
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return false;
  const bool written = SetDIBits(dc, bitmap, 0, UINT(height), pixels.data(), &bmi, DIB_RGB_COLORS) == height;
  DeleteDC(dc);
  return written;
}

// COLORREF keeps red in its low byte while the pixel values keep blue there, so these two swap the
// ends. Pixel 0x00336699 becomes RGB(0x33, 0x66, 0x99), which is 0x00996633 as a COLORREF. Both
// drop the top byte.
COLORREF pixel_colour(uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }
uint32_t pixel_value(COLORREF c) { return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c); }

// A screen-compatible copy of the bitmap with every pixel but the transparent colour changed.
template <class Change>
HBITMAP changed_copy(HBITMAP bitmap, DWORD width, DWORD height, COLORREF transparent, Change change) {
  const int w = int(width), h = int(height);
  std::vector<uint32_t> pixels;
  // Null comes back for a missing bitmap, an empty size or a failed read, before anything has been
  // created that would need freeing.
  if (!bitmap || w <= 0 || h <= 0 || !read_pixels(bitmap, w, h, pixels)) return nullptr;
  for (uint32_t& p : pixels)
    if (pixel_colour(p) != (transparent & 0xFFFFFF)) p = pixel_value(change(pixel_colour(p)));
  // The copy is made compatible with the screen's DC. A fresh memory DC holds a monochrome bitmap,
  // and a copy compatible with that would lose its colours.
  HDC screen = GetDC(nullptr);
  HBITMAP copy = CreateCompatibleBitmap(screen, w, h);
  ReleaseDC(nullptr, screen);
  if (copy && !write_pixels(copy, w, h, pixels)) {
    DeleteObject(copy);
    copy = nullptr;
  }
  return copy;
}

// A new icon of the given icon's mask and a colour bitmap whose pixels are changed.
template <class Change>
HICON changed_icon(HICON icon, Change change) {
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return nullptr;
  HICON made = nullptr;
  BITMAP bm{};
  std::vector<uint32_t> pixels;
  // An icon without a colour bitmap, as monochrome ones are, ends with null here. The bitmap is a
  // copy from GetIconInfo, so writing into it leaves the given icon as it was.
  if (info.hbmColor && GetObjectW(info.hbmColor, sizeof bm, &bm) &&
      read_pixels(info.hbmColor, bm.bmWidth, bm.bmHeight, pixels)) {
    for (uint32_t& p : pixels) p = change(p);
    if (write_pixels(info.hbmColor, bm.bmWidth, bm.bmHeight, pixels)) made = CreateIconIndirect(&info);
  }
  // CreateIconIndirect copies the bitmaps into the new icon, so both are deleted on success as
  // well as on failure.
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return made;
}

}  // namespace

// ---- Icons -----------------------------------------------------------------------------------------------

DWORD CButtonST::SetIcon(HICON main, HICON idle) {
  // The button takes over the handles. The old images are destroyed first, so a handle it already
  // holds must not be passed again. ReleaseImages clears icons and bitmaps alike, so the button
  // never holds both kinds. A null main just removes the images and returns kOk.
  ReleaseImages(TRUE);
  if (main) {
    // Recorded before it is measured, so that on failure ReleaseImages destroys the caller's icon
    // too.
    m_icons[0].handle = main;
    if (!icon_size(main, m_icons[0].width, m_icons[0].height)) {
      ReleaseImages(TRUE);
      return kImageFailed;
    }
    if (idle) {
      // A marker is replaced by a real icon made from the main one. If that fails the handle is
      // null, icon_size refuses it and the whole call fails.
      if (idle == IdleDarkIcon()) idle = MakeDarkIcon(main);
      else if (idle == IdleGrayIcon()) idle = MakeGrayIcon(main);
      m_icons[1].handle = idle;
      if (!icon_size(idle, m_icons[1].width, m_icons[1].height)) {
        ReleaseImages(TRUE);
        return kImageFailed;
      }
    }
  }
  Repaint(TRUE);
  return kOk;
}

// Loads both icons, then hands them to the overload above, which owns them from there. The idle
// icon is looked up in the module where the main one was found. An idle icon that fails to load is
// null and is treated as none given.
DWORD CButtonST::SetIcon(UINT mainId, int cxMain, int cyMain, UINT idleId, int cxIdle, int cyIdle) {
  m_iconIds[0] = mainId;
  m_iconIds[1] = idleId;
  HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEW(mainId), RT_GROUP_ICON);
  auto main = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(mainId), IMAGE_ICON, cxMain, cyMain, LR_DEFAULTCOLOR));
  HICON idle = nullptr;
  if (idleId == kIdleGray) idle = IdleGrayIcon();
  else if (idleId == kIdleDark) idle = IdleDarkIcon();
  else if (idleId) idle = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(idleId), IMAGE_ICON, cxIdle, cyIdle, LR_DEFAULTCOLOR));
  if (!main) {
    // Nothing has taken over the loaded idle icon yet, so it is destroyed here; a marker is left
    // alone.
    if (idle && !is_made_idle(idle)) DestroyIcon(idle);
    ReleaseImages(TRUE);
    return kImageFailed;
  }
  return SetIcon(main, idle);
}

HICON CButtonST::MakeGrayIcon(HICON icon) {
  // The first three bytes of each pixel weighed in their order in memory (blue, green, red).
  return changed_icon(icon, [](uint32_t p) {
    const BYTE grey = BYTE(double(p & 0xFF) * 0.299 + double((p >> 8) & 0xFF) * 0.586 + double((p >> 16) & 0xFF) * 0.114);
    // The top byte, which holds the alpha of a 32-bit icon, is carried over so that soft edges
    // stay soft.
    return (p & 0xFF000000u) | (uint32_t(grey) << 16) | (uint32_t(grey) << 8) | grey;
  });
}

HICON CButtonST::MakeDarkIcon(HICON icon) {
  return changed_icon(icon, [this](uint32_t p) {
    // Black is returned as it is, since dimming could not change it. Other pixels lose a quarter
    // of each channel and keep their top byte.
    if ((p & 0x00FFFFFF) == 0) return p;
    return (p & 0xFF000000u) | pixel_value(DimColor(pixel_colour(p), 0.25));
  });
}

// ---- Bitmaps ---------------------------------------------------------------------------------------------

DWORD CButtonST::SetBitmaps(HBITMAP main, COLORREF transparentMain, HBITMAP idle, COLORREF transparentIdle) {
  // The button takes over both bitmaps and will paint into them, as MakeBitmapMask blackens their
  // transparent pixels. As with icons, the old images go first.
  ReleaseImages(TRUE);
  if (!main) {
    Repaint(TRUE);
    return kOk;
  }
  // The top-left pixel's colour, asked for by -1.
  auto resolve = [](HBITMAP bitmap, COLORREF transparent) {
    if (transparent != kTopLeftColor) return transparent;
    std::vector<uint32_t> corner;
    BITMAP bm{};
    if (GetObjectW(bitmap, sizeof bm, &bm) && read_pixels(bitmap, bm.bmWidth, bm.bmHeight, corner) && !corner.empty())
      return pixel_colour(corner[0]);
    return transparent;
  };
  BITMAP bm{};
  m_bitmaps[0].handle = main;
  if (!GetObjectW(main, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) {
    ReleaseImages(TRUE);
    return kImageFailed;
  }
  m_bitmaps[0].width = DWORD(bm.bmWidth);
  m_bitmaps[0].height = DWORD(bm.bmHeight);
  // The corner has to be read before MakeBitmapMask runs, as that may turn this very pixel black.
  m_bitmaps[0].transparent = resolve(main, transparentMain);
  // The idle copy is made before the main bitmap's mask. The copy keeps the transparent colour
  // untouched, so its own mask can find it; made afterwards, it would hold black in those places.
  if (idle == IdleGrayBitmap() || idle == IdleDarkBitmap()) {
    const Bitmap& m = m_bitmaps[0];
    idle = idle == IdleGrayBitmap() ? MakeGrayBitmap(main, m.width, m.height, m.transparent)
                                    : MakeDarkBitmap(main, m.width, m.height, m.transparent);
    transparentIdle = m.transparent;
  }
  m_bitmaps[0].mask = MakeBitmapMask(main, m_bitmaps[0].width, m_bitmaps[0].height, m_bitmaps[0].transparent);
  if (!m_bitmaps[0].mask) {
    // The idle bitmap is not in m_bitmaps yet, so ReleaseImages would miss it.
    if (idle) DeleteObject(idle);
    ReleaseImages(TRUE);
    return kMaskFailed;
  }
  if (idle) {
    // From here ReleaseImages frees the idle bitmap, so the failures below need no separate
    // delete.
    m_bitmaps[1].handle = idle;
    if (!GetObjectW(idle, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) {
      ReleaseImages(TRUE);
      return kImageFailed;
    }
    m_bitmaps[1].width = DWORD(bm.bmWidth);
    m_bitmaps[1].height = DWORD(bm.bmHeight);
    m_bitmaps[1].transparent = resolve(idle, transparentIdle);
    m_bitmaps[1].mask = MakeBitmapMask(idle, m_bitmaps[1].width, m_bitmaps[1].height, m_bitmaps[1].transparent);
    if (!m_bitmaps[1].mask) {
      ReleaseImages(TRUE);
      return kMaskFailed;
    }
  }
  Repaint(TRUE);
  return kOk;
}

DWORD CButtonST::SetBitmaps(UINT mainId, COLORREF transparentMain, UINT idleId, COLORREF transparentIdle) {
  HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEW(mainId), RT_BITMAP);
  auto main = static_cast<HBITMAP>(LoadImageW(module, MAKEINTRESOURCEW(mainId), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
  HBITMAP idle = nullptr;
  if (idleId == kIdleGray) idle = IdleGrayBitmap();
  else if (idleId == kIdleDark) idle = IdleDarkBitmap();
  else if (idleId) idle = static_cast<HBITMAP>(LoadImageW(module, MAKEINTRESOURCEW(idleId), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
  if (!main) {
    if (idle && !is_made_idle(idle)) DeleteObject(idle);
    ReleaseImages(TRUE);
    return kImageFailed;
  }
  return SetBitmaps(main, transparentMain, idle, transparentIdle);
}

// Returns a new one-bit mask that the caller owns, and changes the given bitmap. A second call
// with the same colour would no longer find the blackened pixels, unless that colour is black.
HBITMAP CButtonST::MakeBitmapMask(HBITMAP bitmap, DWORD width, DWORD height, COLORREF transparent) {
  const int w = int(width), h = int(height);
  std::vector<uint32_t> pixels;
  if (!bitmap || w <= 0 || h <= 0 || !read_pixels(bitmap, w, h, pixels)) return nullptr;
  // 1 where the transparent colour is; those pixels of the bitmap itself become black, so that
  // the mask (AND) and then the bitmap (OR) leave the background there.
  const size_t row = ((size_t(w) + 15) / 16) * 2;
  // CreateBitmap expects each row to fill whole 16-bit words. A width of 17 gives (17 + 15) / 16 =
  // 2 words, so 4 bytes a row.
  std::vector<BYTE> bits(row * size_t(h), 0);
  bool blackened = false;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t& p = pixels[size_t(y) * size_t(w) + size_t(x)];
      if (pixel_colour(p) != (transparent & 0xFFFFFF)) continue;
      // The leftmost pixel is the highest bit. For x = 10 this sets 0x80 >> 2 = 0x20 in byte 1 of
      // the row.
      bits[size_t(y) * row + size_t(x / 8)] |= BYTE(0x80 >> (x % 8));
      p = 0;
      blackened = true;
    }
  HBITMAP mask = CreateBitmap(w, h, 1, 1, bits.data());
  // Written back only once the mask exists, so a failed mask leaves the bitmap unchanged.
  if (mask && blackened) write_pixels(bitmap, w, h, pixels);
  return mask;
}

HBITMAP CButtonST::MakeGrayBitmap(HBITMAP bitmap, DWORD width, DWORD height, COLORREF transparent) {
  return changed_copy(bitmap, width, height, transparent, [](COLORREF c) {
    // RGB(200, 100, 50) gives 59.8 + 58.7 + 5.7 = 124.2, cut to 124 on all three channels.
    const BYTE grey = BYTE(GetRValue(c) * 0.299 + GetGValue(c) * 0.587 + GetBValue(c) * 0.114);
    return RGB(grey, grey, grey);
  });
}

HBITMAP CButtonST::MakeDarkBitmap(HBITMAP bitmap, DWORD width, DWORD height, COLORREF transparent) {
  return changed_copy(bitmap, width, height, transparent, [this](COLORREF c) { return DimColor(c, 0.25); });
}

// Takes the given share off each channel: with 0.25, 200 becomes 150, and 255 becomes 191 after
// 191.25 is cut. A share of zero or less, above one or not a number returns the colour unchanged.
COLORREF CButtonST::DimColor(COLORREF color, double share) {
  if (!(share > 0.0 && share <= 1.0)) return color;
  auto dim = [share](BYTE c) { return BYTE(c - share * c); };
  return RGB(dim(GetRValue(color)), dim(GetGValue(color)), dim(GetBValue(color)));
}

// With FALSE the handles are only forgotten, not destroyed, for when something else owns them.
// Either way both arrays end up empty, so a second call does nothing.
void CButtonST::ReleaseImages(BOOL free) {
  if (free) {
    for (Icon& icon : m_icons)
      if (icon.handle && !is_made_idle(icon.handle)) DestroyIcon(icon.handle);
    for (Bitmap& bitmap : m_bitmaps) {
      if (bitmap.handle && !is_made_idle(bitmap.handle)) DeleteObject(bitmap.handle);
      if (bitmap.mask) DeleteObject(bitmap.mask);
    }
  }
  for (Icon& icon : m_icons) icon = Icon{};
  for (Bitmap& bitmap : m_bitmaps) bitmap = Bitmap{};
}

DWORD CButtonST::FitToImage() {
  m_imageMarginX = m_imageMarginY = 0;
  DWORD w = m_icons[0].width, h = m_icons[0].height;
  // The main icon decides the size; the main bitmap counts only when there is no icon.
  if (!m_icons[0].handle) w = m_bitmaps[0].width, h = m_bitmaps[0].height;
  if (m_hWnd)
    SetWindowPos(nullptr, -1, -1, int(w), int(h), SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
  return kOk;
}
