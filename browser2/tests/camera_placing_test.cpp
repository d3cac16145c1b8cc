// Cameras in a drawing open in the CAD stand-in with the render host's documents and the plug-in
// started: placed by picking the eye and dragging target and field of view, turned into named
// views and back, and the drawing's view set from a camera by name.
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4ObjectManagers.h>
#include <browser2/OV4ObjectZones.h>
#include <browser2/OvCamera.h>

#include "ov4_fixture.h"
#include "scene_fixture.h"

#include <ov4_OvCamera.h>
#include <win32/user_script.h>

#include <cmath>
#include <string>

namespace {

// Fixture that runs camera commands without a user: pointer answers and dialog clicks are queued
// first, then the command consumes them, and the results are read back from the drawing. Each test
// therefore has to queue everything before it calls InsertCamera, because the call does not return
// until its prompts are answered or cancelled.
class Cameras : public scenetest::SceneObjects {
 protected:
  // The base's fatal assertions only leave the base function, hence the check before going on. The
  // custom classes are registered before the class hierarchy is built, and the plug-in is started
  // only after that, told beforehand to load without its user interface.
  void SetUp() override {
    SceneObjects::SetUp();
    if (HasFatalFailure()) return;
    open();
    COV4DocumentStorage::rxInit();
    ov4_OvCamera::rxInit(nullptr);
    acrxBuildClassHierarchy();
    // Some of these strings come back in results: 333 is the name an inserted camera gets, and 345
    // is the zone text found in its extended data.
    app_ = std::make_unique<ov4test::AppObject>(
        std::vector<std::pair<int, std::u16string>>{{333, u"New object"},
                                                    {345, u"Main zone"},
                                                    {10584, u"Camera location: "},
                                                    {10604, u"Walkabout"},
                                                    {50830, u"Target: "},
                                                    {50831, u"Field of view: "}},
        true);  // the height dialog's template
    g_pOV4->SetLoadWithoutUI(TRUE);
    g_pOV4->Start();
    doc = dynamic_cast<COV4Doc*>(g_pOV4->GetToolkitObject()->CurrentAcadDoc(nullptr));
    ASSERT_NE(doc, nullptr);
  }
  // Leftover answers are dropped first so that a failed test can't feed the next one, and the
  // plug-in object goes while the base fixture is still up.
  void TearDown() override {
    ovw::script_clear();
    app_.reset();
    SceneObjects::TearDown();
  }
  // A script that can't be queued fails the test, but the assertion returns only from this helper,
  // so the calling test runs on.
  static void answers(const std::string& text) {
    std::string error;
    ASSERT_TRUE(ovacad_queue_answers(text, error)) << error;
  }
  // Counts every entity of the current space, not just cameras, so anything a cancelled command
  // left behind would show too.
  static size_t model_count() {
    AcDbBlockTableRecord* ms = nullptr;
    EXPECT_EQ(acdbOpenObject(ms, curDoc()->database()->currentSpaceId(), AcDb::kForRead), Acad::eOk);
    const size_t n = ms->entityIds().size();
    ms->close();
    return n;
  }
  // Takes the last entry of the camera manager's list as the newest camera, so call it right after
  // an insertion. An empty list gives a null id.
  static AcDbObjectId last_camera() {
    COV4LibraryObjectManager* m = OV4ObjectManagerFor(OV4ManagerKind::Camera, curDoc());
    return m->GetObjectCount() ? m->GetObjectId(m->GetObjectCount() - 1) : AcDbObjectId();
  }
  struct Seen {
    AcGePoint3d eye, target;
    double angle = 0;
    std::u16string name;
  };
  // Copies the values out and closes the camera, so the caller holds nothing open. The string from
  // Name belongs to the caller and is freed here. If the camera can't be opened, a failure is
  // recorded and the default values are returned.
  static Seen read(AcDbObjectId id) {
    Seen s;
    ov4_OvCamera* cam = nullptr;
    EXPECT_EQ(acdbOpenObject(cam, id, AcDb::kForRead), Acad::eOk);
    if (!cam) return s;
    cam->camera(s.eye);
    cam->target(s.target);
    cam->angle(s.angle);
    WCHAR* name = nullptr;
    cam->Name(name);
    s.name = name ? name : u"";
    free(name);
    cam->close();
    return s;
  }

  // Borrowed from the toolkit in SetUp and not deleted here.
  COV4Doc* doc = nullptr;

