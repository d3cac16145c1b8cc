// The render manager's render settings section over a drawing open in the CAD stand-in with the
// application started, worked by the scriptable user: the output size with its presets and kept
// aspect ratio, rendering into the drawing window, the camera list and what a camera's own
// settings, the sun and a rendering switch off, and the method, quick and daylight choices written
// at once.
#include <acdocman.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4RaytraceManagerRenderSettingsSection.h>
#include <browser2/OV4View.h>
#include <browser2/Utility.h>
#include <rxmfcapi.h>

#include "ov3objects/document.h"
#include "ov3objects/scene.h"
#include "ov4_OvCamera.h"
#include "started_drawing.h"
#include "tree_list_person.h"

#include <win32/user_script.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using RS = COV4RaytraceManagerRenderSettingsSection;

std::vector<std::pair<int, std::u16string>> strings() {
  std::vector<std::pair<int, std::u16string>> out = {{30010, u"Drawing window view"}, {25000, u"Walkabout camera"},
                                                     {345, u"Default"}};
  for (int id = 30020; id <= 30038; ++id) out.emplace_back(id, u"size " + std::u16string(1, char16_t(u'a' + id - 30020)));
  for (int id = 30049; id <= 30059; ++id) out.emplace_back(id, u"scale " + std::u16string(1, char16_t(u'a' + id - 30049)));
  return out;
}

// Every command text that reaches the host's frame, as sent.
std::vector<std::u16string> g_sent;
WNDPROC g_frameProc = nullptr;
LRESULT CALLBACK RecordingFrame(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    g_sent.emplace_back(static_cast<const WCHAR*>(data->lpData));
    return TRUE;  // recorded, not run
  }
  return CallWindowProcW(g_frameProc, hwnd, message, wParam, lParam);
}

class Announcements : public IOV4EventSink {
 public:
  Announcements() { RegisterEventSink(nullptr); }
  void OnRaytraceSettingsChanged(AcApDocument*) override { ++count; }
  int count = 0;
};

class RenderSettingsSection : public ov4test::StartedDrawing {
 protected:
  void SetUp() override {
    COV4DocumentStorage::rxInit();
    ov4_OvCamera::rxInit();
    acrxBuildClassHierarchy();
    open_started(scenetest::sample_drawing("box-on-floor.dxf"), strings());
    if (HasFatalFailure()) return;
    view->SetResolution(640, 480);
    view->SetRaytraceFlagBits(RS::kViewportFlag | RS::kQuickFlag, TRUE);
    view->SaveCurrentRaytraceSettings();
    rdoc->SetRenderMethod(0);
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"dock", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 400), nullptr, 0));
    heard = std::make_unique<Announcements>();
  }
  void TearDown() override {
    g_pOV4->SetCurrentlyRenderingDocument(nullptr);
    section.reset();
    heard.reset();
    parent.DestroyWindow();
    ovw::script_clear();
    app.reset();
    scenetest::SceneObjects::TearDown();
  }
  void make() {
    section = std::make_unique<RS>(nullptr);
    COV4ResourceOverride localized(true);
    ASSERT_TRUE(section->Create(OV4_RENDER_SETTINGS_SECTION_TEMPLATE, &parent));
    section->SetWindowPos(nullptr, 0, 0, 300, 250, SWP_NOZORDER | SWP_SHOWWINDOW);
  }
  void person() { tree_list_person(parent.m_hWnd); }
  void type_and_leave(int id, const std::u16string& text) {
    ovw::script_type(id, text);
    ovw::script_look([this](HWND) { ::SetFocus(section->GetDlgItem(RS::kCamera)->m_hWnd); });
    person();
  }
  void click(int id) {
    ovw::script_click(id);
    person();
  }
  void choose(int id, int index) {
    ovw::script_choose_index(id, index);
    person();
  }
  bool enabled(int id) { return section->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
  bool checked(int id) { return ::IsDlgButtonChecked(section->m_hWnd, id) == BST_CHECKED; }
  int selection(int id) { return int(section->GetDlgItem(id)->SendMessage(CB_GETCURSEL)); }
  int count(int id) { return int(section->GetDlgItem(id)->SendMessage(CB_GETCOUNT)); }
  std::u16string item(int id, int index) {
    WCHAR text[128] = {};
    section->GetDlgItem(id)->SendMessage(CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text));
    return text;
  }
  std::u16string shown(int id) {
    CString text;
    section->GetDlgItem(id)->GetWindowText(text);
    return std::u16string(LPCWSTR(text));
  }
  std::pair<int, int> resolution() {
    int w = 0, h = 0;
    view->GetCurrentRaytraceSettings();
    view->Resolution(w, h);
    return {w, h};
  }
  template <typename F>
  void with_storage(F f) {
    COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(drawing, TRUE);
    ASSERT_NE(storage, nullptr);
    ASSERT_EQ(storage->upgradeOpen(), Acad::eOk);
    f(storage);
    storage->close();
  }
  AcDbObjectId camera(const WCHAR* name, int overrides) {
    auto* c = new ov4_OvCamera(AcGePoint3d(0, -10, 2), AcGePoint3d(0, 0, 0), 40, AcGeVector3d(0, 0, 1), name, false);
    c->setOverride(overrides);
    AcDbObjectId id;
    EXPECT_TRUE(AddEntityToDwg(c, id));
    c->close();
    return id;
  }
  SIZE window() {
    RECT r{};
    ::GetClientRect(acedGetAcadDwgView()->m_hWnd, &r);
    return {r.right - r.left, r.bottom - r.top};
  }

  CWnd parent;
  std::unique_ptr<RS> section;
  std::unique_ptr<Announcements> heard;
};

}  // namespace

