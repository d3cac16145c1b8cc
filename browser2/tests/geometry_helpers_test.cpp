// Numbers, wildcards, angles, polyline crossings, screen vectors, a bitmap in the viewport and the
// colours of materials, layers and colour temperatures.
#include <browser2/GeometryHelpers.h>

#include <acgs.h>
#include <aced.h>
#include <acdocman.h>
#include <gtest/gtest.h>
#include <nkt/wide_string.h>
#include <ov3/material.h>
#include <ov3objects/scene.h>
#include <win32/gdi.h>
#include <win32/text.h>

#include <random>
#include <sstream>

#include "ov_test_files.h"
#include "ov_test_programs.h"

namespace {

class DrawingHelpers : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk); }
  // Closes documents until none is left, not just the one SetUp made, so that no drawing carries
  // over into the next test.
  void TearDown() override {
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  }
  // A lightweight polyline through the points, open.
  static AcDbObjectId polyline(const std::vector<AcGePoint3d>& points) {
    // Group 90 must state the number of vertices that follow, and 0 in group 70 leaves the
    // polyline open. The vertices are chained on afterwards because their number varies.
    resbuf* head = acutBuildList(RTDXF0, u"LWPOLYLINE", 90, int(points.size()), 70, 0, 0);
    resbuf* tail = head;
    while (tail->rbnext) tail = tail->rbnext;
    for (const AcGePoint3d& p : points) {
      const double xyz[3] = {p.x, p.y, p.z};
      tail->rbnext = acutBuildList(10, xyz, 0);
      tail = tail->rbnext;
    }
    ads_name name;
    EXPECT_EQ(acdbEntMakeX(head, name), RTNORM);
    // The vertices hang on the same chain, so releasing the head frees them too.
    acutRelRb(head);
    AcDbObjectId id;
    acdbGetObjectId(id, name);
    return id;
  }
};

// The recursive search the wildcard match replaces: every split after a '*' tried in turn.
bool recursive_match(const char16_t* p, const char16_t* t) {
  while (*t) {
    if (*p == u'*') {
      while (*p == u'*') ++p;
      // A star at the end takes whatever is left, dots included.
      if (!*p) return true;
      // The empty rest of the text need not be tried: the pattern still holds something other than
      // a star here, which needs at least one character.
      for (; *t; ++t)
        if (recursive_match(p, t)) return true;
      return false;
    }
    if (*p == u'?') {
      // A question mark stands for one character but not for a dot, so "a?c" refuses "a.c".
      if (*t == u'.') return false;
    } else if (u16nicmp(p, t, 1) != 0) {
      return false;
    }
    ++p;
    ++t;
  }
  while (*p == u'*') ++p;
  // The text is used up, so only stars may remain: "ab*" fits "ab", but "abc" does not.
  return *p == 0;
}

}  // namespace

TEST(GeometryHelpers, Numbers) {
  EXPECT_EQ(DoubleToInt(2.5), 3);
  EXPECT_EQ(DoubleToInt(-2.5), -2);
  // The expected values fit adding a half and cutting toward zero: -2.6 becomes -2.1 and then -2,
  // where rounding to the nearest would give -3.
  EXPECT_EQ(DoubleToInt(-2.6), -2);
  EXPECT_EQ(DoubleToInt(-0.4), 0);
  EXPECT_EQ(DoubleToInt(-0.6), 0);
  // With 5 places a difference of 0.00001 already counts as different, while a tenth of it does
  // not.
  EXPECT_FALSE(AreDoublesEqual(1.0, 1.00001, 5));
  EXPECT_TRUE(AreDoublesEqual(1.0, 1.000001, 5));
  EXPECT_EQ(PackNumberWithZeros(7, 3), CString(u"007"));
  EXPECT_EQ(PackNumberWithZeros(1234, 3), CString(u"1234"));
  // The sign counts toward the width and the zeros go before it: "-5" has two characters, so one
  // zero is added. A number longer than the width, such as 1234, is not cut.
  EXPECT_EQ(PackNumberWithZeros(-5, 3), CString(u"0-5"));
  double v = -3;
  CheckMinMax(&v, 0, 10);
  EXPECT_EQ(v, 0);
  v = 12;
  CheckMinMax(&v, 0, 10);
  EXPECT_EQ(v, 10);
  EXPECT_NEAR(radianToDegree(degreeToRadian(123.0)), 123.0, 1e-12);
  int flags = 0x11;
  EXPECT_EQ(*SetFlag(&flags, 0x6, TRUE), 0x17);
  // This starts from the 0x17 left by the call before, which shows that the variable itself is
  // changed: clearing 0x3 gives 0x14, while from 0x11 it would give 0x10.
  EXPECT_EQ(*SetFlag(&flags, 0x3, FALSE), 0x14);
  EXPECT_EQ(FloatToIntBits(1.0f), 0x3F800000);
  // 0.375 has an exact binary form, and the round trip only moves bits, so exact equality is right
  // here.
  EXPECT_EQ(IntBitsToFloat(FloatToIntBits(0.375f)), 0.375f);
}