 private:
  std::unique_ptr<ov4test::AppObject> app_;
};

TEST_F(Cameras, ThePointerThirtyDegreesOffTheTargetGivesASixtyDegreeLens) {
  ovw::script_click(IDCANCEL);  // the height dialog: the picked height stays
  const double off = 30 * M_PI / 180;
  // The last point lies 20 units from the eye, about (17.32, 10, 0), while the target lies along
  // the x axis. That is 30 degrees off the line of sight, and the lens angle is twice that, 60.
  // The moves in between must not affect the result.
  answers("point 0,0,0\nmove 3,4,0\npoint 10,0,0\nmove 1,9,0\npoint " + std::to_string(20 * std::cos(off)) + "," +
          std::to_string(20 * std::sin(off)) + ",0\n");
  const size_t before = model_count();
  COvCamera cameras;
  ASSERT_EQ(cameras.InsertCamera(nullptr), 1);
  EXPECT_EQ(ovw::script_pending(), 0u);
  EXPECT_EQ(model_count(), before + 1);
  const AcDbObjectId id = last_camera();
  const Seen s = read(id);
  EXPECT_NEAR(s.angle, 60, 1e-4);  // the pick's text has six decimals
  EXPECT_TRUE(s.target.isEqualTo({10, 0, 0}));
  EXPECT_TRUE(s.eye.isEqualTo({0, 0, 0}));
  EXPECT_EQ(s.name, u"New object");
  AcDbEntity* e = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForRead), Acad::eOk);
  // The chain belongs to the caller and is released below. Its first node holds the application
  // name, so the zone string (type 1000) is the second.
  resbuf* zone = e->xData(u"OV4_CAMERAZONE");
  e->close();
  ASSERT_NE(zone, nullptr);
  ASSERT_NE(zone->rbnext, nullptr);
  EXPECT_EQ(zone->rbnext->restype, 1000);
  EXPECT_EQ(std::u16string(zone->rbnext->resval.rstring), u"Main zone");
  acutRelRb(zone);
  EXPECT_EQ(cameras.IsWalkaboutCamera(id), 0);
  EXPECT_EQ(cameras.SetIsWalkaboutCamera(id, 1), 1);
  EXPECT_EQ(cameras.IsWalkaboutCamera(id), 1);
}

TEST_F(Cameras, CancellingEitherDragLeavesNothingBehind) {
  // The scripts cancel while the target is dragged, while the field of view is dragged, and at the
  // eye pick.
  for (const char* script : {"point 0,0,0\nmove 5,5,0\ncancel\n", "point 0,0,0\npoint 7,1,0\nmove 2,2,0\ncancel\n",
                             "cancel\n"}) {
    SCOPED_TRACE(script);
    const bool picked = script[0] == 'p';
    // The height dialog comes up only once an eye is picked. A click queued for the bare cancel
    // would stay pending and fail the last check.
    if (picked) ovw::script_click(IDCANCEL);  // the height dialog
    answers(script);
    const size_t before = model_count();
    EXPECT_EQ(COvCamera().InsertCamera(nullptr), 0);
    EXPECT_EQ(model_count(), before);
    EXPECT_EQ(ovw::script_pending(), 0u);
  }
}

// In a millimetre drawing, the height dialog's OK puts the eye at the current floor plus the view
// height: 3.0 m + 1.6 m = 4600 mm.
TEST_F(Cameras, TheEyeStandsAtTheFloorPlusTheViewHeight) {
  doc->SetScaleType(1);
  doc->SetScaleMultiplier(1);
  doc->GetViewSetupHeight(1.6);
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(curDoc(), TRUE);
  ASSERT_NE(storage, nullptr);
  ASSERT_EQ(storage->upgradeOpen(), Acad::eOk);
  storage->AddUpperFloorLevel(0.0);
  storage->AddUpperFloorLevel(3.0);
  storage->SetCurrentFloor(2);
  storage->close();
  ovw::script_click(IDOK);  // the height dialog
  const double eye[3] = {100, 200, 0};
  // The eye is passed in, so only target and field of view are answered. Both are given at z 4600
  // to be level with the raised eye: the last point is 1000 along and 1000 across, 45 degrees off,
  // which makes 90.
  answers("point 1100,200,4600\npoint 1100,1200,4600\n");
  ASSERT_EQ(COvCamera().InsertCamera(eye), 1);
  const Seen s = read(last_camera());
  EXPECT_TRUE(s.eye.isEqualTo({100, 200, 4600}));
  EXPECT_NEAR(s.angle, 90, 1e-9);
}

