// LINE, ARC (Center) and MOVE run through acedCommand, with "\" pauses answered by the scriptable
// user: the entities they make or move, in world and in moved coordinate systems, and a cancelled
// drag.
#include "acad_test_util.h"
#include "aced.h"
#include "image_header.h"

#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

using namespace acadtest;

namespace {

void answer_point(double x, double y, double z) {
  ovw::CadAnswer a;
  a.kind = ovw::CadAnswer::Point;
  a.v[0] = x, a.v[1] = y, a.v[2] = z;
  ovw::script_cad_answer(a);
}

std::string group_text(const ads_name e, int code) {
  resbuf* list = acdbEntGet(e);
  const resbuf* r = find_rb(list, code);
  const std::string s = r ? value_text(r) : "-";
  acutRelRb(list);
  return s;
}

std::string last_summary() {
  ads_name e;
  if (acdbEntLast(e) != RTNORM) return "none";
  // A coordinate of 0 reached through a turn may be a negative zero.
  auto text = [&](int code) {
    std::istringstream in(group_text(e, code));
    std::string out, word;
    while (in >> word) out += (out.empty() ? "" : " ") + (word == "-0" ? std::string("0") : word);
    return out;
  };
  return group_text(e, 0) + " " + text(10) + " / " + group_text(e, 11) + " r=" + group_text(e, 40) +
         " a=" + group_text(e, 50) + ".." + group_text(e, 51) + " n=" + group_text(e, 210);
}

class DrawCommands : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk); }
  void TearDown() override {
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
    ovw::script_clear();
  }
};

TEST_F(DrawCommands, LineTakesTypedPointsAndThePausedOneFromTheUser) {
  ASSERT_EQ(acedCommand(RTSTR, u"_.UCS", RTSTR, u"_O", RTSTR, u"*0,0,5", RTNONE), RTNORM);
  answer_point(4, 0, 0);  // user coordinates, like a typed point
  ASSERT_EQ(acedCommand(RTSTR, u"_.LINE", RTSTR, u"1,2,0", RTSTR, u"\\", RTSTR, u"", RTNONE), RTNORM);
  EXPECT_EQ(last_summary(), "LINE 1 2 5 / 4 0 5 r=- a=-..- n=-");
  EXPECT_EQ(ovw::script_pending(), 0u);
}

TEST_F(DrawCommands, ArcByCentreLiesInTheCoordinateSystemsPlane) {
  struct Case {
    const char16_t* ucs[4];  // "_.UCS" answers, or none
    const char16_t* centre;
    const char16_t* start;
    const char16_t* end;
    std::string want;
  };
  const Case cases[] = {
      // A quarter arc in the world plane: counter-clockwise from 0 to 90 degrees.
      {{nullptr}, u"0,0,0", u"2,0,0", u"0,5,0", "ARC 0 0 0 / - r=2 a=0..90 n=0 0 1"},
      // The end point only gives the direction; the start's height is taken into the centre's plane.
      {{nullptr}, u"1,1,3", u"1,4,7", u"0,1,3", "ARC 1 1 3 / - r=3 a=90..180 n=0 0 1"},
      // Raised coordinate system: the arc sits at the centre's height above its origin.
      {{u"_O", u"*0,0,2"}, u"0,0,1", u"1,0,1", u"-1,0,1", "ARC 0 0 3 / - r=1 a=0..180 n=0 0 1"},
      // Turned about X by 90 degrees: the arc stands in the world XZ plane, angles in its own axes.
      {{u"_3", u"*0,0,0", u"*1,0,0", u"*0,0,1"}, u"0,0,0", u"1,0,0", u"0,1,0", "ARC 0 0 0 / - r=1 a=0..90 n=0 -1 0"},
  };
  for (const Case& c : cases) {
    resbuf* cmd = acutBuildList(RTSTR, u"_.UCS", RTNONE);
    resbuf* tail = cmd;
    for (const char16_t* const* a = c.ucs; *a && a < c.ucs + 4; ++a) tail = tail->rbnext = acutBuildList(RTSTR, *a, RTNONE);
    if (c.ucs[0]) ASSERT_EQ(acedCmd(cmd), RTNORM);
    acutRelRb(cmd);
    ASSERT_EQ(acedCommand(RTSTR, u"_.ARC", RTSTR, u"_C", RTSTR, c.centre, RTSTR, c.start, RTSTR, c.end, RTNONE), RTNORM);
    EXPECT_EQ(last_summary(), c.want) << s8(c.centre);
    ASSERT_EQ(acedCommand(RTSTR, u"_.UCS", RTSTR, u"", RTNONE), RTNORM);
  }
  // A start point at the centre makes no arc.
  ads_name before;
  acdbEntLast(before);
  EXPECT_EQ(acedCommand(RTSTR, u"_.ARC", RTSTR, u"_C", RTSTR, u"0,0,0", RTSTR, u"0,0,4", RTSTR, u"1,0,0", RTNONE), RTERROR);
  ads_name after;
  acdbEntLast(after);
  EXPECT_TRUE(ads_name_equal(before, after));
}

