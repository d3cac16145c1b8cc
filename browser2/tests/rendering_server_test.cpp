// The rendering server and the render commands over the shipped drawing open in the CAD stand-in,
// with the application started: the status-bar meter by ray-trace stage and radiosity code, the
// core's reports crossing to the main thread once each, the render and stop commands with the
// modal render loop, and the radiosity phase carried into ray tracing.
#include <aced.h>
#include <acdocman.h>
#include <browser2/GeometryHelpers.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4BatchManagerDlg.h>
#include <browser2/OV4BatchStorage.h>
#include <browser2/OV4CommandList.h>
#include <browser2/OV4Doc.h>
#include <browser2/Utility.h>
#include <browser2/OV4EnvironmentManager.h>
#include <browser2/OV4EnvironmentStorage.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4LayoutControl.h>
#include <browser2/OV4PostEffectImage.h>
#include <browser2/OV4DaylightModeDlg.h>
#include <browser2/OV4RadiosityExistsDlg.h>
#include <browser2/OV4RaytraceManagerExposureSection.h>
#include <browser2/OV4RaytraceWindow.h>
#include <browser2/OV4RenderCommandServices.h>
#include <browser2/OV4RenderingServer.h>
#include <browser2/OV4View.h>
#include <browser2/browser2Commands.h>
#include <nkt/registry.h>
#include <rxmfcapi.h>

#include "ov3objects/document.h"
#include "ov3objects/scene.h"
#include "ov3objects/utility.h"
#include "ov4_OvCamera.h"
#include "ov4_fixture.h"
#include "acad_test_util.h"
#include "scene_fixture.h"
#include "started_drawing.h"
#include "sky_dome_light.h"
#include "dialog_look.h"
#include "tree_list_person.h"

#include <win32/clock.h>
#include <win32/clock_hold.h>
#include <win32/user_script.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numeric>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::vector<std::pair<int, std::u16string>> kStrings = {
    {5000, u"Walkabout"},         {5001, u"Raytrace"},          {6004, u"Nothing to render."},
    {6007, u"Ray tracing refused (%d)."}, {20002, u"Ray tracing"}, {20013, u"Radiosity steps"},
    {50500, u"Reading radiosity"}, {50501, u"Reading image"},   {50502, u"Writing image"},
    {50507, u"Writing more"},     {50508, u"Refining"},         {1, u"Yes"},
    {2, u"No"},                   {50600, u"No queue manager."}, {50601, u"Not queued."},
    {50840, u"Job name"},         {50841, u"Owner"},            {50842, u"Priority"},
    {50843, u"Low"},              {50844, u"Normal"},           {50845, u"High"},
    {50846, u"Urgent"},           {50847, u"Queue as 2000"},    {50890, u"No batch job."},
    {50891, u"Batch job"},        {90017, u"ov4_switchtomodel"}, {90018, u"ov4_switchtowalkabout"},
    {90020, u"ov4_switchtoraytrace"}, {25000, u"Walkabout Camera"}, {345, u"Default"},
    {31101, u"Batch job stopped by the user."}, {31004, u"Saving image:"},
    {20050, u"Photographic"},     {20051, u"Linear"}};

// What the event sinks hear of renderings.
class Heard : public IOV4EventSink {
 public:
  Heard() { RegisterEventSink(nullptr); }
  void OnRenderingStarted(AcApDocument*) override { ++started; }
  void OnRenderingEnded(AcApDocument*) override { ++ended; }
  void OnRaytraceProgress(UINT_PTR stage, LONG_PTR bits) override {
    stages.push_back(int(stage));
    if (stage == 1) last = IntBitsToFloat(int(bits));
  }
  void OnRadiosityProgress(UINT_PTR code, LONG_PTR) override { codes.push_back(int(code)); }
  void OnForceRadiosityComplete(UINT_PTR, LONG_PTR) override { ++forced; }
  void OnForceBeginRaytracing(UINT_PTR, LONG_PTR) override { ++begun; }
  int started = 0, ended = 0, forced = 0, begun = 0;
  float last = 0.0f;
  std::vector<int> stages, codes;
};

std::vector<std::u16string> record_since(size_t from) {
  const auto& all = ovacad_status_bar_record();
  return {all.begin() + std::ptrdiff_t(std::min(from, all.size())), all.end()};
}

DWORD last_progress() {
  DWORD value = 0;
  CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LastRaytraceProgress", value);
  return value;
}

class RenderingServer : public ov4test::StartedDrawing {
 protected:
  void SetUp() override { open_drawing(scenetest::sample_drawing("box-on-floor.dxf")); }
  void open_drawing(const std::string& dxf) {
    open_started(dxf, kStrings);
    if (HasFatalFailure()) return;
    server = g_pOV4->GetRenderingServer();
    ASSERT_NE(server, nullptr);
    heard = std::make_unique<Heard>();
  }
  void TearDown() override {
    if (server) server->OnRtStop();
    heard.reset();
    app.reset();
    ovw::script_clear();
    scenetest::SceneObjects::TearDown();
  }
  std::u16string transcript() const { return drawing->transcript(); }

  std::unique_ptr<Heard> heard;
  COV4RenderingServer* server = nullptr;
};

