// The camera, walkabout-camera and named-view commands at the command line of a drawing with the
// plug-in started: anything but a camera picked, positions moved through a named view, a camera's
// eye picked, the walkabout camera shown and hidden, moved to a camera and kept the only one of
// its kind.
#include <browser2/OV4CommandHelpers.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4Walkabout.h>
#include <browser2/OvCamera.h>
#include <browser2/Utility.h>
#include <browser2/browser2Commands.h>

#include "command_test_support.h"

#include <algorithm>

namespace {

class CameraCommands : public ov4cmd::CommandDrawing {
 protected:
  void SetUp() override {
    CommandDrawing::SetUp();
    if (HasFatalFailure()) return;
    add_strings({{90056, u"ov4_setfromautocadview"}, {90057, u"ov4_savetoautocadview"},
                 {90058, u"ov4_setaswalkaboutcamera"}, {90059, u"ov4_setfromexistingcamera"},
                 {90079, u"ov4_editcamera"}, {90084, u"ov4_pickcameraeye"}, {90085, u"ov4_pickcameratarget"},
                 {90107, u"ov4_walkaboutcameravisibility"}, {90055, u"ov4_resetwalkaboutcamera"},
                 {90092, u"ov4_DuplicateWalkaboutCamera"}, {90046, u"ov4_pickperspective"}, {10585, u"Camera target"}, {90109, u"ov4_removestraywalkaboutcameras"},
                 {50701, u"Select object"}, {70900, u"That is not a camera."}, {70901, u"Named view"},
                 {70902, u"No such view."}, {70903, u"No camera of that name."}, {70904, u"Camera name"},
                 {70905, u"New eye point"}, {70906, u"New target"}, {10586, u"Camera set from view"},
                 {10587, u"Camera saved as view"}, {10604, u"*Current view*"}, {30, u"Show"}, {31, u"Hide"},
                 {32, u"Toggle"}, {33, u" What now?"}, {70910, u"The walkabout camera is hidden."},
                 {70911, u"The walkabout camera is shown."}, {5660, u"Keep a copy"}, {333, u"Kept view"}, {1, u"Yes"}, {2, u"No"}});
    const std::pair<int, AcRxFunctionPtr> commands[] = {
        {90056, ov4_camerafromnamedview},   {90057, ov4_savetoautocadview},
        {90058, ov4_setaswalkaboutcamera},  {90059, ov4_setfromexistingcamera},
        {90079, ov4_editcamera},            {90084, ov4_pickcameraeye},
        {90085, ov4_pickcameratarget},      {90107, ov4_walkaboutcameravisibility},
        {90109, ov4_removestraywalkaboutcameras}, {90055, ov4_resetwalkaboutcamera},
        {90092, ov4_duplicatewalkaboutcamera}, {90046, ov4_ov4_PickPerspective}};
    for (const auto& [id, handler] : commands) add_command(id, handler);
  }
  void TearDown() override {
    OV4SetWalkaboutCameraMaker(nullptr);
    OV4SetCommandDialogServices(nullptr);
    CommandDrawing::TearDown();
  }
  // The cameras of model space, in drawing order.
  static std::vector<AcDbObjectId> cameras() {
    std::vector<AcDbObjectId> out;
    AcDbObjectId stopped;
    ScanAcadDocument(
        curDoc(),
        [](AcDbObjectId id, DWORD_PTR data) {
          if (ov4_IsOvCamera(id)) reinterpret_cast<std::vector<AcDbObjectId>*>(data)->push_back(id);
          return TRUE;
        },
        reinterpret_cast<DWORD_PTR>(&out), stopped);
    return out;
  }
  static std::u16string name_of(AcDbObjectId id) {
    ov4_OvCamera* c = nullptr;
    if (acdbOpenObject(c, id, AcDb::kForRead) != Acad::eOk) return u"?";
    WCHAR* name = nullptr;
    c->Name(name);
    std::u16string out = name ? name : u"";
    free(name);
    c->close();
    return out;
  }
  // A camera entity in model space, flagged as a walkabout camera or not.
  static AcDbObjectId camera(const AcGePoint3d& eye, const AcGePoint3d& target, bool flagged = false,
                             const WCHAR* name = u"Cam") {
    auto* c = new ov4_OvCamera(eye, target, 40, AcGeVector3d(0, 0, 1), name, false);
    c->setIsCurrentWalkaboutCamera(flagged ? 1 : 0);
    AcDbObjectId id;
    EXPECT_TRUE(AddEntityToDwg(c, id));
    c->close();
    return id;
  }
  static void store_as_walkabout(AcDbObjectId id) {
    COV4DocumentStorage* s = g_pOV4->GetDocumentStorageObject(curDoc(), TRUE);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->upgradeOpen(), Acad::eOk);
    s->SetWalkaboutCameraId(id);
    s->close();
  }
  struct Seen {
    AcGePoint3d eye, target;
    int visible = -1, flagged = -1;
    bool erased = false;
  };
  static Seen seen(AcDbObjectId id) {
    Seen s;
    AcDbObject* o = nullptr;
    if (acdbOpenAcDbObject(o, id, AcDb::kForRead, true) != Acad::eOk) return s;
    s.erased = o->isErased();
    if (auto* c = ov4_OvCamera::cast(o)) {
      c->camera(s.eye);
      c->target(s.target);
      c->Visible(s.visible);
      c->IsCurrentWalkaboutCamera(s.flagged);
    }
    o->close();
    return s;
  }
  static void pick(AcDbObjectId id) {
    ovw::CadAnswer answer;
    answer.kind = ovw::CadAnswer::Pick;
    answer.text = GetHandleString(id).GetString();
    ovw::script_cad_answer(answer);
  }
  static void answer_text(const std::u16string& text) {
    ovw::CadAnswer answer;
    answer.kind = ovw::CadAnswer::Text;
    answer.text = text;
    ovw::script_cad_answer(answer);
  }
};

