/*
 * Draws lines, figures, regions, rectangles and brushes on small canvases and compares the pixels
 * in the bitmap with text pictures, counts or single colours. Each test builds its own canvases,
 * so selected pens, origins and clips never carry over from one test to another. Within a test the
 * order matters, because a DC keeps its pen, brush, raster mode, origin and clip between calls.
 * Rectangles are half-open throughout: the right and bottom coordinates are the first ones
 * outside.
 */
#include "gdi_canvas.h"

#include "gdi/gdi_internal.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Black is the colour of a new DC's pen, so tests that select no pen look for kBlack. kGrey equals
// the stock GRAY_BRUSH, which keeps fill and outline apart in the pictures.
const COLORREF kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255), kGrey = RGB(128, 128, 128);

TEST(GdiLines, LeaveOutTheLastPixel) {
  struct Case { POINT a, b; const char* picture; };
  // The end point is left out, so the same two points give columns 1 to 5 one way and 6 to 2 the
  // other. From (7,0) to (3,2) the exact height at x=6 is 0.5 and at x=4 it is 1.5; both ties go
  // to the lower row. Equal end points draw nothing.
  const Case cases[] = {
      {{1, 1}, {6, 1}, "........\n.#####..\n........\n........\n"},
      {{6, 1}, {1, 1}, "........\n..#####.\n........\n........\n"},
      {{2, 0}, {2, 3}, "..#.....\n..#.....\n..#.....\n........\n"},
      {{0, 0}, {4, 4}, "#.......\n.#......\n..#.....\n...#....\n"},
      {{7, 0}, {3, 2}, ".......#\n.....##.\n....#...\n........\n"},
      {{3, 3}, {3, 3}, "........\n........\n........\n........\n"},
  };
  for (const Case& c : cases) {
    Canvas cv(8, 4);
    MoveToEx(cv.dc, c.a.x, c.a.y, nullptr);
    ASSERT_TRUE(LineTo(cv.dc, c.b.x, c.b.y));
    EXPECT_EQ(cv.map(kBlack), c.picture) << c.a.x << "," << c.a.y << " -> " << c.b.x << "," << c.b.y;
  }
}

TEST(GdiLines, PolylineJoinsSegmentsWithoutGapsAndLeavesTheCurrentPosition) {
  Canvas cv(6, 4);
  // A position away from the figure, so that any move made by Polyline would show.
  MoveToEx(cv.dc, 5, 3, nullptr);
  const POINT pts[] = {{0, 0}, {4, 0}, {4, 3}};
  ASSERT_TRUE(Polyline(cv.dc, pts, 3));
  // The corner (4,0) is left out by the first segment and drawn as the start of the second, so
  // there is no gap. Only the very last point, (4,3), stays white.
  EXPECT_EQ(cv.map(kBlack), "#####.\n....#.\n....#.\n......\n");
  POINT cur{};
  // MoveToEx hands back the position it replaces, which is how the current position is read here.
  MoveToEx(cv.dc, 0, 0, &cur);
  EXPECT_EQ(cur.x, 5);
  EXPECT_EQ(cur.y, 3);
}

TEST(GdiLines, StyledPensDrawDashesAndFillGapsOnlyWhenOpaque) {
  for (int mode : {TRANSPARENT, OPAQUE}) {
    Canvas cv(12, 1);
    HPEN pen = CreatePen(PS_DOT, 1, kBlack);
    HGDIOBJ old = SelectObject(cv.dc, pen);
    SetBkMode(cv.dc, mode);
    SetBkColor(cv.dc, kGrey);
    MoveToEx(cv.dc, 0, 0, nullptr);
    LineTo(cv.dc, 12, 0);
    // The dot pattern is three pixels on, three off, starting at the first point: 0-2 and 6-8 are
    // black, which leaves six gap pixels for the background colour.
    EXPECT_EQ(cv.map(kBlack), "###...###...\n");
    EXPECT_EQ(cv.count(kGrey), mode == OPAQUE ? 6 : 0);
    // The pen has to leave the DC before it is deleted; the same order is kept for the created
    // pens below, where a stock pen may take their place.
    SelectObject(cv.dc, old);
    DeleteObject(pen);
  }
}

