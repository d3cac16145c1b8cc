// Mapping modes, ArcTo, Pie and polygon regions.
#include "gdi_canvas.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Checks how logical coordinates become device pixels, first as bare conversions and then under
// fills, blits, clips, pens, arcs and pies; the last test checks that polygon regions cover what
// Polygon paints. Drawing goes to a Canvas, whose pixels are read one at a time, counted by colour
// or turned into a text map. A DC keeps its mode, extents and selected objects between calls, so
// cases that must not affect each other draw on fresh canvases.
const COLORREF kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255), kGrey = RGB(128, 128, 128);

// Used inside EXPECT_TRUE: EXPECT_EQ compares within gtest's own templates, where an operator from
// this unnamed namespace is not found.
bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }

TEST(GdiMapping, ModesExtentsAndConversions) {
  Canvas cv(8, 8);
  SIZE ext{};
  // MM_TEXT's extents are fixed: setting them succeeds and changes nothing.
  EXPECT_EQ(GetMapMode(cv.dc), MM_TEXT);
  EXPECT_TRUE(SetWindowExtEx(cv.dc, 5, 7, nullptr));
  GetWindowExtEx(cv.dc, &ext);
  EXPECT_EQ(ext.cx, 1);
  EXPECT_EQ(ext.cy, 1);

  EXPECT_EQ(SetMapMode(cv.dc, MM_ANISOTROPIC), MM_TEXT);
  EXPECT_TRUE(SetWindowExtEx(cv.dc, 100, 100, nullptr));
  EXPECT_TRUE(SetViewportExtEx(cv.dc, 50, -25, nullptr));
  // A zero extent is refused and leaves 50 by -25 in force, which the conversions below rely on.
  EXPECT_FALSE(SetViewportExtEx(cv.dc, 0, 5, nullptr));
  SetViewportOrgEx(cv.dc, 10, 30, nullptr);
  // Device = logical * viewport extent / window extent + viewport origin: x is 20 * 50 / 100 + 10
  // = 20, y is 40 * -25 / 100 + 30 = 20.
  POINT pts[] = {{20, 40}, {0, 0}, {-20, -40}};
  ASSERT_TRUE(LPtoDP(cv.dc, pts, 3));
  EXPECT_TRUE(pts[0] == (POINT{20, 20}));
  EXPECT_TRUE(pts[1] == (POINT{10, 30}));
  EXPECT_TRUE(pts[2] == (POINT{0, 40}));
  // Conversion is in place, so this takes the device points just computed and must give the first
  // logical ones back.
  ASSERT_TRUE(DPtoLP(cv.dc, pts, 3));
  EXPECT_TRUE(pts[0] == (POINT{20, 40}));
  EXPECT_TRUE(pts[2] == (POINT{-20, -40}));

  // Isotropic: starts with y pointing up, and the viewport extent of the longer unit shrinks.
  EXPECT_EQ(SetMapMode(cv.dc, MM_ISOTROPIC), MM_ANISOTROPIC);
  GetViewportExtEx(cv.dc, &ext);
  EXPECT_LT(ext.cy, 0);
  SetWindowExtEx(cv.dc, 100, 100, nullptr);
  // The units would be 2 pixels across and half a pixel down, so the x extent drops from 200 to
  // 50; the sign of y survives.
  SetViewportExtEx(cv.dc, 200, -50, nullptr);
  GetViewportExtEx(cv.dc, &ext);
  EXPECT_EQ(ext.cx, 50);
  EXPECT_EQ(ext.cy, -50);
  // A new window extent fits the viewport again: 50 / 10 is 5 pixels against 50 / 20 = 2.5, so x
  // shrinks to 25.
  SetWindowExtEx(cv.dc, 10, 20, nullptr);
  GetViewportExtEx(cv.dc, &ext);
  EXPECT_EQ(ext.cx, 25);
  EXPECT_EQ(ext.cy, -50);

  // SaveDC keeps the mapping; MM_TEXT puts the extents back to 1.
  const int saved = SaveDC(cv.dc);
  SetMapMode(cv.dc, MM_TEXT);
  // The viewport origin (10, 30) outlives the change of mode, hence (30, 70).
  POINT p{20, 40};
  LPtoDP(cv.dc, &p, 1);
  EXPECT_TRUE(p == (POINT{30, 70}));
  RestoreDC(cv.dc, saved);
  EXPECT_EQ(GetMapMode(cv.dc), MM_ISOTROPIC);
  // An unknown mode returns 0 and leaves the current one alone.
  EXPECT_EQ(SetMapMode(cv.dc, 99), 0);
  EXPECT_EQ(GetMapMode(cv.dc), MM_ISOTROPIC);
}

