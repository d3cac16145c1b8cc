// The walkabout manager panel over a drawing open in the CAD stand-in, made from the English
// resource library's template: its navigation buttons move the drawing's view by the stored step
// values in each mode, its layout follows the width and the navigation group, a parallel view
// disables only up and down, a quick click leaves the moving flag clear, and its section holder
// shows the analysis section exactly in display mode 4 and restores the stored open states.
#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4LayoutControl.h>
#include <browser2/OV4RaytraceManagerRenderingProgressSection.h>
#include <browser2/OV4RenderPreviewManager.h>
#include <browser2/OV4RenderPreviewManagerSectionHolder.h>
#include <browser2/OV4View.h>
#include <nkt/registry.h>

#include "ov4_OvCamera.h"
#include "ov4_fixture.h"
#include "scene_fixture.h"

#include <win32/clock.h>
#include <win32/user_script.h>

#include <array>
#include <memory>

namespace {

using M = COV4RenderPreviewManager;

class PlugInToolkit : public COv4AcToolkit {
 public:
  COv4AcDoc* AllocateNewDocument() override { return new COV4Doc; }
};

// A holder whose five rows all have a section (each on the progress section's template), so that
// the showing, hiding and restoring of every row can be seen.
class FullHolder : public COV4RenderPreviewManagerSectionHolder {
 protected:
  COV4RaytraceManagerSection* MakeSection(int) override { return new COV4RaytraceManagerRenderingProgressSection(nullptr); }
};
bool g_fullHolder = false;

class TestPanel : public COV4RenderPreviewManager {
 protected:
  COV4RenderPreviewManagerSectionHolder* MakeSectionHolder() override {
    return g_fullHolder ? new FullHolder : COV4RenderPreviewManager::MakeSectionHolder();
  }
};

class WalkaboutManager : public scenetest::SceneObjects {
 protected:
  void SetUp() override {
    scenetest::SceneObjects::SetUp();
    ovw::clock_set_test_mode(true);
    drawing = open();
    app = std::make_unique<ov4test::AppObject>(std::vector<std::pair<int, std::u16string>>{
        {25050, u"Wireframe"}, {25051, u"Shaded"}, {25052, u"Radiosity"}, {25053, u"Radiosity 2"}, {25054, u"Analysis"},
        {25340, u"Lighting analysis"}, {25300, u"View"}, {20014, u"Progress"}, {25320, u"Motion"}, {25200, u"Display"},
        {25106, u"Orbit up"}, {25112, u"Look up"}, {25118, u"Pan up"}, {25123, u"Zoom in"}, {25120, u"Pan left"}});
    // The drawing's storage object and the camera entity, as the plug-in registers them.
    COV4DocumentStorage::rxInit();
    ov4_OvCamera::rxInit();
    g_pOV4->SetLoadWithoutUI(TRUE);
    g_pOV4->Start();
    start(new PlugInToolkit);
    g_pOV4->GetDocumentManager()->MarkDocumentInitialized(drawing);
    view = g_pOV4->GetDocumentManager()->GetViewForDocument(drawing);
    ASSERT_NE(view, nullptr);
    view->SetEyePoint(30.0, -40.0, 10.0);
    view->SetTarget(0.0, 0.0, 2.0);
    twin = std::make_unique<COV4View>(drawing, g_pOV4->GetToolkitObject()->SpecificAcadDoc(drawing), u"Twin");
    COV4DocumentStorage* s = g_pOV4->GetDocumentStorageObject(drawing, TRUE);
    ASSERT_NE(s, nullptr);
    s->close();
    CAcadDocLock lock(drawing);
    s = g_pOV4->GetDocumentStorageObject(drawing, FALSE);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->upgradeOpen(), Acad::eOk);
    s->SetDolly(0.1);
    s->SetWalk(2.5);
    s->SetLookUp(3.0);
    s->SetTurn(4.0);
    s->SetOrbitUpDown(5.0);
    s->SetOrbitLeftRight(6.0);
    s->SetPanMultiplier(7.0);
    s->close();
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"dock", WS_POPUP | WS_VISIBLE, CRect(0, 0, 500, 700), nullptr, 0));
  }
  void TearDown() override {
    panel.reset();
    parent.DestroyWindow();
    twin.reset();
    app.reset();
    g_fullHolder = false;
    ovw::script_clear();
    scenetest::SceneObjects::TearDown();
  }
  COV4RenderPreviewManager& make(int width = 300, int height = 500) {
    panel = std::make_unique<TestPanel>();
    EXPECT_TRUE(panel->Create(OV4_RENDER_PREVIEW_MANAGER_TEMPLATE, &parent));
    panel->SetWindowPos(nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_SHOWWINDOW);
    return *panel;
  }
  void sync() {
    twin->CopyFromView(view);
    double target[3];
    view->Target(target);
    twin->SetTarget(target);
  }
  void expect_same() {
    double a[3], b[3];
    view->EyePoint(a);
    twin->EyePoint(b);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-9) << i;
    view->ViewDirection(a);
    twin->ViewDirection(b);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-9) << i;
    EXPECT_NEAR(view->LensLength(), twin->LensLength(), 1e-9);
  }
  void click(int id) { panel->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(panel->GetDlgItem(id)->m_hWnd)); }
  bool visible(int id) { return (panel->GetDlgItem(id)->GetStyle() & WS_VISIBLE) != 0; }
  bool enabled(int id) { return panel->GetDlgItem(id)->IsWindowEnabled() != FALSE; }

  AcApDocument* drawing = nullptr;
  COV4View* view = nullptr;
  std::unique_ptr<COV4View> twin;
  std::unique_ptr<ov4test::AppObject> app;
  CWnd parent;
  std::unique_ptr<COV4RenderPreviewManager> panel;
};