// Each report moves the meter as its stage or code says; a stage 3 makes the next stage 1 start
// a fresh ray-trace meter, and the passes are counted for the progress section.
TEST_F(RenderingServer, TheMeterFollowsTheReportsByStageAndCode) {
  struct Raytrace {
    int stage;
    float fraction;
    std::vector<std::u16string> shown;
    int pass;
  };
  const Raytrace stages[] = {
      {10, 0.0f, {}, 1},
      {1, 0.5f, {u"pos 50"}, 1},
      {3, 0.0f, {u"restore", u"meter Refining 0 100"}, 1},
      {1, 0.25f, {u"restore", u"meter Ray tracing 0 100"}, 1},
      {1, 0.257f, {u"pos 25"}, 1},
      {20, 0.0f, {}, 2},
      {30, 0.0f, {}, 3},
      {100, 0.0f, {u"meter Reading image 0 100"}, 3},
      {102, 0.0f, {u"restore"}, 3},
      {200, 0.0f, {u"meter Writing image 0 100"}, 3},
      {202, 0.0f, {u"restore", u"meter Writing more 0 100"}, 3},
      {7, 0.9f, {}, 3},
  };
  for (const Raytrace& r : stages) {
    SCOPED_TRACE(r.stage);
    const size_t from = ovacad_status_bar_record().size();
    server->OnRaytraceProgress(UINT_PTR(r.stage), LONG_PTR(FloatToIntBits(r.fraction)));
    EXPECT_EQ(record_since(from), r.shown);
    EXPECT_EQ(server->CurrentPass(), r.pass);
  }

  struct Radiosity {
    _OV3_RAD_CB_INFO record;
    std::vector<std::u16string> shown;
  };
  const Radiosity codes[] = {
      {{100, 0, 0, 0, 0.0f, 0.0f, nullptr}, {u"meter Reading radiosity 0 100"}},
      {{102, 0, 0, 0, 0.0f, 0.0f, nullptr}, {u"restore"}},
      {{1000, 0, 0, 40, 0.0f, 0.5f, nullptr}, {u"meter Radiosity steps 0 40"}},
      {{1001, 0, 12, 40, 0.0f, 0.4f, nullptr}, {u"pos 12"}},
      {{1003, 0, 13, 40, 0.0f, 0.3f, nullptr}, {u"pos 13"}},
      {{999, 0, 14, 40, 0.0f, 0.3f, nullptr}, {}},
  };
  for (const Radiosity& r : codes) {
    SCOPED_TRACE(r.record.code);
    const size_t from = ovacad_status_bar_record().size();
    server->OnRadiosityProgress(UINT_PTR(r.record.code), LONG_PTR(&r.record));
    EXPECT_EQ(record_since(from), r.shown);
  }
}

// The stop command marks the rendering as terminated even when nothing renders, and stopping
// while idle tells nobody that a rendering ended.
TEST_F(RenderingServer, TheStopCommandSetsTheTerminatedFlagAlsoWhenIdle) {
  g_pOV4->SetRenderingTerminatedFlag(FALSE);
  ov4_OV4_STOP();
  EXPECT_TRUE(g_pOV4->RenderingWasTerminated());
  EXPECT_EQ(heard->ended, 0);
  EXPECT_EQ(g_pOV4->GetCurrentlyRenderingDocument(), nullptr);
}

class EmptyDrawing : public RenderingServer {
 protected:
  void SetUp() override { open_drawing(""); }
};

// A drawing with nothing to render says so and starts nothing; the modal command returns.
TEST_F(EmptyDrawing, RenderingSaysThereIsNothingAndStartsNothing) {
  ov4_OV4_RTM();
  EXPECT_NE(transcript().find(u"\nNothing to render.\n"), std::u16string::npos);
  EXPECT_EQ(heard->started, 0);
  EXPECT_EQ(g_pOV4->GetCurrentlyRenderingDocument(), nullptr);
  EXPECT_FALSE(g_pOV4->IsRenderingInModalLoop());
}

// ---- Reports from the core's threads ----

// With the main thread not answering, each ray-trace report is posted once the send's 5 seconds
// have run out, and is heard once when the thread takes its messages again.
TEST_F(RenderingServer, ReportsOfAStalledMainThreadArePostedAndHeardOnce) {
  ovw::clock_set_test_mode(true);
  ovw::clock_hold(true);  // the core's sends wait until this test moves the clock
  g_pOV4->SetCurrentlyRenderingDocument(drawing);  // the sinks hear the rendering document's reports
  std::atomic<bool> done{false};
  std::atomic<DWORD> coreId{0};
  HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread core([&] {
    coreId = GetCurrentThreadId();
    SetEvent(started);
    RaytraceProgressCallback(1, 0.5f, view);
    done = true;
  });
  EXPECT_EQ(WaitForSingleObject(started, INFINITE), WAIT_OBJECT_0);
  CloseHandle(started);
  // Both reports (the update and the progress) wait 5 seconds each; short of the limit the core
  // still waits.
  for (int report = 0; report < 2; ++report) {
    SCOPED_TRACE(report);
    const uint64_t limit = ovw::clock_await_deadline(coreId);
    EXPECT_EQ(limit - ovw::clock_now_ms(), 5000u);
    ovw::clock_advance(4999);
    EXPECT_FALSE(done);
    ovw::clock_advance(1);
  }
  core.join();
  ovw::clock_hold(false);
  EXPECT_TRUE(heard->stages.empty());
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_EQ(heard->stages, std::vector<int>{1});
  EXPECT_FLOAT_EQ(heard->last, 0.5f);
}

// ---- The road of a rendering on the core's threads ----

// The rendering drawing as its ray tracing began, and how often it was traced.
class RoadWatch : public IOV4EventSink {
 public:
  RoadWatch(COV4Doc* doc, COV4View* view) : doc_(doc), view_(view) { RegisterEventSink(nullptr); }
  void OnRaytraceProgress(UINT_PTR, LONG_PTR) override {
    if (reports++) return;
    solving = doc_->IsCalculatingRadiosity();
    windowOnly = view_->IsRenderWindowOnly();
    ambient = doc_->RaytraceAmbient();
  }
  void OnRadiosityStarted(AcApDocument*) override { ++solves; }
  int reports = 0, solving = -1, windowOnly = -1, solves = 0;
  float ambient = -1.0f;

 private:
  COV4Doc* doc_;
  COV4View* view_;
};

// The solver's last word: the update of its end, sent to the host's frame after the report that
// ends the rendering (seen by a hook of the test's own, ahead of the plug-in's).
std::atomic<int> g_solverEnds{0};
HHOOK g_endSpy = nullptr;
LRESULT end_spy(int code, WPARAM w, LPARAM l) {
  const auto* cwp = reinterpret_cast<const CWPSTRUCT*>(l);
  if (code == HC_ACTION && cwp->message == OV4_WM_RADIOSITY_UPDATE && cwp->lParam == 1002) ++g_solverEnds;
  return CallNextHookEx(g_endSpy, code, w, l);
}