// Every drawing call goes through the mapping: logical units four pixels wide.
TEST(GdiMapping, DrawingCallsAreScaled) {
  struct Case {
    const char* what;
    std::function<void(HDC)> draw;
    int blackPixels;
    POINT inside, outside;
  };
  auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  // The points are device pixels. FillRect's 2 x 1 units become 8 x 4 = 32 pixels from (4, 4), so
  // (12, 8) is just outside; SetPixel maps its position but still paints a single pixel.
  const Case cases[] = {
      {"FillRect", [&](HDC dc) { RECT r{1, 1, 3, 2}; FillRect(dc, &r, black); }, 32, {4, 4}, {12, 8}},
      {"SetPixel", [](HDC dc) { SetPixel(dc, 2, 3, kBlack); }, 1, {8, 12}, {9, 12}},
      {"PatBlt", [](HDC dc) { PatBlt(dc, 1, 1, 2, 1, BLACKNESS); }, 32, {11, 7}, {11, 8}},
      {"Polygon",
       [&](HDC dc) {
         SelectObject(dc, black);
         // Without an outline the count is the fill alone, 8 x 4.
         SelectObject(dc, GetStockObject(NULL_PEN));
         const POINT q[] = {{1, 1}, {3, 1}, {3, 2}, {1, 2}};
         Polygon(dc, q, 4);
       },
       32, {4, 4}, {3, 4}},
      {"clip rectangle",
       [&](HDC dc) {
         // The clip is scaled as well: 2 x 2 units leave 64 pixels of a fill covering the whole
         // canvas, while GetClipBox answers in logical units.
         IntersectClipRect(dc, 0, 0, 2, 2);
         RECT all{0, 0, 10, 10}, box{};
         FillRect(dc, &all, black);
         GetClipBox(dc, &box);
         EXPECT_EQ(box.right, 2);
         EXPECT_EQ(box.bottom, 2);
       },
       64, {7, 7}, {8, 7}},
      {"BitBlt from an unscaled source",
       [](HDC dc) {
         // The source DC stays in MM_TEXT, so its 2 x 2 pixels are stretched to 8 x 8.
         Canvas src(2, 2, kBlack);
         BitBlt(dc, 1, 1, 2, 2, src.dc, 0, 0, SRCCOPY);
       },
       64, {11, 11}, {12, 11}},
  };
  for (const Case& c : cases) {
    Canvas cv(40, 40);
    // The mode has to come first, since MM_TEXT ignores new extents.
    SetMapMode(cv.dc, MM_ANISOTROPIC);
    SetWindowExtEx(cv.dc, 1, 1, nullptr);
    SetViewportExtEx(cv.dc, 4, 4, nullptr);
    c.draw(cv.dc);
    EXPECT_EQ(cv.count(kBlack), c.blackPixels) << c.what;
    EXPECT_EQ(cv.at(c.inside.x, c.inside.y), kBlack) << c.what;
    EXPECT_EQ(cv.at(c.outside.x, c.outside.y), kWhite) << c.what;
  }
  // A geometric pen is as wide as its logical width; a y axis pointing up puts +y above the origin.
  Canvas cv(40, 40);
  SetMapMode(cv.dc, MM_ISOTROPIC);
  SetWindowExtEx(cv.dc, 1, 1, nullptr);
  SetViewportExtEx(cv.dc, 4, -4, nullptr);
  // Logical y = 0 falls on device row 40, just below the canvas, and y = 5 on row 40 - 20 = 20.
  SetViewportOrgEx(cv.dc, 0, 40, nullptr);
  HPEN wide = CreatePen(PS_SOLID, 2, kBlack);
  HGDIOBJ old = SelectObject(cv.dc, wide);
  MoveToEx(cv.dc, 1, 5, nullptr);
  LineTo(cv.dc, 9, 5);
  int rows = 0;
  // Column 20 crosses the line far from its ends; 2 units of pen at 4 pixels each give 8 rows.
  for (int y = 0; y < 40; ++y) rows += cv.at(20, y) == kBlack;
  EXPECT_EQ(rows, 8);
  EXPECT_EQ(cv.at(20, 20), kBlack);
  SelectObject(cv.dc, old);
  DeleteObject(wide);
}

TEST(GdiFigures, ArcToJoinsTheCurrentPositionAndEndsOnTheArc) {
  Canvas cv(41, 41);
  // The joining line runs from here to the arc's start at about (40, 20), so its middle is (20,
  // 30).
  MoveToEx(cv.dc, 0, 40, nullptr);
  ASSERT_TRUE(ArcTo(cv.dc, 0, 0, 41, 41, 40, 20, 20, 0));
  EXPECT_EQ(cv.at(20, 30), kBlack) << "the joining line";
  bool arc = false;
  // With centre 20 and radius 20, the point at 45 degrees is near (34, 6); the 3 x 3 search allows
  // for rounding.
  for (int y = 5; y <= 7; ++y)
    for (int x = 33; x <= 35; ++x) arc = arc || cv.at(x, y) == kBlack;
  EXPECT_TRUE(arc) << "the arc's middle";
  // An arc drawn the other way round would cross this upper left quarter.
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 18; ++x) ASSERT_EQ(cv.at(x, y), kWhite) << x << "," << y;
  POINT at{};
  // MoveToEx hands back the position it replaces, which is how the arc's end is read.
  MoveToEx(cv.dc, 0, 0, &at);
  EXPECT_TRUE(at == (POINT{20, 0}));
}

