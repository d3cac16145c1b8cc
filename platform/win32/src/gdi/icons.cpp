// Icons on a DC: the resource's picture blended by its alpha, or a framed square where the resource
// carries no picture (the system's own icons), so that a missing picture still shows its place.
#include "win32/gdi.h"
#include "win32/user.h"

#include <cstdint>
#include <vector>

bool ovw_user_icon_picture(HICON icon, int* width, int* height, const std::vector<uint32_t>** pixels);

namespace {
uint8_t blend(uint32_t src, uint32_t dst, uint32_t a) { return uint8_t((src * a + dst * (255 - a) + 127) / 255); }
}  // namespace

BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH flickerFree,
                UINT flags) {
  int iw = 0, ih = 0;
  const std::vector<uint32_t>* pixels = nullptr;
  if (!hdc || flags != DI_NORMAL || width < 0 || height < 0) return FALSE;
  if (!ovw_user_icon_picture(icon, &iw, &ih, &pixels)) return FALSE;
  int w = width ? width : iw, h = height ? height : ih;
  if (w <= 0 || h <= 0) return TRUE;
  if (!pixels) {
    RECT r{x, y, x + w, y + h};
    return FrameRect(hdc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))) != 0;
  }
  for (int dy = 0; dy < h; ++dy) {
    int sy = int(int64_t(dy) * ih / h);
    for (int dx = 0; dx < w; ++dx) {
      int sx = int(int64_t(dx) * iw / w);
      uint32_t p = (*pixels)[size_t(sy) * size_t(iw) + size_t(sx)];
      uint32_t a = p >> 24;
      if (a == 0) continue;
      uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (a < 255) {
        COLORREF under = GetPixel(hdc, x + dx, y + dy);
        if (under == CLR_INVALID) continue;  // clipped away
        r = blend(r, GetRValue(under), a);
        g = blend(g, GetGValue(under), a);
        b = blend(b, GetBValue(under), a);
      }
      SetPixel(hdc, x + dx, y + dy, RGB(r, g, b));
    }
  }
  return TRUE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) { return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }
