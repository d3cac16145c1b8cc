// The walkabout manager's sections over a drawing open in the CAD stand-in with the application
// started and the drawing's walkabout window made: the display section's brightness, background
// colour and planar background kept in the drawing's storage, with what reaches the drawing and
// the window while the user drags and picks; the motion section's steps by the panel's mode; the
// view section's lens and field of view; the lighting analysis scale over a radiosity solution.
#include <acdocman.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4LayoutControl.h>
#include <browser2/OV4LayoutView.h>
#include <browser2/OV4RenderPreviewManager.h>
#include <browser2/OV4RenderPreviewManagerDisplaySection.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4RenderPreviewManagerMotionSection.h>
#include <browser2/OV4RenderPreviewManagerViewSection.h>
#include <browser2/OV4RenderPreviewManagerAnalysisSection.h>
#include <browser2/OV4RenderPreviewWindow.h>

#include "ov3/colour.h"
#include "ov3/document.h"
#include "ov3objects/document.h"
#include "ov3objects/radiosity_display.h"
#include "ov3/colour_controls.h"
#include "started_drawing.h"
#include "tree_list_person.h"

#include <win32/user_script.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using DS = COV4RenderPreviewManagerDisplaySection;
using MS = COV4RenderPreviewManagerMotionSection;
using VS = COV4RenderPreviewManagerViewSection;
using AS = COV4RenderPreviewManagerAnalysisSection;

class Announcements : public IOV4EventSink {
 public:
  Announcements() { RegisterEventSink(nullptr); }
  void OnRaytraceSettingsChanged(AcApDocument*) override { ++count; }
  void OnLightingAnalysisScaleChanged(AcApDocument*) override { ++scales; }
  int count = 0, scales = 0;
};

// The colour dialog: cancelled, or confirmed with the colour it was given or with a chosen one.
enum class Picker { Cancel, Keep, Choose };
Picker g_picker = Picker::Keep;
float g_chosen[3] = {};
int pick_colour(HWND, _OV3_COLOR_REQUEST* request) {
  if (g_picker == Picker::Cancel) return 0;
  if (g_picker == Picker::Choose)
    for (int k = 0; k < 3; ++k) request->rgb[k] = g_chosen[k];
  return 1;
}

// Writes of the drawing's storage object.
struct StorageWrites : AcDbDatabaseReactor {
  void objectModified(const AcDbDatabase*, const AcDbObject* object) override {
    if (COV4DocumentStorage::cast(object)) ++count;
  }
  int count = 0;
};

// Erasures of one window's background: its redraws.
HWND g_watched = nullptr;
int g_redraws = 0;
HHOOK g_hook = nullptr;
LRESULT CALLBACK count_redraws(int code, WPARAM wp, LPARAM lp) {
  const auto* message = reinterpret_cast<const CWPSTRUCT*>(lp);
  if (code >= 0 && message->hwnd == g_watched && message->message == WM_ERASEBKGND) ++g_redraws;
  return CallNextHookEx(g_hook, code, wp, lp);
}

class WalkaboutSections : public ov4test::StartedDrawing {
 protected:
  void SetUp() override {
    COV4DocumentStorage::rxInit();
    acrxBuildClassHierarchy();
    open_started(scenetest::sample_drawing("box-on-floor.dxf"),
                 {{5000, u"Walkabout"}, {5001, u"Raytrace"}, {25100, u"Dolly"}, {25103, u"Walk"}, {25104, u"Turn"}});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"dock", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
    COV4LayoutView* window = g_pOV4->GetLayoutControlManager(drawing)->GetRenderPreviewView(FALSE);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->EnsureCreated());
    // On the screen, so that a redraw paints it.
    for (HWND w = window->m_hWnd; w; w = GetParent(w)) ShowWindow(w, SW_SHOW);
    g_watched = window->m_hWnd;
    g_redraws = 0;
    g_hook = SetWindowsHookExW(WH_CALLWNDPROC, count_redraws, nullptr, GetCurrentThreadId());
    ov_install_color_picker(pick_colour);
    drawing->database()->addReactor(&writes);
  }
  void TearDown() override {
    if (drawing) drawing->database()->removeReactor(&writes);
    ov_install_color_picker(nullptr);
    UnhookWindowsHookEx(g_hook);
    section.reset();
    parent.DestroyWindow();
    ovw::script_clear();
    app.reset();
    scenetest::SceneObjects::TearDown();
  }
  template <typename Section>
  Section& make(UINT templateId) {
    auto* made = new Section(nullptr);
    section.reset(made);
    COV4ResourceOverride localized(true);
    EXPECT_TRUE(made->Create(templateId, &parent));
    made->SetWindowPos(nullptr, 0, 0, 300, 120, SWP_NOZORDER | SWP_SHOWWINDOW);
    return *made;
  }
  template <typename F>
  auto read(F f) {
    COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(drawing, TRUE);
    auto value = f(storage);
    storage->close();
    return value;
  }
  template <typename F>
  void write(F f) {
    COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(drawing, TRUE);
    ASSERT_EQ(storage->upgradeOpen(), Acad::eOk);
    f(storage);
    storage->close();
  }
  std::array<int, 3> stored_colour() {
    return read([](COV4DocumentStorage* s) {
      return std::array<int, 3>{s->GetWalkaboutBackgroundRed(), s->GetWalkaboutBackgroundGreen(), s->GetWalkaboutBackgroundBlue()};
    });
  }
  int stored_brightness() { return read([](COV4DocumentStorage* s) { return s->GetWalkaboutBrightness(); }); }
  void click(int id) {
    ovw::script_click(id);
    tree_list_person(parent.m_hWnd);
  }
  void type_and_leave(int id, int elsewhere, const std::u16string& text) {
    ovw::script_type(id, text);
    ovw::script_look([this, elsewhere](HWND) { ::SetFocus(section->GetDlgItem(elsewhere)->m_hWnd); });
    tree_list_person(parent.m_hWnd);
  }
  std::u16string shown(int id) {
    CString text;
    section->GetDlgItem(id)->GetWindowText(text);
    return std::u16string(LPCWSTR(text));
  }
  CNKTNumberEdit* number_edit(int id) { return dynamic_cast<CNKTNumberEdit*>(CWnd::FromHandlePermanent(section->GetDlgItem(id)->m_hWnd)); }
  double real(int id) { return dynamic_cast<CNKTRealNumberEdit*>(number_edit(id))->GetValue(); }
  // The walkabout panel's navigation mode switched, as its button does.
  void switch_mode() {
    auto* panel = dynamic_cast<COV4RenderPreviewManager*>(g_pOV4->GetDockerManager()->GetDocker(9));
    ASSERT_NE(panel, nullptr);
    panel->OnButtonWalkaboutMotiontype();
  }

  CWnd parent;
  std::unique_ptr<COV4RaytraceManagerSection> section;
  StorageWrites writes;
};

}  // namespace

// The slider's 0, 50 and 100, set by the keyboard, store brightness -50, 0 and +50.
TEST_F(WalkaboutSections, TheBrightnessSliderStoresMinusFiftyToFifty) {
  DS& display = make<DS>(OV4_WALKABOUT_DISPLAY_SECTION_TEMPLATE);
  CWnd* slider = display.GetDlgItem(DS::kBrightness);
  EXPECT_EQ(int(slider->SendMessage(TBM_GETPOS)), 50);
  slider->SendMessage(WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(stored_brightness(), -50);
  slider->SendMessage(WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(stored_brightness(), 50);
  slider->SendMessage(TBM_SETPOS, TRUE, 49);
  slider->SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(stored_brightness(), 0);
  write([](COV4DocumentStorage* s) { s->SetWalkaboutBrightness(-20); });
  display.OnDocumentChange(drawing);
  EXPECT_EQ(int(slider->SendMessage(TBM_GETPOS)), 30);
}

// A drag of the thumb redraws the walkabout window at every step and writes the drawing once,
// where the thumb is let go.
TEST_F(WalkaboutSections, ADraggedThumbRedrawsAtEveryStepAndWritesOnce) {
  DS& display = make<DS>(OV4_WALKABOUT_DISPLAY_SECTION_TEMPLATE);
  CWnd* slider = display.GetDlgItem(DS::kBrightness);
  RECT client{};
  slider->GetClientRect(&client);
  const int length = client.right - 16;
  const int y = client.bottom / 2;
  writes.count = 0;
  g_redraws = 0;
  slider->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8 + length / 2, y));
  for (int step = 1; step <= 19; ++step)
    slider->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(8 + length / 2 + step * length / 40, y));
  slider->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(8 + length, y));
  EXPECT_EQ(g_redraws, 20);
  EXPECT_EQ(writes.count, 1);
  EXPECT_EQ(stored_brightness(), 50);
}

