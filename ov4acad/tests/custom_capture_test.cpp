// The custom-object capture: face lists walked and checked, shells and grids turned into meshes,
// the traits' colour and layer in the entity's properties, pushed model transforms; and the pass
// over a drawing of the AEC test module's objects (at the top, in blocks, in a dome light source
// insert, of another case), with its progress.
#include "acad_test_util.h"
#include <windows.h>
#include "aced.h"
#include "ov3/document.h"
#include "ov4acad/custom_capture.h"
#include "ov4acad/face_mesh.h"
#include "ov4acad/model_load.h"
#include "recorded_meshes.h"
#include "translate_pass.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

using namespace acadtest;

namespace {

using Mesh = ov4test::RecordedMesh;
constexpr auto record = ov4test::record_mesh;

std::vector<std::pair<int, float>>* g_progress = nullptr;
int note_progress(intptr_t, int code, float fraction) {
  if (g_progress) g_progress->push_back({code, fraction});
  return 1;
}

class Capture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    db = acdbHostApplicationServices()->workingDatabase();
    ASSERT_EQ(acdbRegApp(u"Orvista3"), RTNORM);
    doc = ov_open_document();
    ASSERT_NE(doc, nullptr);
    ov4test::g_recorded = &meshes;
    g_progress = &progress;
    ac_set_toolkit_request(1);
    ac_set_translate_cb(note_progress);
    ov4test::start_pass(doc, ctx, 1, 0);
    const double id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(ctx.transform, id, sizeof id);
    ac_set_vertex_transform(id);
    ctx.mesh_callback = record;
  }
  void TearDown() override {
    ac_set_toolkit_request(0);
    ac_set_translate_cb(nullptr);
    ov4test::g_recorded = nullptr;
    g_progress = nullptr;
    ov_close_document(doc);
  }
  AcDbDatabase* db = nullptr;
  _OV3_DOCUMENT* doc = nullptr;
  ac_translate_ctx ctx{};
  std::vector<Mesh> meshes;
  std::vector<std::pair<int, float>> progress;
};

const double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Face lists: plain triangles, tessellated polygons and holes; an entry that is too short, names
// a point the shell lacks or runs past the list drops the whole shell without reading outside it.
TEST_F(Capture, FaceListsAreWalkedAndChecked) {
  const AcGePoint3d pts[7] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 2, 0}, {2, 2, 0}};
  struct Case {
    std::vector<int32_t> list;
    uint32_t points;
    int answer;
    int triangles;  // -1: nothing reaches the callback
  };
  const Case cases[] = {
      {{4, 0, 1, 2, 3}, 4, 1, 2},
      {{3, 0, 1, 2, 3, 2, 3, 0}, 4, 1, 2},
      {{4, 0, 1, 2, 3, -3, 4, 5, 6}, 7, 1, 7},  // a square around a triangular hole: V + 2H - 2
      {{3, 5, 5, 6}, 7, 1, 0},
      {{2, 0, 1}, 4, 0, -1},
      {{3, 0, 1, 9}, 4, 0, -1},
      {{3, 0, 1, -2}, 4, 0, -1},
      {{5, 0, 1, 2}, 4, 0, -1},
      {{4, 0, 1, 2, 3, -3, 4, 5}, 7, 0, -1},  // a hole running past the list
      {{3, 0, 1, 2}, 2, 0, -1},               // fewer than 3 points
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.list));
    meshes.clear();
    // The list in a block of its own size, so that a read past it is caught.
    std::vector<int32_t> list(c.list);
    EXPECT_EQ(ac_shell_to_face_mesh(&ctx, kIdentity, c.points, pts, uint32_t(list.size()), list.data()), c.answer);
    if (c.triangles < 0) {
      EXPECT_TRUE(meshes.empty());
      continue;
    }
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0].tris.size(), size_t(c.triangles));
  }
  int64_t length = 0;
  int32_t loops = 0;
  const int32_t hole[8] = {4, 0, 1, 2, 3, -3, 4, 5};
  const int32_t with_hole[9] = {4, 0, 1, 2, 3, -3, 4, 5, 6};
  EXPECT_EQ(ac_face_list_entry(with_hole, 9, 7, &length, &loops), AC_FACE_POLYGON);
  EXPECT_EQ(length, 9);
  EXPECT_EQ(loops, 2);
  EXPECT_EQ(ac_face_list_entry(hole, 8, 7, &length, &loops), AC_FACE_INVALID);
}

