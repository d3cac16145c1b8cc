/*
 * Implements regions as lists of half-open rectangles, and scan-converts polygons for both regions
 * and shape drawing. Combining regions and building them from polygons follow the same scheme:
 * find the horizontal runs of each band, then stretch the previous band downwards when the next
 * one touches it and has identical runs. The handle functions take GDI's lock, resolve handles to
 * Region objects and read or replace their rectangle lists. Several of them report the result's
 * complexity through rgn_type.
 */
#include "gdi/gdi_objects.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace ovw::gdi {
namespace {

using Span = std::pair<int, int>;  // [x0, x1)

// Bands lie between neighbouring edges, so a rectangle either spans a band completely or misses
// it; testing for full cover is therefore enough.
std::vector<Span> spans_in_band(const Rects& r, int y0, int y1) {
  std::vector<Span> s;
  for (const RECT& rc : r)
    if (rc.top <= y0 && rc.bottom >= y1) s.push_back({rc.left, rc.right});
  std::sort(s.begin(), s.end());
  return s;
}

// A single span has to cover the cell. That suffices because cells are cut at every span edge, so
// none is covered just in part.
bool covered(const std::vector<Span>& s, int x0, int x1) {
  for (const Span& p : s)
    if (p.first <= x0 && p.second >= x1) return true;
  return false;
}

// Decides one cell from whether it lies in the first operand (a) and the second (b).
bool apply(int mode, bool a, bool b) {
  switch (mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    case RGN_DIFF: return a && !b;
    default: return a;
  }
}

}  // namespace

// Accepts corners in any order: (10,5,2,9) becomes (2,5,10,9). A rectangle without width or height
// gives the empty list, so no zero-area rectangle enters a region here.
Rects rgn_rect(const RECT& r) {
  RECT n{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
  if (n.left == n.right || n.top == n.bottom) return {};
  return {n};
}

// Splits both operands at every horizontal and vertical edge they have, decides each cell by the
// mode, and merges the cells again into horizontal runs and then into bands of equal runs, so the
// result is disjoint and as few rectangles as the bands allow.
Rects rgn_combine(const Rects& a, const Rects& b, int mode) {
  if (mode == RGN_COPY) return a;
  std::vector<int> ys;
  for (const Rects* r : {&a, &b})
    for (const RECT& rc : *r) { ys.push_back(rc.top); ys.push_back(rc.bottom); }
  std::sort(ys.begin(), ys.end());
  // Removing duplicates gives every band a positive height.
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  Rects out;
  std::vector<Span> prevRuns;
  // Index in out of the last band's first rectangle; everything from there on belongs to that
  // band.
  size_t prevStart = 0;
  int prevBottom = INT_MIN;
  // For {0,0,10,10} OR {5,5,15,15} the edges 0, 5, 10, 15 make three bands with runs [0,10),
  // [0,15) and [5,15), hence three rectangles. With RGN_DIFF the runs are [0,10), [0,5) and none,
  // hence two.
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    int y0 = ys[i], y1 = ys[i + 1];
    auto sa = spans_in_band(a, y0, y1), sb = spans_in_band(b, y0, y1);
    std::vector<int> xs;
    for (auto* s : {&sa, &sb})
      for (const Span& p : *s) { xs.push_back(p.first); xs.push_back(p.second); }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::vector<Span> runs;
    for (size_t j = 0; j + 1 < xs.size(); ++j) {
      if (!apply(mode, covered(sa, xs[j], xs[j + 1]), covered(sb, xs[j], xs[j + 1]))) continue;
      // Neighbouring selected cells join into one run. Without this, equal bands cut at different
      // x positions would not compare equal below.
      if (!runs.empty() && runs.back().second == xs[j]) runs.back().second = xs[j + 1];
      else runs.push_back({xs[j], xs[j + 1]});
    }
    // An empty band breaks the chain, so rectangles above and below a gap are not merged across
    // it.
    if (runs.empty()) { prevRuns.clear(); continue; }
    if (prevBottom == y0 && runs == prevRuns) {
      // Same runs directly below: the whole previous band grows down instead of new rectangles
      // being added.
      for (size_t k = prevStart; k < out.size(); ++k) out[k].bottom = y1;
    } else {
      prevStart = out.size();
      for (const Span& p : runs) out.push_back(RECT{p.first, y0, p.second, y1});
      prevRuns = runs;
    }
    prevBottom = y1;
  }
  return out;
}

