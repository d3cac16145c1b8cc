// DrawState for text: the normal look, or the greyed (embossed) look of a disabled control.
#include "win32/gdi.h"
#include "win32/text.h"
#include "win32/user.h"

BOOL DrawStateW(HDC hdc, HBRUSH, DRAWSTATEPROC proc, LPARAM data, WPARAM dataLength, int x, int y, int cx, int cy,
                UINT flags) {
  const UINT kind = flags & 0x000F;
  if (!hdc) return FALSE;
  if (kind == DST_COMPLEX) return proc ? proc(hdc, data, dataLength, cx, cy) : FALSE;
  if (kind != DST_TEXT && kind != DST_PREFIXTEXT) return FALSE;
  auto text = reinterpret_cast<LPCWSTR>(data);
  if (!text) return FALSE;
  int length = dataLength ? int(dataLength) : lstrlenW(text);
  UINT format = DT_SINGLELINE | DT_LEFT | DT_TOP | (kind == DST_TEXT ? DT_NOPREFIX : 0);
  if (cx == 0 || cy == 0) {
    RECT measure{0, 0, 0, 0};
    DrawTextW(hdc, text, length, &measure, format | DT_CALCRECT);
    if (cx == 0) cx = measure.right;
    if (cy == 0) cy = measure.bottom;
  }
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