// Every channel value comes back from the colour dialog as it went in; a chosen colour is stored
// and shown; a cancelled dialog leaves the drawing as it was.
TEST_F(WalkaboutSections, TheBackgroundColourKeepsEveryChannelAndCancelWritesNothing) {
  DS& display = make<DS>(OV4_WALKABOUT_DISPLAY_SECTION_TEMPLATE);
  g_picker = Picker::Keep;
  for (int v = 0; v < 256; ++v) {
    const std::array<int, 3> colour{v, 255 - v, (v * 7) % 256};
    write([&](COV4DocumentStorage* s) {
      s->SetWalkaboutBackgroundRed(colour[0]);
      s->SetWalkaboutBackgroundGreen(colour[1]);
      s->SetWalkaboutBackgroundBlue(colour[2]);
    });
    display.OnBnClickedButtonBackgroundColor();
    ASSERT_EQ(stored_colour(), colour) << v;
  }
  g_picker = Picker::Choose;
  g_chosen[0] = 1.0f, g_chosen[1] = 0.5f, g_chosen[2] = 0.0f;
  click(DS::kBackground);
  EXPECT_EQ(stored_colour(), (std::array<int, 3>{255, 128, 0}));
  EXPECT_EQ(dynamic_cast<CNKTColorButton*>(display.GetDlgItem(DS::kBackground))->GetColor(), RGB(255, 128, 0));

  g_picker = Picker::Cancel;
  writes.count = 0;
  click(DS::kBackground);
  EXPECT_EQ(writes.count, 0);
  EXPECT_EQ(stored_colour(), (std::array<int, 3>{255, 128, 0}));

  // A stored channel outside a byte shows at the nearest end.
  write([](COV4DocumentStorage* s) { s->SetWalkaboutBackgroundRed(300); s->SetWalkaboutBackgroundGreen(-4); });
  EXPECT_EQ(display.WalkaboutBackground(), RGB(255, 0, 0));
}

// The planar background box stores its flag without a redraw; while the drawing renders the
// three controls are closed.
TEST_F(WalkaboutSections, ThePlanarBackgroundIsStoredWithoutARedraw) {
  DS& display = make<DS>(OV4_WALKABOUT_DISPLAY_SECTION_TEMPLATE);
  const BOOL before = read([](COV4DocumentStorage* s) { return s->GetWalkaboutShowPlanarBackground(); });
  tree_list_pump();  // the paints the windows owe since they were shown
  g_redraws = 0;
  click(DS::kPlanar);
  EXPECT_EQ(read([](COV4DocumentStorage* s) { return s->GetWalkaboutShowPlanarBackground(); }), !before);
  EXPECT_EQ(g_redraws, 0);
  ASSERT_TRUE(g_pOV4->SetCurrentlyRenderingDocument(drawing));
  display.OnRenderingStarted(drawing);
  for (int id : {DS::kBrightness, DS::kBackground, DS::kPlanar}) EXPECT_FALSE(display.GetDlgItem(id)->IsWindowEnabled()) << id;
  g_pOV4->SetCurrentlyRenderingDocument(nullptr);
  display.OnRenderingEnded(drawing);
  for (int id : {DS::kBrightness, DS::kBackground, DS::kPlanar}) EXPECT_TRUE(display.GetDlgItem(id)->IsWindowEnabled()) << id;
}

// In walk mode the walk step runs from 0.1 mm to 10 m in the drawing's units; a value typed beyond
// is brought within.
TEST_F(WalkaboutSections, TheWalkStepIsBoundedInTheDrawingsUnits) {
  const struct {
    int scaleType;
    double lower, upper;
  } units[] = {{0, 0.0001, 10.0}, {1, 0.1, 10000.0}};
  for (const auto& u : units) {
    rdoc->SetScaleType(u.scaleType);
    rdoc->SetScaleMultiplier(1);
    MS& motion = make<MS>(OV4_WALKABOUT_MOTION_SECTION_TEMPLATE);
    if (MS::OrbitMode()) switch_mode();
    ASSERT_FALSE(MS::OrbitMode());
    EXPECT_DOUBLE_EQ(number_edit(MS::kRow1)->GetLowerBound(), u.lower) << u.scaleType;
    EXPECT_DOUBLE_EQ(number_edit(MS::kRow1)->GetUpperBound(), u.upper) << u.scaleType;
    (void)motion;
  }
  rdoc->SetScaleType(0);
  MS& motion = make<MS>(OV4_WALKABOUT_MOTION_SECTION_TEMPLATE);
  type_and_leave(MS::kRow1, MS::kPan, u"20");
  EXPECT_DOUBLE_EQ(read([](COV4DocumentStorage* s) { return s->GetWalk(); }), 10.0);
  EXPECT_DOUBLE_EQ(motion.RowValue(0), 10.0);
}