// Judges by the number of rectangles, so it relies on merging: two halves of a rectangle joined by
// RGN_OR count as simple because rgn_combine makes them one.
int rgn_type(const Rects& r) {
  if (r.empty()) return NULLREGION;
  return r.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

RECT rgn_box(const Rects& r) {
  if (r.empty()) return RECT{0, 0, 0, 0};
  RECT b = r[0];
  for (const RECT& rc : r) {
    b.left = std::min(b.left, rc.left); b.top = std::min(b.top, rc.top);
    b.right = std::max(b.right, rc.right); b.bottom = std::max(b.bottom, rc.bottom);
  }
  return b;
}

bool rgn_contains(const Rects& r, int x, int y) {
  for (const RECT& rc : r)
    if (x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom) return true;
  return false;
}

// Reports the filled runs of rows top to bottom - 1, in rising y and from left to right within a
// row. The polygon closes itself from last point to first, and a row without runs causes no call.
void polygon_spans(const std::vector<POINT>& p, bool winding, int top, int bottom,
                   const std::function<void(int y, int x0, int x1)>& out) {
  std::vector<std::pair<double, int>> xs;
  for (int y = top; y < bottom; ++y) {
    // Rows are sampled at pixel centres. With integer vertices no vertex lies on a sample line, so
    // each crossing counts once and horizontal edges drop out.
    const double yc = y + 0.5;
    xs.clear();
    for (size_t i = 0; i < p.size(); ++i) {
      const POINT& a = p[i];
      const POINT& b = p[(i + 1) % p.size()];
      if ((a.y <= yc) == (b.y <= yc)) continue;
      double x = a.x + (yc - a.y) * double(b.x - a.x) / double(b.y - a.y);
      xs.push_back({x, b.y > a.y ? 1 : -1});
    }
    std::sort(xs.begin(), xs.end());
    int wind = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      wind += xs[i].second;
      // Alternate mode fills between crossings 0-1, 2-3 and so on. Winding mode fills while the
      // sum of edge directions is non-zero, so sums of 1, 2, 1, 0 give three runs that touch.
      if (!(winding ? wind != 0 : i % 2 == 0)) continue;
      // The first pixel whose centre is at or right of the crossing: 2.3 gives 2 and 2.6 gives 3.
      // The exclusive end uses the same rule, so polygons sharing an edge neither overlap nor
      // leave a gap.
      const int x0 = clamp_coord(int64_t(std::ceil(xs[i].first - 0.5)));
      const int x1 = clamp_coord(int64_t(std::ceil(xs[i + 1].first - 0.5)));
      if (x0 < x1) out(y, x0, x1);
    }
  }
}

}  // namespace ovw::gdi

using namespace ovw::gdi;

