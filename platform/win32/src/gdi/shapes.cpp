#include "gdi/gdi_objects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ovw::gdi {
namespace {

// A set of surface pixels, painted once each so that XOR-like mixes stay correct where strokes meet.
struct Mask {
  int x0 = 0, y0 = 0, w = 0, h = 0;
  std::vector<uint8_t> m;
  Mask(int l, int t, int r, int b) : x0(l), y0(t), w(std::max(0, r - l)), h(std::max(0, b - t)), m(size_t(w) * size_t(h)) {}
  bool inside(int x, int y) const { return x >= x0 && y >= y0 && x < x0 + w && y < y0 + h; }
  uint8_t& at(int x, int y) { return m[size_t(y - y0) * size_t(w) + size_t(x - x0)]; }
  bool get(int x, int y) const { return inside(x, y) && m[size_t(y - y0) * size_t(w) + size_t(x - x0)]; }
  void set(int x, int y) { if (inside(x, y)) at(x, y) = 1; }
};

// Largest mask any one figure builds; larger figures are clipped to the surface first.
RECT clip_box(DC& dc) {
  RECT b = rgn_box(dc_clip(dc));
  return b;
}

void plot(DC& dc, int x, int y, uint32_t v) {
  if (!in_clip(dc, x, y)) return;
  Surface& s = *dc.surface;
  if (dc.st.rop2 != R2_COPYPEN) v = rop2_apply(dc.st.rop2, v, s.get(x, y));
  s.put(x, y, v & s.value_mask());
}

void paint_mask(DC& dc, const Mask& mk, uint32_t v) {
  for (int y = 0; y < mk.h; ++y)
    for (int x = 0; x < mk.w; ++x)
      if (mk.m[size_t(y) * size_t(mk.w) + size_t(x)]) plot(dc, mk.x0 + x, mk.y0 + y, v);
}

void fill_mask(DC& dc, const Mask& mk, const Brush& b) {
  if (b.style == BS_NULL) return;
  Surface& s = *dc.surface;
  const bool solid = b.style == BS_SOLID;
  const uint32_t solidValue = solid ? dc_native(dc, b.color) : 0;
  for (int y = 0; y < mk.h; ++y)
    for (int x = 0; x < mk.w; ++x) {
      if (!mk.m[size_t(y) * size_t(mk.w) + size_t(x)]) continue;
      int sx = mk.x0 + x, sy = mk.y0 + y;
      uint32_t v = solidValue;
      if (!in_clip(dc, sx, sy) || (!solid && !brush_value(dc, b, sx, sy, v))) continue;
      if (dc.st.rop2 != R2_COPYPEN) v = rop2_apply(dc.st.rop2, v, s.get(sx, sy));
      s.put(sx, sy, v & s.value_mask());
    }
}

// On/off run lengths of the styled cosmetic pens.
const std::vector<int>& dash_pattern(int style) {
  static const std::vector<int> solid, dash{18, 6}, dot{3, 3}, dashdot{9, 6, 3, 6}, dashdotdot{9, 3, 3, 3, 3, 3};
  switch (style) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashdot;
    case PS_DASHDOTDOT: return dashdotdot;
    default: return solid;
  }
}

void stamp_disc(Mask& mk, int cx, int cy, int w) {
  double c = (w - 1) / 2.0, r2 = (w / 2.0) * (w / 2.0);
  for (int j = 0; j < w; ++j)
    for (int i = 0; i < w; ++i)
      if ((i - c) * (i - c) + (j - c) * (j - c) <= r2) mk.set(cx + i - w / 2, cy + j - w / 2);
}

// A segment as Bresenham should walk it. Ordinary segments are walked whole, so every pixel is the
// platform's; a segment reaching far off the surface is first cut to the area that can show
// (`box`), so that walking it costs nothing and its arithmetic cannot overflow. False when nothing
// of it can show.
bool walkable(POINT& a, POINT& b, const RECT& box) {
  constexpr int kNear = 1 << 20;
  auto near = [](const POINT& p) { return p.x > -kNear && p.x < kNear && p.y > -kNear && p.y < kNear; };
  if (near(a) && near(b)) return true;
  double t0 = 0, t1 = 1, dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {double(a.x) - box.left, double(box.right) - a.x, double(a.y) - box.top, double(box.bottom) - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
  }
  if (t0 > t1) return false;
  POINT na{LONG(std::lround(a.x + t0 * dx)), LONG(std::lround(a.y + t0 * dy))};
  POINT nb = t1 < 1 ? POINT{LONG(std::lround(a.x + t1 * dx)), LONG(std::lround(a.y + t1 * dy))} : b;
  a = na;
  b = nb;
  return true;
}