// The drawing with the layout switches registered as the plug-in registers them, and a small image
// so that the core's ray tracing is short.
class RenderingRoad : public RenderingServer {
 protected:
  void SetUp() override {
    COV4DocumentStorage::rxInit();
    ov4_OvCamera::rxInit();
    acrxBuildClassHierarchy();
    RenderingServer::SetUp();
    RegisterOV4Command(u"H50_ROAD", 90017, ACRX_CMD::kMODAL, ov4_switchtomodel);
    RegisterOV4Command(u"H50_ROAD", 90018, ACRX_CMD::kMODAL, ov4_switchtowalkabout);
    RegisterOV4Command(u"H50_ROAD", 90020, ACRX_CMD::kMODAL, ov4_switchtoraytrace);
    view->SetResolution(32, 24);
    view->SaveCurrentRaytraceSettings();
    watch = std::make_unique<RoadWatch>(rdoc, view);
    g_solverEnds = 0;
    g_endSpy = SetWindowsHookExW(WH_CALLWNDPROC, end_spy, nullptr, GetCurrentThreadId());
  }
  void TearDown() override {
    UnhookWindowsHookEx(g_endSpy);
    watch.reset();
    OV4SetRenderingQuestions(nullptr);
    RenderingServer::TearDown();
    acedRegCmds->removeGroup(u"H50_ROAD");
  }
  void set_target_residual(double percent) {
    COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(drawing, TRUE);
    ASSERT_NE(storage, nullptr);
    ASSERT_EQ(storage->upgradeOpen(), Acad::eOk);
    storage->SetRadiosityTargetResidual(percent);
    storage->close();
  }
  void use_radiosity() {
    rdoc->SetRenderMethod(1);
    view->SaveCurrentRaytraceSettings();
  }
  // Renders with radiosity first, for the window or the whole view, the drawing's target residual
  // as given, waiting in the modal loop for the end.
  void render_after_radiosity(double target, int windowOnly) {
    // The solver reports its residual (1003) only between display refreshes, which it spaces by
    // 15 seconds of the clock. The test clock would move on by every short sleep of the modal loop,
    // at whatever pace the loop spins while a batch is shot, so the road runs on the real clock.
    ovw::clock_set_test_mode(false);
    use_radiosity();
    set_target_residual(target);
    ASSERT_EQ(rdoc->RadiosityModelExists(), 0);
    server->StartRendering(windowOnly, 0);
    EXPECT_EQ(g_pOV4->GetCurrentlyRenderingDocument(), drawing);
    OV4ModalRenderLoop();
    for (int i = 0; i < 5000 && g_solverEnds == 0 && target == 0.0; ++i) PumpWaitingMessages();
    EXPECT_EQ(g_pOV4->GetCurrentlyRenderingDocument(), nullptr);
    EXPECT_EQ(heard->started, 1);
    EXPECT_EQ(heard->ended, 1);
    EXPECT_EQ(watch->solves, 1);
    EXPECT_GT(rdoc->RadiosityModelExists(), 0);
    // The ray tracing followed by itself, for what the start asked for, and ran to its end.
    EXPECT_GT(watch->reports, 0);
    EXPECT_EQ(watch->windowOnly, windowOnly);
    EXPECT_EQ(heard->stages.back(), 2);
    EXPECT_EQ(last_progress(), 100u);
  }
  // The waiting radiosity command; it returns once the solver's end has ended the rendering, and
  // the solver's last update, still on its way then, is taken before going on (it carries a block
  // the plug-in frees).
  void solve_waiting() {
    const int solves = watch->solves, ends = g_solverEnds;
    ov4_OV4_RADM();
    if (watch->solves == solves) return;  // nothing was solved
    for (int i = 0; i < 5000 && g_solverEnds == ends; ++i) PumpWaitingMessages();
    EXPECT_EQ(g_solverEnds, ends + 1);
  }
  std::unique_ptr<RoadWatch> watch;
};

// With a target the first report of a residual within it forces the solution complete: the solver
// pauses (its end is never reported) before ray tracing starts.
TEST_F(RenderingRoad, ATargetMetForcesTheSolutionCompleteAndRayTracingFollows) {
  render_after_radiosity(100.0, 1);
  EXPECT_EQ(heard->forced, 1);
  EXPECT_EQ(heard->begun, 0);
  EXPECT_EQ(watch->solving, 0);
  EXPECT_NE(std::find(heard->codes.begin(), heard->codes.end(), 1003), heard->codes.end());
  EXPECT_EQ(std::find(heard->codes.begin(), heard->codes.end(), 1002), heard->codes.end());
}

// Without a target the solver runs to its end, which starts the ray tracing.
TEST_F(RenderingRoad, WithoutATargetTheSolversEndStartsRayTracing) {
  render_after_radiosity(0.0, 0);
  EXPECT_EQ(heard->forced, 0);
  EXPECT_EQ(heard->begun, 1);
  EXPECT_EQ(watch->solving, 0);
  EXPECT_NE(std::find(heard->codes.begin(), heard->codes.end(), 1002), heard->codes.end());
}

int restart_answer() { return 4; }

// With a solution in the drawing the radiosity command asks first: Cancel stops everything (no
// solver runs, the rendering ends and leaves no rendering drawing), Restart solves again.
TEST_F(RenderingRoad, CancelWhenASolutionExistsStopsEverything) {
  solve_waiting();
  ASSERT_GT(rdoc->RadiosityModelExists(), 0);
  ASSERT_EQ(watch->solves, 1);
  ASSERT_EQ(heard->ended, 1);
  const struct {
    int (*answer)();
    int solves;
  } cases[] = {{nullptr, 1}, {restart_answer, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.solves);
    const OV4RenderingQuestions answers{nullptr, c.answer, nullptr};
    OV4SetRenderingQuestions(&answers);
    const int endedBefore = heard->ended;
    solve_waiting();
    EXPECT_EQ(watch->solves, c.solves);
    EXPECT_EQ(heard->ended, endedBefore + 1);
    EXPECT_EQ(g_pOV4->GetCurrentlyRenderingDocument(), nullptr);
    EXPECT_FALSE(rdoc->IsCalculatingRadiosity());
  }
  EXPECT_TRUE(watch->reports == 0);  // nothing was ray-traced
}

// A rendering with the sun on asks interior or exterior in the plug-in's dialog: Cancel refuses the
// rendering; Exterior renders, keeps the mode in the view and the box's "do not ask" for the user.
TEST_F(RenderingRoad, ASunLitRenderingAsksInteriorOrExterior) {
  ASSERT_NE(rdoc->Sun(), nullptr);
  rdoc->Sun()->SetOn(1);
  view->SetDaylightMode(0);
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"AlwaysAskForDaylightMode", 1);
  g_pOV4->SetLoadWithoutUI(FALSE);  // the question is put to the user
  ovw::script_click(IDCANCEL);
  server->StartRendering(0, 0);
  EXPECT_EQ(heard->started, 0);
  EXPECT_EQ(view->DaylightMode(), 0);
  ovw::script_click(COV4DaylightModeDlg::kExterior);
  ovw::script_click(COV4DaylightModeDlg::kAlwaysAsk);
  ovw::script_click(IDOK);
  server->StartRendering(0, 0);
  OV4ModalRenderLoop();
  g_pOV4->SetLoadWithoutUI(TRUE);
  EXPECT_EQ(heard->started, 1);
  EXPECT_EQ(heard->ended, 1);
  EXPECT_EQ(view->DaylightMode(), 1);
  DWORD ask = 1;
  CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"AlwaysAskForDaylightMode", ask);
  EXPECT_EQ(ask, 0u);
}