// With the aspect kept, a width left makes the height follow (640 x 480 to 1000 x 750); without
// it, a typed size that is a preset selects that preset; the custom entry changes nothing; a
// preset chosen sets the size. Sizes reach the view without an announcement.
TEST_F(RenderSettingsSection, TheOutputSizeFollowsTheAspectAndThePresets) {
  make();
  EXPECT_EQ(count(RS::kOutputSize), 19);
  EXPECT_EQ(item(RS::kOutputSize, 0), u"size a");
  EXPECT_EQ(selection(RS::kOutputSize), 5);
  ASSERT_TRUE(checked(RS::kMaintainAspect));
  const int before = heard->count;
  type_and_leave(RS::kWidth, u"1000");
  EXPECT_EQ(shown(RS::kHeight), u"750");
  EXPECT_EQ(resolution(), std::make_pair(1000, 750));
  EXPECT_EQ(selection(RS::kOutputSize), 1);

  click(RS::kMaintainAspect);
  EXPECT_FALSE(checked(RS::kMaintainAspect));
  type_and_leave(RS::kWidth, u"1024");
  type_and_leave(RS::kHeight, u"768");
  EXPECT_EQ(resolution(), std::make_pair(1024, 768));
  EXPECT_EQ(selection(RS::kOutputSize), 7);
  choose(RS::kOutputSize, 1);
  EXPECT_EQ(resolution(), std::make_pair(1024, 768));
  EXPECT_EQ(shown(RS::kWidth), u"1024");
  choose(RS::kOutputSize, 18);
  EXPECT_EQ(resolution(), std::make_pair(5400, 3600));
  EXPECT_EQ(heard->count, before);
  // A width the edit cannot hold is brought within its bounds.
  type_and_leave(RS::kWidth, u"20000");
  EXPECT_EQ(resolution().first, 15000);
  BOOL kept = TRUE;
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(drawing, FALSE);
  ASSERT_NE(storage, nullptr);
  kept = storage->GetRS_MaintainAspectRatio();
  storage->close();
  EXPECT_FALSE(kept);
}