// Draws the segments of a path in surface coordinates with the DC's pen. Each segment leaves out
// its last pixel, as the platform's lines do; the style pattern runs on across segments.
void stroke_path(DC& dc, const std::vector<POINT>& pts) {
  const Pen& pen = *dc.st.pen;
  if (pen.style == PS_NULL || pts.size() < 2) return;
  const uint32_t fg = dc_native(dc, pen.color);
  const int penWidth = pen_width(dc, pen.width);
  if (penWidth > 1) {
    RECT cb = clip_box(dc);
    int pad = penWidth;
    Mask mk(cb.left - pad, cb.top - pad, cb.right + pad, cb.bottom + pad);
    for (size_t k = 0; k + 1 < pts.size(); ++k) {
      POINT a = pts[k], b = pts[k + 1];
      if (!walkable(a, b, RECT{mk.x0 - pad, mk.y0 - pad, mk.x0 + mk.w + pad, mk.y0 + mk.h + pad})) continue;
      int x = a.x, y = a.y, x1 = b.x, y1 = b.y;
      int dx = std::abs(x1 - x), dy = -std::abs(y1 - y), sx = x < x1 ? 1 : -1, sy = y < y1 ? 1 : -1, err = dx + dy;
      for (;;) {
        stamp_disc(mk, x, y, penWidth);  // wide lines have round ends at both points
        if (x == x1 && y == y1) break;
        int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x += sx; }
        if (e2 <= dx) { err += dx; y += sy; }
      }
    }
    paint_mask(dc, mk, fg);
    return;
  }
  const std::vector<int>& pat = dash_pattern(pen.style);
  const bool opaqueGaps = dc.st.bkmode == OPAQUE;
  const uint32_t bg = dc_native(dc, dc.st.bk);
  size_t run = 0;
  int left = pat.empty() ? 0 : pat[0];
  RECT cb = clip_box(dc);
  const RECT box{cb.left - 2, cb.top - 2, cb.right + 2, cb.bottom + 2};
  for (size_t k = 0; k + 1 < pts.size(); ++k) {
    POINT a = pts[k], b = pts[k + 1];
    if (!walkable(a, b, box)) continue;
    int x = a.x, y = a.y, x1 = b.x, y1 = b.y;
    int dx = std::abs(x1 - x), dy = -std::abs(y1 - y), sx = x < x1 ? 1 : -1, sy = y < y1 ? 1 : -1, err = dx + dy;
    while (x != x1 || y != y1) {
      bool on = pat.empty() || run % 2 == 0;
      if (on) plot(dc, x, y, fg);
      else if (opaqueGaps) plot(dc, x, y, bg);
      if (!pat.empty() && --left == 0) { run = (run + 1) % pat.size(); left = pat[run]; }
      int e2 = 2 * err;
      if (e2 >= dy) { err += dy; x += sx; }
      if (e2 <= dx) { err += dx; y += sy; }
    }
  }
}

// Fills a figure given by an inside test over [l, r) x [t, b) (surface coordinates) with the brush
// and outlines it with the pen: the outline is the pen's width of pixels at the figure's edge.
template <class Inside>
void draw_figure(DC& dc, int l, int t, int r, int b, Inside inside) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  const Pen& pen = *dc.st.pen;
  const bool nullPen = pen.style == PS_NULL;
  if (nullPen) { --r; --b; }  // without an outline the figure is one pixel smaller
  RECT cb = clip_box(dc);
  int ml = std::max(l, cb.left - 1), mt = std::max(t, cb.top - 1), mr = std::min(r, cb.right + 1), mb = std::min(b, cb.bottom + 1);
  if (ml >= mr || mt >= mb) return;
  Mask in(ml, mt, mr, mb);
  for (int y = mt; y < mb; ++y)
    for (int x = ml; x < mr; ++x)
      if (inside(x, y, l, t, r, b)) in.at(x, y) = 1;
  if (nullPen) { fill_mask(dc, in, *dc.st.brush); return; }
  // Peel the outline off the figure, one ring per unit of pen width.
  Mask core = in, edge(ml, mt, mr, mb);
  auto isIn = [&](const Mask& m, int x, int y) { return x >= l && x < r && y >= t && y < b && (m.inside(x, y) ? m.get(x, y) : inside(x, y, l, t, r, b)); };
  const int penWidth = pen_width(dc, pen.width);
  for (int ring = 0; ring < penWidth; ++ring) {
    Mask next = core;
    for (int y = mt; y < mb; ++y)
      for (int x = ml; x < mr; ++x)
        if (core.get(x, y) && (!isIn(core, x - 1, y) || !isIn(core, x + 1, y) || !isIn(core, x, y - 1) || !isIn(core, x, y + 1))) {
          next.at(x, y) = 0;
          edge.at(x, y) = 1;
        }
    core = std::move(next);
  }
  fill_mask(dc, core, *dc.st.brush);
  if (pen.style == PS_SOLID || pen.style == PS_INSIDEFRAME || penWidth > 1) {
    paint_mask(dc, edge, dc_native(dc, pen.color));
  } else {
    // Styled outlines follow the figure's edge as a closed path of pixels in row order of the
    // bounding box; dashes are laid along each row and column of the edge.
    const std::vector<int>& pat = dash_pattern(pen.style);
    int period = 0;
    for (int v : pat) period += v;
    uint32_t fg = dc_native(dc, pen.color), bg = dc_native(dc, dc.st.bk);
    for (int y = mt; y < mb; ++y)
      for (int x = ml; x < mr; ++x) {
        if (!edge.get(x, y)) continue;
        int pos = ((x - l) + (y - t)) % period, acc = 0;
        size_t run = 0;
        while (acc + pat[run] <= pos) { acc += pat[run]; ++run; }
        if (run % 2 == 0) plot(dc, x, y, fg);
        else if (dc.st.bkmode == OPAQUE) plot(dc, x, y, bg);
      }
  }
}