TEST(GdiLines, WidePensAreAsThickAsAsked) {
  for (int width : {2, 3, 5}) {
    Canvas cv(20, 12);
    HPEN pen = CreatePen(PS_SOLID, width, kBlack);
    HGDIOBJ old = SelectObject(cv.dc, pen);
    MoveToEx(cv.dc, 4, 6, nullptr);
    LineTo(cv.dc, 15, 6);
    int rows = 0;
    // Column 10 lies well inside the line from 4 to 15, so the shape of the ends can't change the
    // count of rows.
    for (int y = 0; y < cv.h; ++y) rows += cv.at(10, y) == kBlack;
    EXPECT_EQ(rows, width);
    EXPECT_EQ(cv.at(10, 6), kBlack);
    // The allowed overhang is half the width rounded up. For width 5 the pixel checked is 4 - 3 -
    // 1 = 0, still on the canvas; a wider pen would need a start further right.
    EXPECT_EQ(cv.at(4 - (width + 1) / 2 - 1, 6), kWhite) << "the ends stay near the points";
    SelectObject(cv.dc, old);
    DeleteObject(pen);
  }
}

TEST(GdiLines, XorPenTwiceRestoresAndNotInverts) {
  Canvas cv(5, 1, RGB(10, 200, 30));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 255));
  SelectObject(cv.dc, pen);
  SetROP2(cv.dc, R2_XORPEN);
  MoveToEx(cv.dc, 0, 0, nullptr);
  LineTo(cv.dc, 3, 0);
  // Per channel: 10 ^ 255 = 245, 200 ^ 0 = 200 and 30 ^ 255 = 225. The same XOR again gives back
  // 10, 200, 30.
  EXPECT_EQ(cv.at(1, 0), RGB(245, 200, 225));
  MoveToEx(cv.dc, 0, 0, nullptr);
  LineTo(cv.dc, 3, 0);
  EXPECT_EQ(cv.count(RGB(10, 200, 30)), 5);
  // SetROP2 returns the mode it replaces.
  EXPECT_EQ(SetROP2(cv.dc, R2_NOT), R2_XORPEN);
  MoveToEx(cv.dc, 0, 0, nullptr);
  LineTo(cv.dc, 2, 0);
  // R2_NOT ignores the pen colour and inverts what is there: 255 - 10, 255 - 200 and 255 - 30.
  // Pixel 2 is the end point and keeps its colour.
  EXPECT_EQ(cv.at(0, 0), RGB(245, 55, 225));
  EXPECT_EQ(cv.at(2, 0), RGB(10, 200, 30));
  SelectObject(cv.dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST(GdiFigures, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
  Canvas cv(8, 6);
  SelectObject(cv.dc, GetStockObject(GRAY_BRUSH));
  ASSERT_TRUE(Rectangle(cv.dc, 1, 1, 6, 5));
  // The box 1,1,6,5 covers columns 1 to 5 and rows 1 to 4. The outline lies inside it, leaving 3 x
  // 2 pixels for the brush.
  EXPECT_EQ(cv.map(kBlack), "........\n.#####..\n.#...#..\n.#...#..\n.#####..\n........\n");
  EXPECT_EQ(cv.map(kGrey), "........\n........\n..###...\n..###...\n........\n........\n");
  // Without a pen the filled area is one pixel smaller on the right and at the bottom.
  Canvas np(8, 6);
  SelectObject(np.dc, GetStockObject(GRAY_BRUSH));
  SelectObject(np.dc, GetStockObject(NULL_PEN));
  Rectangle(np.dc, 1, 1, 6, 5);
  EXPECT_EQ(np.map(kGrey), "........\n.####...\n.####...\n.####...\n........\n........\n");
  // A hollow brush leaves the inside alone.
  Canvas hb(8, 6);
  SelectObject(hb.dc, GetStockObject(NULL_BRUSH));
  Rectangle(hb.dc, 1, 1, 6, 5);
  // Two rows of five and two sides of two make 14.
  EXPECT_EQ(hb.count(kBlack), 14);
  EXPECT_EQ(hb.count(kWhite), 48 - 14);
}

TEST(GdiFigures, EllipseAndRoundRectStayInsideTheirBoxAndAreSymmetric) {
  for (bool round : {false, true}) {
    // The box is centred on the canvas with a margin of one pixel: columns 1 to 12 and rows 1 to
    // 10. Mirroring is therefore 13 - x and 11 - y, and changing either size means changing both.
    Canvas cv(14, 12);
    SelectObject(cv.dc, GetStockObject(GRAY_BRUSH));
    if (round) RoundRect(cv.dc, 1, 1, 13, 11, 6, 6);
    else Ellipse(cv.dc, 1, 1, 13, 11);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 14; ++x) {
        bool inBox = x >= 1 && x < 13 && y >= 1 && y < 11;
        if (!inBox) {
          EXPECT_EQ(cv.at(x, y), kWhite) << x << "," << y;
        }
        EXPECT_EQ(cv.at(x, y), cv.at(13 - x, y)) << "left-right " << x << "," << y;
        EXPECT_EQ(cv.at(x, y), cv.at(x, 11 - y)) << "top-bottom " << x << "," << y;
      }
    EXPECT_EQ(cv.at(1, 1), kWhite) << "corners stay outside";
    EXPECT_EQ(cv.at(6, 5), kGrey) << "centre is filled";
    EXPECT_EQ(cv.at(1, 5), kBlack) << "outline touches the box";
    EXPECT_EQ(cv.at(6, 1), kBlack);
  }
}

