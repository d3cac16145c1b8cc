// Cameras as the host's regeneration draws them: sizes from the viewport's height, the frame in the
// viewport's proportions, colours from the camera settings, nothing while hidden or without the UI
// plug-in; and the lens helpers.
#include "camera_test_util.h"

#include <acgirecord.h>
#include <win32/errors.h>
#include <win32/registry.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace camtest;

namespace {

std::u16string ui_module_path() { return acadtest::wpath(bin_dir() + "/camera_ui/ov4_UI18.arx"); }

// A level camera at the origin looking along x at 100 units, 60 degrees wide, up along z.
ov4_OvCamera* level_camera() {
  return new ov4_OvCamera(AcGePoint3d(0, 0, 0), AcGePoint3d(100, 0, 0), 60, AcGeVector3d(0, 0, 1), u"Hall", false);
}

class CameraDisplay : public CameraModule {
 protected:
  void SetUp() override {
    CameraModule::SetUp();
    ASSERT_TRUE(acrxLoadModule(ui_module_path().c_str(), false));
    // Every colour from its default.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kCameraSettingsKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    for (const WCHAR* v : {u"AlwaysExpandCameras", u"CameraLensColor", u"CameraLensColorEO", u"CameraLensColorRO",
                           u"CameraLensColorREO", u"CameraLensColorWalkabout", u"CameraLensColorSide",
                           u"CameraBody", u"CameraTargetColor"})
      RegDeleteValueW(key, v);
    RegCloseKey(key);
  }
  void TearDown() override {
    acrxUnloadModule(ui_module_path().c_str());
    CameraModule::TearDown();
  }

  // Appends the camera (set up by the caller) to a new drawing and regenerates it in one viewport.
  std::vector<OvDrawnPrimitive> draw(ov4_OvCamera* c, AcGePoint2d upperRight = AcGePoint2d(400, 300),
                                     double* nodeRadius = nullptr) {
    AcDbDatabase db;
    AcDbBlockTable* bt = nullptr;
    AcDbObjectId ms, id;
    db.getBlockTable(bt, AcDb::kForRead);
    bt->getAt(AcDbBlockTableRecord::kModelSpace, ms);
    bt->close();
    AcDbBlockTableRecord* btr = nullptr;
    EXPECT_EQ(acdbOpenObject(btr, ms, AcDb::kForWrite), Acad::eOk);
    EXPECT_EQ(btr->appendAcDbEntity(id, c), Acad::eOk);
    c->close();
    btr->close();
    std::vector<OvDrawnPrimitive> out;
    ovacad_regen(&db, {{2, AcGePoint2d(0, 0), upperRight}}, out);
    ov4_OvCamera* back = nullptr;
    if (nodeRadius && acdbOpenObject(back, id, AcDb::kForRead) == Acad::eOk) {
      *nodeRadius = back->GetNodeRadius();
      back->close();
    }
    return out;
  }
};

std::vector<OvDrawnPrimitive> of_colour(const std::vector<OvDrawnPrimitive>& all, int colour) {
  std::vector<OvDrawnPrimitive> out;
  for (const auto& p : all)
    if (p.color == colour) out.push_back(p);
  return out;
}

// The extent of the primitives' points along an axis.
double extent(const std::vector<OvDrawnPrimitive>& prims, int axis) {
  double lo = std::numeric_limits<double>::max(), hi = -lo;
  for (const auto& p : prims)
    for (const auto& q : p.points) lo = std::min(lo, q[axis]), hi = std::max(hi, q[axis]);
  return hi - lo;
}

std::string pt(const AcGePoint3d& p) { return acadtest::n6(p.x) + "," + acadtest::n6(p.y) + "," + acadtest::n6(p.z); }

}  // namespace

