// The compass, north and altitude dials: a grey frame of circle, cross and ticks, an arrow shape
// turned by the angle, and the labels round the frame.
#include <algorithm>
#include <cmath>

#include "ov3/strings.h"
#include "ov3/sun_figures.h"

#include <win32/gdi.h>
#include <win32/text.h>

namespace {

constexpr COLORREF kFrameGrey = RGB(124, 124, 124);
constexpr double kShapeScale = 0.09803921568627452;  // the shapes are ten units long
constexpr double kQuarter = 1.570795;

struct Point {
  int x, y;
};
// Seven points each, y down.
constexpr Point kAzimuthArrow[7] = {{0, 0}, {2, -4}, {0, -4}, {0, -10}, {0, -4}, {-2, -4}, {0, 0}};
constexpr Point kNorthArrow[7] = {{0, 0}, {0, -6}, {2, -6}, {0, -10}, {-2, -6}, {0, -6}, {0, 0}};
constexpr Point kAltitudeArrow[7] = {{0, 0}, {4, 2}, {4, 0}, {10, 0}, {10, 0}, {4, 0}, {4, -2}};

// The dial's frame of reference: centre, the radius as computed and as whole pixels.
struct Dial {
  int cx, cy;
  double radius;
  int r;
};

Dial dial_of(const RECT* client) {
  const int w = client->right - client->left, h = client->bottom - client->top;
  const double radius = std::min(0.75 * w, 0.75 * h) / 2.0;
  return Dial{client->left + w / 2, client->top + h / 2, radius, static_cast<int>(radius)};
}

void line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// The shape turned by the angle and scaled to the dial, drawn black on white.
void draw_arrow(HDC dc, const Dial& d, const Point (&shape)[7], double angle) {
  const double s = d.radius * kShapeScale, c = std::cos(angle), n = std::sin(angle);
  POINT points[7];
  for (int i = 0; i < 7; ++i) {
    const double px = shape[i].x, py = shape[i].y;
    points[i].x = static_cast<LONG>(d.cx + s * (px * c + py * n));
    points[i].y = static_cast<LONG>(d.cy + s * (py * c - px * n));
  }
  HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  Polygon(dc, points, 7);
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
}

SIZE extent_of(HDC dc, const WCHAR* text) {
  SIZE size{0, 0};
  GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
  return size;
}

// Text with its left or right edge and its top at the given point.
void text_at(HDC dc, const WCHAR* text, int left, int top) { TextOutW(dc, left, top, text, lstrlenW(text)); }

// The circle, cross and the four ticks of a compass, with the four labels round it.
void draw_compass(HDC dc, const RECT* client, const Point (&shape)[7], double angle) {
  const Dial d = dial_of(client);
  HPEN grey = CreatePen(PS_SOLID, 1, kFrameGrey);
  HGDIOBJ old_pen = SelectObject(dc, grey);
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
  Ellipse(dc, d.cx - d.r, d.cy - d.r, d.cx + d.r, d.cy + d.r);
  const int c = d.r / 6;
  line(dc, d.cx - c, d.cy, d.cx + c, d.cy);
  line(dc, d.cx, d.cy - c, d.cx, d.cy + c);
  line(dc, d.cx, d.cy - d.r, d.cx, d.cy - d.r + 4);
  line(dc, d.cx, d.cy + d.r, d.cx, d.cy + d.r - 4);
  line(dc, d.cx + d.r, d.cy, d.cx + d.r - 4, d.cy);
  line(dc, d.cx - d.r, d.cy, d.cx - d.r + 4, d.cy);
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  DeleteObject(grey);
  draw_arrow(dc, d, shape, -angle);

  const int old_mode = SetBkMode(dc, TRANSPARENT);
  const WCHAR* north = ov_get_message(nullptr, 3967);
  SIZE e = extent_of(dc, north);
  text_at(dc, north, d.cx - e.cx / 2, d.cy - d.r - 1 - e.cy);
  const WCHAR* east = ov_get_message(nullptr, 3968);
  e = extent_of(dc, east);
  text_at(dc, east, d.cx + d.r + 2, d.cy + e.cy / 2 - e.cy);
  const WCHAR* south = ov_get_message(nullptr, 3969);
  e = extent_of(dc, south);
  text_at(dc, south, d.cx - e.cx / 2, d.cy + d.r + 1);
  const WCHAR* west = ov_get_message(nullptr, 3970);
  e = extent_of(dc, west);
  text_at(dc, west, d.cx - d.r - 2 - e.cx, d.cy + e.cy / 2 - e.cy);
  SetBkMode(dc, old_mode);
}

}  // namespace

OV3_API void ov_draw_compass_figure(HDC dc, const RECT* client, double azimuth) {
  draw_compass(dc, client, kAzimuthArrow, azimuth);
}

OV3_API void ov_draw_north_figure(HDC dc, const RECT* client, double north) {
  draw_compass(dc, client, kNorthArrow, north);
}

OV3_API void ov_draw_altitude_figure(HDC dc, const RECT* client, double altitude) {
  const Dial d = dial_of(client);
  HPEN grey = CreatePen(PS_SOLID, 1, kFrameGrey);
  HGDIOBJ old_pen = SelectObject(dc, grey);
  // The right half of the circle and a little beyond, from below to above.
  const double reach = kQuarter + 0.15;
  const int xs = d.cx + static_cast<int>(d.r * std::cos(-reach)), ys = d.cy - static_cast<int>(d.r * std::sin(-reach));
  const int xe = d.cx + static_cast<int>(d.r * std::cos(reach)), ye = d.cy - static_cast<int>(d.r * std::sin(reach));
  Arc(dc, d.cx - d.r, d.cy - d.r, d.cx + d.r, d.cy + d.r, xs, ys, xe, ye);
  const int c = d.r / 6;
  line(dc, d.cx - c, d.cy, d.cx + d.r, d.cy);
  line(dc, d.cx, d.cy - c, d.cx, d.cy + c);
  line(dc, d.cx, d.cy - d.r, d.cx, d.cy - d.r + 4);
  line(dc, d.cx, d.cy + d.r, d.cx, d.cy + d.r - 4);
  SelectObject(dc, old_pen);
  DeleteObject(grey);
  draw_arrow(dc, d, kAltitudeArrow, altitude);

  const int old_mode = SetBkMode(dc, TRANSPARENT);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SIZE e = extent_of(dc, u"0");
  text_at(dc, u"0", d.cx + d.r + 2, d.cy + e.cy / 2 - e.cy);
  e = extent_of(dc, u"90");
  text_at(dc, u"90", d.cx + metrics.tmAveCharWidth - e.cx, d.cy - d.r - 1 - e.cy);
  e = extent_of(dc, u"-90");
  text_at(dc, u"-90", d.cx + metrics.tmAveCharWidth - e.cx, d.cy + d.r + 1);
  SetBkMode(dc, old_mode);
}