// A grid's pole row gives no triangle with a repeated index, two a cell elsewhere.
TEST_F(Capture, GridRowsOfOnePointCollapse) {
  AcGePoint3d pts[12];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) pts[r * 4 + c] = r == 0 ? AcGePoint3d(0, 0, 5) : AcGePoint3d(c, r, 5);
  EXPECT_EQ(ac_grid_to_face_mesh(&ctx, kIdentity, 3, 4, pts), 0);
  ASSERT_EQ(meshes.size(), 1u);
  EXPECT_EQ(meshes[0].tris.size(), 3u + 6u);
  for (const auto& t : meshes[0].tris) EXPECT_TRUE(t[0] != t[1] && t[1] != t[2] && t[0] != t[2]);
  meshes.clear();
  EXPECT_EQ(ac_grid_to_face_mesh(&ctx, kIdentity, 1, 2, pts), 0);
  EXPECT_TRUE(meshes.empty());
}

// Colour and layer settings reach the entity's properties: a by-layer colour keeps the material
// even under assignment by colour, a layer re-resolves it, a colour of its own writes its nearest
// index.
TEST_F(Capture, TraitsWriteColourAndLayerIntoTheProperties) {
  CMyCustomWorldDraw draw;
  draw.setCaptureContext(&ctx);
  AcGiSubEntityTraits& traits = draw.subEntityTraits();
  EXPECT_EQ(traits.color(), 5);
  EXPECT_EQ(draw.isA(), nullptr);
  auto* sentinel = reinterpret_cast<ac_material_entry*>(&ctx);
  ctx.material = sentinel;
  ctx.properties.material_assignment = OV4_MATERIAL_BY_COLOUR;
  traits.setColor(256);
  EXPECT_EQ(ctx.properties.colour_index, 256);
  EXPECT_EQ(ctx.material, sentinel);
  traits.setTrueColor(AcCmEntityColor(250, 5, 5));
  EXPECT_EQ(ctx.properties.colour_index, 1);
  AcDbLayerTable* t = nullptr;
  ASSERT_EQ(db->getLayerTable(t, AcDb::kForWrite), Acad::eOk);
  auto* rec = new AcDbLayerTableRecord;
  rec->setName(u"Walls");
  AcDbObjectId layer;
  ASSERT_EQ(t->add(layer, rec), Acad::eOk);
  rec->close();
  t->close();
  traits.setLayer(layer);
  EXPECT_EQ(std::u16string(ctx.properties.layer_name), u"Walls");
  EXPECT_NE(ctx.material, sentinel);
}

// A shell drawn after a pushed model transform arrives through it, in both drawings; after the
// pop it does not.
TEST_F(Capture, PushedTransformsMoveLaterShells) {
  const AcGePoint3d pts[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const Adesk::Int32 list[4] = {3, 0, 1, 2};
  AcGeMatrix3d move;
  move.setToTranslation(AcGeVector3d(5, 0, 0));
  CMyCustomWorldDraw world;
  world.setCaptureContext(&ctx);
  CMyCustomViewportDraw viewport;
  viewport.setCaptureContext(&ctx);
  for (AcGiGeometry* g : {static_cast<AcGiGeometry*>(&world.geometry()), static_cast<AcGiGeometry*>(&viewport.geometry())}) {
    meshes.clear();
    g->pushModelTransform(move);
    g->shell(3, pts, 4, list);
    g->popModelTransform();
    g->shell(3, pts, 4, list);
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[0].min(0), 5);
    EXPECT_EQ(meshes[1].min(0), 0);
  }
}