// The question over an existing solution is the plug-in's dialog: Cancel stops the road, Continue
// goes on from the solution's steps, Restart solves from the start again.
TEST_F(RenderingRoad, TheRadiosityQuestionsAnswerSteersTheRoad) {
  solve_waiting();
  ASSERT_GT(rdoc->RadiosityModelExists(), 0);
  const int steps = rdoc->Data()->radiosity_step;
  ASSERT_GT(steps, 0);
  const struct {
    int button;
    int solves;
  } cases[] = {{IDCANCEL, 1}, {COV4RadiosityExistsDlg::kContinue, 2}, {COV4RadiosityExistsDlg::kRestart, 3}};
  std::vector<int> after;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    ovw::script_click(c.button);
    solve_waiting();
    EXPECT_EQ(watch->solves, c.solves);
    EXPECT_EQ(g_pOV4->GetCurrentlyRenderingDocument(), nullptr);
    after.push_back(rdoc->Data()->radiosity_step);
  }
  // The solver runs its steps again on top of the solution, or from nothing.
  EXPECT_EQ(after, (std::vector<int>{steps, 2 * steps, steps}));
}

// A report's residual exactly at the target forces the solution complete (which, with no ray
// tracing to follow, ends the rendering); just above it, or in a report other than 1003, it does
// not. The reports come from another thread, as the solver's do, while the drawing's radiosity,
// started by the radiosity command and paused at once, is the rendering.
TEST_F(RenderingRoad, AResidualExactlyAtTheTargetForcesCompletion) {
  const double target = 1e-6;  // far below what the solver reaches by itself
  const float limit = float(target) / 100.0f;
  const OV4RenderingQuestions answers{nullptr, restart_answer, nullptr};
  OV4SetRenderingQuestions(&answers);
  set_target_residual(target);
  const struct {
    int code;
    float residual;
    int forced;
  } cases[] = {{1003, limit, 1}, {1003, std::nextafter(limit, 1.0f), 0}, {1001, limit, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    SCOPED_TRACE(c.residual);
    heard->forced = 0;
    ASSERT_EQ(server->DoRadiosity(), 1);
    rdoc->PauseRadiosity(1);
    ASSERT_EQ(g_pOV4->GetCurrentlyRenderingDocument(), drawing);
    _OV3_RAD_CB_INFO record{c.code, 0, 5, 40, 0.0f, c.residual, nullptr};
    std::atomic<bool> reported{false};
    std::thread core([&] {
      RadiosityProgressCallback(&record);
      reported = true;
    });
    while (!reported) PumpWaitingMessages();
    core.join();
    PumpWaitingMessages();
    EXPECT_EQ(heard->forced, c.forced);
    EXPECT_EQ(g_pOV4->GetCurrentlyRenderingDocument() == nullptr, c.forced == 1);
    server->OnRtStop();
  }
}

// With a sky dome the drawing's ray-trace ambient is 0 while it renders; Escape on the raytrace
// layout stops the rendering before its end, ends the waiting loop, and gives the ambient back.
TEST_F(RenderingRoad, EscapeStopsARenderingWithASkyDomeAndGivesTheAmbientBack) {
  ov4test::light_as_sky_dome(drawing);
  ASSERT_TRUE(rdoc->IsDomeSourcePresent(drawing));
  rdoc->SetRaytraceAmbient(0.25f);
  view->SetResolution(480, 360);  // long enough to be still tracing when the key comes
  view->SaveCurrentRaytraceSettings();
  ov4_OV4_RT();  // returns while the trace goes on
  ASSERT_EQ(g_pOV4->GetCurrentlyRenderingDocument(), drawing);
  EXPECT_FLOAT_EQ(rdoc->RaytraceAmbient(), 0.0f);
  PostMessageW(acedGetAcadFrame()->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
  OV4ModalRenderLoop();
  EXPECT_EQ(g_pOV4->GetCurrentlyRenderingDocument(), nullptr);
  EXPECT_EQ(heard->ended, 1);
  EXPECT_EQ(std::find(heard->stages.begin(), heard->stages.end(), 2), heard->stages.end());
  EXPECT_FLOAT_EQ(rdoc->RaytraceAmbient(), 0.25f);
  // The host's own loop takes the key's character that the render loop's translation queued; with
  // nothing rendering it stops nothing.
  PumpWaitingMessages();
  EXPECT_EQ(heard->ended, 1);
}

// The stop command, run from a rendering's modal loop: a window of the test's own takes the message
// that the second rendering's start posts, and stops as the command does.
constexpr UINT kStopNow = WM_APP + 77;
LRESULT CALLBACK stopper_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == kStopNow) {
    ov4_OV4_STOP();
    return 0;
  }
  return DefWindowProcW(w, m, wp, lp);
}
class StopOnSecondRendering : public IOV4EventSink {
 public:
  StopOnSecondRendering() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = stopper_proc;
    wc.lpszClassName = u"OvBatchStopper";
    RegisterClassW(&wc);
    window = CreateWindowExW(0, u"OvBatchStopper", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    RegisterEventSink(nullptr);
  }
  ~StopOnSecondRendering() override { DestroyWindow(window); }
  void OnRenderingStarted(AcApDocument*) override {
    if (++started == 2) PostMessageW(window, kStopNow, 0, 0);
  }
  HWND window = nullptr;
  int started = 0;
};

