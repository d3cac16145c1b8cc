// The handles of the environment pages' dials, drawn and hit in the dials' logical units.
#include <cmath>

#include "core/core_state.h"
#include "dialogs/resource_ids.h"
#include "environment/dials.h"
#include "ov3/dialogs.h"

#include <win32/text.h>

namespace {

// Turns small outline tables into polygons that are painted or made into hit regions, and sets up
// the mapping those polygons are meant for. Painting and hit testing both go through
// ov_dial_shape_points, so a handle and its region line up when given the same angle and point.
// Labels convert their point through the mapping active on the device context, so the mapping has
// to be set before they are drawn.
constexpr double kUpperHandle[][2] = {{0, 0}, {10, 0}, {10, 1}, {9, 0}};
constexpr double kLowerHandle[][2] = {{0, 0}, {10, 0}, {10, -1}, {9, 0}};
constexpr double kUpperRegion[][2] = {{11, 0}, {11, 1}, {9, 1}, {9, 0}};
constexpr double kLowerRegion[][2] = {{11, 0}, {11, -1}, {9, -1}, {9, 0}};
constexpr double kCentreRegion[][2] = {{10, 1}, {12, 1}, {12, -1}, {10, -1}};

}  // namespace

const OvDialShape ov_dial_upper_handle{kUpperHandle, 4};
const OvDialShape ov_dial_lower_handle{kLowerHandle, 4};
const OvDialShape ov_dial_upper_region{kUpperRegion, 4};
const OvDialShape ov_dial_lower_region{kLowerRegion, 4};
const OvDialShape ov_dial_centre_region{kCentreRegion, 4};

// The caller's array must have room for shape.count points. Point (10, 1) is scaled to (110, 11),
// so at angle 0 with `at` (5, 5) it lands on (115, 16).
int ov_dial_shape_points(const OvDialShape& shape, double angle, POINT at, POINT* out) {
  const double c = std::cos(angle), s = std::sin(angle);
  for (int i = 0; i < shape.count; ++i) {
    const double x = 11 * shape.points[i][0], y = 11 * shape.points[i][1];
    out[i].x = at.x + static_cast<LONG>(c * x - s * y);
    out[i].y = at.y + static_cast<LONG>(c * y + s * x);
  }
  return shape.count;
}

void ov_dial_fill_shape(HDC dc, const OvDialShape& shape, double angle, POINT at, COLORREF colour) {
  POINT p[6];
  const int n = ov_dial_shape_points(shape, angle, at, p);
  HBRUSH brush = CreateSolidBrush(colour);
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old_brush = SelectObject(dc, brush), old_pen = SelectObject(dc, pen);
  Polygon(dc, p, n);
  // The old brush and pen go back first, because a GDI object must not be deleted while it is
  // selected.
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  DeleteObject(brush);
  DeleteObject(pen);
}

void ov_dial_shape_region(HRGN* region, const OvDialShape& shape, double angle, POINT at) {
  POINT p[6];
  const int n = ov_dial_shape_points(shape, angle, at, p);
  // The caller's handle must start as null or a live region, since any other value would be
  // deleted here.
  if (*region) DeleteObject(*region);
  *region = CreatePolygonRgn(p, n, ALTERNATE);
}

void ov_dial_mapping(HDC dc, const RECT& client, int extent_x, int extent_y, int origin_x) {
  SetMapMode(dc, MM_ISOTROPIC);
  SetWindowExtEx(dc, extent_x, extent_y, nullptr);
  SetWindowOrgEx(dc, origin_x, 0, nullptr);
  // Isotropic mode needs the window extent set before this call, which shrinks one axis to equal
  // units. A 200 by 100 client with extents of 150 gets -50 on both axes, so logical (150, 0) with
  // origin_x 0 shows at (50, 50), left of the centre.
  SetViewportExtEx(dc, -client.right / 2, -client.bottom / 2, nullptr);
  SetViewportOrgEx(dc, client.right / 2, client.bottom / 2, nullptr);
}

void ov_dial_label(HDC dc, POINT at, const WCHAR* text, int across, int down) {
  LPtoDP(dc, &at, 1);
  const int length = lstrlenW(text);
  SIZE size{};
  GetTextExtentPoint32W(dc, text, length, &size);
  const int x = at.x - (across < 0 ? size.cx : across == 0 ? size.cx / 2 : 0);
  const int y = at.y - (down < 0 ? size.cy : down == 0 ? size.cy / 2 : 0);
  // The saved state brings back the dial's mapping and the caller's text alignment after the
  // switch to pixels.
  const int saved = SaveDC(dc);
  SetMapMode(dc, MM_TEXT);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  TextOutW(dc, x, y, text, length);
  RestoreDC(dc, saved);
}

void ov_dial_set_cursor(HWND control, HCURSOR cursor) {
  // The class value is shared by all windows of the control's class, not just this one.
  SetClassLongPtrW(control, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
  SetCursor(cursor);
}

HCURSOR ov_dial_cursor(bool over_handle) {
  return over_handle ? LoadCursorW(ov_resource_module, MAKEINTRESOURCEW(IDC_OV_ENV_GAUGE_CURSOR))
                     : LoadCursorW(nullptr, IDC_ARROW);
}