// Returns null for fewer than three points or an unknown fill mode. A polygon that encloses no
// pixel centres still gets a region, just an empty one.
HRGN CreatePolygonRgn(const POINT* pts, int count, int fillMode) {
  OV_GDI_LOCK;
  if (!pts || count < 3 || (fillMode != ALTERNATE && fillMode != WINDING)) return nullptr;
  std::vector<POINT> p(pts, pts + count);
  int top = INT_MAX, bottom = INT_MIN;
  for (POINT& q : p) {
    q = POINT{clamp_coord(q.x), clamp_coord(q.y)};
    top = std::min<int>(top, q.y);
    bottom = std::max<int>(bottom, q.y);
  }
  // Rows of runs, merged into bands wherever consecutive rows have the same runs.
  auto r = std::make_shared<Region>();
  std::vector<std::pair<int, int>> runs, bandRuns;
  size_t bandStart = 0;
  int row = top, bandBottom = INT_MIN;
  // Adds the finished row y to the region. A polygon covering x 0 to 4 and y 0 to 3 has three
  // equal rows [0,4), which end up as the single rectangle {0,0,4,3}.
  auto flush = [&](int y) {
    if (runs.empty()) { bandRuns.clear(); return; }
    // Rows without runs are never flushed, so comparing bandBottom with y is what detects a
    // vertical gap.
    if (bandBottom == y && runs == bandRuns) {
      for (size_t k = bandStart; k < r->rects.size(); ++k) r->rects[k].bottom = y + 1;
    } else {
      bandStart = r->rects.size();
      for (const auto& s : runs) r->rects.push_back(RECT{s.first, y, s.second, y + 1});
      bandRuns = runs;
    }
    bandBottom = y + 1;
  };
  polygon_spans(p, fillMode == WINDING, top, bottom, [&](int y, int x0, int x1) {
    // A new y means the previous row is complete, because rows arrive in order.
    if (y != row) {
      flush(row);
      runs.clear();
      row = y;
    }
    // Winding runs of overlapping parts may touch: join them.
    if (!runs.empty() && runs.back().second >= x0) runs.back().second = std::max(runs.back().second, x1);
    else runs.push_back({x0, x1});
  });
  // No later row follows to trigger the flush of the last one.
  flush(row);
  return static_cast<HRGN>(insert_obj(r));
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  OV_GDI_LOCK;
  auto r = std::make_shared<Region>();
  r->rects = rgn_rect(RECT{left, top, right, bottom});
  return static_cast<HRGN>(insert_obj(r));
}

HRGN CreateRectRgnIndirect(const RECT* rc) {
  if (!rc) return nullptr;
  return CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom);
}

// The destination must be an existing region and may also be a source, since the result is built
// as a separate list before it is assigned. For RGN_COPY src2 is not looked at.
int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode) {
  OV_GDI_LOCK;
  auto d = get_obj<Region>(dst, OBJ_REGION), a = get_obj<Region>(src1, OBJ_REGION);
  if (!d || !a || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  std::shared_ptr<Region> b;
  if (mode != RGN_COPY) {
    b = get_obj<Region>(src2, OBJ_REGION);
    if (!b) return ERROR;
  }
  d->rects = rgn_combine(a->rects, b ? b->rects : Rects{}, mode);
  return rgn_type(d->rects);
}

int GetRgnBox(HRGN rgn, LPRECT rc) {
  OV_GDI_LOCK;
  auto r = get_obj<Region>(rgn, OBJ_REGION);
  if (!r || !rc) return ERROR;
  *rc = rgn_box(r->rects);
  return rgn_type(r->rects);
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
  OV_GDI_LOCK;
  auto r = get_obj<Region>(rgn, OBJ_REGION);
  if (!r) return ERROR;
  for (RECT& rc : r->rects) {
    // The sum is formed in 64 bits, so a large offset cannot overflow before it is clamped.
    rc.left = clamp_coord(int64_t(rc.left) + dx);
    rc.right = clamp_coord(int64_t(rc.right) + dx);
    rc.top = clamp_coord(int64_t(rc.top) + dy);
    rc.bottom = clamp_coord(int64_t(rc.bottom) + dy);
  }
  return rgn_type(r->rects);
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
  OV_GDI_LOCK;
  auto r = get_obj<Region>(rgn, OBJ_REGION);
  return r && rgn_contains(r->rects, x, y);
}

// Fails before painting anything if the DC, the region or the brush cannot be resolved.
BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  auto r = get_obj<Region>(rgn, OBJ_REGION);
  auto b = brush_from_handle(brush);
  if (!dc || !r || !b) return FALSE;
  // Region coordinates are logical, like a rectangle's.
  for (const RECT& rc : r->rects)
    fill_rect_surface(*dc, RECT{to_sx(*dc, rc.left), to_sy(*dc, rc.top), to_sx(*dc, rc.right), to_sy(*dc, rc.bottom)}, *b, false);
  return TRUE;
}