// Rendering into the drawing window: the camera list holds only string 30010, the list offers the
// viewport scales, the width is closed; scale 0 opens the height and forces the kept aspect, and
// both land in the drawing's storage while the view's size stays.
TEST_F(RenderSettingsSection, RenderingIntoTheViewportOffersScalesAndTheStoredHeight) {
  camera(u"Front", 0);
  view->SetRaytraceFlagBits(RS::kViewportFlag, FALSE);
  view->SaveCurrentRaytraceSettings();
  with_storage([](COV4DocumentStorage* s) { s->SetAutoCADViewportScale(2); });
  make();
  ASSERT_TRUE(section->RenderToViewport());
  ASSERT_EQ(count(RS::kCamera), 1);
  EXPECT_EQ(item(RS::kCamera, 0), u"Drawing window view");
  EXPECT_EQ(count(RS::kOutputSize), 11);
  EXPECT_EQ(selection(RS::kOutputSize), 2);
  EXPECT_EQ(section->Width(), window().cx * 2);
  EXPECT_FALSE(enabled(RS::kWidth));
  EXPECT_FALSE(enabled(RS::kHeight));
  EXPECT_TRUE(enabled(RS::kMaintainAspect));
  click(RS::kMaintainAspect);
  EXPECT_FALSE(checked(RS::kMaintainAspect));

  choose(RS::kOutputSize, 0);
  EXPECT_TRUE(enabled(RS::kHeight));
  EXPECT_FALSE(enabled(RS::kWidth));
  EXPECT_TRUE(checked(RS::kMaintainAspect));
  EXPECT_FALSE(enabled(RS::kMaintainAspect));
  type_and_leave(RS::kHeight, u"300");
  EXPECT_EQ(resolution(), std::make_pair(640, 480));
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(drawing, FALSE);
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(storage->GetAutoCADViewportScale(), 0);
  EXPECT_EQ(storage->GetViewportResolutionHeight(), 300);
  EXPECT_TRUE(storage->GetRS_MaintainAspectRatio());
  storage->close();
  EXPECT_EQ(section->Width(), 400);  // 300 at the view's 4:3
}

// The cameras of the drawing are listed with the current one selected; choosing one makes it
// current. A current camera with its own render settings closes the camera, the method, the
// daylight and the ambient and settings buttons, unless the view renders into the viewport.
TEST_F(RenderSettingsSection, ACameraWithItsOwnSettingsClosesWhatItOverrides) {
  const AcDbObjectId plain = camera(u"Plain", 0);
  const AcDbObjectId own = camera(u"Own", 1);
  with_storage([&](COV4DocumentStorage* s) { s->SetCurrentCameraId(plain); });
  make();
  std::vector<std::u16string> names;
  for (int i = 0; i < count(RS::kCamera); ++i) names.push_back(item(RS::kCamera, i));
  ASSERT_NE(std::find(names.begin(), names.end(), u"Own"), names.end());
  EXPECT_EQ(item(RS::kCamera, selection(RS::kCamera)), u"Plain");
  const int overridden[] = {RS::kCamera, RS::kSimple, RS::kRadiosity, RS::kInterior, RS::kExterior, RS::kAmbient, RS::kSettings};
  for (int id : overridden) EXPECT_TRUE(enabled(id)) << id;

  const int ownItem = int(std::find(names.begin(), names.end(), u"Own") - names.begin());
  choose(RS::kCamera, ownItem);
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(drawing, FALSE);
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(storage->GetCurrentCameraId(), own);
  storage->close();
  for (int id : overridden) EXPECT_FALSE(enabled(id)) << id;
  for (int id : {int(RS::kQuick), int(RS::kOutputSize), int(RS::kWidth), int(RS::kLoad), int(RS::kSave)})
    EXPECT_TRUE(enabled(id)) << id;

  view->SetRaytraceFlagBits(RS::kViewportFlag, FALSE);
  view->SaveCurrentRaytraceSettings();
  section->OnRaytraceSettingsChanged(drawing);
  for (int id : overridden) EXPECT_TRUE(enabled(id)) << id;
}

