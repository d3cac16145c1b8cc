// The classic look's frame controls, drawn with the 3D colours of the system.
#include "win32/gdi.h"
#include "win32/user.h"

#include <algorithm>

namespace {

// A triangle of `rows` rows with its tip towards the top (up) or the bottom, centred on (cx, cy).
void arrow(HDC dc, int cx, int cy, int rows, bool up, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  const int top = cy - rows / 2;
  for (int i = 0; i < rows; ++i) {
    const int half = up ? i : rows - 1 - i;
    RECT line{cx - half, top + i, cx + half + 1, top + i + 1};
    FillRect(dc, &line, brush);
  }
  DeleteObject(brush);
}

}  // namespace

BOOL DrawFrameControl(HDC hdc, LPRECT rc, UINT type, UINT state) {
  if (!hdc || !rc || type != DFC_SCROLL) return FALSE;
  const UINT kind = state & 0xFF;
  if (kind != DFCS_SCROLLUP && kind != DFCS_SCROLLDOWN) return FALSE;
  RECT face = *rc;
  const bool pushed = (state & DFCS_PUSHED) != 0;
  FillRect(hdc, &face, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(hdc, &face, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
  const int width = face.right - face.left, height = face.bottom - face.top;
  if (width <= 0 || height <= 0) return TRUE;
  const int rows = std::max(1, std::min((width + 1) / 4, (height + 1) / 2));
  int cx = (face.left + face.right - 1) / 2, cy = (face.top + face.bottom - 1) / 2 + (rows % 2 == 0 ? 1 : 0);
  if (pushed) ++cx, ++cy;
  const bool up = kind == DFCS_SCROLLUP;
  if (state & DFCS_INACTIVE) {
    arrow(hdc, cx + 1, cy + 1, rows, up, GetSysColor(COLOR_BTNHIGHLIGHT));  // etched
    arrow(hdc, cx, cy, rows, up, GetSysColor(COLOR_GRAYTEXT));
  } else {
    arrow(hdc, cx, cy, rows, up, GetSysColor(COLOR_BTNTEXT));
  }
  return TRUE;
}
