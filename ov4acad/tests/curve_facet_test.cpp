// Curve faceting through the real face reader on drawings ezdxf writes (segments per circle from
// FACETRES and an entity's own resolution, arc pieces, walls, mitred joints and caps, the closed
// square, layers of a tall cylinder, a 2D and a lightweight polyline alike, polyfaces left to the
// reader), and the entry called directly on curves without a surface or with values that are not
// numbers.
#include "acad_test_util.h"
#include <windows.h>
#include "aced.h"
#include "ov3/document.h"
#include "ov4acad/curve_facet.h"
#include "ov4acad/face_mesh.h"
#include "ov4acad/model_load.h"
#include "recorded_meshes.h"
#include "translate_pass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <array>
#include <cstring>
#include <set>

using namespace acadtest;

namespace {

using Mesh = ov4test::RecordedMesh;
constexpr auto record = ov4test::record_mesh;

bool has_point(const Mesh& m, double x, double y, double z) {
  for (const auto& p : m.points)
    if (std::fabs(p[0] - x) < 1e-9 && std::fabs(p[1] - y) < 1e-9 && std::fabs(p[2] - z) < 1e-9) return true;
  return false;
}

class CurveFaceting : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    db = acdbHostApplicationServices()->workingDatabase();
    doc = ov_open_document();
    ASSERT_NE(doc, nullptr);
    ov4test::g_recorded = &meshes;
    ac_set_toolkit_request(1);
  }
  void TearDown() override {
    ac_set_toolkit_request(0);
    ov4test::g_recorded = nullptr;
    ov_close_document(doc);
  }
  // Loads the case's drawing into a fresh document and facets all of it through the pipeline and
  // the reader, at scale 1 with the model origin left at 0.
  void load(const std::string& args) {
    meshes.clear();
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    db = acdbHostApplicationServices()->workingDatabase();
    const std::string dxf = temp_path("curves.dxf");
    int status = -1;
    const std::string out = run(python() + " " + data_dir() + "/curve_entities.py " + dxf + " " + args, &status);
    ASSERT_EQ(status, 0) << out;
    ASSERT_EQ(db->dxfIn(wpath(dxf).c_str()), Acad::eOk) << s8(db->lastErrorMessage());
    ov_wipe_document(doc);
    ov4test::start_pass(doc, ctx, 1, 0);
    const double id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(ctx.transform, id, sizeof id);
    ac_set_vertex_transform(id);
    ASSERT_EQ(acedSSGet(u"X", nullptr, nullptr, nullptr, ctx.pipeline_set), RTNORM);
    ctx.flags |= OV4_CTX_PIPELINE_SET;
    EXPECT_EQ(ac_facet_selection(&ctx, record), 1);
    acedSSFree(ctx.pipeline_set);
  }
  AcDbDatabase* db = nullptr;
  _OV3_DOCUMENT* doc = nullptr;
  ac_translate_ctx ctx{};
  std::vector<Mesh> meshes;
};