// The sun off closes both daylight radios; a rendering of the current drawing closes everything
// but the size label, and its end opens them again.
TEST_F(RenderSettingsSection, TheSunAndARenderingCloseTheirControls) {
  make();
  rdoc->Sun()->SetOn(0);
  section->OnEnvironmentSettingsChanged(drawing);
  EXPECT_FALSE(enabled(RS::kInterior));
  EXPECT_FALSE(enabled(RS::kExterior));
  EXPECT_TRUE(enabled(RS::kSimple));
  rdoc->Sun()->SetOn(1);
  section->OnEnvironmentSettingsChanged(drawing);
  EXPECT_TRUE(enabled(RS::kInterior));

  const int all[] = {RS::kCamera, RS::kSimple, RS::kRadiosity, RS::kQuick, RS::kInterior, RS::kExterior,
                     RS::kOutputSize, RS::kWidth, RS::kHeight, RS::kMaintainAspect, RS::kLabelWidth,
                     RS::kLabelHeight, RS::kAmbient, RS::kSettings, RS::kLoad, RS::kSave};
  ASSERT_TRUE(g_pOV4->SetCurrentlyRenderingDocument(drawing));
  section->OnRenderingStarted(drawing);
  for (int id : all) EXPECT_FALSE(enabled(id)) << id;
  EXPECT_TRUE(enabled(RS::kLabelSize));
  g_pOV4->SetCurrentlyRenderingDocument(nullptr);
  section->OnRenderingEnded(drawing);
  for (int id : all) EXPECT_TRUE(enabled(id)) << id;
}

// The method, quick mode and daylight reach the drawing at once and are announced each time;
// simple and radiosity exclude each other.
TEST_F(RenderSettingsSection, MethodQuickAndDaylightAreWrittenAndAnnounced) {
  make();
  int before = heard->count;
  click(RS::kSimple);
  EXPECT_EQ(rdoc->RenderMethod(), 2);
  EXPECT_FALSE(enabled(RS::kRadiosity));
  EXPECT_EQ(heard->count, before + 1);
  click(RS::kSimple);
  EXPECT_EQ(rdoc->RenderMethod(), 0);
  EXPECT_TRUE(enabled(RS::kRadiosity));
  click(RS::kRadiosity);
  EXPECT_EQ(rdoc->RenderMethod(), 1);
  EXPECT_FALSE(enabled(RS::kSimple));

  before = heard->count;
  click(RS::kQuick);
  view->GetCurrentRaytraceSettings();
  EXPECT_EQ(view->RaytraceFlags() & RS::kQuickFlag, RS::kQuickFlag);
  click(RS::kQuick);
  view->GetCurrentRaytraceSettings();
  EXPECT_EQ(view->RaytraceFlags() & RS::kQuickFlag, 0);
  EXPECT_EQ(heard->count, before + 2);

  click(RS::kInterior);
  view->GetCurrentRaytraceSettings();
  EXPECT_EQ(view->DaylightMode(), 2);
  click(RS::kExterior);
  view->GetCurrentRaytraceSettings();
  EXPECT_EQ(view->DaylightMode(), 1);
  EXPECT_TRUE(checked(RS::kExterior));
  EXPECT_FALSE(checked(RS::kInterior));
  EXPECT_EQ(heard->count, before + 4);
}

// The load, save and settings buttons send their commands to the host, as typed commands run.
TEST_F(RenderSettingsSection, TheButtonsSendTheirCommands) {
  make();
  HWND frame = acedGetAcadFrame()->m_hWnd;
  g_sent.clear();
  g_frameProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingFrame)));
  click(RS::kLoad);
  click(RS::kSave);
  click(RS::kSettings);
  SetWindowLongPtrW(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_frameProc));
  EXPECT_EQ(g_sent, (std::vector<std::u16string>{u"_.ov4_LoadRaytraceSettings ", u"_.ov4_SaveRaytraceSettings ",
                                                 u"_.ov4_rendersettings "}));
}
