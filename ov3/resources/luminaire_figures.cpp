// The shipped luminaires' figures: each is a few filled shapes in a box of its own proportions
// (a floor lamp tall, a troffer wide), outlined in dark grey.
#include "luminaire_figures.h"

#include <iterator>

namespace {

constexpr COLORREF kOutline = RGB(60, 60, 60);
constexpr COLORREF kMetal = RGB(170, 172, 178);
constexpr COLORREF kShade = RGB(236, 222, 180);
constexpr COLORREF kGlow = RGB(255, 236, 140);
constexpr COLORREF kCeiling = RGB(210, 210, 210);

struct Figure {
  const char16_t* folder;
  OvLuminaireFigure figure;
};
constexpr Figure kFigures[] = {{u"Ceiling, Pendent", OV_FIGURE_PENDENT},
                               {u"Ceiling, Recessed", OV_FIGURE_RECESSED},
                               {u"Wall, Surface Mounted", OV_FIGURE_WALL},
                               {u"Floor", OV_FIGURE_FLOOR},
                               {u"Track Lighting", OV_FIGURE_TRACK}};

// The shapes of one figure, counted as they are drawn.
struct Pen {
  HDC dc;
  int shapes = 0;
  void brush(COLORREF colour) {
    HBRUSH b = CreateSolidBrush(colour);
    DeleteObject(SelectObject(dc, b));
  }
  void rectangle(int l, int t, int r, int b) { shapes += Rectangle(dc, l, t, r, b) ? 1 : 0; }
  void ellipse(int l, int t, int r, int b) { shapes += Ellipse(dc, l, t, r, b) ? 1 : 0; }
  template <size_t N>
  void polygon(const POINT (&p)[N]) {
    shapes += Polygon(dc, p, int(N)) ? 1 : 0;
  }
  template <size_t N>
  void polyline(const POINT (&p)[N]) {
    shapes += Polyline(dc, p, int(N)) ? 1 : 0;
  }
  void line(int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    shapes += LineTo(dc, x1, y1) ? 1 : 0;
  }
};

// 48 x 64: cord, cap, a cone shade and the bulb under it.
void pendent(Pen& p) {
  p.line(24, 0, 24, 24);
  p.brush(kMetal);
  p.rectangle(20, 20, 29, 27);
  p.brush(kShade);
  const POINT shade[] = {{18, 26}, {30, 26}, {46, 52}, {2, 52}};
  p.polygon(shade);
  p.brush(kGlow);
  p.ellipse(17, 48, 32, 63);
}

// 64 x 40: the ceiling, the trim ring and the beam below it.
void recessed(Pen& p) {
  p.brush(kCeiling);
  p.rectangle(0, 0, 64, 8);
  p.brush(kMetal);
  p.rectangle(16, 7, 48, 13);
  p.brush(kGlow);
  const POINT beam[] = {{20, 13}, {44, 13}, {60, 39}, {4, 39}};
  p.polygon(beam);
}

// 40 x 56: wall plate, bracket and an upward bowl.
void wall(Pen& p) {
  p.brush(kMetal);
  p.rectangle(0, 14, 8, 42);
  const POINT bracket[] = {{8, 28}, {20, 28}, {20, 22}};
  p.polyline(bracket);
  p.brush(kShade);
  const POINT bowl[] = {{6, 8}, {38, 8}, {30, 24}, {14, 24}};
  p.polygon(bowl);
  p.brush(kGlow);
  p.ellipse(10, 0, 34, 12);
}

// 32 x 72: base, pole and a wide dish on top.
void floor_lamp(Pen& p) {
  p.brush(kMetal);
  p.ellipse(4, 64, 28, 72);
  p.line(16, 66, 16, 14);
  p.brush(kShade);
  const POINT dish[] = {{0, 4}, {32, 4}, {22, 16}, {10, 16}};
  p.polygon(dish);
  p.brush(kGlow);
  p.ellipse(4, 0, 28, 8);
}

// 64 x 48: the track, a stem and a tilted can with its lens.
void track(Pen& p) {
  p.brush(kMetal);
  p.rectangle(0, 0, 64, 6);
  const POINT stem[] = {{32, 6}, {32, 14}, {36, 18}};
  p.polyline(stem);
  const POINT can[] = {{30, 16}, {44, 12}, {54, 34}, {40, 40}};
  p.polygon(can);
  p.brush(kGlow);
  p.ellipse(40, 32, 56, 46);
}

}  // namespace

bool ov_luminaire_figure_of(const std::u16string& folder, OvLuminaireFigure* figure) {
  for (const Figure& f : kFigures)
    if (folder == f.folder) {
      *figure = f.figure;
      return true;
    }
  return false;
}

int ov_draw_luminaire_figure(HDC dc, OvLuminaireFigure figure) {
  HPEN outline = CreatePen(PS_SOLID, 1, kOutline);
  HGDIOBJ old_pen = SelectObject(dc, outline);
  HGDIOBJ old_brush = SelectObject(dc, CreateSolidBrush(kMetal));
  const int old_fill = SetPolyFillMode(dc, WINDING);
  Pen p{dc};
  switch (figure) {
    case OV_FIGURE_PENDENT: pendent(p); break;
    case OV_FIGURE_RECESSED: recessed(p); break;
    case OV_FIGURE_WALL: wall(p); break;
    case OV_FIGURE_FLOOR: floor_lamp(p); break;
    case OV_FIGURE_TRACK: track(p); break;
  }
  SetPolyFillMode(dc, old_fill);
  DeleteObject(SelectObject(dc, old_brush));
  DeleteObject(SelectObject(dc, old_pen));
  return p.shapes;
}