TEST(GeometryHelpers, WildCards) {
  // The table covers letter case, the dot rule, empty strings and backtracking. In "*o?d" against
  // "wood" the star has to take just the "w", leaving "ood" for the rest.
  struct Case {
    const char16_t *pattern, *text;
    bool match;
  } cases[] = {{u"*.MAT", u"wood.mat", true}, {u"a?c", u"a.c", false}, {u"a?c", u"abc", true},
               {u"", u"", true},             {u"", u"x", false},       {u"**", u"", true},
               {u"*", u"anything", true},    {u"w*d*", u"wood.mat", true}, {u"*o?d", u"wood", true},
               {u"ab", u"abc", false},       {u"abc", u"ab", false}};
  for (const Case& c : cases)
    EXPECT_EQ(bool(WildCardMatch(c.pattern, c.text)), c.match) << CNKTString(c.pattern).Ansi() << " "
                                                               << CNKTString(c.text).Ansi();
  // Many stars against a long text that fails at its very end: a split-by-split search would
  // take longer than the test may run.
  const std::u16string stars = u"*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b";
  const std::u16string text(400, u'a');
  EXPECT_FALSE(WildCardMatch(stars.c_str(), text.c_str()));
  // One "b" at the end turns the same long text into a match, so a matcher that merely gives up
  // early on long input fails here.
  EXPECT_TRUE(WildCardMatch(stars.c_str(), (text + u"b").c_str()));
  // The same answers as the recursive search over small random patterns and texts.
  std::mt19937 rng(7);
  // Both alphabets mix upper and lower case and hold a dot, so that case folding and the dot rule
  // come up; lengths run from 0 to 6, so empty patterns and texts occur too.
  const char16_t patternChars[] = u"ab.*?A";
  const char16_t textChars[] = u"abB.";
  for (int i = 0; i < 4000; ++i) {
    std::u16string p, t;
    for (int k = int(rng() % 7); k > 0; --k) p.push_back(patternChars[rng() % 6]);
    for (int k = int(rng() % 7); k > 0; --k) t.push_back(textChars[rng() % 4]);
    ASSERT_EQ(bool(WildCardMatch(p.c_str(), t.c_str())), recursive_match(p.c_str(), t.c_str()))
        << CNKTString(p.c_str()).Ansi() << " " << CNKTString(t.c_str()).Ansi();
  }
}