// Each of the ten buttons in each mode: the view operation and amount from the stored step values.
TEST_F(WalkaboutManager, ButtonsMoveTheViewByTheStoredSteps) {
  make();
  using Op = BOOL (COV4View::*)(double);
  struct Case {
    int id;
    int orbit, pan;
    Op op;  // null: nothing happens
    double amount;
  } cases[] = {
      {M::kLeft, 1, 1, &COV4View::OrbitLeftRight, -6.0},      {M::kRight, 1, 1, &COV4View::OrbitLeftRight, 6.0},
      {M::kPageUp, 1, 1, &COV4View::OrbitUnderOver, -5.0},    {M::kPageDown, 1, 1, &COV4View::OrbitUnderOver, 5.0},
      {M::kUp, 1, 1, &COV4View::DollyInOut, 0.9},             {M::kDown, 1, 1, &COV4View::DollyInOut, 1.1},
      {M::kLeft, 0, 1, &COV4View::WalkLookLeftRight, 4.0},    {M::kRight, 0, 1, &COV4View::WalkLookLeftRight, -4.0},
      {M::kPageUp, 0, 1, &COV4View::WalkLookUpDown, 3.0},     {M::kPageDown, 0, 1, &COV4View::WalkLookUpDown, -3.0},
      {M::kUp, 0, 1, &COV4View::WalkForwardsBackwards, 2.5}, {M::kDown, 0, 1, &COV4View::WalkForwardsBackwards, -2.5},
      {M::kPanUp, 1, 1, &COV4View::PanUpDown, 7.0},           {M::kPanDown, 1, 1, &COV4View::PanUpDown, -7.0},
      {M::kPanLeft, 1, 1, &COV4View::PanLeftRight, -7.0},     {M::kPanRight, 1, 1, &COV4View::PanLeftRight, 7.0},
      {M::kPanUp, 1, 0, &COV4View::Zoom, 1.0},                {M::kPanDown, 1, 0, &COV4View::Zoom, -1.0},
      {M::kPanLeft, 1, 0, nullptr, 0.0},                      {M::kPanRight, 1, 0, nullptr, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " orbit " << c.orbit << " pan " << c.pan);
    if (panel->OrbitMode() != c.orbit) click(M::kMotionType);
    if (panel->PanMode() != c.pan) click(M::kPanZoom);
    sync();
    click(c.id);
    if (c.op) (twin.get()->*c.op)(c.amount);
    expect_same();
    // The click was over before the repeat could start: the moving flag is clear again.
    EXPECT_FALSE(g_pOV4->MovingInWalkaboutViewFlag());
  }
}

// A parallel view disables up and down only; a busy drawing disables the whole group.
TEST_F(WalkaboutManager, AParallelViewDisablesUpAndDownOnly) {
  make();
  view->SetProjection(1);
  panel->EnableDisableControls();
  for (int id : {M::kUp, M::kDown}) EXPECT_FALSE(enabled(id)) << id;
  for (int id : {M::kLeft, M::kRight, M::kPageUp, M::kPageDown, M::kPanUp, M::kPanDown, M::kPanLeft, M::kPanRight,
                 M::kPanZoom, M::kMotionType, M::kLoadModel, M::kDisplayMode})
    EXPECT_TRUE(enabled(id)) << id;
  view->SetProjection(0);
  g_pOV4->SetCurrentlyRenderingDocument(drawing);
  panel->EnableDisableControls();
  for (int id : {M::kUp, M::kLeft, M::kPanZoom, M::kLoadModel, M::kDisplayMode}) EXPECT_FALSE(enabled(id)) << id;
  g_pOV4->SetCurrentlyRenderingDocument(nullptr);
}