// A light picked where a camera is wanted is said framed, and the command asks nothing more and
// changes no camera.
TEST_F(CameraCommands, OnlyCamerasArePicked) {
  const AcDbObjectId cam = camera({0, -10, 2}, {0, 0, 2});
  const AcDbObjectId lamp = light();
  for (const char16_t* command : {u"-ov4_setfromautocadview", u"-ov4_savetoautocadview", u"-ov4_setaswalkaboutcamera",
                                  u"-ov4_setfromexistingcamera", u"ov4_editcamera", u"ov4_pickcameraeye",
                                  u"ov4_pickcameratarget"}) {
    SCOPED_TRACE(utf16_to_utf8(command));
    pick(lamp);
    answer_text(u"Cam");
    const std::string printed = run(std::u16string(command) + u"\n");
    EXPECT_NE(printed.find("\n" + text(70900) + "\n"), std::string::npos) << printed;
    EXPECT_EQ(ovw::script_pending(), 1u);
    ovw::script_clear();
    EXPECT_TRUE(seen(cam).eye.isEqualTo({0, -10, 2}));
  }
}

// A camera saved as a named view gives its position to another camera set from that view (the
// view's name in any letter case); a name the drawing lacks is refused.
TEST_F(CameraCommands, PositionsTravelThroughNamedViews) {
  const AcDbObjectId from = camera({1, 2, 3}, {11, 2, 3});
  const AcDbObjectId to = camera({0, -10, 2}, {0, 0, 2});
  // The named view is made first by the host's own table, then replaced from the camera.
  AcDbViewTable* views = nullptr;
  ASSERT_EQ(curDoc()->database()->getViewTable(views, AcDb::kForWrite), Acad::eOk);
  auto* record = new AcDbViewTableRecord;
  record->setName(u"Hall");
  ASSERT_EQ(views->add(record), Acad::eOk);
  record->close();
  views->close();

  pick(from);
  answer_text(u"Hall");
  std::string printed = run(u"-ov4_savetoautocadview\n");
  EXPECT_NE(printed.find("\n" + text(10587) + " Hall\n"), std::string::npos) << printed;

  pick(to);
  answer_text(u"hall");
  printed = run(u"-ov4_setfromautocadview\n");
  EXPECT_NE(printed.find("\n" + text(10586) + " hall\n"), std::string::npos) << printed;
  EXPECT_TRUE(seen(to).eye.isEqualTo({1, 2, 3}));
  EXPECT_TRUE(seen(to).target.isEqualTo({11, 2, 3}));

  pick(to);
  answer_text(u"Porch");
  printed = run(u"-ov4_setfromautocadview\n");
  EXPECT_NE(printed.find(text(70902)), std::string::npos) << printed;
  EXPECT_EQ(printed.find(text(10586)), std::string::npos) << printed;
}