// A stop typed while the second of three render tasks renders ends the job there: the first task's
// image is saved, the second's and third's are not, the runner answers FALSE with 31101, and
// neither the batch flag nor the stop flag stays set. (The image files themselves are the host
// test's: saving a bitmap goes through the installation's converter.)
TEST_F(RenderingRoad, AStopDuringABatchJobsSecondRenderingEndsTheJob) {
  CNKTRegistry registry;
  const CNKTString libraries = u"Software\\Halvek\\Orvista Libraries\\Version 1.0";
  registry.WriteDWORD(HKEY_CURRENT_USER, libraries + u"\\Settings", u"BatchRenderingOutputPathType", 1);
  registry.WriteString(HKEY_CURRENT_USER, libraries + u"\\Paths", u"BatchRenderingOutput", u"C:\\batch");
  std::filesystem::create_directories(ov4test::host(u"C:\\batch"));
  view->SetResolution(480, 360);  // long enough to be still tracing when the stop comes
  view->SaveCurrentRaytraceSettings();
  COV4BatchStorage job(u"Night");
  for (const WCHAR* name : {u"one", u"two", u"three"}) {
    OV3_TASK task{};
    task.kind = 4;
    OV4SetTaskText(task, name);
    task.fileType = 1;
    task.daylightMode = 2;
    job.Tasks().push_back(task);
  }
  ASSERT_TRUE(job.Write());
  StopOnSecondRendering stopper;
  COV4BatchManagerDlg runner;
  EXPECT_FALSE(runner.RunBatchJob(u"Night"));
  EXPECT_EQ(stopper.started, 2);
  const std::u16string said = transcript();
  EXPECT_NE(said.find(u"Saving image: C:\\batch\\one.bmp"), std::u16string::npos) << acadtest::s8(said.c_str());
  EXPECT_EQ(said.find(u"two.bmp"), std::u16string::npos);
  EXPECT_EQ(said.find(u"three.bmp"), std::u16string::npos);
  EXPECT_NE(said.find(u"Batch job stopped by the user."), std::u16string::npos);
  EXPECT_FALSE(g_pOV4->BatchJobRunning());
  EXPECT_FALSE(g_pOV4->RenderingWasTerminated());
  EXPECT_EQ(g_pOV4->GetCurrentlyRenderingDocument(), nullptr);
}

// The post effects may pick on the rendered image only while the raytrace layout shows it.
TEST_F(RenderingRoad, PostEffectsPickOnlyOnTheShownImage) {
  view->SetResolution(64, 48);
  view->SetQualityLevel(1);
  view->SaveCurrentRaytraceSettings();
  COV4LayoutControl* control = g_pOV4->GetLayoutControlManager(drawing);
  ASSERT_NE(control, nullptr);
  ov4_OV4_RT();
  auto* window = dynamic_cast<COV4RaytraceWindow*>(control->GetRaytraceView(TRUE));
  ASSERT_NE(window, nullptr);
  COV4PostEffectImage shown(view, window);
  OV4ModalRenderLoop();
  ASSERT_FALSE(window->IsEmpty());
  EXPECT_TRUE(shown.IsPickPointOnImageImplemented());
  EXPECT_TRUE(shown.IsPickRectangleOnImageImplemented());
  ov4_switchtomodel();
  EXPECT_FALSE(shown.IsPickPointOnImageImplemented());
  EXPECT_FALSE(shown.IsPickRectangleOnImageImplemented());
}

// ---- The drawing's walkabout camera, made from its render view ----

using WalkaboutCamera = RenderingRoad;

// The camera entities of the drawing's model space.
std::vector<AcDbObjectId> cameras_of(AcApDocument* drawing) {
  AcDbBlockTable* table = nullptr;
  std::vector<AcDbObjectId> out;
  if (drawing->database()->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return out;
  AcDbObjectId space;
  table->getAt(u"*Model_Space", space);
  table->close();
  AcDbBlockTableRecord* rec = nullptr;
  if (acdbOpenObject(rec, space, AcDb::kForRead) != Acad::eOk) return out;
  const AcDbObjectIdArray ids = rec->entityIds();
  rec->close();
  for (const AcDbObjectId& id : ids) {
    AcDbObject* o = nullptr;
    if (acdbOpenAcDbObject(o, id, AcDb::kForRead) != Acad::eOk) continue;
    if (ov4_OvCamera::cast(o)) out.push_back(id);
    o->close();
  }
  return out;
}

// A drawing without a walkabout camera gets one from its render view: at the walkabout view the
// drawing stores, with a 30 mm lens, named by string 25000, flagged as the walkabout camera, in the
// default camera zone, shown, and named by the drawing's storage. Asking again makes no other.
TEST_F(WalkaboutCamera, TheMissingCameraIsMadeFromTheRenderView) {
  ASSERT_TRUE(cameras_of(drawing).empty());
  COV4View stored(drawing, rdoc, u"Temp");
  ASSERT_EQ(stored.GetStoredWalkAboutView(), 1);
  AcGePoint3d eye, target;
  stored.GetCameraTargetAsAcGePoints(eye, target);

  ASSERT_TRUE(g_pOV4->CreateWalkaboutCamera());
  const std::vector<AcDbObjectId> made = cameras_of(drawing);
  ASSERT_EQ(made.size(), 1u);
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(drawing, FALSE);
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(storage->GetWalkaboutCameraId(), made[0]);
  storage->close();
  AcDbObject* o = nullptr;
  ASSERT_EQ(acdbOpenAcDbObject(o, made[0], AcDb::kForRead), Acad::eOk);
  ov4_OvCamera* camera = ov4_OvCamera::cast(o);
  ASSERT_NE(camera, nullptr);
  AcGePoint3d cameraEye, cameraTarget;
  double angle = 0;
  int flagged = 0, visible = 0;
  WCHAR* name = nullptr;
  camera->camera(cameraEye);
  camera->target(cameraTarget);
  camera->angle(angle);
  camera->IsCurrentWalkaboutCamera(flagged);
  camera->Visible(visible);
  camera->Name(name);
  resbuf* zone = camera->xData(u"OV4_CAMERAZONE");
  camera->close();
  EXPECT_TRUE(cameraEye.isEqualTo(eye));
  EXPECT_TRUE(cameraTarget.isEqualTo(target));
  EXPECT_NEAR(angle, 2.0 * std::atan(18.0 / 30.0) * 180.0 / M_PI, 1e-9);
  EXPECT_EQ(flagged, 1);
  EXPECT_EQ(visible, 1);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::u16string(name), u"Walkabout Camera");
  acutDelString(name);
  ASSERT_TRUE(zone && zone->rbnext);
  EXPECT_EQ(std::u16string(zone->rbnext->resval.rstring), u"Default");
  acutRelRb(zone);
  EXPECT_NEAR(view->LensLength(), 30.0, 1e-9);

  EXPECT_TRUE(g_pOV4->CreateWalkaboutCamera());
  EXPECT_EQ(cameras_of(drawing), made);
}