bool inside_rect(int, int, int, int, int, int) { return true; }

bool inside_ellipse(int x, int y, int l, int t, int r, int b) {
  double cx = (l + r - 1) / 2.0, cy = (t + b - 1) / 2.0, a = (r - l) / 2.0, e = (b - t) / 2.0;
  if (a <= 0 || e <= 0) return false;
  double u = (x - cx) / a, v = (y - cy) / e;
  return u * u + v * v <= 1.0;
}

std::vector<POINT> to_surface(DC& dc, const POINT* pts, int n) {
  std::vector<POINT> out(size_t(std::max(n, 0)));
  for (int i = 0; i < n; ++i) out[size_t(i)] = POINT{to_sx(dc, pts[i].x), to_sy(dc, pts[i].y)};
  return out;
}

void fill_color_rect(DC& dc, RECT r, COLORREF c) {
  Brush b;
  b.color = c;
  fill_rect_surface(dc, r, b, false);
}

RECT surface_rect(DC& dc, const RECT& rc) {
  return RECT{to_sx(dc, rc.left), to_sy(dc, rc.top), to_sx(dc, rc.right), to_sy(dc, rc.bottom)};
}

// Fills a polygon given in surface coordinates with the brush (pixels whose centres lie inside,
// by the DC's fill mode) and outlines it, closed, with the pen.
void draw_polygon(DC& dc, std::vector<POINT> p) {
  if (p.empty()) return;
  RECT cb = clip_box(dc);
  int top = cb.bottom, bottom = cb.top;
  for (const POINT& q : p) { top = std::min<int>(top, q.y); bottom = std::max<int>(bottom, q.y); }
  top = std::max<int>(top, cb.top);
  bottom = std::min<int>(bottom, cb.bottom);
  if (top < bottom) {
    Mask mk(cb.left, top, cb.right, bottom);
    polygon_spans(p, dc.st.fill == WINDING, top, bottom, [&](int y, int x0, int x1) {
      for (int x = std::max<int>(x0, cb.left); x < std::min<int>(x1, cb.right); ++x) mk.at(x, y) = 1;
    });
    fill_mask(dc, mk, *dc.st.brush);
  }
  p.push_back(p.front());
  stroke_path(dc, p);
}

