// The drawn progress bar: the done part in the active caption's colour with white text, the rest
// light gray with black text, the text centred across both.
#include "ov3/dialogs.h"

#include <mutex>

#include "dialogs/progress_bar_value.h"

namespace {

// Made on first use and kept for the process; shared by every bar.
HBRUSH g_done_brush = nullptr;

// One lock for the values of every bar: they change a few times a second at most.
std::mutex& value_lock() {
  // A function's static is built on the first call, and C++ lets one thread build it while others
  // wait, so the lock exists whichever thread comes first.
  static std::mutex lock;
  return lock;
}

}  // namespace

void ov_progress_bar_store(_OV3_PROGRESS_BAR* bar, double fraction, bool round) {
  std::lock_guard<std::mutex> guard(value_lock());
  __atomic_store(&bar->fraction, &fraction, __ATOMIC_RELAXED);  // also read without the lock
  const double percent = fraction * 100.0;
  // Adding a half before the cut to int rounds to the nearest whole: a fraction of 0.426 gives
  // 42.6, then 43.1, and the text reads "43%".
  if (round) u16snprintf(bar->text, 64, u"%i%%", int(percent + 0.5));
  else u16snprintf(bar->text, 64, u"%.0f%%", percent);
}

void ov_progress_bar_store_text(_OV3_PROGRESS_BAR* bar, double fraction, const WCHAR* text) {
  std::lock_guard<std::mutex> guard(value_lock());
  __atomic_store(&bar->fraction, &fraction, __ATOMIC_RELAXED);
  // Copies at most 63 characters and the ending zero, so a longer text is cut to fit.
  lstrcpynW(bar->text, text, 64);
}

double ov_progress_bar_fraction(const _OV3_PROGRESS_BAR* bar) {
  std::lock_guard<std::mutex> guard(value_lock());
  double fraction = 0;
  __atomic_load(&bar->fraction, &fraction, __ATOMIC_RELAXED);
  return fraction;
}

// Both values are copied under one hold of the lock, so a painter cannot pair a new fraction with
// the text of an older one.
void ov_progress_bar_snapshot(const _OV3_PROGRESS_BAR* bar, double* fraction, WCHAR (&text)[64]) {
  std::lock_guard<std::mutex> guard(value_lock());
  __atomic_load(&bar->fraction, fraction, __ATOMIC_RELAXED);
  lstrcpynW(text, bar->text, 64);
}

// Draws the whole text twice, each time clipped to one side of the split, so a letter lying across
// the split changes colour in the middle. Without a bar it takes the one ov_init_progress_bar left
// in the window's user data; without a dc it borrows the window's. Returns 0, with nothing drawn,
// if one of them cannot be had.
OV3_API int ov_set_progress_bar(HWND control, _OV3_PROGRESS_BAR* bar, HDC dc) {
  if (!control) return 0;
  if (!bar) bar = reinterpret_cast<_OV3_PROGRESS_BAR*>(GetWindowLongPtrW(control, GWLP_USERDATA));
  if (!bar) return 0;
  HDC own = nullptr;
  if (!dc) dc = own = GetDC(control);
  if (!dc) return 0;
  if (!g_done_brush) g_done_brush = CreateSolidBrush(GetSysColor(COLOR_ACTIVECAPTION));
  HBRUSH rest_brush = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));

  const RECT r = bar->rect;
  HGDIOBJ old_brush = SelectObject(dc, g_done_brush);
  int old_mode = SetBkMode(dc, TRANSPARENT);
  UINT old_align = SetTextAlign(dc, TA_BASELINE | TA_CENTER);
  HGDIOBJ old_font = ov_get_window_font() ? ov_set_DC_font(dc) : nullptr;
  COLORREF old_color = GetTextColor(dc);
  TEXTMETRICW metrics{};
  // Measured after the font is selected, since the ascent is that of the dc's current font.
  GetTextMetricsW(dc, &metrics);
  int text_x = r.right / 2;
  // This is the baseline, not the top: an ascent of 12 in a height of 20 gives 16, leaving 4 above
  // the letters and 4 below.
  int text_y = (metrics.tmAscent + r.bottom) / 2;
  double fraction = 0.0;
  WCHAR text[64];
  ov_progress_bar_snapshot(bar, &fraction, text);
  int length = lstrlenW(text);

  // With a right edge of 203 and a fraction of 0.25 this is 200 * 0.25 + 0.5, cut to 50.
  int split = static_cast<int>((r.right - 3) * fraction + 0.5);
  RECT inside{2, 2, r.right - 1, r.bottom - 1};
  HRGN done = CreateRectRgn(2, 2, split, r.bottom - 2);
  SelectClipRgn(dc, done);
  FillRect(dc, &inside, g_done_brush);
  SetTextColor(dc, RGB(255, 255, 255));
  TextOutW(dc, text_x, text_y, text, length);

  HRGN rest = CreateRectRgn(split + 1, 2, r.right - 2, r.bottom - 2);
  SelectClipRgn(dc, rest);
  FillRect(dc, &inside, rest_brush);
  SetTextColor(dc, RGB(0, 0, 0));
  TextOutW(dc, text_x, text_y, text, length);

  // The dc clips by a copy of each region, so the two region objects are still ours to delete.
  SelectClipRgn(dc, nullptr);
  DeleteObject(done);
  DeleteObject(rest);
  SetTextColor(dc, old_color);
  if (old_font) SelectObject(dc, old_font);
  SetTextAlign(dc, old_align);
  SetBkMode(dc, old_mode);
  SelectObject(dc, old_brush);
  // Only a dc fetched here is given back; a caller's dc stays the caller's.
  if (own) ReleaseDC(control, own);
  return 1;
}

// Needs bar->window set. The window keeps a plain pointer to the bar, so the bar must outlive it,
// and the rectangle is taken once, here: a resized control needs this call again.
OV3_API int ov_init_progress_bar(_OV3_PROGRESS_BAR* bar) {
  if (!bar || !bar->window) return 0;
  SetWindowLongPtrW(bar->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(bar));
  GetClientRect(bar->window, &bar->rect);
  ov_set_progress_bar(bar->window, bar, nullptr);
  return 1;
}

// Returns nonzero only when it has painted the bar, so a dialog procedure can pass every message
// through it first. Changes of focus or selection alone, without ODA_DRAWENTIRE, are left
// unhandled.
OV3_API int ov_progress_bar_message_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int control_id) {
  if (message != WM_DRAWITEM) return 0;
  DRAWITEMSTRUCT* item = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
  if (!item || static_cast<int>(item->CtlID) != control_id || !(item->itemAction & ODA_DRAWENTIRE)) return 0;
  RECT edge = item->rcItem;
  DrawEdge(item->hDC, &edge, EDGE_SUNKEN, BF_MIDDLE | BF_RECT);
  return ov_set_progress_bar(item->hwndItem, nullptr, item->hDC);
}