// The arc runs counter-clockwise from the start ray to the end ray: from the bottom to the top it
// takes the right half, the other way round the left; it fills nothing and keeps the position.
TEST(GdiFigures, ArcRunsCounterClockwiseBetweenItsRays) {
  for (bool right : {true, false}) {
    Canvas cv(41, 41);
    MoveToEx(cv.dc, 3, 4, nullptr);
    if (right) Arc(cv.dc, 0, 0, 41, 41, 20, 40, 20, 0);
    else Arc(cv.dc, 0, 0, 41, 41, 20, 0, 20, 40);
    // The box fills the canvas, so the arc reaches column 40 on the right or column 0 on the left,
    // at half height.
    const int on = right ? 40 : 0, off = right ? 0 : 40;
    bool drawn = false;
    // Accepts the outermost column or the one next to it, so rounding of the curve by a pixel does
    // not fail the test.
    for (int y = 18; y <= 22; ++y) drawn = drawn || cv.at(on, y) == kBlack || cv.at(on + (right ? -1 : 1), y) == kBlack;
    EXPECT_TRUE(drawn) << "the side the arc passes";
    for (int y = 10; y <= 30; ++y) EXPECT_EQ(kWhite, cv.at(off, y)) << "the other side, " << y;
    EXPECT_EQ(kWhite, cv.at(20, 20)) << "nothing filled";
    POINT at;
    MoveToEx(cv.dc, 0, 0, &at);
    EXPECT_EQ(3, at.x);
    EXPECT_EQ(4, at.y);
  }
}

TEST(GdiFigures, PolygonFillRules) {
  // A five-pointed star: its centre is inside by the winding rule, outside by even-odd.
  const POINT star[] = {{20, 2}, {31, 36}, {2, 15}, {38, 15}, {9, 36}};
  for (int rule : {ALTERNATE, WINDING}) {
    Canvas cv(40, 40);
    SelectObject(cv.dc, GetStockObject(BLACK_BRUSH));
    SelectObject(cv.dc, GetStockObject(NULL_PEN));
    SetPolyFillMode(cv.dc, rule);
    ASSERT_TRUE(Polygon(cv.dc, star, 5));
    // The edges go round the middle pentagon twice: nonzero for WINDING, but an even number of
    // crossings for ALTERNATE. The tips are enclosed once, so both rules fill them.
    EXPECT_EQ(cv.at(20, 20), rule == WINDING ? kBlack : kWhite) << rule;
    EXPECT_EQ(cv.at(20, 8), kBlack) << "a point of the star";
    EXPECT_EQ(cv.at(2, 36), kWhite);
  }
  // Pixel centres decide: a 4 x 3 rectangle as a polygon fills exactly 4 x 3 pixels.
  Canvas sq(6, 5);
  SelectObject(sq.dc, GetStockObject(GRAY_BRUSH));
  SelectObject(sq.dc, GetStockObject(NULL_PEN));
  const POINT box[] = {{1, 1}, {5, 1}, {5, 4}, {1, 4}};
  Polygon(sq.dc, box, 4);
  EXPECT_EQ(sq.map(kGrey), "......\n.####.\n.####.\n.####.\n......\n");
  // With a pen the outline closes the figure, last point included.
  Canvas pen(6, 5);
  SelectObject(pen.dc, GetStockObject(NULL_BRUSH));
  Polygon(pen.dc, box, 4);
  // The pen runs through the vertices themselves, so it reaches column 5 and row 4, one further
  // than the fill of the same points.
  EXPECT_EQ(pen.map(kBlack), "......\n.#####\n.#...#\n.#...#\n.#####\n");
}

