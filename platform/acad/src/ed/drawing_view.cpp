// What a drawing's view shows on screen: the image last shown in its viewport, the temporary
// vectors drawn over it and, while a prompt with a base point waits, the rubber band from the base
// to the pointer. The view is a parallel projection of the current view (centre, height, direction
// and twist); the drawing's entities themselves are not drawn.
#include "ed_internal.h"

#include "dbcolor.h"

#include <win32/gdi.h>
#include <win32/user.h>

#include <cmath>

namespace ovacad {

namespace {

DocState* doc_of_view(HWND view) {
  for (auto& d : editor().docs)
    if (d->doc && d->doc->window() == view) return d.get();
  return nullptr;
}

AcGePoint3d world_of(const Ucs& u, const double p[3]) { return ucs_to_world(u, AcGePoint3d(p[0], p[1], p[2])); }

// World points to the view's pixels: the view's centre at the middle of the window, its height
// filling the window's height, y down.
struct ViewMapping {
  AcGeMatrix3d toDisplay;
  AcGePoint3d centre;
  double scale = 1, midX = 0, midY = 0;
  ViewMapping(const DocState* d, const RECT& client) {
    toDisplay = display_to_world(d).inverse();
    centre = toDisplay.apply(d->viewCtr);
    const double h = client.bottom - client.top;
    scale = d->viewSize > 0 ? h / d->viewSize : 1;
    midX = (client.right - client.left) / 2.0;
    midY = h / 2.0;
  }
  AcGePoint3d world(int x, int y) const {
    return toDisplay.inverse().apply(AcGePoint3d(centre.x + (x - midX) / scale, centre.y - (y - midY) / scale, centre.z));
  }
  POINT pixel(const AcGePoint3d& world) const {
    const AcGePoint3d p = toDisplay.apply(world);
    const double x = midX + (p.x - centre.x) * scale, y = midY - (p.y - centre.y) * scale;
    auto clampToInt = [](double v) { return int(std::fmax(-1e6, std::fmin(1e6, std::isfinite(v) ? std::round(v) : 0))); };
    return POINT{clampToInt(x), clampToInt(y)};
  }
};

void line(HDC dc, const ViewMapping& m, const AcGePoint3d& a, const AcGePoint3d& b) {
  const POINT pa = m.pixel(a), pb = m.pixel(b);
  MoveToEx(dc, pa.x, pa.y, nullptr);
  LineTo(dc, pb.x, pb.y);
}

COLORREF aci_colour(int index) {
  const uint32_t rgb = AcCmEntityColor::lookUpRGB(index);
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

void draw_vector(HDC dc, const ViewMapping& m, const Ucs& ucs, const OvGrVector& v) {
  // Colour -1 draws in the complement of what is under it, so that drawing it twice takes it away.
  const HPEN pen = CreatePen(PS_SOLID, v.highlight ? 2 : 1, v.color < 0 ? RGB(255, 255, 255) : aci_colour(v.color));
  const HGDIOBJ old = SelectObject(dc, pen);
  const int oldRop = SetROP2(dc, v.color < 0 ? R2_NOT : R2_COPYPEN);
  line(dc, m, world_of(ucs, v.from), world_of(ucs, v.to));
  SetROP2(dc, oldRop);
  SelectObject(dc, old);
  DeleteObject(pen);
}

void paint_view(HWND view, HDC dc) {
  RECT client{};
  GetClientRect(view, &client);
  FillRect(dc, &client, HBRUSH(GetStockObject(BLACK_BRUSH)));
  paint_displayed_image(view, dc);
  if (const DocState* d = doc_of_view(view)) {
    const ViewMapping m(d, client);
    const Ucs ucs = d->ucs;
    // Temporary vectors belong to the drawing being worked in.
    if (d == current_doc()) {
      for (const OvGrVector& v : ovacad_drawn_vectors()) draw_vector(dc, m, ucs, v);
    }
    if (d->band.on) {
      const HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
      const HGDIOBJ old = SelectObject(dc, pen);
      line(dc, m, d->band.from, d->band.to);
      SelectObject(dc, old);
      DeleteObject(pen);
    }
  }
}

}  // namespace

// What changes on the view is drawn at once, as the editor draws its temporary graphics, not
// when the view is next painted (a host that is not shown gets no paints).
void redraw_drawing_view(const DocState* d) {
  const HWND view = d && d->doc ? d->doc->window() : nullptr;
  if (!view || !IsWindow(view)) return;
  if (const HDC dc = GetDC(view)) {
    paint_view(view, dc);
    ReleaseDC(view, dc);
  }
}

void set_rubber_band(const double* baseUcs, const double* toUcs) {
  DocState* d = current_doc();
  if (!d) return;
  const bool on = baseUcs && toUcs;
  if (!on && !d->band.on) return;
  d->band.on = on;
  if (on) {
    d->band.from = world_of(d->ucs, baseUcs);
    d->band.to = world_of(d->ucs, toUcs);
  }
  redraw_drawing_view(d);
}

void draw_on_drawing_view(const OvGrVector& v) {
  const DocState* d = current_doc();
  const HWND view = d && d->doc ? d->doc->window() : nullptr;
  if (!view || !IsWindow(view)) return;
  if (const HDC dc = GetDC(view)) {
    RECT client{};
    GetClientRect(view, &client);
    draw_vector(dc, ViewMapping(d, client), d->ucs, v);
    ReleaseDC(view, dc);
  }
}

AcGePoint3d pixel_to_world(const DocState* d, const RECT& client, int x, int y) {
  return ViewMapping(d, client).world(x, y);
}

void paint_drawing_view(HWND view) {
  PAINTSTRUCT ps;
  const HDC dc = BeginPaint(view, &ps);
  paint_view(view, dc);
  EndPaint(view, &ps);
}

}  // namespace ovacad