// A stored dolly beyond the orbit step's bounds shows within them and keeps its number when
// another step is changed; every step is stored. The other mode shows its own three steps and
// the same pan multiplier, with its labels.
TEST_F(WalkaboutSections, AStepTheUserLeftKeepsItsStoredNumber) {
  write([](COV4DocumentStorage* s) {
    s->SetDolly(0.8);
    s->SetOrbitLeftRight(10.0);
    s->SetOrbitUpDown(3.0);
    s->SetPanMultiplier(2.0);
    s->SetWalk(1.5);
    s->SetTurn(20.0);
    s->SetLookUp(4.0);
  });
  MS& motion = make<MS>(OV4_WALKABOUT_MOTION_SECTION_TEMPLATE);
  ASSERT_TRUE(MS::OrbitMode());
  EXPECT_EQ(shown(MS::kRow1), u"0.500");
  type_and_leave(MS::kRow2, MS::kPan, u"5");
  EXPECT_DOUBLE_EQ(read([](COV4DocumentStorage* s) { return s->GetDolly(); }), 0.8);
  EXPECT_DOUBLE_EQ(read([](COV4DocumentStorage* s) { return s->GetOrbitLeftRight(); }), 5.0);
  EXPECT_DOUBLE_EQ(read([](COV4DocumentStorage* s) { return s->GetOrbitUpDown(); }), 3.0);
  // A changed dolly is stored as typed, within the bounds.
  type_and_leave(MS::kRow1, MS::kPan, u"0.25");
  EXPECT_DOUBLE_EQ(read([](COV4DocumentStorage* s) { return s->GetDolly(); }), 0.25);

  switch_mode();
  EXPECT_DOUBLE_EQ(motion.RowValue(0), 1.5);
  EXPECT_DOUBLE_EQ(motion.RowValue(1), 20.0);
  EXPECT_DOUBLE_EQ(motion.RowValue(2), 4.0);
  EXPECT_DOUBLE_EQ(motion.PanMultiplier(), 2.0);
  EXPECT_EQ(shown(MS::kLabel1), u"Walk");
  EXPECT_EQ(shown(MS::kLabel2), u"Turn");
  switch_mode();
  EXPECT_DOUBLE_EQ(motion.RowValue(0), 0.25);
  EXPECT_EQ(shown(MS::kLabel1), u"Dolly");
}

// A lens of 50 mm shows a field of view of 2 atan(18 / 50), about 39.6 degrees, at once; a typed
// field of view wins over the lens. With the walkabout window open the change is announced; without
// it the view still changes but nothing is announced.
TEST_F(WalkaboutSections, TheLensAndTheFieldOfViewFollowEachOther) {
  Announcements heard;
  VS& viewSection = make<VS>(OV4_WALKABOUT_VIEW_SECTION_TEMPLATE);
  type_and_leave(VS::kLens, VS::kRotation, u"50");
  EXPECT_EQ(shown(VS::kFov), u"39.598");
  EXPECT_NEAR(view->FOV(), 2.0 * std::atan(18.0 / 50.0), 1e-9);
  EXPECT_EQ(heard.count, 1);
  type_and_leave(VS::kFov, VS::kRotation, u"60");
  EXPECT_NEAR(view->FOV() * 180.0 / 3.14159265358979323846, 60.0, 1e-9);
  EXPECT_NEAR(viewSection.Lens(), 18.0 / std::tan(3.14159265358979323846 / 6.0), 1e-6);
  EXPECT_EQ(heard.count, 2);

  g_pOV4->GetLayoutControlManager(drawing)->GetRenderPreviewView(FALSE)->DestroyWindow();
  type_and_leave(VS::kLens, VS::kRotation, u"100");
  EXPECT_NEAR(view->FOV(), 2.0 * std::atan(18.0 / 100.0), 1e-9);
  EXPECT_EQ(heard.count, 2);
}