TEST(GdiClipping, RectanglesAndRegionsLimitDrawingInLogicalCoordinates) {
  Canvas cv(10, 6);
  SetViewportOrgEx(cv.dc, 2, 1, nullptr);
  // Logical (0,0)-(3,2) is device (2,1)-(5,3).
  EXPECT_EQ(IntersectClipRect(cv.dc, 0, 0, 3, 2), SIMPLEREGION);
  RECT box{};
  EXPECT_EQ(GetClipBox(cv.dc, &box), SIMPLEREGION);
  // The clip box comes back in logical coordinates: device 2 to 5 less the viewport origin 2 is 0
  // to 3.
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 3);
  EXPECT_EQ(box.bottom, 2);
  // Larger than the canvases on all sides even after the origin shift, so only the clip decides
  // what gets painted.
  RECT all{-5, -5, 20, 20};
  FillRect(cv.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(cv.map(kBlack), "..........\n..###.....\n..###.....\n..........\n..........\n..........\n");
  // Logical (3,0) is device (5,1): on the bitmap, but one pixel right of the clip.
  EXPECT_EQ(GetPixel(cv.dc, 3, 0), CLR_INVALID) << "outside the clip";

  // A region of two rectangles, in device coordinates, with a hole cut out.
  Canvas rg(10, 4);
  // CombineRgn writes into an existing region, so the destination starts as an empty one.
  HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateRectRgn(6, 0, 10, 2), both = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(both, a, b, RGN_OR), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(both, 7, 1));
  EXPECT_FALSE(PtInRegion(both, 5, 1));
  EXPECT_FALSE(PtInRegion(both, 7, 2));
  SelectClipRgn(rg.dc, both);
  DeleteObject(both);  // the DC keeps its own copy
  EXPECT_EQ(ExcludeClipRect(rg.dc, 1, 1, 3, 3), COMPLEXREGION);
  FillRect(rg.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(rg.map(kBlack), "####..####\n#..#..####\n#..#......\n####......\n");
  // A null region removes the clip; the white fill then reaches all 10 x 4 pixels.
  SelectClipRgn(rg.dc, nullptr);
  FillRect(rg.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(rg.count(kWhite), 40);
  DeleteObject(a);
  DeleteObject(b);
}

TEST(GdiRegions, CombineModes) {
  HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateRectRgn(2, 2, 6, 6), r = CreateRectRgn(0, 0, 0, 0);
  struct Case { int mode; int type; RECT box; int area; };
  // The two 4 x 4 squares share 2 x 2 pixels: OR has 16 + 16 - 4 = 28, XOR 28 - 4 = 24, DIFF 16 -
  // 4 = 12. RGN_COPY takes the first region and ignores the second.
  const Case cases[] = {
      {RGN_AND, SIMPLEREGION, {2, 2, 4, 4}, 4},
      {RGN_OR, COMPLEXREGION, {0, 0, 6, 6}, 28},
      {RGN_XOR, COMPLEXREGION, {0, 0, 6, 6}, 24},
      {RGN_DIFF, COMPLEXREGION, {0, 0, 4, 4}, 12},
      {RGN_COPY, SIMPLEREGION, {0, 0, 4, 4}, 16},
  };
  for (const Case& c : cases) {
    // The same destination serves each mode, so its previous contents must be replaced and not
    // merged.
    EXPECT_EQ(CombineRgn(r, a, b, c.mode), c.type) << c.mode;
    RECT box{};
    GetRgnBox(r, &box);
    EXPECT_EQ(box.left, c.box.left);
    EXPECT_EQ(box.top, c.box.top);
    EXPECT_EQ(box.right, c.box.right);
    EXPECT_EQ(box.bottom, c.box.bottom);
    int area = 0;
    // Counts member points one by one, because the bounding box alone can't tell OR from XOR. The
    // 8 x 8 scan covers both squares, which end at 6.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) area += PtInRegion(r, x, y) ? 1 : 0;
    EXPECT_EQ(area, c.area) << c.mode;
  }
  // FillRgn paints a region given in logical coordinates.
  Canvas cv(8, 8);
  CombineRgn(r, a, b, RGN_XOR);
  SetViewportOrgEx(cv.dc, 1, 0, nullptr);
  ASSERT_TRUE(FillRgn(cv.dc, r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
  EXPECT_EQ(cv.count(kBlack), 24);
  EXPECT_EQ(cv.at(1, 0), kBlack);
  EXPECT_EQ(cv.at(0, 0), kWhite);
  // Device (3,3) is logical (2,3) after the shift by one, which lies in both squares.
  EXPECT_EQ(cv.at(3, 3), kWhite) << "the shared part is not in an XOR";
  const RECT rr{1, 1, 3, 3};
  HRGN byRect = CreateRectRgnIndirect(&rr);
  EXPECT_TRUE(PtInRegion(byRect, 2, 2));
  EXPECT_FALSE(PtInRegion(byRect, 3, 2));
  DeleteObject(byRect);
  HRGN empty = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(r, a, empty, RGN_AND), NULLREGION);
  // RGN_OR needs two sources, so a null second region is refused.
  EXPECT_EQ(CombineRgn(r, a, nullptr, RGN_OR), ERROR);
  for (HRGN h : {a, b, r, empty}) DeleteObject(h);
}

TEST(GdiRects, FillFrameInvertFocusAndEdges) {
  Canvas cv(6, 5);
  RECT r{1, 1, 5, 4};
  FrameRect(cv.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(cv.map(kBlack), "......\n.####.\n.#..#.\n.####.\n......\n");
  InvertRect(cv.dc, &r);
  // Inverting swaps the black frame to white and the two white pixels inside it to black.
  EXPECT_EQ(cv.map(kBlack), "......\n......\n..##..\n......\n......\n");
  // A focus rectangle drawn twice is gone again.
  Canvas f(7, 5, RGB(40, 80, 120));
  RECT fr{0, 0, 7, 5};
  DrawFocusRect(f.dc, &fr);
  // Drawing inverts the pixel: 255 - 40, 255 - 80, 255 - 120. That is why a second call erases the
  // first.
  EXPECT_EQ(f.at(0, 0), RGB(215, 175, 135));
  EXPECT_EQ(f.at(1, 0), RGB(40, 80, 120)) << "every other pixel";
  EXPECT_EQ(f.at(3, 2), RGB(40, 80, 120)) << "inside untouched";
  DrawFocusRect(f.dc, &fr);
  EXPECT_EQ(f.count(RGB(40, 80, 120)), 35);
  // Brushes may be given as a system colour index + 1.
  RECT one{0, 0, 1, 1};
  FillRect(f.dc, &one, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(5 + 1)));  // the window colour
  EXPECT_EQ(f.at(0, 0), ovw::gdi::sys_color(5));

  // A raised edge: light outside top-left, dark outside bottom-right, then the inner pair; BF_ADJUST
  // hands back what is left inside. The colours are the system colours of the time.
  using ovw::gdi::sys_color;
  // System colour indexes for sys_color, so the checks compare with the table and not with fixed
  // colours.
  enum { kFace = 15, kShadow = 16, kHighlight = 20, kDark = 21, kLight = 22 };
  Canvas e(6, 6, RGB(1, 2, 3));
  RECT er{0, 0, 6, 6};
  ASSERT_TRUE(DrawEdge(e.dc, &er, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST));
  EXPECT_EQ(e.at(0, 0), sys_color(kLight));
  EXPECT_EQ(e.at(5, 5), sys_color(kDark));
  EXPECT_EQ(e.at(5, 0), sys_color(kDark)) << "the dark side owns the corner";
  EXPECT_EQ(e.at(1, 1), sys_color(kHighlight));
  EXPECT_EQ(e.at(4, 4), sys_color(kShadow));
  EXPECT_EQ(e.at(2, 3), sys_color(kFace)) << "the middle";
  // The raised edge is two pixels thick on each side, so 0 to 6 shrinks to 2 to 4.
  EXPECT_EQ(er.left, 2);
  EXPECT_EQ(er.bottom, 4);
  // A sunken outer edge on the top side only.
  Canvas s(4, 3, RGB(1, 2, 3));
  RECT sr{0, 0, 4, 3};
  DrawEdge(s.dc, &sr, BDR_SUNKENOUTER, BF_TOP);
  // Without BF_MIDDLE the inside is not painted, and only the top row changes.
  EXPECT_EQ(s.map(sys_color(kShadow)), "####\n....\n....\n");
}

TEST(GdiBrushes, HatchAndPatternBrushesRepeat) {
  Canvas cv(16, 16);
  HBRUSH h = CreateHatchBrush(HS_CROSS, kBlack);
  SetBkMode(cv.dc, TRANSPARENT);
  RECT r{0, 0, 16, 16};
  FillRect(cv.dc, &r, h);
  // The hatch repeats after eight pixels, with lines at rows and columns 0 and 8. That leaves 14 x
  // 14 pixels without a line, so 256 - 196 = 60 are black.
  EXPECT_EQ(cv.count(kBlack), 16 * 16 - 14 * 14);
  EXPECT_EQ(cv.at(8, 3), kBlack);
  EXPECT_EQ(cv.at(3, 8), kBlack);
  EXPECT_EQ(cv.at(3, 3), kWhite);
  DeleteObject(h);

  Canvas tile(2, 2);
  SetPixel(tile.dc, 0, 0, kBlack);
  SelectObject(tile.dc, tile.old);  // the brush copies the bitmap, which need not stay selected
  HBRUSH p = CreatePatternBrush(tile.bm);
  // Selects the bitmap again and renews the saved handle, so the Canvas destructor can deselect
  // and delete it as usual.
  tile.old = SelectObject(tile.dc, tile.bm);
  Canvas out(4, 4);
  FillRect(out.dc, &r, p);
  EXPECT_EQ(out.map(kBlack), "#.#.\n....\n#.#.\n....\n");
  DeleteObject(p);
}

TEST(GdiObjects, StockObjectsAndDescriptions) {
  struct Case { int index; int size; };
  for (Case c : {Case{WHITE_BRUSH, int(sizeof(LOGBRUSH))}, Case{NULL_PEN, int(sizeof(LOGPEN))},
                 Case{DEFAULT_GUI_FONT, int(sizeof(LOGFONTW))}, Case{SYSTEM_FONT, int(sizeof(LOGFONTW))},
                 Case{DEFAULT_PALETTE, int(sizeof(WORD))}}) {
    HGDIOBJ o = GetStockObject(c.index);
    ASSERT_TRUE(o) << c.index;
    EXPECT_EQ(GetStockObject(c.index), o) << "one object per index";
    // With a null buffer GetObjectW returns the size the description needs.
    EXPECT_EQ(GetObjectW(o, 0, nullptr), c.size) << c.index;
    EXPECT_TRUE(DeleteObject(o));
    EXPECT_EQ(GetStockObject(c.index), o) << "stock objects survive DeleteObject";
  }
  LOGBRUSH lb{};
  GetObjectW(GetStockObject(GRAY_BRUSH), sizeof lb, &lb);
  EXPECT_EQ(lb.lbColor, kGrey);
  WORD n = 0;
  GetObjectW(GetStockObject(DEFAULT_PALETTE), sizeof n, &n);
  // The description of a palette is its number of entries, not a structure.
  EXPECT_EQ(n, 20);
  HPEN pen = CreatePen(PS_DASH, 3, RGB(1, 2, 3));
  LOGPEN lp{};
  ASSERT_EQ(GetObjectW(pen, sizeof lp, &lp), int(sizeof lp));
  EXPECT_EQ(lp.lopnStyle, UINT(PS_DASH));
  EXPECT_EQ(lp.lopnWidth.x, 3);
  EXPECT_EQ(GetObjectW(pen, 2, &lp), 0) << "a buffer too small";
  Canvas cv(2, 2);
  // SelectObject returns the object it replaces, here the pen a new DC starts with.
  EXPECT_EQ(SelectObject(cv.dc, pen), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetCurrentObject(cv.dc, OBJ_PEN), pen);
  EXPECT_TRUE(DeleteObject(pen));
  MoveToEx(cv.dc, 0, 0, nullptr);
  EXPECT_TRUE(LineTo(cv.dc, 2, 0)) << "a deleted pen still selected stays usable until replaced";
}

}  // namespace

namespace {

TEST(GdiCoordinates, OriginsMoveLogicalPointsAndFarPointsAreSafe) {
  struct Case { POINT vp, win, offset; POINT device; };
  // Device = logical - window origin + viewport origin + offset. In the last case x is 1 - 1 + 3 +
  // 1 = 4 and y is 1 - 1 + 2 + 1 = 3.
  const Case cases[] = {
      {{0, 0}, {0, 0}, {0, 0}, {1, 1}},
      {{3, 2}, {0, 0}, {0, 0}, {4, 3}},
      {{0, 0}, {-2, 1}, {0, 0}, {3, 0}},
      {{3, 2}, {1, 1}, {1, 1}, {4, 3}},
  };
  for (const Case& c : cases) {
    Canvas cv(8, 8);
    SetViewportOrgEx(cv.dc, c.vp.x, c.vp.y, nullptr);
    SetWindowOrgEx(cv.dc, c.win.x, c.win.y, nullptr);
    POINT prev{};
    OffsetViewportOrgEx(cv.dc, c.offset.x, c.offset.y, &prev);
    // The call reports the viewport origin from before the offset was added.
    EXPECT_EQ(prev.x, c.vp.x);
    SetPixel(cv.dc, 1, 1, kBlack);
    EXPECT_EQ(cv.at(c.device.x, c.device.y), kBlack) << c.device.x << "," << c.device.y;
    EXPECT_EQ(cv.count(kBlack), 1);
  }
  // Rectangles and lines reaching to the ends of the coordinate range.
  Canvas cv(10, 10);
  SetViewportOrgEx(cv.dc, 5, 5, nullptr);
  // With the origin at 5 the right and bottom edges pass the 32-bit range. A sum that wrapped to a
  // negative value would paint nothing; clipped properly, 5 x 5 pixels remain.
  RECT huge{0, 0, INT32_MAX, INT32_MAX};
  FillRect(cv.dc, &huge, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(cv.count(kBlack), 25);
  SetViewportOrgEx(cv.dc, 0, 0, nullptr);
  HPEN pen = CreatePen(PS_SOLID, 1, kGrey);
  SelectObject(cv.dc, pen);
  // The horizontal distance is 2^32 - 1, too large for a signed 32-bit difference.
  MoveToEx(cv.dc, INT32_MIN, 2, nullptr);
  LineTo(cv.dc, INT32_MAX, 2);
  // A row of the map is ten characters and a newline, so row 2 starts at 22.
  EXPECT_EQ(cv.map(kGrey).substr(22, 11), "##########\n");
  // The bottom edge 1 puts the lower outline on row 0; the other three sides fall outside the
  // canvas.
  Rectangle(cv.dc, -2000000000, -5, 2000000000, 1);
  EXPECT_EQ(cv.map(kGrey).substr(0, 11), "##########\n");
  // INT32_MIN has no positive counterpart in 32 bits, so a mirrored width of that size can't be
  // negated and the call returns false.
  EXPECT_FALSE(StretchBlt(cv.dc, 0, 0, INT32_MIN, 2, cv.dc, 0, 0, 2, 2, SRCCOPY));
  SelectObject(cv.dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

}  // namespace