// Widths around the thresholds: page up and down from 185, pan left and right beyond 283 in pan
// mode only; collapsed, no navigation button shows and the holder grows by 75.
TEST_F(WalkaboutManager, TheWidthAndTheGroupDecideWhatShows) {
  make();
  struct Case {
    int width;
    bool pages, sides, middle;
  } cases[] = {{184, false, false, false}, {185, true, false, false}, {283, true, false, true}, {284, true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    panel->SetWindowPos(nullptr, 0, 0, c.width, 500, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_EQ(visible(M::kPageUp), c.pages);
    EXPECT_EQ(visible(M::kPageDown), c.pages);
    EXPECT_EQ(visible(M::kPanLeft), c.sides);
    EXPECT_EQ(visible(M::kPanRight), c.sides);
    EXPECT_EQ(visible(M::kPanUp), c.middle);
    EXPECT_TRUE(visible(M::kUp));
  }
  click(M::kPanZoom);  // zoom mode: pan left and right go
  EXPECT_FALSE(visible(M::kPanLeft));
  EXPECT_TRUE(visible(M::kPanUp));

  CRect before;
  panel->GetSectionHolder()->GetWindowRect(&before);
  static_cast<CButton*>(panel->GetDlgItem(M::kExpand))->SetCheck(BST_UNCHECKED);
  panel->SendMessage(WM_SIZE, 0, MAKELPARAM(284, 500));
  for (int id : {M::kUp, M::kDown, M::kLeft, M::kRight, M::kPageUp, M::kPageDown, M::kMotionType, M::kPanUp,
                 M::kPanDown, M::kPanZoom})
    EXPECT_FALSE(visible(id)) << id;
  CRect after;
  panel->GetSectionHolder()->GetWindowRect(&after);
  EXPECT_EQ(after.Height() - before.Height(), 75);
}

// Without a solution the combo box lists two modes and shows a stored 2 to 4 as 1; mode 4 shows
// the holder's analysis section, any other hides it.
TEST_F(WalkaboutManager, TheAnalysisSectionShowsExactlyInModeFour) {
  g_fullHolder = true;
  make();
  auto* combo = static_cast<CComboBox*>(panel->GetDlgItem(M::kDisplayMode));
  EXPECT_EQ(combo->GetCount(), 2);
  COV4RenderPreviewManagerSectionHolder* holder = panel->GetSectionHolder();
  ASSERT_NE(holder, nullptr);
  COV4RaytraceManagerSection* analysis = holder->SectionOfRow(COV4RenderPreviewManagerSectionHolder::kAnalysis);
  ASSERT_NE(analysis, nullptr);
  EXPECT_EQ(analysis->SectionIndex(), 0);
  auto shown = [&] { return holder->GetRecord(analysis->SectionIndex())->visible != FALSE; };
  EXPECT_FALSE(shown());
  for (int mode : {4, 1, 4, 0}) {
    view->SetCurrentWalkaboutDisplayMode(mode);  // the panel hears of it
    EXPECT_EQ(shown(), mode == 4) << mode;
    EXPECT_EQ(combo->GetCurSel(), mode == 4 ? 1 : mode);
    EXPECT_EQ(view->GetCurrentWalkaboutDisplayMode(), mode);
  }
}

// A stored open state for the display section alone opens every section (read first, its value
// carried to the sections without one); nothing stored leaves them all closed; changes are written.
TEST_F(WalkaboutManager, StoredOpenStatesCarryOverInTheReadingOrder) {
  g_fullHolder = true;
  CNKTRegistry registry;
  const CString root = OV4_RENDER_PREVIEW_SECTIONS_KEY;
  for (const char16_t* title : {u"Lighting analysis", u"View", u"Progress", u"Motion", u"Display"})
    registry.DeleteKey(HKEY_CURRENT_USER, root + title);
  make();
  COV4RenderPreviewManagerSectionHolder* holder = panel->GetSectionHolder();
  for (int row = 0; row < 5; ++row) EXPECT_FALSE(holder->IsSectionExpanded(holder->SectionOfRow(row)->SectionIndex())) << row;
  panel.reset();

  registry.WriteDWORD(HKEY_CURRENT_USER, root + u"Display", u"ExpandWindow", 1);
  make();
  holder = panel->GetSectionHolder();
  for (int row = 0; row < 5; ++row) EXPECT_TRUE(holder->IsSectionExpanded(holder->SectionOfRow(row)->SectionIndex())) << row;
  // Closing one is written under its title.
  holder->ExpandSection(holder->SectionOfRow(COV4RenderPreviewManagerSectionHolder::kMotion)->SectionIndex(), FALSE);
  DWORD stored = 7;
  EXPECT_TRUE(registry.ReadDWORD(HKEY_CURRENT_USER, root + u"Motion", u"ExpandWindow", stored));
  EXPECT_EQ(stored, 0u);
}

}  // namespace

namespace {

// Two cameras named as the walkabout camera is: the submenu lists the two and not the walkabout
// camera, and each item switches the view to its own camera.
TEST_F(WalkaboutManager, CamerasNamedAlikeEachSwitchToTheirOwn) {
  acrxBuildClassHierarchy();
  make();
  auto camera = [&](double x, double y, bool walkabout) {
    auto* c = new ov4_OvCamera(AcGePoint3d(x, y, 2), AcGePoint3d(0, 0, 1), 40, AcGeVector3d(0, 0, 1), u"Same", false);
    if (walkabout) c->setIsCurrentWalkaboutCamera(1);
    AcDbObjectId id;
    EXPECT_TRUE(AddEntityToDwg(c, id));
    c->close();
    return id;
  };
  const AcDbObjectId walkabout = camera(1, 1, true);
  camera(10, 0, false);
  camera(0, 10, false);
  {
    CAcadDocLock lock(drawing);
    COV4DocumentStorage* s = g_pOV4->GetDocumentStorageObject(drawing, FALSE);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->upgradeOpen(), Acad::eOk);
    s->SetWalkaboutCameraId(walkabout);
    s->close();
  }
  auto eye_after = [&](UINT item) {
    view->SetEyePoint(50.0, 50.0, 50.0);
    ovw::script_menu_pick(item);
    panel->DisplayContextMenu(10, 10, panel.get());
    double eye[3];
    view->EyePoint(eye);
    return std::array<double, 2>{eye[0], eye[1]};
  };
  // The walkabout camera is the drawing's first: its item would be 50; the others follow.
  EXPECT_EQ(eye_after(M::kMenuCameraFirst + 2), (std::array<double, 2>{0, 10}));
  EXPECT_EQ(eye_after(M::kMenuCameraFirst + 1), (std::array<double, 2>{10, 0}));
  EXPECT_EQ(eye_after(M::kMenuCameraFirst), (std::array<double, 2>{50, 50}));
}

}  // namespace