TEST_F(Cameras, NamedViewsAndTheDrawingsViewFollowTheCamera) {
  ovw::script_click(IDCANCEL);  // the height dialog
  // The last point is 5 across at 10 along, so the half angle has a tangent of 0.5 and the full
  // angle is about 53.13 degrees.
  answers("point 1,2,3\npoint 11,2,3\npoint 11,7,3\n");
  COvCamera cameras;
  ASSERT_EQ(cameras.InsertCamera(nullptr), 1);
  const AcDbObjectId first = last_camera();
  {
    ov4_OvCamera* cam = nullptr;
    ASSERT_EQ(acdbOpenObject(cam, first, AcDb::kForWrite), Acad::eOk);
    // Replaces the default name so that the lookup by name further down can find this camera. It
    // is closed again before the camera is saved to a view.
    cam->setName(u"CAM");
    cam->close();
  }
  const Seen was = read(first);
  ASSERT_EQ(cameras.SaveToNamedView(first, u"N"), 1);
  ASSERT_EQ(cameras.AddCameraFromAcadNamedView(u"N"), 1);
  const AcDbObjectId second = last_camera();
  // Change the second camera, then bring it back from the view.
  {
    ov4_OvCamera* cam = nullptr;
    ASSERT_EQ(acdbOpenObject(cam, second, AcDb::kForWrite), Acad::eOk);
    // Target and angle are moved off the saved values, otherwise the comparison after
    // SetToNamedView would pass even if it did nothing.
    cam->setTarget({0, 0, 0});
    cam->setAngle(20);
    cam->close();
  }
  ASSERT_EQ(cameras.SetToNamedView(second, u"N"), 1);
  const Seen back = read(second);
  EXPECT_EQ(back.name, u"N");
  EXPECT_TRUE(back.eye.isEqualTo(was.eye, 1e-9));
  EXPECT_TRUE(back.target.isEqualTo(was.target, 1e-9));
  EXPECT_NEAR(back.angle, was.angle, 1e-9);
  EXPECT_EQ(cameras.SetToNamedView(second, u"No such view"), 0);

  // The name must match in letter case here, so "cam" finds nothing.
  EXPECT_FALSE(cameras.SetAcadViewFromCamera(u"cam"));
  ASSERT_TRUE(cameras.SetAcadViewFromCamera(u"CAM"));
  resbuf target{}, lens{}, dir{};
  acedGetVar(u"TARGET", &target);
  acedGetVar(u"LENSLENGTH", &lens);
  acedGetVar(u"VIEWDIR", &dir);
  EXPECT_NEAR(target.resval.rpoint[0], was.target.x, 1e-6);
  EXPECT_NEAR(target.resval.rpoint[1], was.target.y, 1e-6);
  // The view direction runs from target to eye, so x is 1 - 11 = -10.
  EXPECT_NEAR(dir.resval.rpoint[0], was.eye.x - was.target.x, 1e-6);
  // Dividing by 360 rather than 180 halves the angle while turning it to radians: 18 / 0.5 = 36
  // for this camera.
  EXPECT_NEAR(lens.resval.rreal, 18 / std::tan(was.angle * M_PI / 360), 1e-6);

  // A line is no camera.
  const double at[3] = {0, 0, 0}, to[3] = {1, 0, 0};
  resbuf* l = acutBuildList(RTDXF0, u"LINE", 10, at, 11, to, 0);
  ASSERT_EQ(acdbEntMake(l), RTNORM);
  acutRelRb(l);
  ads_name e;
  // The line was just made, so it is the drawing's last entity.
  acdbEntLast(e);
  AcDbObjectId line;
  acdbGetObjectId(line, e);
  EXPECT_FALSE(ov4_IsOvCamera(line));
  EXPECT_EQ(cameras.SetIsWalkaboutCamera(line, 1), 0);
  EXPECT_EQ(cameras.IsWalkaboutCamera(line), 0);
  EXPECT_EQ(cameras.SaveToNamedView(line, u"L"), 0);
  EXPECT_EQ(cameras.SetToNamedView(line, u"N"), 0);

  // The drawing keeps the camera in DXF, and an outside reader sees the view.
  const std::string dxf = std::string(ov_test_sandbox()) + "/cameras.dxf";
  ASSERT_EQ(curDoc()->database()->dxfOut(ovw_windows_path(dxf).c_str()), Acad::eOk);
  int status = -1;
  const std::string seen = ov_test_run("/usr/bin/python3 -c \"import ezdxf,sys\nd=ezdxf.readfile(sys.argv[1])\n"
                                       "print(d.views.has_entry('N'))\" " + dxf, &status);
  EXPECT_EQ(status, 0) << seen;
  EXPECT_EQ(seen, "True\n");
  // Built without default contents, as a database that is to be filled by dxfIn must be.
  AcDbDatabase again(false, true);
  ASSERT_EQ(again.dxfIn(ovw_windows_path(dxf).c_str()), Acad::eOk);
  AcDbBlockTableRecord* ms = nullptr;
  ASSERT_EQ(acdbOpenObject(ms, again.currentSpaceId(), AcDb::kForRead), Acad::eOk);
  int cams = 0;
  for (AcDbObjectId id : ms->entityIds()) cams += ov4_IsOvCamera(id);
  ms->close();
  // The inserted camera and the one made from the view; the line is not counted.
  EXPECT_EQ(cams, 2);
}

}  // namespace