// The points of an arc as Arc takes it (the ellipse in the box, counter-clockwise from the ray
// through the start point to the ray through the end point), in surface coordinates. Angles are
// taken in logical coordinates with y pointing up, so a mapping that flips an axis flips the
// direction on the device as well; the box's right and bottom edges are outside it, as for Ellipse.
// No points when the box is empty.
struct ArcShape {
  std::vector<POINT> pts;
  POINT centre{};    // surface coordinates
  POINT endLogical{};  // where the arc ends, logical coordinates
};
ArcShape arc_points(DC& dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  ArcShape out;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  const double cx = (double(l) + r - 1) / 2.0, cy = (double(t) + b - 1) / 2.0, a = (double(r) - l - 1) / 2.0,
               e = (double(b) - t - 1) / 2.0;
  out.centre = POINT{to_sx(dc, cx), to_sy(dc, cy)};
  if (a <= 0 || e <= 0) return out;
  const double start = std::atan2(-(ys - cy) / e, (xs - cx) / a);
  double end = std::atan2(-(ye - cy) / e, (xe - cx) / a);
  const double turn = 2.0 * 3.141592653589793;
  if (end <= start) end += turn;
  // Steps of about a pixel on the device, however the mapping scales the box.
  const double radius = std::max(std::abs(to_sx(dc, cx + a) - to_sx(dc, cx)), std::abs(to_sy(dc, cy + e) - to_sy(dc, cy)));
  const int steps = std::clamp(static_cast<int>((end - start) * radius), 8, 1 << 16);
  std::vector<POINT>& pts = out.pts;
  pts.reserve(size_t(steps) + 1);
  for (int i = 0; i <= steps; ++i) {
    const double angle = start + (end - start) * i / steps;
    POINT q{to_sx(dc, cx + a * std::cos(angle)), to_sy(dc, cy - e * std::sin(angle))};
    if (pts.empty() || pts.back().x != q.x || pts.back().y != q.y) pts.push_back(q);
  }
  out.endLogical = POINT{LONG(std::lround(cx + a * std::cos(end))), LONG(std::lround(cy - e * std::sin(end)))};
  return out;
}

}  // namespace
}  // namespace ovw::gdi

using namespace ovw::gdi;

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT prev) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc) return FALSE;
  if (prev) *prev = dc->st.cur;
  dc->st.cur = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc) return FALSE;
  POINT pts[2] = {dc->st.cur, POINT{x, y}};
  stroke_path(*dc, to_surface(*dc, pts, 2));
  dc->st.cur = POINT{x, y};
  return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* pts, int count) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc || !pts || count < 2) return FALSE;
  stroke_path(*dc, to_surface(*dc, pts, count));
  return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* pts, int count) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc || !pts || count < 2) return FALSE;
  draw_polygon(*dc, to_surface(*dc, pts, count));
  return TRUE;
}

BOOL Rectangle(HDC hdc, int l, int t, int r, int b) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc) return FALSE;
  draw_figure(*dc, to_sx(*dc, l), to_sy(*dc, t), to_sx(*dc, r), to_sy(*dc, b), inside_rect);
  return TRUE;
}

BOOL Ellipse(HDC hdc, int l, int t, int r, int b) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc) return FALSE;
  draw_figure(*dc, to_sx(*dc, l), to_sy(*dc, t), to_sx(*dc, r), to_sy(*dc, b), inside_ellipse);
  return TRUE;
}

BOOL Arc(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc) return FALSE;
  stroke_path(*dc, arc_points(*dc, l, t, r, b, xs, ys, xe, ye).pts);
  return TRUE;
}

BOOL ArcTo(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc) return FALSE;
  ArcShape arc = arc_points(*dc, l, t, r, b, xs, ys, xe, ye);
  if (arc.pts.empty()) return TRUE;
  arc.pts.insert(arc.pts.begin(), POINT{to_sx(*dc, dc->st.cur.x), to_sy(*dc, dc->st.cur.y)});
  stroke_path(*dc, arc.pts);
  dc->st.cur = arc.endLogical;
  return TRUE;
}

BOOL Pie(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc) return FALSE;
  ArcShape arc = arc_points(*dc, l, t, r, b, xs, ys, xe, ye);
  if (arc.pts.empty()) return TRUE;
  arc.pts.insert(arc.pts.begin(), arc.centre);
  draw_polygon(*dc, std::move(arc.pts));
  return TRUE;
}

BOOL RoundRect(HDC hdc, int l, int t, int r, int b, int ew, int eh) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc) return FALSE;
  double rx = std::abs(ew) / 2.0, ry = std::abs(eh) / 2.0;
  auto inside = [rx, ry](int x, int y, int l, int t, int r, int b) {
    double ax = std::min(rx, (r - l) / 2.0), ay = std::min(ry, (b - t) / 2.0);
    if (ax <= 0 || ay <= 0) return true;
    double cx = std::clamp<double>(x, l + ax - 0.5, r - ax - 0.5), cy = std::clamp<double>(y, t + ay - 0.5, b - ay - 0.5);
    double u = (x - cx) / ax, v = (y - cy) / ay;
    return u * u + v * v <= 1.0;
  };
  draw_figure(*dc, to_sx(*dc, l), to_sy(*dc, t), to_sx(*dc, r), to_sy(*dc, b), inside);
  return TRUE;
}

int FillRect(HDC hdc, const RECT* rc, HBRUSH brush) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  auto b = brush_from_handle(brush);
  if (!dc || !rc || !b) return 0;
  if (rc->left < rc->right && rc->top < rc->bottom) fill_rect_surface(*dc, surface_rect(*dc, *rc), *b, false);
  return 1;
}