TEST_F(CameraDisplay, SizesFollowTheViewportHeightAndTheFrameItsProportions) {
  ov4_OvCamera* c = level_camera();
  c->SetSelected(1);
  double radius = 0;
  const auto drawn = draw(c, AcGePoint2d(400, 300), &radius);
  EXPECT_DOUBLE_EQ(radius, 7.5);

  // The body (colour 8): 2d across (y), 1.3d high (z), its back face d behind the eye.
  const auto body = of_colour(drawn, 8);
  std::vector<OvDrawnPrimitive> box;
  for (const auto& p : body)
    if (p.kind == "polyline" && p.points.size() == 4) box.push_back(p);
  ASSERT_EQ(box.size(), 6u);
  EXPECT_NEAR(extent(box, 1), 15, 1e-9);
  EXPECT_NEAR(extent(box, 2), 9.75, 1e-9);
  EXPECT_NEAR(extent(box, 0), 3.75, 1e-9);
  EXPECT_EQ(body.size(), 2u + 6u + 4u);  // barrel sides, box, two barrel ends of two arcs each

  // The frame stands on the chord of the lens arc (100 from the eye, 30 degrees either side), as
  // high as the 400 by 300 viewport's proportions make it: 100 * 0.75.
  const auto frame = of_colour(drawn, 2);
  ASSERT_EQ(frame.size(), 6u);  // two uprights, two arcs, two side triangles
  EXPECT_EQ(frame[0].kind, "polyline");
  EXPECT_EQ(pt(frame[0].points[0]), "86.6025,-50,37.5");
  EXPECT_EQ(pt(frame[0].points[1]), "86.6025,-50,-37.5");
  EXPECT_EQ(frame[2].kind, "arc");
  // The arcs' middles lie as far from the eye as the frame's corners.
  EXPECT_NEAR(frame[2].points[1].distanceTo(AcGePoint3d()), frame[2].points[0].distanceTo(AcGePoint3d()), 1e-9);
  // The edge at the arc's end point again, in the side colour.
  const auto side = of_colour(drawn, 3);
  ASSERT_EQ(side.size(), 1u);
  EXPECT_EQ(pt(side[0].points[0]) + " " + pt(side[0].points[1]), "86.6025,50,37.5 86.6025,50,-37.5");

  // Three rings on the target, each as two arcs.
  const auto rings = of_colour(drawn, 1);
  ASSERT_EQ(rings.size(), 6u);
  std::vector<double> radii;
  for (const auto& r : rings) radii.push_back(r.points[0].distanceTo(AcGePoint3d(100, 0, 0)));
  EXPECT_EQ(radii, (std::vector<double>{3.75, 3.75, 2.8125, 2.8125, 1.875, 1.875}));
}

