// DrawState for text, icons and bitmaps: the normal look, or the greyed (embossed) look of a
// disabled control.
#include "win32/gdi.h"
#include "win32/text.h"
#include "win32/user.h"

#include <cstdint>
#include <vector>

// Draws a text, an icon or a bitmap at a place in a DC, either plainly or embossed for a disabled
// control, or hands the drawing to the caller's callback. DrawStateW picks the path by the kind in
// the low bits of the flags. Text goes to draw_text, which draws it twice when disabled; pictures
// go to draw_image, which for the disabled look has image_pixels render them into memory and then
// paints the non-white pixels in two system colours. A width or height of 0 is replaced by the
// content's own.
bool ovw_user_icon_picture(HICON icon, int* width, int* height, const std::vector<uint32_t>** pixels);

namespace {

// White is the same in COLORREF's byte order and in the DIB's, so the fill in image_pixels matches
// the 0x00FFFFFF test in draw_image.
constexpr COLORREF kWhite = RGB(255, 255, 255);

BOOL draw_text(HDC hdc, LPCWSTR text, WPARAM dataLength, int x, int y, int cx, int cy, UINT flags) {
  const UINT kind = flags & 0x000F;
  if (!text) return FALSE;
  // A length of 0 means the text ends at its NUL.
  int length = dataLength ? int(dataLength) : lstrlenW(text);
  // DST_TEXT shows an ampersand as it is; for DST_PREFIXTEXT it marks the underlined letter.
  UINT format = DT_SINGLELINE | DT_LEFT | DT_TOP | (kind == DST_TEXT ? DT_NOPREFIX : 0);
  if (cx == 0 || cy == 0) {
    RECT measure{0, 0, 0, 0};
    DrawTextW(hdc, text, length, &measure, format | DT_CALCRECT);
    // Only the missing dimension is measured; one the caller gave is kept.
    if (cx == 0) cx = measure.right;
    if (cy == 0) cy = measure.bottom;
  }
  // With an opaque background the shadow text would paint over the highlight beneath it. The mode
  // and colour are put back at the end, as the DC is the caller's.
  const int oldMode = SetBkMode(hdc, TRANSPARENT);
  const COLORREF oldColor = GetTextColor(hdc);
  if (flags & DSS_DISABLED) {
    // Embossed: the highlight one pixel down and right, the shadow over it.
    RECT lit{x + 1, y + 1, x + 1 + cx, y + 1 + cy};
    SetTextColor(hdc, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawTextW(hdc, text, length, &lit, format);
    SetTextColor(hdc, GetSysColor(COLOR_BTNSHADOW));
  }
  RECT r{x, y, x + cx, y + cy};
  DrawTextW(hdc, text, length, &r, format);
  SetTextColor(hdc, oldColor);
  SetBkMode(hdc, oldMode);
  return TRUE;
}

// The image as cx x cy pixels (top-down 0x00RRGGBB) in a scratch DC: an icon over white, a bitmap
// as it is (stretched when the size differs from its own).
bool image_pixels(HDC like, UINT kind, LPARAM data, int cx, int cy, std::vector<uint32_t>& out) {
  HDC scratch = CreateCompatibleDC(like);
  if (!scratch) return false;
  BITMAPINFO bmi{};
  // The negative height makes the rows run top-down, so pixel (i, j) is found at j * cx + i.
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), cx, -cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP canvas = CreateDIBSection(scratch, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool drawn = false;
  if (canvas && bits) {
    HGDIOBJ previous = SelectObject(scratch, canvas);
    RECT all{0, 0, cx, cy};
    HBRUSH white = CreateSolidBrush(kWhite);
    // Places the icon leaves uncovered stay white and so count as background later.
    FillRect(scratch, &all, white);
    DeleteObject(white);
    if (kind == DST_ICON) {
      drawn = DrawIconEx(scratch, 0, 0, reinterpret_cast<HICON>(data), cx, cy, 0, nullptr, DI_NORMAL) != FALSE;
    } else {
      HDC from = CreateCompatibleDC(like);
      BITMAP bm{};
      auto bitmap = reinterpret_cast<HBITMAP>(data);
      if (from && GetObjectW(bitmap, sizeof bm, &bm)) {
        HGDIOBJ old = SelectObject(from, bitmap);
        drawn = StretchBlt(scratch, 0, 0, cx, cy, from, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY) != FALSE;
        SelectObject(from, old);
      }
      if (from) DeleteDC(from);
    }
    // A bitmap still selected into a DC cannot be deleted, so the canvas is taken out first.
    SelectObject(scratch, previous);
    if (drawn) {
      const auto* p = static_cast<const uint32_t*>(bits);
      // The pixels belong to the canvas and go with it, so they are copied out before it is
      // deleted. On failure the output is left untouched.
      out.assign(p, p + size_t(cx) * size_t(cy));
    }
  }
  if (canvas) DeleteObject(canvas);
  DeleteDC(scratch);
  return drawn;
}

BOOL draw_image(HDC hdc, UINT kind, LPARAM data, int x, int y, int cx, int cy, UINT flags) {
  if (!data) return FALSE;
  if (cx == 0 || cy == 0) {
    int w = 0, h = 0;
    if (kind == DST_ICON) {
      const std::vector<uint32_t>* pixels = nullptr;
      // Only the icon's size is used here; its pixels are not read.
      if (!ovw_user_icon_picture(reinterpret_cast<HICON>(data), &w, &h, &pixels)) return FALSE;
    } else {
      BITMAP bm{};
      if (!GetObjectW(reinterpret_cast<HBITMAP>(data), sizeof bm, &bm)) return FALSE;
      w = bm.bmWidth, h = bm.bmHeight;
    }
    if (cx == 0) cx = w;
    if (cy == 0) cy = h;
  }
  // Negative sizes end here, before they could reach the pixel count and the loops below.
  if (cx <= 0 || cy <= 0) return FALSE;
  if (!(flags & DSS_DISABLED)) {
    if (kind == DST_ICON) return DrawIconEx(hdc, x, y, reinterpret_cast<HICON>(data), cx, cy, 0, nullptr, DI_NORMAL);
    HDC from = CreateCompatibleDC(hdc);
    if (!from) return FALSE;
    BITMAP bm{};
    BOOL done = FALSE;
    auto bitmap = reinterpret_cast<HBITMAP>(data);
    if (GetObjectW(bitmap, sizeof bm, &bm)) {
      HGDIOBJ old = SelectObject(from, bitmap);
      done = StretchBlt(hdc, x, y, cx, cy, from, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
      SelectObject(from, old);
    }
    DeleteDC(from);
    return done;
  }
  // Embossed: every pixel that is not the white background is the highlight one pixel down and
  // right, then the shadow in its place.
  std::vector<uint32_t> pixels;
  if (!image_pixels(hdc, kind, data, cx, cy, pixels)) return FALSE;
  // The offset serves both axes, and the order matters, as the shadow must cover the highlight
  // where they overlap. With x = 10 and y = 20, picture pixel (2, 3) gives a highlight at (13, 24)
  // and a shadow at (12, 23).
  for (const auto& [dx, colour] : {std::pair{1, COLOR_BTNHIGHLIGHT}, std::pair{0, COLOR_BTNSHADOW}}) {
    HBRUSH ink = CreateSolidBrush(GetSysColor(colour));
    for (int j = 0; j < cy; ++j)
      for (int i = 0; i < cx; ++i) {
        // The mask drops the top byte, which is no part of the colour. White pixels of the picture
        // itself are skipped too, so the target shows through them.
        if ((pixels[size_t(j) * size_t(cx) + size_t(i)] & 0x00FFFFFF) == 0x00FFFFFF) continue;
        RECT dot{x + i + dx, y + j + dx, x + i + dx + 1, y + j + dx + 1};
        FillRect(hdc, &dot, ink);
      }
    DeleteObject(ink);
  }
  return TRUE;
}

}  // namespace

BOOL DrawStateW(HDC hdc, HBRUSH, DRAWSTATEPROC proc, LPARAM data, WPARAM dataLength, int x, int y, int cx, int cy,
                UINT flags) {
  // The low four bits hold the kind and the higher ones the state, such as DSS_DISABLED. A kind
  // without a case below draws nothing and gives FALSE.
  const UINT kind = flags & 0x000F;
  if (!hdc) return FALSE;
  switch (kind) {
    case DST_COMPLEX: return proc ? proc(hdc, data, dataLength, cx, cy) : FALSE;
    case DST_TEXT:
    case DST_PREFIXTEXT: return draw_text(hdc, reinterpret_cast<LPCWSTR>(data), dataLength, x, y, cx, cy, flags);
    case DST_ICON:
    case DST_BITMAP: return draw_image(hdc, kind, data, x, y, cx, cy, flags);
  }
  return FALSE;
}