// The wedge from the ray through the start to the ray through the end, counter-clockwise in
// logical coordinates: a y axis pointing up shows it mirrored on the device.
TEST(GdiFigures, PieFillsItsWedgeAndOutlinesBothRadii) {
  for (bool flipped : {false, true}) {
    Canvas cv(41, 41);
    if (flipped) {
      SetMapMode(cv.dc, MM_ANISOTROPIC);
      // The window extent is still 1 x 1, so device y = 40 - logical y and the wedge moves from
      // row 10 to row 30.
      SetViewportExtEx(cv.dc, 1, -1, nullptr);
      SetViewportOrgEx(cv.dc, 0, 40, nullptr);
    }
    SelectObject(cv.dc, GetStockObject(GRAY_BRUSH));
    ASSERT_TRUE(Pie(cv.dc, 0, 0, 41, 41, 40, 20, 20, 0));
    const int wedgeY = flipped ? 30 : 10, otherY = flipped ? 10 : 30;
    EXPECT_EQ(cv.at(30, wedgeY), kGrey) << flipped;
    EXPECT_EQ(cv.at(10, wedgeY), kWhite) << flipped;
    EXPECT_EQ(cv.at(30, otherY), kWhite) << flipped;
    EXPECT_EQ(cv.at(10, otherY), kWhite) << flipped;
    EXPECT_EQ(cv.at(20, wedgeY), kBlack) << "the vertical radius";
    EXPECT_EQ(cv.at(30, 20), kBlack) << "the horizontal radius";
  }
}

TEST(GdiRegions, PolygonRegionsHoldWhatAPolygonFills) {
  const POINT box[] = {{1, 1}, {5, 1}, {5, 4}, {1, 4}};
  HRGN r = CreatePolygonRgn(box, 4, ALTERNATE);
  ASSERT_TRUE(r);
  RECT rc{};
  EXPECT_EQ(GetRgnBox(r, &rc), SIMPLEREGION);
  EXPECT_EQ(rc.left, 1);
  EXPECT_EQ(rc.top, 1);
  EXPECT_EQ(rc.right, 5);
  EXPECT_EQ(rc.bottom, 4);
  // The right and bottom edges are outside: columns 1 to 4 and rows 1 to 3 belong to the region.
  EXPECT_TRUE(PtInRegion(r, 1, 1));
  EXPECT_TRUE(PtInRegion(r, 4, 3));
  EXPECT_FALSE(PtInRegion(r, 5, 1));
  EXPECT_FALSE(PtInRegion(r, 4, 4));
  DeleteObject(r);

  // A star: the centre is in by the winding rule only; filling the region paints exactly the
  // pixels the polygon fills.
  const POINT star[] = {{20, 2}, {31, 36}, {2, 15}, {38, 15}, {9, 36}};
  for (int rule : {ALTERNATE, WINDING}) {
    HRGN s = CreatePolygonRgn(star, 5, rule);
    ASSERT_TRUE(s);
    EXPECT_EQ(PtInRegion(s, 20, 20) != 0, rule == WINDING);
    // The top arm is inside under both rules; (2, 36) is a corner of the star's bounding box that
    // no arm reaches.
    EXPECT_TRUE(PtInRegion(s, 20, 8));
    EXPECT_FALSE(PtInRegion(s, 2, 36));
    Canvas byRegion(40, 40), byPolygon(40, 40);
    FillRgn(byRegion.dc, s, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SelectObject(byPolygon.dc, GetStockObject(BLACK_BRUSH));
    // A pen would add outline pixels that the region does not have.
    SelectObject(byPolygon.dc, GetStockObject(NULL_PEN));
    SetPolyFillMode(byPolygon.dc, rule);
    Polygon(byPolygon.dc, star, 5);
    EXPECT_EQ(byRegion.map(kBlack), byPolygon.map(kBlack)) << rule;
    DeleteObject(s);
  }
  // Too few points, an unknown fill mode and a null array each give no region.
  EXPECT_EQ(CreatePolygonRgn(box, 2, ALTERNATE), nullptr);
  EXPECT_EQ(CreatePolygonRgn(box, 4, 7), nullptr);
  EXPECT_EQ(CreatePolygonRgn(nullptr, 4, ALTERNATE), nullptr);
}

}  // namespace