int FrameRect(HDC hdc, const RECT* rc, HBRUSH brush) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  auto b = brush_from_handle(brush);
  if (!dc || !rc || !b) return 0;
  RECT r = surface_rect(*dc, *rc);
  if (r.left >= r.right || r.top >= r.bottom) return 1;
  fill_rect_surface(*dc, RECT{r.left, r.top, r.right, r.top + 1}, *b, false);
  if (r.bottom - r.top > 1) fill_rect_surface(*dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, *b, false);
  fill_rect_surface(*dc, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, *b, false);
  if (r.right - r.left > 1) fill_rect_surface(*dc, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, *b, false);
  return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rc) {
  if (!rc) return FALSE;
  return PatBlt(hdc, rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, DSTINVERT);
}

BOOL DrawFocusRect(HDC hdc, const RECT* rc) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc || !rc) return FALSE;
  RECT r = surface_rect(*dc, *rc);
  if (r.left >= r.right || r.top >= r.bottom) return TRUE;
  // Every other pixel of the border is inverted, so drawing it twice takes it away again.
  Surface& s = *dc->surface;
  const uint32_t all = s.value_mask();
  auto flip = [&](int x, int y) {
    if (((x + y) & 1) == 0 && in_clip(*dc, x, y)) s.put(x, y, s.get(x, y) ^ all);
  };
  for (int x = r.left; x < r.right; ++x) {
    flip(x, r.top);
    if (r.bottom - 1 > r.top) flip(x, r.bottom - 1);
  }
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    flip(r.left, y);
    if (r.right - 1 > r.left) flip(r.right - 1, y);
  }
  return TRUE;
}

BOOL DrawEdge(HDC hdc, LPRECT rc, UINT edge, UINT flags) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc || !rc) return FALSE;
  enum { kWindow = 5, kWindowFrame = 6, kBtnFace = 15, kBtnShadow = 16, kBtnHighlight = 20, kDkShadow = 21, kLight = 22 };
  RECT r = surface_rect(*dc, *rc);
  struct Ring { int tl, br; };
  std::vector<Ring> rings;
  UINT outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
  if (flags & BF_MONO) {
    if (outer) rings.push_back({kWindowFrame, kWindowFrame});
    if (inner) rings.push_back({kWindow, kWindow});
  } else if (flags & BF_FLAT) {
    if (outer) rings.push_back({kBtnShadow, kBtnShadow});
    if (inner) rings.push_back({kBtnFace, kBtnFace});
  } else {
    if (outer & BDR_RAISEDOUTER) rings.push_back({kLight, kDkShadow});
    else if (outer & BDR_SUNKENOUTER) rings.push_back({kBtnShadow, kBtnHighlight});
    if (inner & BDR_RAISEDINNER) rings.push_back({kBtnHighlight, kBtnShadow});
    else if (inner & BDR_SUNKENINNER) rings.push_back({kDkShadow, kLight});
  }
  for (const Ring& g : rings) {
    if (r.left >= r.right || r.top >= r.bottom) break;
    COLORREF tl = sys_color(g.tl), br = sys_color(g.br);
    // Light sides first; the dark sides then own the two corners where they meet.
    if (flags & BF_TOP) fill_color_rect(*dc, RECT{r.left, r.top, r.right, r.top + 1}, tl);
    if (flags & BF_LEFT) fill_color_rect(*dc, RECT{r.left, r.top, r.left + 1, r.bottom}, tl);
    if (flags & BF_BOTTOM) fill_color_rect(*dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, br);
    if (flags & BF_RIGHT) fill_color_rect(*dc, RECT{r.right - 1, r.top, r.right, r.bottom}, br);
    if (flags & BF_TOP) ++r.top;
    if (flags & BF_LEFT) ++r.left;
    if (flags & BF_BOTTOM) --r.bottom;
    if (flags & BF_RIGHT) --r.right;
  }
  if ((flags & BF_MIDDLE) && r.left < r.right && r.top < r.bottom)
    fill_color_rect(*dc, r, sys_color((flags & BF_MONO) ? kWindow : kBtnFace));
  if (flags & BF_ADJUST) {
    const DcState& st = dc->st;
    const int ox = dc->origin.x, oy = dc->origin.y;
    *rc = RECT{dp_to_lx(st, r.left - ox), dp_to_ly(st, r.top - oy), dp_to_lx(st, r.right - ox), dp_to_ly(st, r.bottom - oy)};
  }
  return TRUE;
}
