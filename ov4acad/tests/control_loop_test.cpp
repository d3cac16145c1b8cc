// The control loop and the request slot: requests handed from another thread to the CAD thread
// while it runs the loop, each with the wait its row asks for; the slot's answers when no loop
// runs or when the CAD thread posts to itself; the dialog loop's first start; the loop callback.
#include "acad_test_util.h"
#include "acdocman.h"
#include "aced.h"
#include "host_parts.h"
#include "render_windows.h"
#include "core/core_state.h"
#include "front_view.h"
#include "mesh_support.h"
#include "ov3/camera.h"
#include "ov3/display.h"
#include "ov3/raytrace.h"
#include "ov4acad/lifecycle.h"

#include <win32/clock.h>
#include <win32/user.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The later parts' request work, recording: it answers the argument's number plus the code and
// notes how often it ran.
std::atomic<int> g_later_runs{0};
int later_work(int code, void* arg) {
  g_later_runs.fetch_add(1);
  return arg ? *static_cast<int*>(arg) + code : -1;
}

class ControlLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    doc = ov4::add_render_document(true);
    ASSERT_NE(doc, nullptr);
    ov4::reset_host_parts();
    ov4::host_parts().later_request = later_work;
    g_later_runs.store(0);
    main = ov4::cad_main_window();  // made on this thread: the CAD thread
    ASSERT_NE(main, nullptr);
  }
  // The module's end: the UI thread, when a loop started it, stopped.
  void TearDown() override {
    ov4::host_parts().stop_render_windows();
    ov_term_display();  // the control window's display thread
    ovw::clock_set_test_mode(false);
  }
  HWND main = nullptr;
  _OV3_DOCUMENT* doc = nullptr;
};

// Posted on the CAD thread itself, a request runs at once; posted from another thread while no
// loop runs, it answers 0 with its done flag set instead of waiting for ever.
TEST_F(ControlLoop, OutsideTheLoopsARequestNeverWaits) {
  int seed = 40;
  EXPECT_EQ(ac_host_request(902, &seed), 942);
  EXPECT_EQ(g_later_runs.load(), 1);
  int from_other = -5;
  std::thread([&] {
    ac_host_request_done().store(0);
    ac_post_host_request(903, &seed);
    from_other = ac_host_request_done().load() ? ac_host_request_result() : -1;
  }).join();
  EXPECT_EQ(from_other, 0);
  EXPECT_EQ(g_later_runs.load(), 1);
}

// A code outside the table: the executor answers 0 and leaves result and done flag alone.
TEST_F(ControlLoop, AnUnknownCodeTouchesNothing) {
  int seed = 1;
  ac_host_request(900, &seed);  // result 901, done
  ac_host_request_done().store(7);
  for (const int code : {0, 3, 99, 403, 1512, -1}) {
    EXPECT_EQ(ac_execute_host_request(code, &seed), 0) << code;
    EXPECT_EQ(ac_host_request_result(), 901) << code;
    EXPECT_EQ(ac_host_request_done().load(), 7) << code;
    EXPECT_EQ(ac_host_request(code, &seed), 0) << code;
  }
  EXPECT_EQ(g_later_runs.load(), 1);
}

// While the CAD thread runs the control loop another thread posts 1000 requests of every kind of
// wait and framing; each result read after the done flag is what the work answered. Request 2 sets
// the redraw-done flag only.
TEST_F(ControlLoop, AThousandRequestsCrossToTheCadThread) {
  struct Case {
    int code;
    int wait;  // 0 polling, 1 pumping with the control window hidden, 2 pumping
  };
  const Case cases[] = {
      {900, 0},   // plain
      {901, 1},   // H+, changes ignored, done before the restoring steps
      {902, 0},   // changes ignored
      {903, 2},   //
      {906, 1},   // H+, changes ignored, done before the restoring steps
      {904, 0},   //
      {900, 2},   //
      {17, 0},    // the CAD program's command line
      {2, 0},     // redraw
      {905, 2},   // changes ignored
  };
  // Waits that no wake ends look at the flag again after 100 ms of the test clock.
  ovw::clock_set_test_mode(true);
  std::atomic<int> mismatches{0}, redraw_faults{0}, sent{0};
  std::thread requester([&] {
    // Posted before the loop runs, a request would find no loop to take it.
    while (ov4::render_window_flags().loops.load() == 0) std::this_thread::yield();
    for (int i = 0; i < 1000; ++i) {
      const Case& c = cases[i % std::size(cases)];
      int seed = i * 3;
      WCHAR text[] = u"";
      void* arg = c.code == 17 ? static_cast<void*>(text) : &seed;
      if (c.code == 2) {
        ac_host_request_done().store(5);
        ac_host_redraw_done().store(0);
      } else {
        ac_host_request_done().store(0);
      }
      ac_post_host_request(c.code, arg);
      if (c.code == 2 || c.wait == 0)
        ac_poll_host_request(c.code);
      else if (c.wait == 1)
        ac_wait_host_request();
      else
        ac_pump_host_request();
      const int expected = c.code == 17 ? 1 : c.code == 2 ? 0 : seed + c.code;
      if (ac_host_request_result() != expected) mismatches.fetch_add(1);
      if (c.code == 2 && ac_host_request_done().load() != 5) redraw_faults.fetch_add(1);
      sent.fetch_add(1);
    }
    ov4::render_window_flags().end.store(1);
    ac_wake_cad_thread();
  });
  EXPECT_EQ(ac_run_control_loop(0), 1);
  requester.join();
  EXPECT_EQ(sent.load(), 1000);
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(redraw_faults.load(), 0);
  EXPECT_EQ(g_later_runs.load(), 800);
  // After the loop: the CAD window takes input again and the loop is idle.
  EXPECT_TRUE(IsWindowEnabled(main));
  EXPECT_EQ(ov4::render_window_flags().idle.load(), 1);
}