// ---- The settings, batch and network commands against their services' fakes ----

struct Faked {
  int sheetAnswer = IDCANCEL;
  int sheets = 0;
  int batchAnswer = IDCANCEL;
  int batchJobs = 0;
  std::vector<std::u16string> ran;
  std::vector<OV4NetworkJob> submitted;
  int settingsChanged = 0;
};
Faked* g_faked = nullptr;

const OV4RenderCommandServices kFakes = {
    [](COV4View* view, const WCHAR*, CWnd*, int, BOOL modelLoadOptions) {
      ++g_faked->sheets;
      EXPECT_TRUE(modelLoadOptions);
      view->SetQualityLevel(5);  // the user's change on the sheet
      return g_faked->sheetAnswer;
    },
    [](CString& job) {
      job = u"Nightly";
      return g_faked->batchAnswer;
    },
    [](AcApDocument*) { return g_faked->batchJobs; },
    [](const WCHAR* job) { g_faked->ran.emplace_back(job); },
    [] { return true; },
    [](OV4NetworkJob&) { return IDCANCEL; },
    [](const OV4NetworkJob& job) {
      g_faked->submitted.push_back(job);
      return TRUE;
    }};

class SettingsCount : public IOV4EventSink {
 public:
  SettingsCount() { RegisterEventSink(nullptr); }
  void OnRaytraceSettingsChanged(AcApDocument*) override { ++g_faked->settingsChanged; }
};

class RenderCommands : public RenderingServer {
 protected:
  void SetUp() override {
    RenderingServer::SetUp();
    g_faked = &faked;
    OV4SetRenderCommandServices(&kFakes);
    const std::pair<const WCHAR*, AcRxFunctionPtr> commands[] = {
        {u"-OV4QUEUE", ov4_ov4_QueueNetworkRenderJob}, {u"OV4BATCH", ov4_OV4_BATCHMANAGER}, {u"-OV4BATCH", ov4_OV4_BATCHMANAGER}};
    for (const auto& [name, handler] : commands)
      ASSERT_EQ(acedRegCmds->addCommand(u"OV4TEST", name, name, 0, handler), Acad::eOk);
  }
  void TearDown() override {
    acedRegCmds->removeGroup(u"OV4TEST");
    OV4SetRenderCommandServices(nullptr);
    g_faked = nullptr;
    RenderingServer::TearDown();
  }
  Faked faked;
};

// The command-line network job: the priority answer's index gives the queue's priority, the first
// option of the queue-as-2000 prompt switches it on; the drawing rendered with radiosity (without a
// solution yet) is queued with its radiosity option.
TEST_F(RenderCommands, TheNetworkJobsCommandLineFormQueuesWithThePriorityAnswered) {
  rdoc->SetRenderMethod(1);
  ASSERT_EQ(rdoc->RadiosityModelExists(), 0);
  ovacad_run_script(u"-OV4QUEUE\nHouse front\nAnna\nUrgent\nYes\n");
  ASSERT_EQ(faked.submitted.size(), 1u);
  const OV4NetworkJob& job = faked.submitted[0];
  EXPECT_EQ(std::u16string(LPCWSTR(job.name)), u"House front");
  EXPECT_EQ(std::u16string(LPCWSTR(job.owner)), u"Anna");
  EXPECT_EQ(job.priority, 90);
  EXPECT_EQ(job.queueAs2000, 1);
  EXPECT_EQ(job.includeRadiosity, 1);
  EXPECT_NE(transcript().find(u"Priority [Low/Normal/High/Urgent]: "), std::u16string::npos) << utf16_to_utf8(transcript());

  rdoc->SetRenderMethod(0);
  ovacad_run_script(u"-OV4QUEUE\nSide\nBen\nLow\nNo\n");
  ASSERT_EQ(faked.submitted.size(), 2u);
  EXPECT_EQ(faked.submitted[1].priority, 10);
  EXPECT_EQ(faked.submitted[1].queueAs2000, 0);
  EXPECT_EQ(faked.submitted[1].includeRadiosity, 0);

  // A prompt cancelled ends the command without queueing.
  ovacad_run_script(u"-OV4QUEUE\nSide\n\x1b");
  EXPECT_EQ(faked.submitted.size(), 2u);
}

// The batch manager runs the job only when closed with Run; its command-line form asks for the
// job's name when the drawing stores jobs, and says there are none otherwise.
TEST_F(RenderCommands, TheBatchManagerRunsAJobOnlyWhenAskedTo) {
  for (int answer : {IDCANCEL, IDOK, 173}) {
    faked.batchAnswer = answer;
    ovacad_run_script(u"OV4BATCH\n");
  }
  EXPECT_TRUE(faked.ran.empty());
  faked.batchAnswer = 174;
  ovacad_run_script(u"OV4BATCH\n");
  EXPECT_EQ(faked.ran, (std::vector<std::u16string>{u"Nightly"}));

  ovacad_run_script(u"-OV4BATCH\n");
  EXPECT_NE(transcript().find(u"\nNo batch job.\n"), std::u16string::npos);
  faked.batchJobs = 2;
  ovacad_run_script(u"-OV4BATCH\nSmall views\n");
  EXPECT_EQ(faked.ran.back(), u"Small views");
}

// Cancel on the render settings sheet leaves the drawing's settings; OK takes the sheet's change
// and tells the sinks once.
TEST_F(RenderCommands, TheRenderSettingsSheetChangesTheSettingsOnlyOnOk) {
  SettingsCount counting;
  view->SetQualityLevel(2);
  view->SaveCurrentRaytraceSettings();
  ov4_rendersettings();
  EXPECT_EQ(faked.sheets, 1);
  EXPECT_EQ(view->QualityLevel(), 2);
  EXPECT_EQ(faked.settingsChanged, 0);
  faked.sheetAnswer = IDOK;
  ov4_rendersettings();
  EXPECT_EQ(view->QualityLevel(), 5);
  EXPECT_EQ(faked.settingsChanged, 1);
}

