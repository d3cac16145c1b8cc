// Child-window helpers for painting: clipping children out before a background is painted, counting
// them, handing them the parent's font, and pumping the thread's messages.
#include "nkt/diagnostics.h"

#include <vector>

namespace {
constexpr int kGroupBoxTextMax = 98;

// EnumChildWindows walks nested children as well, so callers that want direct children must
// filter. Gathering the handles first means no caller sends messages while the enumeration is
// running.
std::vector<HWND> descendants(HWND window) {
  std::vector<HWND> found;
  EnumChildWindows(
      window,
      [](HWND child, LPARAM list) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

RECT rect_in_client(HWND child, HWND window) {
  RECT rc{};
  GetWindowRect(child, &rc);
  // A null source window means screen coordinates. The count of 2 converts the rectangle as its
  // two corner points.
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

bool is_group_box(HWND child) {
  // The low style bits mean something different for each window class, so a match counts only
  // together with the class name below.
  if ((GetWindowLongW(child, GWL_STYLE) & 7) != BS_GROUPBOX) return false;
  WCHAR cls[16] = {};
  GetClassNameW(child, cls, 16);
  return u16cmp(cls, u"Button") == 0;
}

SIZE measure_with_own_font(HWND box, const WCHAR* text) {
  SIZE size{};
  HDC dc = GetDC(box);
  if (!dc) return size;
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0));
  // With no font set, the text is measured in whatever font the DC already holds. A selected font
  // must be swapped back out before ReleaseDC.
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  GetTextExtentPoint32W(dc, text, int(u16len(text)), &size);
  if (old) SelectObject(dc, old);
  ReleaseDC(box, dc);
  return size;
}

void exclude_group_box(HWND box, HWND window, HDC dc) {
  const RECT rc = rect_in_client(box, window);
  WCHAR text[kGroupBoxTextMax + 1] = {};
  GetWindowTextW(box, text, kGroupBoxTextMax + 1);
  int textHeight;
  if (text[0]) {
    CNKTString caption = u" ";
    caption += text;
    caption += u" ";
    const SIZE size = measure_with_own_font(box, caption);
    textHeight = size.cy;
    // A box at left 10, top 20 with a caption 40 wide and 12 high loses x 17 to 55 and y 20 to 34.
    ExcludeClipRect(dc, rc.left + 7, rc.top, rc.left + size.cx + 5, rc.top + size.cy + 2);
  } else {
    // An empty caption still needs a line height, because the top frame line is placed from it.
    textHeight = measure_with_own_font(box, u"A").cy;
  }
  if (SendMessageW(box, WM_NKT_GROUPBOX_PROBE, 0, 0) == 0) return;
  // The top frame line runs through the middle of the caption: top 20 and height 12 put its
  // two-pixel strip at 26 to 28. The interior stays paintable.
  const int top = rc.top + textHeight / 2;
  ExcludeClipRect(dc, rc.left, top, rc.right, top + 2);
  ExcludeClipRect(dc, rc.left, rc.bottom - 2, rc.right, rc.bottom);
  ExcludeClipRect(dc, rc.left, top, rc.left + 2, rc.bottom);
  ExcludeClipRect(dc, rc.right - 2, top, rc.right, rc.bottom);
}
}  // namespace

void NKTExcludeChildWindows(HWND window, HDC dc) {
  if (!window || !dc || !IsWindow(window) || !IsWindowVisible(window)) return;
  for (HWND child : descendants(window)) {
    // Grandchildren lie inside a direct child, whose rectangle is handled on its own turn.
    if (!IsWindowVisible(child) || GetParent(child) != window) continue;
    if (is_group_box(child)) {
      exclude_group_box(child, window, dc);
      continue;
    }
    const RECT rc = rect_in_client(child, window);
    ExcludeClipRect(dc, rc.left, rc.top, rc.right, rc.bottom);
  }
}

int NKTCountChildWindows(HWND window) {
  int count = 0;
  for (HWND child : descendants(window)) {
    WCHAR cls[64] = {};
    GetClassNameW(child, cls, 64);
    if (u16icmp(cls, u"ScrollBar") != 0) ++count;
  }
  return count;
}

void NKTSetChildFonts(HWND window) {
  const LRESULT font = SendMessageW(window, WM_GETFONT, 0, 0);
  // WM_SETFONT does not hand over ownership, so the font must outlive every descendant that
  // receives it.
  for (HWND child : descendants(window)) SendMessageW(child, WM_SETFONT, WPARAM(font), TRUE);
}

void NKTDispatchPaintMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageW(&msg);
}

void NKTPumpMessages(int count) {
  // A count of -1 stands for up to 10000 messages; 0 and other negative counts handle none.
  const int limit = count == -1 ? 10000 : count;
  MSG msg;
  for (int handled = 0; handled < limit && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++handled) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}