TEST_F(CameraDisplay, ExpandingAndColoursFollowTheSelectionAndTheSettings) {
  struct Case {
    const char* what;
    int selected, always, override, environment, walkabout;
    int frameColour, bodyColour;  // 0: no frame
    bool rings;
  } cases[] = {
      {"unselected", 0, 0, 0, 0, 0, 0, 8, false},
      {"unselected, always expanded", 0, 1, 0, 0, 0, 2, 8, true},
      {"selected", 1, 0, 0, 0, 0, 2, 8, true},
      {"environment override", 1, 0, 0, 1, 0, 1, 8, true},
      {"settings override", 1, 0, 1, 0, 0, 4, 8, true},
      {"both overrides", 1, 0, 1, 1, 0, 5, 8, true},
      {"walkabout with overrides", 1, 0, 1, 1, 1, 6, 6, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    WriteCameraSetting(u"AlwaysExpandCameras", DWORD(k.always));
    ov4_OvCamera* c = level_camera();
    c->SetSelected(k.selected);
    c->setOverride(k.override);
    c->setEnvironmentOverride(k.environment);
    c->setIsCurrentWalkaboutCamera(k.walkabout);
    const auto drawn = draw(c);
    // The frame's six primitives (and the side edge in 3) only when expanded.
    EXPECT_EQ(of_colour(drawn, 3).size(), k.frameColour ? 1u : 0u);
    if (k.frameColour && k.frameColour != k.bodyColour && k.frameColour != 1) EXPECT_EQ(of_colour(drawn, k.frameColour).size(), 6u);
    EXPECT_EQ(of_colour(drawn, k.bodyColour).size(), 12u + (k.frameColour == k.bodyColour ? 6u : 0u));
    // Rings in the target colour (red, as the environment override's frame).
    EXPECT_EQ(of_colour(drawn, 1).size(), (k.rings ? 6u : 0u) + (k.frameColour == 1 ? 6u : 0u));
  }
  // Only the low 16 bits of a setting count.
  WriteCameraSetting(u"AlwaysExpandCameras", 0);
  WriteCameraSetting(u"CameraLensColor", 0x10007);
  ov4_OvCamera* c = level_camera();
  c->SetSelected(1);
  EXPECT_EQ(of_colour(draw(c), 7).size(), 6u);
}

TEST_F(CameraDisplay, NothingWhileHiddenOrWithoutTheUiPlugInAndNoFrameWithoutADirectionOrAnArea) {
  for (int which = 0; which < 3; ++which) {
    ov4_OvCamera* c = level_camera();
    c->SetSelected(1);
    if (which == 0) c->SetDormant(1);
    if (which == 1) c->setInternallyDisabled(1);
    if (which == 2) c->setVisible(0);
    double radius = 0;
    EXPECT_TRUE(draw(c, AcGePoint2d(400, 300), &radius).empty()) << which;
    EXPECT_EQ(radius, 2.0) << which;  // not drawn, not sized
  }
  ASSERT_TRUE(acrxUnloadModule(ui_module_path().c_str()));
  {
    ov4_OvCamera* c = level_camera();
    c->SetSelected(1);
    EXPECT_TRUE(draw(c).empty());
  }
  ASSERT_TRUE(acrxLoadModule(ui_module_path().c_str(), false));
  // The eye on the target, or a viewport without width: the body alone, all of it finite.
  for (int which = 0; which < 2; ++which) {
    ov4_OvCamera* c = which == 0 ? new ov4_OvCamera(AcGePoint3d(5, 5, 5), AcGePoint3d(5, 5, 5), 60,
                                                    AcGeVector3d(0, 0, 1), nullptr, false)
                                 : level_camera();
    c->SetSelected(1);
    const auto drawn = draw(c, which == 0 ? AcGePoint2d(400, 300) : AcGePoint2d(0, 300));
    EXPECT_EQ(of_colour(drawn, 2).size() + of_colour(drawn, 3).size(), 0u) << which;
    EXPECT_EQ(of_colour(drawn, 8).size(), 12u) << which;
    for (const auto& p : drawn)
      for (const auto& q : p.points) EXPECT_TRUE(std::isfinite(q.x + q.y + q.z)) << which;
  }
}

TEST(CameraLens, AnglesLensesArcAndSickCameras) {
  EXPECT_NEAR(ov4_OvCamera::LensToAngle(50), 39.5978, 1e-4);
  EXPECT_NEAR(ov4_OvCamera::LensToAngle(18), 90, 1e-12);
  EXPECT_NEAR(ov4_OvCamera::AngleToLens(90), 18, 1e-12);

  // An up vector along the view direction: the arc's normal is the up vector turned (z, x, y).
  ov4_OvCamera down(AcGePoint3d(0, 0, 10), AcGePoint3d(0, 0, 0), 40, AcGeVector3d(0, 0, 1), nullptr, false);
  EXPECT_EQ(pt(AcGePoint3d() + down.lensArc().normal()), "1,0,0");
  EXPECT_NEAR(down.lensArc().radius(), 10, 1e-12);

  ov4_OvCamera sick(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 0, 0), 40, AcGeVector3d(0, 0, 1), nullptr, false);
  sick.FixSickCamera();
  AcGePoint3d t;
  sick.target(t);
  EXPECT_EQ(pt(t), "0,0,500");
  down.FixSickCamera();
  down.target(t);
  EXPECT_EQ(pt(t), "0,0,0");
}