// Ring points of a flat circle (its mesh: the centre and the ring) from FACETRES and key 3028;
// pieces of a 90-degree arc segment at 16 a circle (a wall of two triangles each).
TEST_F(CurveFaceting, SegmentsPerCircleAndArcPieces) {
  const struct {
    const char* args;
    size_t points, triangles;
  } cases[] = {
      {"circle 0.5", 17, 16}, {"circle 10", 81, 80},       {"circle 0.1", 17, 16},
      {"circle 0.5 2", 5, 4}, {"circle 0.5 100000", 1025, 1024}, {"bulge 0.41421356237", 0, 8}, {"bulge 1e-6", 0, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    load(c.args);
    ASSERT_EQ(meshes.size(), 1u);
    if (c.points) {
      EXPECT_EQ(meshes[0].points.size(), c.points);
    }
    EXPECT_EQ(meshes[0].tris.size(), c.triangles);
  }
}

// Walls, joints, caps and layers, each a drawing of one curve.
TEST_F(CurveFaceting, WallsJointsCapsAndLayers) {
  const struct {
    const char* args;
    size_t triangles;
  } cases[] = {
      // Without width only the left wall: two triangles.
      {"wall", 2},
      // Bands above and below (4 + 4), walls (4 + 4), caps at the two ends (4); a mitred joint
      // shares its points and has no cap.
      {"turn 90", 20},
      // Turning back by 170 degrees: no mitre, caps at the joint too.
      {"turn 170", 24},
      // A flat band of four segments.
      {"square", 8},
      // Three layers of wall (two triangles a segment each) and the two disks, 16 segments.
      {"cylinder", 3 * 32 + 2 * 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    load(c.args);
    ASSERT_EQ(meshes.size(), 1u);
    const Mesh& m = meshes[0];
    EXPECT_EQ(m.tris.size(), c.triangles);
    for (const auto& t : m.tris)
      for (int32_t i : t) EXPECT_LT(size_t(i), m.points.size());
    const std::string what = c.args;
    if (what == "turn 90") {
      // The outer and the inner corner of the joint, at both heights.
      for (double z : {0.0, 1.0}) {
        EXPECT_TRUE(has_point(m, 4.5, -0.5, z));
        EXPECT_TRUE(has_point(m, 3.5, 0.5, z));
      }
    } else if (what == "square") {
      // Mitred at all four corners: only the eight corner points, the first corner's among them.
      std::set<std::pair<double, double>> corners;
      for (const auto& p : m.points) corners.insert({std::round(p[0] * 1e6) / 1e6, std::round(p[1] * 1e6) / 1e6});
      const std::set<std::pair<double, double>> want = {{-0.5, -0.5}, {4.5, -0.5}, {4.5, 4.5}, {-0.5, 4.5},
                                                        {0.5, 0.5},   {3.5, 0.5},  {3.5, 3.5}, {0.5, 3.5}};
      EXPECT_EQ(corners, want);
    } else if (what == "cylinder") {
      EXPECT_EQ(m.points.size(), size_t(16 * 4 + 2));
      double top = 0;
      for (const auto& p : m.points) top = std::max(top, p[2]);
      EXPECT_EQ(top, 25.0);
    }
  }
}

// A 2D polyline meshes as the lightweight one of the same vertices (its spline control vertex
// left out); a polyface mesh is left to the reader's faces.
TEST_F(CurveFaceting, TwoDimensionalPolylinesMatchLightweightOnesAndPolyfacesKeepTheirFaces) {
  load("twins");
  ASSERT_EQ(meshes.size(), 2u);
  EXPECT_EQ(meshes[0].tris, meshes[1].tris);
  ASSERT_EQ(meshes[0].points.size(), meshes[1].points.size());
  for (size_t i = 0; i < meshes[0].points.size(); ++i)
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(meshes[0].points[i][a], meshes[1].points[i][a], 1e-9) << i;
  EXPECT_GT(meshes[0].tris.size(), 20u);
  load("polyface");
  ASSERT_EQ(meshes.size(), 1u);
  EXPECT_EQ(meshes[0].tris.size(), 2u);
}

// Called directly: a flat line without width gives a mesh without vertices; a flat arc, a circle
// of radius 0 and polylines with values that are not numbers are taken with nothing made; a line
// is never offered.
TEST_F(CurveFaceting, TakenWithoutGeometry) {
  const double a[3] = {0, 0, 0}, b[3] = {4, 0, 0}, nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    resbuf* entity;
    int meshes;  // -1: a mesh without vertices
  };
  ov4test::start_pass(doc, ctx, 1, 0);
  const Case cases[] = {
      {"flat line", acutBuildList(RTDXF0, u"LWPOLYLINE", 90, 2, 70, 0, 10, a, 10, b, 0), -1},
      {"flat arc", acutBuildList(RTDXF0, u"ARC", 10, a, 40, 1.0, 50, 0.0, 51, 90.0, 0), 0},
      {"radius 0", acutBuildList(RTDXF0, u"CIRCLE", 10, a, 40, 0.0, 39, 5.0, 0), 0},
      {"bulge", acutBuildList(RTDXF0, u"LWPOLYLINE", 90, 2, 70, 0, 10, a, 42, nan, 10, b, 0), 0},
      {"width", acutBuildList(RTDXF0, u"LWPOLYLINE", 90, 2, 70, 0, 39, 1.0, 10, a, 40, inf, 10, b, 0), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    meshes.clear();
    ASSERT_EQ(acdbEntMake(c.entity), RTNORM);
    acutRelRb(c.entity);
    ASSERT_EQ(acdbEntLast(ctx.entity), RTNORM);
    ctx.entity_data = acdbEntGet(ctx.entity);
    EXPECT_EQ(ac_facet_curve_entity(&ctx, record, 1), 0);  // a line's kind code
    EXPECT_EQ(ac_facet_curve_entity(&ctx, record, 2), 1);
    ac_release_entity(&ctx);
    if (c.meshes < 0) {
      ASSERT_EQ(meshes.size(), 1u);
      EXPECT_TRUE(meshes[0].points.empty());
      EXPECT_TRUE(meshes[0].tris.empty());
    } else {
      EXPECT_EQ(meshes.size(), size_t(c.meshes));
    }
  }
}

// By type: AEC objects are left to the custom-object pass (taken here, nothing made), polygon and
// polyface meshes and other kinds to the reader's faces.
TEST_F(CurveFaceting, TypesOfferedByTheirNames) {
  ov4test::start_pass(doc, ctx, 1, 0);
  const struct {
    resbuf* data;
    int taken;
  } cases[] = {
      {acutBuildList(RTDXF0, u"AEC_WALL", 0), 1},
      {acutBuildList(RTDXF0, u"AEC", 0), 0},
      {acutBuildList(RTDXF0, u"POLYLINE", 70, 16, 0), 0},
      {acutBuildList(RTDXF0, u"POLYLINE", 70, 64, 0), 0},
      {acutBuildList(RTDXF0, u"3DFACE", 0), 0},
  };
  for (const auto& c : cases) {
    ctx.entity_data = c.data;
    EXPECT_EQ(ac_facet_curve_entity(&ctx, record, 2), c.taken) << s8(c.data->resval.rstring);
    ac_release_entity(&ctx);
  }
  EXPECT_TRUE(meshes.empty());
}

// Radius 1 and thickness 25 keep their 3 layers; layers are capped so that no circle or arc
// reaches past 32-bit vertex indices.
TEST(CurveLayers, CapKeepsTheVertexCountWithin32Bits) {
  EXPECT_EQ(ac_curve_segments_from_facetres(0.5), 16);
  EXPECT_EQ(ac_curve_segments_from_facetres(10), 80);
  EXPECT_EQ(ac_curve_segments_from_facetres(-3), 16);
  EXPECT_EQ(ac_curve_segments_from_facetres(std::numeric_limits<double>::quiet_NaN()), 16);
  EXPECT_EQ(ac_curve_segments_from_facetres(1e300), 80);
  for (int64_t a : {4, 16, 80, 1000000}) {
    const int64_t cap = ac_curve_layer_cap(a);
    EXPECT_GE(cap, 1);
    EXPECT_LE(a * (cap + 1) + 2, int64_t(INT32_MAX)) << a;
    EXPECT_LE((a + 1) * (cap + 1), int64_t(INT32_MAX)) << a;
    EXPECT_GT((a + 1) * (cap + 3), int64_t(INT32_MAX)) << a;  // not needlessly small
  }
}

}  // namespace
