#pragma once
// What a picture of a dialog shows in a control's place: the text a person reads there, and a mark
// drawn across it.
#include <windows.h>

#include <algorithm>

#include "png_picture.h"

// A control's rectangle in a picture of its top window, cut to the picture.
inline RECT place_in_picture(const Picture& picture, HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, GetAncestor(control, GA_ROOT), reinterpret_cast<POINT*>(&r), 2);
  return RECT{std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0), std::min<LONG>(r.right, picture.w),
              std::min<LONG>(r.bottom, picture.h)};
}

// The pixels of the control's place in the picture drawn in text colour: what a person reads there.
inline int text_pixels(const Picture& picture, HWND control) {
  const RECT r = place_in_picture(picture, control);
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      n += picture.at(x, y) == GetSysColor(COLOR_WINDOWTEXT) || picture.at(x, y) == GetSysColor(COLOR_BTNTEXT);
  return n;
}

// The most pixels one column of the control's place holds in colours other than its corner's (the
// background): a mark drawn across the control, such as a trackbar's thumb, stands out from a
// channel or a line of ticks.
inline int tallest_mark(const Picture& picture, HWND control) {
  const RECT r = place_in_picture(picture, control);
  if (r.right <= r.left || r.bottom <= r.top) return 0;
  const COLORREF background = picture.at(r.left, r.top);
  int most = 0;
  for (int x = r.left; x < r.right; ++x) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) n += picture.at(x, y) != background;
    most = std::max(most, n);
  }
  return most;
}

// The share of the control's place in the picture drawn in one colour: a picture left unpainted
// shows as a place all of the surface's first colour, black.
inline double colour_share(const Picture& picture, HWND control, COLORREF colour) {
  const RECT r = place_in_picture(picture, control);
  int n = 0, all = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x, ++all) n += picture.at(x, y) == colour;
  return all ? double(n) / all : 1.0;
}
