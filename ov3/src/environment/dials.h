#pragma once
// What the environment pages' dials share: the handle shapes, turned and placed in a dial's logical
// units, their hit regions, the dials' mapping and the pointer's point in it, and the cursor a
// control shows over a handle.
#include <windows.h>

// A handle's outline: integer points, scaled by 11 when drawn.
struct OvDialShape {
  const double (*points)[2];
  int count;
};

extern const OvDialShape ov_dial_upper_handle;  // a barb toward larger angles
extern const OvDialShape ov_dial_lower_handle;
extern const OvDialShape ov_dial_upper_region;
extern const OvDialShape ov_dial_lower_region;
extern const OvDialShape ov_dial_centre_region;

// The shape scaled by 11, turned by the angle about (0, 0) and moved to `at` (truncated); the
// number of points written (at most 6).
int ov_dial_shape_points(const OvDialShape& shape, double angle, POINT at, POINT* out);
// The shape filled with one colour, its outline in the same colour.
void ov_dial_fill_shape(HDC dc, const OvDialShape& shape, double angle, POINT at, COLORREF colour);
// The shape as a polygon region in the same units (replacing and freeing *region).
void ov_dial_shape_region(HRGN* region, const OvDialShape& shape, double angle, POINT at);

// The dials' isotropic mapping of a client rectangle: x to the left, y up, the window extent given,
// the client's centre showing the logical point (origin_x, 0).
void ov_dial_mapping(HDC dc, const RECT& client, int extent_x, int extent_y, int origin_x);
// The pointer's point of a mouse message in the logical units a mapping function sets.
template <class Map>
POINT ov_dial_logical_point(HWND control, LPARAM lparam, Map map) {
  POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  RECT client{};
  GetClientRect(control, &client);
  HDC dc = GetDC(control);
  map(dc, client);
  DPtoLP(dc, &p, 1);
  ReleaseDC(control, dc);
  return p;
}

// A text beside a logical point, in device pixels (texts are not mapped): across, -1 ending at the
// point's left, 0 centred on it, 1 starting at its right; down, -1 above, 0 centred, 1 below.
void ov_dial_label(HDC dc, POINT at, const WCHAR* text, int across, int down);

// The control's class cursor, shown at once.
void ov_dial_set_cursor(HWND control, HCURSOR cursor);
// The turning cursor of the resource library, or the arrow.
HCURSOR ov_dial_cursor(bool over_handle);