// A picked eye point moves the camera's eye; the camera takes the drawing's view's target too.
TEST_F(CameraCommands, APickedEyeKeepsTheViewsTarget) {
  const AcDbObjectId cam = camera({0, -10, 2}, {0, 0, 2});
  view->SetEyePoint(5, 5, 5);
  view->SetTarget(20, 30, 1);
  pick(cam);
  ovw::script_cad_answer({ovw::CadAnswer::Point, {3, 4, 1.5}});
  run(u"ov4_pickcameraeye\n");
  const Seen s = seen(cam);
  EXPECT_TRUE(s.eye.isEqualTo({3, 4, 1.5})) << s.eye.x << " " << s.eye.y << " " << s.eye.z;
  EXPECT_TRUE(s.target.isEqualTo({20, 30, 1})) << s.target.x << " " << s.target.y << " " << s.target.z;
}

// Each option sets the stored walkabout camera's visibility; the toggle twice gives back the
// first, and the question says the state it starts from.
TEST_F(CameraCommands, WalkaboutCameraVisibilityByOption) {
  const AcDbObjectId walk = camera({0, -10, 2}, {0, 0, 2}, true, u"Walk");
  store_as_walkabout(walk);
  struct Step {
    const char16_t* option;
    int before, after;
  } steps[] = {{u"Toggle", 1, 0}, {u"Toggle", 0, 1}, {u"Hide", 1, 0}, {u"Hide", 0, 0}, {u"Show", 0, 1}};
  for (const Step& step : steps) {
    SCOPED_TRACE(utf16_to_utf8(step.option));
    const std::string printed = run(u"-ov4_walkaboutcameravisibility\n" + std::u16string(step.option) + u"\n");
    EXPECT_NE(printed.find(text(step.before ? 70911 : 70910) + text(33) + " [Show/Hide/Toggle]: "), std::string::npos)
        << printed;
    EXPECT_EQ(seen(walk).visible, step.after);
  }
}

// Of three cameras flagged as walkabout cameras the one the storage names stays; the other two
// are erased; a camera without the flag stays too.
TEST_F(CameraCommands, StrayWalkaboutCamerasAreErased) {
  const AcDbObjectId stored = camera({0, 0, 0}, {1, 0, 0}, true);
  const AcDbObjectId stray1 = camera({0, 1, 0}, {1, 1, 0}, true);
  const AcDbObjectId stray2 = camera({0, 2, 0}, {1, 2, 0}, true);
  const AcDbObjectId plain = camera({0, 3, 0}, {1, 3, 0}, false);
  store_as_walkabout(stored);
  run(u"ov4_removestraywalkaboutcameras\n");
  EXPECT_FALSE(seen(stored).erased);
  EXPECT_EQ(seen(stored).flagged, 1);
  EXPECT_TRUE(seen(stray1).erased);
  EXPECT_TRUE(seen(stray2).erased);
  EXPECT_FALSE(seen(plain).erased);
}

// With a walkabout camera in the drawing nothing is asked: the walkabout camera takes the picked
// camera's position.
TEST_F(CameraCommands, AnExistingWalkaboutCameraIsMovedWithoutAQuestion) {
  const AcDbObjectId walk = camera({0, -10, 2}, {0, 0, 2}, true, u"Walk");
  store_as_walkabout(walk);
  const AcDbObjectId cam = camera({7, 8, 9}, {17, 8, 9});
  pick(cam);
  const std::string printed = run(u"-ov4_setaswalkaboutcamera\n");
  EXPECT_EQ(printed.find(text(5660)), std::string::npos) << printed;
  const Seen s = seen(walk);
  EXPECT_TRUE(s.eye.isEqualTo({7, 8, 9})) << s.eye.x << " " << s.eye.y << " " << s.eye.z;
  EXPECT_TRUE(s.target.isEqualTo({17, 8, 9}));
}

// The reset zooms with the walkabout camera hidden and gives it back its visibility; the
// walkabout camera then looks as the host's current view does.
TEST_F(CameraCommands, ResetKeepsTheWalkaboutCamerasVisibility) {
  const AcDbObjectId walk = camera({0, -10, 2}, {0, 0, 2}, true, u"Walk");
  store_as_walkabout(walk);
  for (int visible : {1, 0}) {
    SCOPED_TRACE(visible);
    ov4_OvCamera* c = nullptr;
    ASSERT_EQ(acdbOpenObject(c, walk, AcDb::kForWrite), Acad::eOk);
    c->setVisible(visible);
    c->close();
    const std::string printed = run(u"ov4_resetwalkaboutcamera\n");
    EXPECT_EQ(printed.find("Failed"), std::string::npos) << printed;
    EXPECT_EQ(seen(walk).visible, visible);
    EXPECT_FALSE(seen(walk).eye.isEqualTo({0, -10, 2}));
  }
}