TEST_F(DrawCommands, MoveDragsASelectionByTheUsersPoint) {
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {2, 2, 0}, up[3] = {0, 1, 0};
  resbuf* l = acutBuildList(RTDXF0, u"LINE", 10, a, 11, b, 0);
  ASSERT_EQ(acdbEntMake(l), RTNORM);
  acutRelRb(l);
  ads_name line, arc;
  acdbEntLast(line);
  // An arc in a vertical plane keeps its centre in its own coordinates.
  resbuf* r = acutBuildList(RTDXF0, u"ARC", 10, c, 40, 1.0, 50, 0.0, 51, 90.0, 210, up, 0);
  ASSERT_EQ(acdbEntMake(r), RTNORM);
  acutRelRb(r);
  acdbEntLast(arc);
  const std::string arc_before = group_text(arc, 10);
  ads_name ss;
  ASSERT_EQ(acedSSAdd(line, nullptr, ss), RTNORM);
  ASSERT_EQ(acedSSAdd(arc, ss, ss), RTNORM);
  answer_point(11, 0, 0);
  ASSERT_EQ(acedCommand(RTSTR, u"_.MOVE", RTPICKS, ss, RTSTR, u"", RTSTR, u"1,0,0", RTSTR, u"\\", RTNONE), RTNORM);
  EXPECT_EQ(group_text(line, 10) + " / " + group_text(line, 11), "10 0 0 / 11 0 0");
  // The arc's centre in world coordinates moved by exactly (10, 0, 0).
  AcDbObjectId id;
  acdbGetObjectId(id, arc);
  AcDbEntity* e = nullptr;
  ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForRead), Acad::eOk);
  AcDbExtents box;
  ASSERT_EQ(e->getGeomExtents(box), Acad::eOk);
  e->close();
  EXPECT_EQ(p6(&box.minPoint().x), "7 0 2");  // (-3, 0, 2) before
  EXPECT_NE(group_text(arc, 10), arc_before);
  // No answer for the drag: the command ends without moving anything.
  EXPECT_NE(acedCommand(RTSTR, u"_.MOVE", RTPICKS, ss, RTSTR, u"", RTSTR, u"0,0,0", RTSTR, u"\\", RTNONE), RTNORM);
  EXPECT_EQ(group_text(line, 10), "10 0 0");
  acedSSFree(ss);
}

}  // namespace

namespace {

// A block reference's extents are its block's, carried by its scale, rotation and position; one of
// a block without geometry has none.
TEST_F(DrawCommands, ABlockReferenceSpansItsBlocksEntities) {
  const double o[3] = {0, 0, 0}, tip[3] = {1, 2, 3}, at[3] = {10, 0, 0};
  for (const char16_t* name : {u"STICK", u"EMPTY"}) {
    std::vector<resbuf*> parts = {acutBuildList(RTDXF0, u"BLOCK", 2, name, 70, 0, 10, o, RTNONE)};
    if (name[0] == u'S') parts.push_back(acutBuildList(RTDXF0, u"LINE", 10, o, 11, tip, RTNONE));
    parts.push_back(acutBuildList(RTDXF0, u"ENDBLK", RTNONE));
    for (resbuf* p : parts) {
      ASSERT_EQ(acdbEntMake(p), RTNORM);
      acutRelRb(p);
    }
  }
  struct Case {
    const char16_t* block;
    double scale, rotation;
    const char* lo;
    const char* hi;
  };
  const Case cases[] = {{u"STICK", 1, 0, "10 0 0", "11 2 3"}, {u"STICK", 2, M_PI / 2, "6 0 0", "10 2 6"}, {u"EMPTY", 1, 0, "", ""}};
  for (const Case& c : cases) {
    resbuf* ins = acutBuildList(RTDXF0, u"INSERT", 2, c.block, 10, at, 41, c.scale, 42, c.scale, 43, c.scale, 50, c.rotation, RTNONE);
    ASSERT_EQ(acdbEntMake(ins), RTNORM);
    acutRelRb(ins);
    ads_name e;
    acdbEntLast(e);
    AcDbObjectId id;
    acdbGetObjectId(id, e);
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenObject(ent, id, AcDb::kForRead), Acad::eOk);
    AcDbExtents box;
    const Acad::ErrorStatus st = ent->getGeomExtents(box);
    ent->close();
    if (!*c.lo) {
      EXPECT_EQ(st, Acad::eNullEntityExtents);
      continue;
    }
    ASSERT_EQ(st, Acad::eOk);
    const double lo[3] = {box.minPoint().x + 0.0, box.minPoint().y + 0.0, box.minPoint().z + 0.0};
    const double hi[3] = {box.maxPoint().x + 0.0, box.maxPoint().y + 0.0, box.maxPoint().z + 0.0};
    EXPECT_EQ(p6(lo), c.lo) << c.scale;
    EXPECT_EQ(p6(hi), c.hi) << c.scale;
  }
}