// The current camera's own environment is current while the drawing renders; the one before is
// current again once the rendering has ended.
TEST_F(RenderingRoad, TheCamerasEnvironmentIsCurrentForItsRendering) {
  COV4EnvironmentStorage::rxInit();
  acrxBuildClassHierarchy();
  COV4EnvironmentManager* environments = g_pOV4->GetEnvironmentManager(drawing);
  ASSERT_NE(environments, nullptr);
  AcDbObjectId a, b;
  environments->AddEnvironmentToDWG(a, u"A", u"", rdoc, nullptr);
  environments->AddEnvironmentToDWG(b, u"B", u"", rdoc, nullptr);
  ASSERT_FALSE(a.isNull() || b.isNull());
  environments->SetEnvironmentAsCurrent(a);
  CString name;
  int codeB = -1;
  ASSERT_TRUE(GetEnvironmentStorageName(b, name, codeB));
  auto* camera = new ov4_OvCamera(AcGePoint3d(6, -8, 4.5), AcGePoint3d(0, 0, 0.6), 40, AcGeVector3d(0, 0, 1), u"C", false);
  camera->setEnvironmentOverride(1);
  camera->setEnvironmentCode(codeB);
  AcDbObjectId cameraId;
  ASSERT_TRUE(AddEntityToDwg(camera, cameraId));
  camera->close();
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(drawing, TRUE);
  ASSERT_NE(storage, nullptr);
  ASSERT_EQ(storage->upgradeOpen(), Acad::eOk);
  storage->SetCurrentCameraId(cameraId);
  storage->close();
  AcDbObjectId current;
  ov4_OV4_RT();
  ASSERT_EQ(g_pOV4->GetCurrentlyRenderingDocument(), drawing);
  EXPECT_EQ(environments->GetCurrentEnvironment(current), b);
  OV4ModalRenderLoop();
  EXPECT_EQ(g_pOV4->GetCurrentlyRenderingDocument(), nullptr);
  EXPECT_EQ(environments->GetCurrentEnvironment(current), a);
}

}  // namespace

// ---- The render manager's exposure section over the rendered drawing ----------------------------

namespace {

class Announcements : public IOV4EventSink {
 public:
  Announcements() { RegisterEventSink(nullptr); }
  void OnRaytraceSettingsChanged(AcApDocument*) override { ++count; }
  int count = 0;
};

using ES = COV4RaytraceManagerExposureSection;

class ExposureSection : public RenderingRoad {
 protected:
  // The section's images are traced with the drawing's own materials.
  ExposureSection() { bindAsCurrent = true; }
  void SetUp() override {
    RenderingRoad::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"dock", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
    heardSettings = std::make_unique<Announcements>();
  }
  int announced() const { return heardSettings->count; }
  void TearDown() override {
    section.reset();
    heardSettings.reset();
    parent.DestroyWindow();
    ovw::script_clear();
    RenderingRoad::TearDown();
  }
  // The section as the holder makes it, with the user's real-time value as given.
  void make(DWORD realTime, int width = 300) {
    SetUserDWORDValue(u"RealTimeExposureUpdate", realTime);
    section = std::make_unique<ES>(nullptr);
    COV4ResourceOverride localized(true);
    ASSERT_TRUE(section->Create(OV4_EXPOSURE_SECTION_TEMPLATE, &parent));
    // The holder gives a section its template's height and its own width.
    CRect made;
    section->GetWindowRect(&made);
    section->SetWindowPos(nullptr, 0, 0, width, made.Height(), SWP_NOZORDER | SWP_SHOWWINDOW);
  }
  // What a person does, run over the panel's window: the actions queued, then the field left.
  void person() { tree_list_person(parent.m_hWnd); }
  void type_and_leave(int id, const std::u16string& text) {
    ovw::script_type(id, text);
    // Leaving the field: the focus goes to the tone operator's list.
    ovw::script_look([this](HWND) { ::SetFocus(section->GetDlgItem(ES::kToneOperator)->m_hWnd); });
    person();
  }
  void click(int id) {
    ovw::script_click(id);
    person();
  }
  bool enabled(int id) { return section->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
  std::u16string shown(int id) {
    CString text;
    section->GetDlgItem(id)->GetWindowText(text);
    return std::u16string(LPCWSTR(text));
  }
  CWnd parent;
  std::unique_ptr<ES> section;
  std::unique_ptr<Announcements> heardSettings;
};

}  // namespace

// With real-time update off (as the user left it, also after a refresh from the drawing), a value
// left reaches the view unannounced, the indirect light waits, and Apply announces once.
TEST_F(ExposureSection, WithRealTimeOffChangesReachTheViewAndApplyAnnouncesOnce) {
  view->SetIndirect(1.0f);
  make(0);
  section->OnRaytraceSettingsChanged(drawing);
  EXPECT_EQ(section->RealTimeFlag(), 0);
  EXPECT_EQ(IsDlgButtonChecked(section->m_hWnd, ES::kRealTime), UINT(BST_UNCHECKED));
  const int before = announced();
  type_and_leave(ES::kBrightness, u"2");
  EXPECT_FLOAT_EQ(view->Brightness(), 2.0f);
  type_and_leave(ES::kIndirect, u"3");
  EXPECT_FLOAT_EQ(view->Indirect(), 1.0f);
  EXPECT_EQ(announced(), before);
  click(ES::kApply);
  EXPECT_EQ(announced(), before + 1);
  EXPECT_FLOAT_EQ(view->Indirect(), 3.0f);
  // The contrast field holds what the view can: at most 0.999.
  type_and_leave(ES::kContrast, u"1");
  EXPECT_EQ(shown(ES::kContrast), u"0.999");
  EXPECT_FLOAT_EQ(view->Contrast(), 0.999f);
}

// Defaults set the view's exposure and the first tone operator and keep the residual; a tone
// operator the list does not have leaves its choice alone.
TEST_F(ExposureSection, DefaultsKeepTheResidual) {
  rdoc->SetRadiosityAmbient(0.7);
  view->SetToneOperator(0);
  view->SetBrightness(1.5f);
  make(0);
  section->SetExposureFromDocument();
  EXPECT_EQ(int(section->GetDlgItem(ES::kToneOperator)->SendMessage(CB_GETCURSEL)), 1);
  const int before = announced();
  click(ES::kDefaults);
  EXPECT_EQ(announced(), before + 1);
  EXPECT_FLOAT_EQ(view->Brightness(), 0.0f);
  EXPECT_FLOAT_EQ(view->Background(), 1.0f);
  EXPECT_FLOAT_EQ(view->Contrast(), 0.5f);
  EXPECT_FLOAT_EQ(view->Indirect(), 1.0f);
  EXPECT_EQ(view->ToneOperator(), 1);
  EXPECT_FLOAT_EQ(float(rdoc->RadiosityAmbient()), 0.7f);
  EXPECT_EQ(shown(ES::kResidual), u"0.700");
  EXPECT_EQ(int(section->GetDlgItem(ES::kToneOperator)->SendMessage(CB_GETCURSEL)), 0);
  view->SetToneOperator(2);
  section->SetExposureFromDocument();
  EXPECT_EQ(int(section->GetDlgItem(ES::kToneOperator)->SendMessage(CB_GETCURSEL)), 0);
}

// The lock freezes everything but itself; while the drawing renders the lock is closed too.
TEST_F(ExposureSection, TheLockFreezesEverythingButItself) {
  const int others[] = {ES::kToneOperator, ES::kBrightness, ES::kBackground, ES::kContrast, ES::kIndirect, ES::kResidual,
                        ES::kRealTime,     ES::kDefaults,   ES::kApply,      ES::kLoad,     ES::kSave,     2870};
  make(0);
  click(ES::kLock);
  EXPECT_EQ(view->ToneOperatorLocked(), 1);
  for (int id : others) EXPECT_FALSE(enabled(id)) << id;
  EXPECT_TRUE(enabled(ES::kLock));
  click(ES::kLock);
  EXPECT_EQ(view->ToneOperatorLocked(), 0);
  for (int id : others) EXPECT_TRUE(enabled(id)) << id;
  ASSERT_TRUE(g_pOV4->SetCurrentlyRenderingDocument(drawing));
  section->OnRenderingStarted(drawing);
  EXPECT_FALSE(enabled(ES::kLock));
  EXPECT_FALSE(enabled(ES::kBrightness));
  g_pOV4->SetCurrentlyRenderingDocument(nullptr);
}

// With real-time update on (the box clicked, which the user's value keeps), a brightness left
// reaches the view and is announced at once, without a rendering.
TEST_F(ExposureSection, WithRealTimeOnAChangeIsAnnouncedAtOnce) {
  const int renderings = heard->started;
  make(0);
  click(ES::kRealTime);
  EXPECT_EQ(section->RealTimeFlag(), 1);
  DWORD stored = 0;
  CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"RealTimeExposureUpdate", stored);
  EXPECT_EQ(stored, 1u);
  const int before = announced();
  type_and_leave(ES::kBrightness, u"2");
  EXPECT_FLOAT_EQ(view->Brightness(), 2.0f);
  EXPECT_EQ(announced(), before + 1);
  type_and_leave(ES::kIndirect, u"0.5");
  EXPECT_FLOAT_EQ(view->Indirect(), 0.5f);
  EXPECT_EQ(announced(), before + 2);
  // Apply writes and announces once, as every change does with real-time update on.
  click(ES::kApply);
  EXPECT_EQ(announced(), before + 3);
  EXPECT_EQ(heard->started, renderings);
}