// A WM_QUIT ends the loop as a close would: the steps after it still run.
TEST_F(ControlLoop, QuitEndsTheLoopWithItsAfterSteps) {
  PostQuitMessage(0);
  EXPECT_EQ(ac_run_control_loop(0), 1);
  EXPECT_TRUE(IsWindowEnabled(main));
  EXPECT_EQ(GetForegroundWindow(), main);
  EXPECT_EQ(ov4::render_window_flags().idle.load(), 1);
}

// Entered before any control loop, the dialog loop starts the UI thread with the control window
// hidden; the dialog opens there, on the CAD main window, within one timer period, and the loop
// returns when it closes.
TEST_F(ControlLoop, TheDialogLoopEnteredFirstOpensItsDialogOnTheUiThread) {
  struct Seen {
    int number = 0;
    DWORD thread = 0;
    HWND parent = nullptr;
    uint64_t at = 0;
    int control_visible = -1;
  };
  static Seen seen;
  ovw::clock_set_test_mode(true);
  ov4::host_parts().loop_dialog = [](int number, HWND parent) {
    seen = {number, GetCurrentThreadId(), parent, ovw::clock_now_ms(),
            IsWindowVisible(ov4::control_window_handle()) ? 1 : 0};
    return IDOK;
  };
  const uint64_t start = ovw::clock_now_ms();
  EXPECT_EQ(ac_run_dialog_loop(9), 1);
  EXPECT_EQ(seen.number, 9);
  EXPECT_EQ(seen.thread, ov4::ui_thread_id());
  EXPECT_NE(seen.thread, GetCurrentThreadId());
  EXPECT_EQ(seen.parent, main);
  EXPECT_LE(seen.at - start, 100u);
  EXPECT_EQ(seen.control_visible, 0);
  EXPECT_EQ(ov4::render_window_flags().dialog_number.load(), 0);
  EXPECT_EQ(ov4::render_window_flags().dialog_mode.load(), 0);
}

// Mode 999: the control window calls the installed callback with event 1 on its first tick and
// leaves the mode 0; a callback with nothing more to do closes the window (command 1), which ends
// the loop with the CAD main window enabled and in front.
TEST_F(ControlLoop, ALoopCallbackStartsOnTheFirstTickAndEndsTheLoop) {
  static std::vector<int> events;
  static int mode_at_call = -1;
  static int settings = 17;
  events.clear();
  ac_loop_callback& record = ov4::loop_callback_record();
  record.settings = &settings;
  record.callback = [](ac_loop_callback* r) {
    events.push_back(r->event);
    mode_at_call = ov4::render_window_flags().action_mode.load();
    EXPECT_EQ(r->settings, &settings);
    SendMessageW(ov4::control_window_handle(), WM_COMMAND, 1, 0);
    return 1;
  };
  EXPECT_EQ(ac_run_control_loop(999), 1);
  ov4::render_window_flags().callback_active.store(0);
  record = {};
  EXPECT_EQ(events, std::vector<int>{1});
  EXPECT_EQ(mode_at_call, 0);
  EXPECT_EQ(ov4::render_window_flags().action_mode.load(), 0);
  EXPECT_TRUE(IsWindowEnabled(main));
  EXPECT_EQ(GetForegroundWindow(), main);
}

// The ray traces of the run below: the image view of the loop's document looking at a wall, 16 x 12.
_OV3_RAYTRACE_ARGS g_trace{};
std::atomic<int> g_hold{0};

void prepare_trace(_OV3_DOCUMENT* doc) {
  _OV3_RENDER_VIEW* view = &doc->views[1];
  for (int a = 0; a < 3; ++a) doc->box[a] = 1e12, doc->box[a + 3] = -1e15;
  view->projection = 2;
  ov_test_look_along_y(view);
  view->near_clip = -1.0;
  view->width = 16, view->height = 12;
  ov_init_projection(view);
  doc->quality = 1;
  doc->sensitivity = 0.0;
  ASSERT_EQ(ov_test_add_triangles(doc, {-30, 10, -30, 30, 10, -30, 30, 10, 30, -30, 10, -30, 30, 10, 30, -30, 10, 30}), 1);
  ASSERT_EQ(ov_build_voxel_grid(doc), 1);
  g_trace = {};
  g_trace.kind = 1;
  g_trace.document = doc;
  g_trace.view = view;
}