// The pass over the test module's objects.
class CapturePass : public Capture {
 protected:
  void SetUp() override {
    Capture::SetUp();
    module = wpath(std::string(OV4_AEC_MODULE_DIR) + "/AecTestObjects.arx");
    ASSERT_EQ(acedArxLoad(module.c_str()), RTNORM);
  }
  void TearDown() override {
    // The objects go with their drawing before their classes go with the module.
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    EXPECT_EQ(acedArxUnload(module.c_str()), RTNORM);
    Capture::TearDown();
  }
  AcDbEntity* make(const char16_t* cls) {
    AcRxClass* c = acrxFindClass(cls);
    EXPECT_NE(c, nullptr);
    return c ? AcDbEntity::cast(static_cast<AcRxObject*>(c->create())) : nullptr;
  }
  AcDbObjectId block(const char16_t* name, const AcGePoint3d& base) {
    AcDbBlockTable* bt = nullptr;
    EXPECT_EQ(db->getBlockTable(bt, AcDb::kForWrite), Acad::eOk);
    auto* rec = new AcDbBlockTableRecord;
    rec->setName(name);
    AcDbObjectId id;
    EXPECT_EQ(bt->add(id, rec), Acad::eOk);
    EXPECT_EQ(rec->setOrigin(base), Acad::eOk);
    rec->close();
    bt->close();
    return id;
  }
  void add(AcDbObjectId owner, AcDbEntity* e) {
    AcDbBlockTableRecord* rec = nullptr;
    ASSERT_EQ(acdbOpenObject(rec, owner, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(rec->appendAcDbEntity(e), Acad::eOk);
    e->close();
    rec->close();
  }
  AcDbEntity* insert(AcDbObjectId block, const AcGePoint3d& at) {
    auto* ref = new AcDbBlockReference;
    ref->setBlockTableRecord(block);
    ref->setPosition(at);
    return ref;
  }
  AcDbObjectId modelSpace() {
    AcDbBlockTable* bt = nullptr;
    EXPECT_EQ(db->getBlockTable(bt, AcDb::kForRead), Acad::eOk);
    AcDbObjectId ms;
    bt->getAt(AcDbBlockTableRecord::kModelSpace, ms);
    bt->close();
    return ms;
  }
  int pass() {
    EXPECT_EQ(acedSSGet(u"X", nullptr, nullptr, nullptr, ctx.pass_set), RTNORM);
    const int r = ac_capture_custom_objects(&ctx);
    acedSSFree(ctx.pass_set);
    return r;
  }
  std::u16string module;
};

TEST_F(CapturePass, AecObjectsAreCapturedAtTheTopAndInsideBlocks) {
  EXPECT_EQ(ac_aec_application_loaded(), 1);
  const AcDbObjectId ms = modelSpace();
  AcDbEntity* wall = make(u"AecTestWall");
  ASSERT_NE(wall, nullptr);
  wall->setColorIndex(3);
  add(ms, wall);
  const AcDbObjectId b1 = block(u"B1", {10, 0, 0});
  add(b1, make(u"AecTestWall"));
  add(ms, insert(b1, {0, 0, 0}));
  const AcDbObjectId inner = block(u"Inner", {0, 0, 0}), outer = block(u"Outer", {0, 0, 0});
  add(inner, make(u"AecTestWall"));
  add(outer, insert(inner, {0, 50, 0}));
  add(ms, insert(outer, {100, 0, 0}));
  const AcDbObjectId dome = block(u"OV3_LT_DOMESOURCE", {0, 0, 0});
  add(dome, make(u"AecTestWall"));
  add(ms, insert(dome, {0, 0, 200}));
  add(ms, make(u"AECTestOther"));
  add(ms, make(u"AecTestSlab"));

  EXPECT_EQ(pass(), 1);
  ASSERT_EQ(meshes.size(), 4u);
  // The top wall: a face with a hole, its colour from its own setting.
  EXPECT_NEAR(meshes[0].area(), 16 - 1, 1e-9);
  EXPECT_EQ(meshes[0].colour, 3);
  EXPECT_EQ(meshes[0].min(0), 0);
  // In the block whose base is (10, 0, 0): moved by -10 in x.
  EXPECT_NEAR(meshes[1].area(), 15, 1e-9);
  EXPECT_EQ(meshes[1].min(0), -10);
  // Through both inserts.
  EXPECT_EQ(meshes[2].min(0), 100);
  EXPECT_EQ(meshes[2].min(1), 50);
  // The slab's viewport mesh: its pole row gives 3 triangles, the other row of cells 6.
  EXPECT_EQ(meshes[3].tris.size(), 9u);
  EXPECT_EQ(meshes[3].colour, 6);
  EXPECT_EQ(meshes[3].min(2), 5);
}

// Toolkit progress: 300, then 301 before entities 0-63, 64 and 96 of a 100-entity set, then 302;
// a one-entity set reports 1.0; without AEC objects the pass answers 1 and captures nothing.
TEST_F(CapturePass, ProgressOfThePass) {
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {1, 1, 0};
  struct Case {
    int entities;
    size_t reports;
  };
  for (const Case& k : {Case{1, 3}, Case{100, 1 + 66 + 1}}) {
    SCOPED_TRACE(k.entities);
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    db = acdbHostApplicationServices()->workingDatabase();
    for (int i = 0; i < k.entities; ++i) {
      resbuf* l = acutBuildList(RTDXF0, u"3DFACE", 10, a, 11, b, 12, c, 13, c, 0);
      ASSERT_EQ(acdbEntMake(l), RTNORM);
      acutRelRb(l);
    }
    progress.clear();
    meshes.clear();
    EXPECT_EQ(pass(), 1);
    EXPECT_TRUE(meshes.empty());
    ASSERT_EQ(progress.size(), k.reports);
    EXPECT_EQ(progress.front(), std::make_pair(300, 0.0f));
    EXPECT_EQ(progress.back(), std::make_pair(302, 1.0f));
    for (size_t i = 1; i + 1 < progress.size(); ++i) EXPECT_EQ(progress[i].first, 301) << i;
    if (k.entities == 1) {
      EXPECT_EQ(progress[1].second, 1.0f);
    } else {
      EXPECT_FLOAT_EQ(progress[64].second, 63.0f / 99.0f);
      EXPECT_FLOAT_EQ(progress[65].second, 64.0f / 99.0f);
      EXPECT_FLOAT_EQ(progress[66].second, 96.0f / 99.0f);
    }
  }
}

}  // namespace