// With real-time update on, the raytrace window shows the rendered image again under the new
// exposure: its pixels change while nothing is rendered anew.
TEST_F(ExposureSection, WithRealTimeOnTheShownImageIsExposedAgain) {
  // The drawing's lamp lights the box, seen from the drawing's stored view in the raytrace window,
  // exposed for an interior by the simple operator (the histogram's tables come with the core's
  // start-up, which this process leaves out).
  view->GetStoredWalkAboutView();
  view->SetDaylightMode(2);
  view->SetRenderToViewport(FALSE);
  view->SetToneOperator(0);
  view->SetResolution(64, 48);
  view->SaveCurrentRaytraceSettings();
  COV4LayoutControl* control = g_pOV4->GetLayoutControlManager(drawing);
  ASSERT_NE(control, nullptr);
  ov4_OV4_RT();
  auto* window = dynamic_cast<COV4RaytraceWindow*>(control->GetRaytraceView(TRUE));
  ASSERT_NE(window, nullptr);
  OV4ModalRenderLoop();
  ASSERT_FALSE(window->IsEmpty());
  COv3DibSection* image = window->GetDIB();
  ASSERT_NE(image, nullptr);
  const auto pixels = [image] {
    const auto* bits = static_cast<const BYTE*>(image->Bits());
    return std::vector<BYTE>(bits, bits + size_t(image->Linelen()) * size_t(image->Height()));
  };
  const auto total = [](const std::vector<BYTE>& bytes) { return std::accumulate(bytes.begin(), bytes.end(), 0L); };
  const std::vector<BYTE> rendered = pixels();
  ASSERT_GT(total(rendered), 0) << "the rendering shows nothing to expose";
  const int renderings = heard->started;
  make(0);
  click(ES::kRealTime);
  type_and_leave(ES::kBrightness, u"-2");
  const std::vector<BYTE> darker = pixels();
  EXPECT_LT(total(darker), total(rendered));
  type_and_leave(ES::kBrightness, u"2");
  EXPECT_GT(total(pixels()), total(rendered));
  EXPECT_EQ(heard->started, renderings);
}

// At 200 and 400 pixels wide every control is laid out from the template and no caption clipped;
// the fields take the right half and the bottom row spans the section.
TEST_F(ExposureSection, TheSectionLaysOutAt200And400PixelsWide) {
  for (int width : {200, 400}) {
    SCOPED_TRACE(width);
    make(0, width);
    const std::string png = ov4test::png_path(("exposure_section_" + std::to_string(width)).c_str());
    EXPECT_TRUE(ovw::save_png(section->m_hWnd, png));
    EXPECT_TRUE(ov4test::matches_reference(png, RENDER_SETTINGS_LOOKS, "exposure_section_" + std::to_string(width)));
    EXPECT_EQ(ov4test::clipped_texts(section->m_hWnd), std::vector<std::u16string>{});
    CRect edit, label, apply, client;
    section->GetClientRect(&client);
    section->GetDlgItem(ES::kBrightness)->GetWindowRect(&edit);
    section->GetDlgItem(2870)->GetWindowRect(&label);
    section->GetDlgItem(ES::kApply)->GetWindowRect(&apply);
    section->ScreenToClient(&edit);
    section->ScreenToClient(&label);
    section->ScreenToClient(&apply);
    EXPECT_LT(label.right, edit.left);
    EXPECT_GE(edit.left, client.Width() / 3);
    EXPECT_EQ(client.right - edit.right, client.right - apply.right);
    for (const auto& r : section->LayoutResults()) EXPECT_FALSE(r.collapsed) << r.control;
    section.reset();
  }
}