// While held, a trace waits in its progress report until it is asked to stop.
int hold_trace(int, _OV3_DOCUMENT* doc, _OV3_RENDER_VIEW*, int, float, int) {
  if (g_hold.load())
    while (!__atomic_load_n(&doc->raytrace_pause, __ATOMIC_RELAXED)) Sleep(1);
  return 1;
}

// A command drives the window through real ray traces: the loop's start gives event 1 (a trace
// starts) and that trace's completion event 2. A callback done then closes the window at once;
// another starts a second trace, held, and the user presses Escape: the stop gives event 3 and the
// callback closes. Either way the loop ends with the CAD main window enabled and in front.
TEST_F(ControlLoop, ARunsCompletionAndItsStopReachTheLoopCallback) {
  ASSERT_NO_FATAL_FAILURE(prepare_trace(doc));
  const int switched = ov_hostfuncs_on.load();
  ov_hostfuncs_on = 1;
  ov_host.host_progress = reinterpret_cast<decltype(ov_host.host_progress)>(hold_trace);
  static bool second_run;
  static std::vector<int> events;
  static std::vector<int> started;
  for (const bool second : {false, true}) {
    SCOPED_TRACE(second ? "stopping a second run" : "closing after the first");
    second_run = second;
    g_hold = 0;
    events.clear(), started.clear();
    ac_loop_callback& record = ov4::loop_callback_record();
    record.callback = [](ac_loop_callback* r) {
      events.push_back(r->event);
      HWND control = ov4::control_window_handle();
      if (r->event == 1) {
        started.push_back(ov_raytrace(&g_trace));
      } else if (r->event == 2 && second_run) {
        g_hold = 1;
        started.push_back(ov_raytrace(&g_trace));
        PostMessageW(control, WM_KEYUP, VK_ESCAPE, 0);
      } else {
        SendMessageW(control, WM_COMMAND, 1, 0);
      }
      return 1;
    };
    EXPECT_EQ(ac_run_control_loop(999), 1);
    ov4::render_window_flags().callback_active.store(0);
    record = {};
    EXPECT_EQ(events, (second ? std::vector<int>{1, 2, 3} : std::vector<int>{1, 2}));
    EXPECT_EQ(started, (second ? std::vector<int>{1, 1} : std::vector<int>{1}));
    EXPECT_EQ(__atomic_load_n(&doc->raytrace_thread, __ATOMIC_ACQUIRE), 0);
    EXPECT_EQ(ov4::render_window_flags().background.load(), 0);
    EXPECT_TRUE(IsWindowEnabled(main));
    EXPECT_EQ(GetForegroundWindow(), main);
  }
  ov_host.host_progress = nullptr;
  ov_hostfuncs_on = switched;
}

// The diagnostic series start on the window's first tick with the choices their commands made: the
// developer series its own two, the exterior sun study ray tracing only in exterior daylight, the
// interior one what the series before it chose.
TEST_F(ControlLoop, TheDiagnosticSeriesStartWithTheirChoices) {
  static std::vector<std::array<int, 3>> steps;
  steps.clear();
  ov4::host_parts().diagnostic_step = [](int mode) {
    ov4::RenderWindowFlags& f = ov4::render_window_flags();
    steps.push_back({mode, f.raytrace_only.load(), f.daylight_mode.load()});
    // The series ends at once: its marks cleared and the window closed.
    f.diagnostic_started.store(0);
    f.action_mode.store(0);
    ac_close_control_window(ov4::control_window_handle(), 0);
  };
  const std::array<int, 3> commands[] = {{1, 0, 2}, {100, 0, 0}, {200, 0, 0}, {1, 1, 0}};
  for (const auto& c : commands) EXPECT_EQ(ov4::host_parts().run_control_session(c[0], c[1], c[2]), 1);
  const std::vector<std::array<int, 3>> want = {{1, 0, 2}, {100, 1, 2}, {200, 1, 2}, {1, 1, 0}};
  EXPECT_EQ(steps, want);
}

// An open panorama page comes back with the loop.
TEST_F(ControlLoop, AnOpenPanoramaPageIsShownWhenTheLoopStarts) {
  static HWND page;
  page = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_FALSE(IsWindowVisible(page));
  ov4::host_parts().panorama_page = [] { return page; };
  PostQuitMessage(0);
  EXPECT_EQ(ac_run_control_loop(0), 1);
  EXPECT_TRUE(IsWindowVisible(page));
  DestroyWindow(page);
}

}  // namespace

namespace {

// Every test process ends the render windows' thread, and the core's display thread its control
// window drew with, before the statics they use go, as the module's end does: a test that started a
// loop and left it would otherwise take both into the exit.
class RenderWindowsEnd : public ::testing::Environment {
 public:
  void TearDown() override { ac_stop_ui_thread(); }
};
const auto* const g_render_windows_end = ::testing::AddGlobalTestEnvironment(new RenderWindowsEnd);

}  // namespace