// Over a radiosity solution: the reset gives the full range, 0 to the reference; a maximum not
// above the minimum is refused, both edits showing the display's values again, unannounced; the
// other quantity keeps both ends' fractions; the meter shows what the walkabout window sends, and
// nothing from a drawing without its window.
TEST_F(WalkaboutSections, TheAnalysisScaleIsKeptAsFractionsOfTheSolution) {
  rdoc->SetRenderMethod(1);
  ASSERT_EQ(rdoc->LoadModel(nullptr, nullptr, 1), 1);
  ASSERT_EQ(rdoc->SetRadiositySteps(12), 1);
  ASSERT_EQ(rdoc->StartRadiosity(nullptr, [](_OV3_RAD_CB_INFO*) { return 1; }, nullptr, 0), 1);
  while (rdoc->IsCalculatingRadiosity()) {
    HANDLE event = rdoc->Data()->radiosity_event;
    MsgWaitForMultipleObjects(event ? 1 : 0, &event, FALSE, INFINITE, QS_ALLINPUT);
    tree_list_pump();
  }
  auto* window = dynamic_cast<COV4RenderPreviewWindow*>(g_pOV4->GetLayoutControlManager(drawing)->GetRenderPreviewView(TRUE));
  ASSERT_NE(window, nullptr);
  COv3RadiosityDisplay* display = window->GetRadiosityDisplay();
  ASSERT_NE(display, nullptr);
  // The solution drawn in false colours, which finds its maxima.
  view->SetEyePoint(12.0, -16.0, 9.0);
  view->SetTarget(0.0, 0.0, 0.5);
  view->SetCurrentWalkaboutDisplayMode(4);
  view->m_modelLoaded = 1;
  const RECT client{0, 0, 400, 300};
  window->UpdateOV4View(&client);
  window->UpdateOV4View(nullptr);
  tree_list_pump();
  // The person works in the panel again.
  ::SetForegroundWindow(parent.m_hWnd);
  ASSERT_GT(rdoc->RadiosityModelExists(), 0);
  ASSERT_NE(display->View(), nullptr);
  const float illuminance = display->MaxIlluminance(), luminance = display->MaxLuminance();
  ASSERT_GT(illuminance, 0.0f);
  Announcements heard;
  AS& analysis = make<AS>(OV4_WALKABOUT_ANALYSIS_SECTION_TEMPLATE);
  display->SetMinDisplayedLighting(0.25f);
  display->SetMaxDisplayedLighting(0.5f);
  analysis.DisplayCurrentValues();
  EXPECT_NEAR(real(AS::kMinimum), 0.25 * illuminance, 0.001);

  type_and_leave(AS::kMaximum, AS::kMinimum, std::u16string(shown(AS::kMinimum)));
  EXPECT_FLOAT_EQ(display->MaxDisplayedLighting(), 0.5f);
  EXPECT_NEAR(real(AS::kMaximum), 0.5 * illuminance, 0.001);
  EXPECT_EQ(heard.scales, 0);

  ovw::script_choose_index(AS::kQuantity, 1);
  tree_list_person(parent.m_hWnd);
  EXPECT_EQ(display->PseudocolorDisplayMode(), 1);
  EXPECT_FLOAT_EQ(display->MinDisplayedLighting(), 0.25f);
  EXPECT_NEAR(real(AS::kMaximum), 0.5 * luminance, 0.001);
  EXPECT_EQ(heard.scales, 1);

  click(AS::kReset);
  EXPECT_EQ(shown(AS::kMinimum), u"0.000");
  EXPECT_NEAR(real(AS::kMaximum), luminance, 0.001);
  EXPECT_EQ(heard.scales, 2);

  g_pOV4->GetEventSinkManager()->OnLightingAnalysisMeterChanged(drawing, 123.0f);
  EXPECT_EQ(shown(AS::kMeter), u"123.000");
  window->DestroyWindow();
  g_pOV4->GetEventSinkManager()->OnLightingAnalysisMeterChanged(drawing, 5.0f);
  EXPECT_EQ(shown(AS::kMeter), u"123.000");
}
