// Layered windows, window regions and the screen's picture.
#include "user_internal.h"
#include "gdi/gdi_internal.h"
#include "win32/errors.h"
#include "win32/layered.h"

#include <algorithm>
#include <atomic>

using namespace ovw::user;

namespace {

// Keeps what a layered window or a window region looks like in the window's own record, and builds
// the screen's picture from those records. The update and region functions do their GDI work first
// and take the window manager's lock only to store finished pixels or a finished mask. Saving the
// screen copies these fields into layers under the same lock and draws after releasing it.
std::atomic<bool> g_layeredAvailable{true};

bool is_layered(HWND hwnd) { return (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) != 0; }

}  // namespace

void ovw::set_layered_windows_available(bool on) { g_layeredAvailable = on; }
bool ovw::layered_windows_available() { return g_layeredAvailable; }

BOOL ovw::update_layered_window(HWND hwnd, HDC, POINT* dstPt, SIZE* size, HDC src, POINT* srcPt, COLORREF,
                                BLENDFUNCTION* blend, DWORD flags) {
  if (!IsWindow(hwnd) || !is_layered(hwnd)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (dstPt || size) {
    RECT r;
    GetWindowRect(hwnd, &r);
    // Whichever of position and size is not given is taken from the window's present rectangle, so
    // a move keeps the size and a resize keeps the corner.
    const int x = dstPt ? dstPt->x : r.left, y = dstPt ? dstPt->y : r.top;
    const int cx = size ? size->cx : r.right - r.left, cy = size ? size->cy : r.bottom - r.top;
    SetWindowPos(hwnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Without a source, a size and per-pixel alpha the call ends as a plain move or resize, and the
  // earlier picture stays.
  if (!src || !size || !(flags & ULW_ALPHA) || !blend || blend->AlphaFormat != AC_SRC_ALPHA) return TRUE;
  // The source's pixels as 32-bit top-down rows.
  HBITMAP bm = static_cast<HBITMAP>(GetCurrentObject(src, OBJ_BITMAP));
  BITMAP info{};
  if (!bm || !GetObjectW(bm, sizeof(info), &info) || info.bmWidth <= 0 || info.bmHeight <= 0) return FALSE;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = info.bmWidth;
  // A negative height asks for top-down rows, which the index by * width + bx below relies on.
  bi.bmiHeader.biHeight = -info.bmHeight;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  std::vector<uint32_t> all(size_t(info.bmWidth) * size_t(info.bmHeight));
  if (!GetDIBits(src, bm, 0, UINT(info.bmHeight), all.data(), &bi, DIB_RGB_COLORS)) return FALSE;
  const int sx = srcPt ? srcPt->x : 0, sy = srcPt ? srcPt->y : 0;
  std::vector<uint32_t> picture(size_t(std::max(0, size->cx)) * size_t(std::max(0, size->cy)), 0);
  for (int y = 0; y < size->cy; ++y)
    for (int x = 0; x < size->cx; ++x) {
      const int bx = sx + x, by = sy + y;
      // Pixels outside the source stay 0, fully transparent. With a source 10 wide, sx 4 and cx 8,
      // columns 0 to 5 are copied and 6 and 7 stay 0.
      if (bx >= 0 && by >= 0 && bx < info.bmWidth && by < info.bmHeight)
        picture[size_t(y) * size_t(size->cx) + size_t(x)] = all[size_t(by) * size_t(info.bmWidth) + size_t(bx)];
    }
  WmGuard g(wm_lock());
  // Looked up again under the lock, since the window may have gone since the first check.
  auto w = get_window(hwnd);
  if (!w) return FALSE;
  w->layeredPixels = std::move(picture);
  w->layeredWidth = size->cx;
  w->layeredHeight = size->cy;
  return TRUE;
}

BOOL ovw::set_layered_window_attributes(HWND hwnd, COLORREF, BYTE alpha, DWORD flags) {
  if (!IsWindow(hwnd) || !is_layered(hwnd)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (flags & LWA_ALPHA) {
    WmGuard g(wm_lock());
    if (auto w = get_window(hwnd)) w->layeredAlpha = alpha;
  }
  return TRUE;
}

int ovw::layered_window_alpha(HWND hwnd) {
  WmGuard g(wm_lock());
  auto w = get_window(hwnd);
  return w ? w->layeredAlpha : -1;
}

// On false the output arguments are left untouched.
bool ovw::layered_window_pixels(HWND hwnd, std::vector<uint32_t>& argb, int& width, int& height) {
  WmGuard g(wm_lock());
  auto w = get_window(hwnd);
  if (!w || w->layeredPixels.empty()) return false;
  argb = w->layeredPixels;
  width = w->layeredWidth;
  height = w->layeredHeight;
  return true;
}

int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw) {
  if (!IsWindow(hwnd)) return 0;
  // The region becomes a mask at once, so that hit testing needs no GDI call under the window
  // manager's lock.
  RECT box{};
  std::vector<uint8_t> mask;
  if (rgn) {
    GetRgnBox(rgn, &box);
    const int w = std::max(0, int(box.right - box.left)), h = std::max(0, int(box.bottom - box.top));
    // One byte per pixel of the box, row by row. For a box from (10,5) to (14,7) the mask has 8
    // bytes, and point (12,6) is at 1 * 4 + 2 = 6.
    mask.assign(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) mask[size_t(y) * size_t(w) + size_t(x)] = PtInRegion(rgn, box.left + x, box.top + y) ? 1 : 0;
    DeleteObject(rgn);
  }
  {
    WmGuard g(wm_lock());
    auto w = get_window(hwnd);
    if (!w) return 0;
    // A null region clears the old one, while an empty region still counts as a region, with an
    // empty mask.
    w->hasRegion = rgn != nullptr;
    w->regionBox = box;
    w->regionMask = std::move(mask);
  }
  if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
  return 1;
}

bool ovw::save_screen_png(const RECT& area, const std::string& path) {
  std::vector<gdi::ScreenLayer> layers;
  {
    WmGuard g(wm_lock());
    std::vector<HWND> order = top_level_windows();  // top first
    // Walked backwards, so the bottom window comes first and later layers lie above earlier ones.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      auto w = get_window(*it);
      if (!w || !(w->style & WS_VISIBLE)) continue;
      gdi::ScreenLayer l;
      l.hwnd = *it;
      l.rect = w->rect;
      RECT in = client_insets_rect(*w);
      l.client = POINT{in.left, in.top};
      if (w->exStyle & WS_EX_LAYERED) {
        // A negative stored alpha counts as opaque.
        l.alpha = w->layeredAlpha < 0 ? 255 : w->layeredAlpha;
        l.argb = w->layeredPixels;
        l.argbWidth = w->layeredWidth;
        l.argbHeight = w->layeredHeight;
      }
      l.hasRegion = w->hasRegion;
      l.regionBox = w->regionBox;
      l.regionMask = w->regionMask;
      layers.push_back(std::move(l));
    }
  }
  return gdi::save_screen_png(layers, area, path);
}