TEST(GeometryHelpers, AxesAndAngles) {
  AcGeVector3d x, y;
  // In each of the three cases x cross y gives back the input direction, so the axes are
  // right-handed. Turning the direction from up to down flips x and leaves y alone.
  OV4MakeAxes(AcGeVector3d(0, 0, 1), &x, &y, 1e-8);
  EXPECT_TRUE(x.isEqualTo({1, 0, 0}));
  EXPECT_TRUE(y.isEqualTo({0, 1, 0}));
  OV4MakeAxes(AcGeVector3d(0, 0, -1), &x, &y, 1e-8);
  EXPECT_TRUE(x.isEqualTo({-1, 0, 0}));
  EXPECT_TRUE(y.isEqualTo({0, 1, 0}));
  OV4MakeAxes(AcGeVector3d(1, 0, 0), &x, &y, 1e-7);
  EXPECT_TRUE(x.isEqualTo({0, 1, 0}));
  EXPECT_TRUE(y.isEqualTo({0, 0, 1}));

  // The angle runs counter-clockwise about the axis from the first vector to the second, from 0 up
  // to 360. From +X to -Y about +Z is 270 degrees; with the axis reversed the same pair gives 360
  // - 270 = 90.
  EXPECT_NEAR(GetAngleAboutAxis({1, 0, 0}, {0, -1, 0}, {0, 0, 1}), 270, 1e-9);
  EXPECT_NEAR(GetAngleAboutAxis({1, 0, 0}, {0, -1, 0}, {0, 0, -1}), 90, 1e-9);
  EXPECT_EQ(GetAngleAboutAxis({1, 0, 0}, {1, 0, 0}, {0, 0, 1}), 0);
  EXPECT_EQ(GetAngleAboutAxis({1, 0, 0}, {-1, 0, 0}, {0, 0, 1}), 180);
  // The lengths 2 and 3 must not affect the angle.
  EXPECT_NEAR(GetAngleBetweenVectors({2, 0, 0}, {0, 0, 3}), 90, 1e-9);
  EXPECT_EQ(GetAngleBetweenVectors({0, 1, 0}, {0, -1, 0}), 180);

  // Azimuth is measured in the XY plane from +X, and elevation from that plane: (0, 1, -1) points
  // along +Y and falls as far as it runs, hence 90 and -45. Straight up or down has no azimuth of
  // its own, and 0 is expected.
  struct Case {
    AcGeVector3d d;
    double azimuth, elevation;
  } cases[] = {{{1, 0, 1}, 0, 45}, {{0, 1, -1}, 90, -45}, {{0, 0, 1}, 0, 90}, {{0, 0, -1}, 0, -90},
               {{0, -1, 0}, 270, 0}};
  for (const Case& c : cases) {
    // No case expects -1, so a result that is never written shows up as a failure.
    double az = -1, el = -1;
    EXPECT_TRUE(GetDirectionAngles(c.d, az, el));
    EXPECT_NEAR(az, c.azimuth, 1e-9) << c.d.x << "," << c.d.y << "," << c.d.z;
    EXPECT_NEAR(el, c.elevation, 1e-9) << c.d.x << "," << c.d.y << "," << c.d.z;
  }
}