// A camera set from another one chosen by its name in any letter case takes that camera's place;
// a name no camera has is said.
TEST_F(CameraCommands, ACameraTakesThePlaceOfOneNamed) {
  const AcDbObjectId changed = camera({0, -10, 2}, {0, 0, 2}, false, u"Front");
  // Placed as a user places a camera: the camera panel lists it.
  ASSERT_EQ(COvCamera().SendNewCameraNotifications(camera({5, 6, 7}, {15, 6, 7}, false, u"Garden")), 1);
  pick(changed);
  answer_text(u"GARDEN");
  run(u"-ov4_setfromexistingcamera\n");
  EXPECT_TRUE(seen(changed).eye.isEqualTo({5, 6, 7}));
  EXPECT_TRUE(seen(changed).target.isEqualTo({15, 6, 7}));
  pick(changed);
  answer_text(u"Porch");
  EXPECT_NE(run(u"-ov4_setfromexistingcamera\n").find("\n" + text(70903) + "\n"), std::string::npos);
}

// The copy of the walkabout camera is a camera of its own with the walkabout camera's place and,
// on the command line, the name the copy takes from it.
TEST_F(CameraCommands, TheWalkaboutCameraIsDuplicated) {
  const AcDbObjectId walk = camera({0, -10, 2}, {0, 0, 2}, true, u"Walk");
  store_as_walkabout(walk);
  run(u"-ov4_DuplicateWalkaboutCamera\n");
  const std::vector<AcDbObjectId> all = cameras();
  ASSERT_EQ(all.size(), 2u);
  const AcDbObjectId copy = all[0] == walk ? all[1] : all[0];
  EXPECT_TRUE(seen(copy).eye.isEqualTo({0, -10, 2}));
  // The copy is no walkabout camera: nothing takes it for a stray one.
  EXPECT_EQ(seen(copy).flagged, 0);
  const std::u16string name = name_of(copy);
  EXPECT_EQ(name.substr(name.size() - 4), u"Walk") << utf16_to_utf8(name);
}

BOOL special_height(int, CWnd*, double* height) {
  static int calls = 0;
  *height = ++calls % 2 ? 1.7 : 0.4;  // the eye, then the target
  return TRUE;
}

// Two picked points with their heights are the walkabout camera's eye and target.
TEST_F(CameraCommands, ThePerspectiveIsPickedWithItsHeights) {
  const AcDbObjectId walk = camera({0, -10, 2}, {0, 0, 2}, true, u"Walk");
  store_as_walkabout(walk);
  OV4CommandDialogServices services{};
  services.insertHeightDialog = special_height;
  OV4SetCommandDialogServices(&services);
  ovw::script_cad_answer({ovw::CadAnswer::Point, {1, 2, 0}});
  ovw::script_cad_answer({ovw::CadAnswer::Point, {11, 2, 0}});
  run(u"ov4_pickperspective\n");
  const Seen s = seen(walk);
  EXPECT_TRUE(s.eye.isEqualTo({1, 2, 1.7})) << s.eye.x << " " << s.eye.y << " " << s.eye.z;
  EXPECT_TRUE(s.target.isEqualTo({11, 2, 0.4})) << s.target.x << " " << s.target.y << " " << s.target.z;
}

BOOL walkabout_from_view(AcApDocument* doc, AcDbObjectId& id) {
  COV4View* view = g_pOV4->GetDocumentManager()->GetViewForDocument(doc);
  return view && COvCamera().AddCameraFromOvView(view, u"Walkabout Camera", id, TRUE) ? TRUE : FALSE;
}

// Without a walkabout camera one is made and the question asked: yes keeps a camera named for it
// where the picked camera stands, and the new walkabout camera takes that place too.
TEST_F(CameraCommands, ANewWalkaboutCameraAsksToKeepACopy) {
  OV4SetWalkaboutCameraMaker(walkabout_from_view);
  const AcDbObjectId cam = camera({7, 8, 9}, {17, 8, 9});
  pick(cam);
  ovw::script_cad_answer({ovw::CadAnswer::Keyword, {}, u"Yes"});
  const std::string printed = run(u"-ov4_setaswalkaboutcamera\n");
  EXPECT_NE(printed.find(text(5660) + " [Yes/No]: "), std::string::npos) << printed;
  std::vector<std::u16string> names;
  for (AcDbObjectId id : cameras()) {
    names.push_back(name_of(id));
    if (id != cam) EXPECT_TRUE(seen(id).eye.isEqualTo({7, 8, 9})) << utf16_to_utf8(names.back());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Cam", u"Kept view", u"Walkabout Camera"}));
}

}  // namespace