// -IMAGE attaches an image file as a program types it, the path quoted: the definition keeps the
// path and the image's pixel size, the image lies at the point, as wide as the scale and turned by
// the rotation, and ezdxf reads both back. A file that is no image attaches nothing.
TEST_F(DrawCommands, ImageAttachesAnImageFileAsARasterImage) {
  const std::string bmp = temp_path("wall paper.bmp");
  {
    // A 40 x 20 picture of 24 bits.
    std::vector<unsigned char> file(54 + 40 * 3 * 20, 0);
    auto put32 = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) file[at + i] = (v >> (8 * i)) & 0xFF;
    };
    file[0] = 'B', file[1] = 'M';
    put32(2, uint32_t(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, 40);
    put32(22, 20);
    file[26] = 1, file[28] = 24;
    std::ofstream(bmp, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  }
  const std::string notImage = temp_path("notes.bmp");
  std::ofstream(notImage) << "no picture";
  ASSERT_EQ(ovacad_run_script(u"-image  \"" + wpath(bmp) + u"\"\n2,3\n4\n90\n"), RTNORM);
  ovacad_run_script(u"-image  \"" + wpath(notImage) + u"\"\n");
  EXPECT_NE(curDoc()->transcript().find(u"Invalid image file"), std::u16string::npos);
  const std::string dxf = temp_path("image.dxf");
  ASSERT_EQ(curDoc()->database()->dxfOut(wpath(dxf).c_str()), Acad::eOk);
  int status = -1;
  const std::string seen = run(python() + " -c \"import ezdxf,sys\n"
                                          "d=ezdxf.readfile(sys.argv[1])\n"
                                          "for i in d.modelspace().query('IMAGE'):\n"
                                          " r=lambda v:tuple(round(x,6)+0 for x in v)\n"
                                          " print(r(i.dxf.insert),r(i.dxf.u_pixel),r(i.dxf.v_pixel),r(i.dxf.image_size)[:2])\n"
                                          " print(i.image_def.dxf.filename)\" " + dxf,
                               &status);
  EXPECT_EQ(status, 0) << seen;
  // Four units wide over 40 pixels, turned by a right angle: a pixel 0.1 along y.
  EXPECT_EQ(seen, "(2.0, 3.0, 0.0) (0.0, 0.1, 0.0) (-0.1, 0.0, 0.0) (40.0, 20.0)\n" +
                      s8(wpath(bmp).c_str()) + "\n");
}

// The pixel size each header states; a truncated or foreign one states none.
TEST(ImageHeaders, PixelSizesOfTheAttachableFormats) {
  const std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                          0, 0, 1, 0x2C, 0, 0, 0, 0xC8};
  // A JPEG with an application segment before its baseline frame (precision 8, 120 rows, 300
  // columns).
  const std::vector<unsigned char> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0, 0xFF, 0xC0, 0, 11, 8, 0, 120, 1, 0x2C, 3};
  std::vector<unsigned char> tga(18, 0);
  tga[2] = 2, tga[12] = 64, tga[14] = 32, tga[16] = 24;
  struct Case {
    std::vector<unsigned char> bytes;
    bool read;
    int w, h;
  } cases[] = {{png, true, 300, 200},
               {jpeg, true, 300, 120},
               {tga, true, 64, 32},
               {std::vector<unsigned char>(png.begin(), png.end() - 1), false, 0, 0},
               {std::vector<unsigned char>(jpeg.begin(), jpeg.begin() + 12), false, 0, 0},
               {{0xFF, 0xD8, 0xFF, 0xE0, 0, 0}, false, 0, 0},  // a segment length that cannot be
               {{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, false, 0, 0}};
  for (const Case& c : cases) {
    int w = 0, h = 0;
    EXPECT_EQ(ovacad::image_pixel_size(c.bytes.data(), c.bytes.size(), w, h), c.read) << c.bytes.size();
    if (c.read) EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.w, c.h));
  }
}

}  // namespace