namespace {

// The tip a person sees over the control: the text of its tool in whichever tooltip window holds it.
std::u16string tip_of(HWND control) {
  ovw::WindowQuery query;
  query.cls = u"tooltips_class32";
  for (HWND tip : ovw::user_find_windows(query))
    for (bool byHandle : {false, true}) {
      // A button's own tool is its first on its window; a dialog's tool names the control.
      WCHAR text[256] = {};
      TOOLINFOW info{};
      info.cbSize = sizeof info;
      info.uFlags = byHandle ? TTF_IDISHWND : 0;
      info.hwnd = byHandle ? GetParent(control) : control;
      info.uId = byHandle ? reinterpret_cast<UINT_PTR>(control) : 1;
      info.lpszText = text;
      SendMessageW(tip, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&info));
      if (text[0]) return text;
    }
  return {};
}

// The mode menu items turn the buttons' tips over: orbit to walk on the walk cluster, pan to zoom on
// the pan cluster, where pan left and right keep theirs.
TEST_F(WalkaboutManager, TheButtonsTipsFollowTheModes) {
  make();
  auto tip = [&](int id) { return tip_of(panel->GetDlgItem(id)->m_hWnd); };
  const std::u16string orbitUp = tip(M::kUp), panUp = tip(M::kPanUp), panLeft = tip(M::kPanLeft);
  EXPECT_EQ(orbitUp, u"Orbit up");
  EXPECT_EQ(panUp, u"Pan up");
  ovw::script_menu_pick(M::kMenuWalk);
  panel->DisplayContextMenu(10, 10, panel.get());
  EXPECT_EQ(panel->OrbitMode(), 0);
  EXPECT_EQ(tip(M::kUp), u"Look up");
  EXPECT_NE(tip(M::kUp), orbitUp);
  ovw::script_menu_pick(M::kMenuZoom);
  panel->DisplayContextMenu(10, 10, panel.get());
  EXPECT_EQ(panel->PanMode(), 0);
  EXPECT_EQ(tip(M::kPanUp), u"Zoom in");
  EXPECT_NE(tip(M::kPanUp), panUp);
  EXPECT_EQ(tip(M::kPanLeft), panLeft);
  ovw::script_menu_pick(M::kMenuOrbit);
  panel->DisplayContextMenu(10, 10, panel.get());
  EXPECT_EQ(tip(M::kUp), orbitUp);
}

}  // namespace