TEST_F(DrawingHelpers, PolylinesThatCrossThemselves) {
  // In the zigzag the first and third segments meet at (1, 1). The closed square's ends only touch
  // at the shared vertex, which must not count as a crossing, whereas the folded line runs back
  // over half of its first segment, which must.
  struct Case {
    const char* what;
    std::vector<AcGePoint3d> points;
    bool crosses;
  } cases[] = {
      {"zigzag that crosses", {{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}}, true},
      {"open square", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, false},
      {"closed square repeating its first vertex", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}}, false},
      {"folding back along itself", {{0, 0, 0}, {4, 0, 0}, {2, 0, 0}}, true},
      {"two vertices", {{0, 0, 0}, {4, 0, 0}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(bool(DoesPolylineSelfIntersect(polyline(c.points))), c.crosses) << c.what;
  // Something that is no lightweight polyline.
  const double a[3] = {0, 0, 0}, b[3] = {1, 1, 0};
  resbuf* line = acutBuildList(RTDXF0, u"LINE", 10, a, 11, b, 0);
  ads_name name;
  ASSERT_EQ(acdbEntMakeX(line, name), RTNORM);
  acutRelRb(line);
  AcDbObjectId id;
  acdbGetObjectId(id, name);
  EXPECT_FALSE(DoesPolylineSelfIntersect(id));
}

TEST_F(DrawingHelpers, TemporaryVectorsAndScreenRectangles) {
  ovacad_clear_drawn_vectors();
  const AcGeLineSeg3d seg(AcGePoint3d(0, 0, 0), AcGePoint3d(3, 0, 0));
  EXPECT_FALSE(DrawTempCurve(&seg, 1, 0, 1));
  EXPECT_TRUE(ovacad_drawn_vectors().empty());
  // The last argument counts points along the curve: 4 points on a length of 3 give three vectors
  // of length 1, the last from x = 2 to x = 3. The single point asked for above makes no vector,
  // hence the failure there.
  EXPECT_TRUE(DrawTempCurve(&seg, 3, 1, 4));
  ASSERT_EQ(ovacad_drawn_vectors().size(), 3u);
  EXPECT_EQ(ovacad_drawn_vectors()[2].from[0], 2);
  EXPECT_EQ(ovacad_drawn_vectors()[2].to[0], 3);
  EXPECT_EQ(ovacad_drawn_vectors()[2].color, 3);
  EXPECT_EQ(ovacad_drawn_vectors()[2].highlight, 1);
  // Points reach the screen in the user's coordinates.
  ASSERT_EQ(acedCommand(RTSTR, u"_.UCS", RTSTR, u"_O", RTSTR, u"10,0,0", 0), RTNORM);
  // These are world coordinates. With the user origin moved to x = 10, the ends 10 and 12 must be
  // recorded as 0 and 2.
  const ads_point from = {10, 0, 0}, to = {12, 5, 0};
  EXPECT_TRUE(DrawTempLine(from, to, 1, 0));
  EXPECT_EQ(ovacad_drawn_vectors().back().from[0], 0);
  EXPECT_EQ(ovacad_drawn_vectors().back().to[0], 2);
  // In plan view the rectangle's other corners share one coordinate with each given corner.
  AcGePoint3d pa, pb;
  // The first result takes x from the second corner and y from the first, giving (5, 2); the
  // second result is the other way round, giving (1, 7).
  EXPECT_TRUE(GetRectangleFromCorners(AcGePoint3d(1, 2, 0), AcGePoint3d(5, 7, 0), &pa, &pb));
  EXPECT_TRUE(pa.isEqualTo({5, 2, 0}, 1e-9)) << pa.x << "," << pa.y;
  EXPECT_TRUE(pb.isEqualTo({1, 7, 0}, 1e-9)) << pb.x << "," << pb.y;
}

TEST_F(DrawingHelpers, BitmapShownUprightInTheViewport) {
  // Three by two, 24 bits: a red, green, blue top row over a white, black, grey one.
  const COLORREF top[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
  const COLORREF bottom[3] = {RGB(255, 255, 255), RGB(0, 0, 0), RGB(128, 128, 128)};
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = 3;
  // A positive height stores the rows bottom first, while SetPixel counts y from the top. The
  // bytes expected below start with the top row, so a copy in storage order would come out upside
  // down and fail.
  bmi.bmiHeader.biHeight = 2;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  const HDC dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, bitmap);
  for (int x = 0; x < 3; ++x) {
    SetPixel(dc, x, 0, top[x]);
    SetPixel(dc, x, 1, bottom[x]);
  }
  // The bitmap must be out of the device context before GetDIBits reads it, and DeleteObject at
  // the end would fail on a bitmap still selected.
  SelectObject(dc, old);
  std::vector<BYTE> before(12 * 2);  // rows padded to four bytes
  GetDIBits(dc, bitmap, 0, 2, before.data(), &bmi, DIB_RGB_COLORS);

  EXPECT_FALSE(DumpBitmapToViewport(2, nullptr));
  ASSERT_TRUE(DumpBitmapToViewport(2, bitmap));
  const OvDisplayedImage& shown = ovacad_last_displayed_image();
  EXPECT_EQ(shown.viewport, 2);
  EXPECT_EQ(shown.originX, 0);
  // The origin lies as high as the bitmap, 2, so that the two rows, sent from the top down, fill
  // the lowest two lines of the window.
  EXPECT_EQ(shown.originY, 2);
  EXPECT_EQ(shown.width, 3);
  EXPECT_EQ(shown.height, 2);
  // Blue, green, red and 204, the top row first.
  EXPECT_EQ(shown.bytes, (std::vector<unsigned char>{0, 0, 255, 204, 0, 255, 0, 204, 255, 0, 0, 204, 255, 255, 255, 204,
                                                     0, 0, 0, 204, 128, 128, 128, 204}));
  // The drawing's window shows it in its lower-left corner, the right way up.
  RECT client{};
  GetClientRect(adsw_acadDocWnd(), &client);
  const std::string png = ov_test::sandbox("dumped.png");
  ASSERT_TRUE(ovw::save_png(adsw_acadDocWnd(), png));
  const std::string text = ov_test_exec({"convert", png, "-crop", "3x2+0+" + std::to_string(client.bottom - 2),
                                         "-compress", "none", "ppm:-"});
  // Uncompressed PPM is plain text: a magic word, width, height and maximum, then red, green and
  // blue for each pixel. The samples are therefore in the opposite order to the blue-first bytes
  // checked above.
  std::istringstream in(text);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  std::vector<int> seen;
  for (int v; in >> v;) seen.push_back(v);
  EXPECT_EQ(seen, (std::vector<int>{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 128, 128}));
  // The bitmap itself is as it was.
  std::vector<BYTE> after(before.size());
  GetDIBits(dc, bitmap, 0, 2, after.data(), &bmi, DIB_RGB_COLORS);
  EXPECT_EQ(after, before);
  DeleteDC(dc);
  DeleteObject(bitmap);
  EXPECT_FALSE(DumpBitmapToViewport(2, bitmap));  // a deleted bitmap is no bitmap
}

TEST(GeometryHelpers, ColourTemperatures) {
  // 5000 is plain white here. Below it blue falls first, to 220 at 3200, while red stays full;
  // above it red falls, to 240 at 6500, while blue stays full.
  struct Case {
    float kelvin;
    int r, g, b;
  } cases[] = {{5000, 255, 255, 255}, {3200, 255, 247, 220}, {6500, 240, 243, 255}};
  for (const Case& c : cases) EXPECT_EQ(ColorTemperatureToRGB(c.kelvin), RGB(c.r, c.g, c.b)) << c.kelvin;
  float rgb[3];
  // This overload fills three floats, with 1.0 as a full channel, instead of returning a packed
  // colour.
  ColorTemperatureToRGB(2000.0, rgb);
  EXPECT_EQ(rgb[0], 1.0f);
  EXPECT_LT(rgb[2], rgb[1]);
}

TEST(GeometryHelpers, MaterialColoursAndNames) {
  EXPECT_EQ(GetMaterialColor(nullptr), RGB(255, 255, 255));
  const float colour[3] = {1.0f, 0.5f, 0.25f};
  COv3Material* matte = new COv3Material;
  matte->SetData(ov_build_matte_material(colour), 1);
  // The surface reports display values: (1, 0.5, 0.25) linear is (1, 0.7297, 0.5325), truncated.
  EXPECT_EQ(GetMaterialColor(matte), RGB(255, 186, 135));

  COv3Material* other = new COv3Material;
  matte->SetLibrary(u"C:\\Libs\\Woods.mlib");
  matte->SetName(u"Oak");
  other->SetLibrary(u"c:\\libs\\WOODS.MLIB");
  other->SetName(u"oak");
  // Library path and name decide, both without regard to case. The contents do not: only the first
  // material was given data, yet the two count as the same.
  EXPECT_TRUE(AreMaterialsSame(matte, other));
  other->SetName(u"Ash");
  EXPECT_FALSE(AreMaterialsSame(matte, other));
  EXPECT_FALSE(AreMaterialsSame(matte, nullptr));
  EXPECT_TRUE(AreMaterialsSame(nullptr, nullptr));
  // A library that cannot be read loads nothing and keeps what the material held.
  other->SetLibrary(u"C:\\Libs\\Missing.mlib");
  EXPECT_EQ(other->Load(), 0);
  // 0.867 times 255 is 221.09, cut to 221 in each channel.
  EXPECT_EQ(GetMaterialColor(other), RGB(221, 221, 221));  // the new material's grey 0.867 stays
  delete matte;
  delete other;
}

TEST_F(DrawingHelpers, LayerAndIndexColours) {
  EXPECT_EQ(GetColorFromACI(1), RGB(255, 0, 0));
  EXPECT_EQ(GetColorFromACI(5), RGB(0, 0, 255));
  EXPECT_EQ(GetColorFromLayerDef(u"0"), RGB(255, 255, 255));  // index 7
  // An unknown layer gives 0, the same value as black, so a caller cannot tell the two apart from
  // the result.
  EXPECT_EQ(GetColorFromLayerDef(u"No such layer"), 0u);
  // A layer of colour index 1 and one of a colour of its own (orange) answer in one form.
  AcDbLayerTable* table = nullptr;
  ASSERT_EQ(acdbHostApplicationServices()->workingDatabase()->getLayerTable(table, AcDb::kForWrite), Acad::eOk);
  auto* red = new AcDbLayerTableRecord;
  red->setName(u"Red");
  red->setColorIndex(1);
  EXPECT_EQ(table->add(red), Acad::eOk);
  // Once added, the record belongs to the database, so it is closed and not deleted. Record and
  // table are both closed before the colour is asked for, since an object open for writing cannot
  // be opened by others.
  red->close();
  table->close();
  EXPECT_EQ(GetColorFromLayerDef(u"red"), RGB(255, 0, 0));
  ads_name name;
  ASSERT_EQ(acdbTblObjName(u"LAYER", u"Red", name), RTNORM);
  resbuf* data = nullptr;
  ASSERT_EQ(acdbEntGet(name, data), RTNORM);
  resbuf* tail = data;
  while (tail->rbnext) tail = tail->rbnext;
  // Group 420 holds a true colour with red in the high byte, so 0xFF8000 is red 255, green 128,
  // blue 0. A COLORREF keeps red in the low byte, so the value has to be reordered, not passed
  // through.
  tail->rbnext = acutBuildList(420, 0xFF8000, 0);
  ASSERT_EQ(acdbEntMod(data), RTNORM);
  acutRelRb(data);
  // The true colour must win over index 1, which the layer was given first.
  EXPECT_EQ(GetColorFromLayerDef(u"Red"), RGB(255, 128, 0));
}
