// The ray-trace start in the control window on the test's thread: the image size taken from the
// display window, the panorama angles, the reload box acting once, a region start the user cancels,
// the commands' refusal without a radiosity solution, and whole traces on the core's threads whose
// finished image the autosave writes under names that overwrite nothing.
#include "control_menus.h"
#include "control_window_support.h"
#include "core/core_state.h"
#include "host_parts.h"
#include "host_strings.h"
#include "radiosity_run.h"
#include "rt_driver.h"
#include "rt_run.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/host_callbacks.h"
#include "ov3/raytrace.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/model_load.h"
#include "ov4acad/outside_api.h"
#include "ov4acad/rt_settings.h"
#include "ov4acad/settings_store.h"

#include "aced.h"

#include <win32/commctrl.h>
#include <win32/paths.h>
#include <win32/user.h>
#include <win32/user_threads.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

using namespace acadtest;

namespace {

int g_validated = 0;
int count_entity(resbuf*) { return ++g_validated, 0; }

// What the control window's thread runs when the loop has started (the loop callback's event 1).
std::function<void()> g_on_ui;
// The installed autosave, which the test's own wraps to end the loop once the image is saved.
void (*g_autosave)(_OV3_DOCUMENT*) = nullptr;

// The control loop on this thread (the CAD thread) runs the render windows' own thread; the loop
// callback hands the test's body to that thread and the body's end closes the window, unless the
// body started a trace, whose end saves the image and then closes it.
class RtDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(strings.load());
    // A copy of the sample drawing, a box on a floor, in a folder of its own.
    namespace fs = std::filesystem;
    fs::remove_all(drawing_dir);
    fs::create_directories(drawing_dir);
    fs::copy_file(std::string(OV_SAMPLE_DRAWINGS) + "/box-on-floor.dxf", drawing_dir + "/box.dxf");
    ASSERT_EQ(acDocManagerPtr()->appContextOpenDocument(wpath(drawing_dir + "/box.dxf").c_str()), Acad::eOk);
    ov4::reset_host_parts();
    doc = ov4::add_render_document(true);
    ASSERT_NE(doc, nullptr);
    enter_ov();  // the drawing's settings read, its name and folder
    leave_ov();
    ASSERT_TRUE(surroundings.begin());
    // Traced in the control window at a small size.
    doc->image_width = 64, doc->image_height = 48;
    doc->raytrace_flags &= ~AC_RT_INTO_VIEWPORT;
    ac_get_doc_settings(doc)->auto_save = 0;
    g_validated = 0;
    install_host_entity_validator(count_entity);
    ov4::rt_request() = {};
    ov4::render_region().reset();
    g_autosave = ov4::host_parts().autosave_image;
    ov4::host_parts().autosave_image = [](_OV3_DOCUMENT* d) {
      g_autosave(d);
      PostMessageW(ov4::control_window_handle(), WM_COMMAND, IDOK, 0);
    };
  }
  void TearDown() override {
    install_host_entity_validator(nullptr);
    surroundings.end();
    g_on_ui = nullptr;
    strings.release();
  }
  // Runs the body on the control window's thread inside one control loop; a body that started a
  // trace leaves the loop to end with the trace's autosave.
  void on_ui(std::function<void()> body) {
    g_on_ui = std::move(body);
    ac_loop_callback& record = ov4::loop_callback_record();
    record = {};
    record.callback = [](ac_loop_callback* r) {
      if (r->event != 1) return 1;
      g_on_ui();
      // What the body started ends as a trace of the plain session: its image is saved.
      ov4::render_window_flags().callback_active = 0;
      _OV3_DOCUMENT* d = host_get_current_doc();
      if (!d || !__atomic_load_n(&d->raytrace_thread, __ATOMIC_ACQUIRE))
        PostMessageW(ov4::control_window_handle(), WM_COMMAND, IDOK, 0);
      return 1;
    };
    ASSERT_EQ(ac_run_control_loop(999), 1);
    record = {};
    ov4::render_window_flags().callback_active = 0;
    ov4::render_window_flags().action_mode = 0;
  }
  static HWND view_tabs() { return ac_view_tab_control(ov4::control_window_handle()); }
  // One whole trace started as a person does, with the ray-trace page's entry 4151 (the whole view);
  // the loop ends once its image is saved.
  void run_trace() {
    int started = -1;
    on_ui([&] {
      ov4::rt_request().result = 0;
      ac_open_method_page(ov4::control_window_handle(), 1, doc->render_method);
      SendMessageW(ov4::current_page_window().load(), WM_COMMAND, 4151, 0);
      started = ov4::rt_request().result;
    });
    ASSERT_EQ(started, 1);
  }
  // The autosave the control window runs at the end of a trace, on this path and format.
  void autosave_to(const std::u16string& path, int format) {
    ac_doc_settings* s = ac_get_doc_settings(doc);
    s->auto_save = format;
    lstrcpynW(s->auto_save_name, path.c_str(), 260);
  }

  ov4test::HostStrings strings;
  const std::string drawing_dir = temp_path("drawing");
  _OV3_DOCUMENT* doc = nullptr;
  ov4test::SessionSurroundings surroundings;
};

// Posts messages from a thread of its own once the mark shows the pick waits for them.
std::thread post_when(std::function<bool()> ready, std::function<void()> post) {
  return std::thread([=] {
    while (!ready()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    post();
  });
}

// A negative width is a multiple of the display window's client size (right and bottom plus one;
// the document's height is not used); projection 4 sets the panorama angles whatever they were.
// Every return leaves the view tabs enabled.
TEST_F(RtDriverTest, PreparedViewTakesItsSizeAndPanoramaAngles) {
  struct Case {
    int width, height, projection;
    int traced_width, traced_height;
    double angles[2];
  };
  for (const Case& c : {Case{-2, 480, 2, 800, 600, {}}, Case{64, 48, 4, 64, 48, {6.28318530718, 1.57079632679}}}) {
    SCOPED_TRACE(c.width);
    doc->image_width = c.width, doc->image_height = c.height;
    _OV3_RENDER_VIEW& traced = doc->views[1];
    traced.projection = c.projection;
    traced.panorama_h = 0.5, traced.panorama_v = 0.25;
    RECT client{};
    int result = -1;
    bool tabs_enabled = false;
    on_ui([&] {
      ac_collapse_control_window(0);
      MoveWindow(doc->views[0].window, 0, 0, 399, 299, FALSE);
      GetClientRect(doc->views[0].window, &client);
      result = start_full_raytrace_ex(ov4::control_window_handle(), 0, 1);
      tabs_enabled = IsWindowEnabled(view_tabs());
    });
    ASSERT_EQ(client.right, 399);
    ASSERT_EQ(client.bottom, 299);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(traced.width, c.traced_width);
    EXPECT_EQ(traced.height, c.traced_height);
    if (c.projection == 4) {
      EXPECT_DOUBLE_EQ(traced.panorama_h, c.angles[0]);
      EXPECT_DOUBLE_EQ(traced.panorama_v, c.angles[1]);
    }
    EXPECT_EQ(doc->current_view, 1);
    EXPECT_EQ(ov4::rt_request().document, doc);
    EXPECT_EQ(ov4::rt_request().view, &traced);
    EXPECT_TRUE(tabs_enabled);
  }
}

// The reload box marks the geometry changed for one start: the model is read again then, and not
// at the next start.
// The attached start shares the UI thread's input with the thread named and starts a whole trace
// for the control window.
TEST_F(RtDriverTest, AttachedStartSharesInputAndTraces) {
  const DWORD cad_thread = GetCurrentThreadId();
  int started = -1;
  BOOL was_attached = FALSE;
  on_ui([&] {
    started = ac_start_raytrace_attached(cad_thread);
    was_attached = AttachThreadInput(GetCurrentThreadId(), cad_thread, FALSE);  // only attached threads detach
  });
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(was_attached);
  EXPECT_NE(doc->views[1].image, nullptr);
}

TEST_F(RtDriverTest, ReloadWholeModelReloadsOnce) {
  int reads[3] = {};
  on_ui([&] {
    HWND owner = ov4::control_window_handle();
    start_full_raytrace_ex(owner, 0, 1);
    reads[0] = g_validated;
    ac_rt_reload_whole_model() = 1;
    start_full_raytrace_ex(owner, 0, 1);
    reads[1] = g_validated;
    start_full_raytrace_ex(owner, 0, 1);
    reads[2] = g_validated;
  });
  ASSERT_GT(reads[0], 0);
  EXPECT_GT(reads[1], reads[0]);
  EXPECT_EQ(reads[2], reads[1]);
  EXPECT_EQ(ac_rt_reload_whole_model(), 0);
}

// A region start the user ends with Escape starts nothing: result 0, no region in the request, the
// image traced before still there, the controls idle again and the view tabs enabled; a region dragged in the display window goes into
// the request.
TEST_F(RtDriverTest, RegionStartCancelledOrDragged) {
  ASSERT_NO_FATAL_FAILURE(run_trace());
  const _OV3_IMAGE_BUFFER* traced_image = doc->views[1].image;
  ASSERT_NE(traced_image, nullptr);
  const _OV3_IMAGE_BUFFER* image_after_cancel = nullptr;
  int cancelled = -1, dragged = -1, flags_after_cancel = -1, width_after_cancel = 0;
  bool tabs_enabled = false, close_enabled = false;
  std::thread poster;
  on_ui([&] {
    HWND owner = ov4::control_window_handle();
    poster = post_when([] { return ov4::render_region().selection == 1; },
                       [owner] { PostMessageW(owner, WM_KEYUP, VK_ESCAPE, 0); });
    cancelled = start_full_raytrace_ex(owner, 2, 1);
    poster.join();
    image_after_cancel = doc->views[1].image;
    width_after_cancel = doc->views[1].width;
    flags_after_cancel = ov4::rt_request().flags;
    tabs_enabled = IsWindowEnabled(view_tabs());
    close_enabled = IsWindowEnabled(GetDlgItem(owner, IDOK));

    HWND display = doc->views[0].window;
    poster = post_when([] { return ov4::render_region().selection == 1; }, [display] {
      RECT client{};
      GetClientRect(display, &client);
      PostMessageW(display, WM_LBUTTONUP, 0, MAKELPARAM(client.right / 4, client.bottom / 4));
      PostMessageW(display, WM_LBUTTONUP, 0, MAKELPARAM(client.right / 2, client.bottom / 2));
    });
    dragged = start_full_raytrace_ex(owner, 2, 1);
    poster.join();
  });
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(image_after_cancel, traced_image);  // the image traced before is still shown
  EXPECT_EQ(width_after_cancel, 64);
  EXPECT_EQ(flags_after_cancel, 0);
  EXPECT_TRUE(tabs_enabled);
  EXPECT_TRUE(close_enabled);
  EXPECT_EQ(dragged, 1);
  const _OV3_RAYTRACE_ARGS& r = ov4::rt_request();
  EXPECT_EQ(r.flags, OV3_RT_REGION);
  EXPECT_NEAR(r.region[0], 0.25, 0.02);
  EXPECT_NEAR(r.region[1], 0.5, 0.02);
  EXPECT_NEAR(r.region[2], 0.5, 0.02);
  EXPECT_NEAR(r.region[3], 0.75, 0.02);
  EXPECT_EQ(doc->current_view, 1);
  EXPECT_EQ(ov4::render_region().selection, 0);
}

// The commands refuse the radiosity method without a solution: 0, error 7 in ov_errorcode.
TEST_F(RtDriverTest, CommandsRefuseRadiosityWithoutASolution) {
  doc->render_method = 1;
  doc->flags &= ~0x10;
  EXPECT_EQ(ac_run_raytrace_command(0, 0), 0);
  resbuf* code = nullptr;
  ASSERT_EQ(acedGetSym(u"ov_errorcode", &code), RTNORM);
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->restype == RTLONG ? int(code->resval.rlong) : int(code->resval.rint), 7);
  acutRelRb(code);
  EXPECT_EQ(doc->raytrace_thread, 0);
}

// The commands run the control loop themselves: "c:ov3_rtwi" opens the ray-trace page, whose timer
// starts a full (not draft) region trace in daylight mode 2, and a cancelled pick ends the loop
// with 0; "c:ov3_rt" traces the whole view in daylight mode 1 and answers 1 once it has ended.
TEST_F(RtDriverTest, CommandsStartFromThePageAndAnswerTheTracesEnd) {
  doc->raytrace_flags |= AC_RT_DRAFT;
  doc->daylight = 0x1;  // the sun on: a model load keeps the daylight mode
  std::atomic<int> picking{0};
  std::thread poster = post_when([] { return ov4::render_region().selection == 1; }, [&picking] {
    picking = 1;
    PostMessageW(ov4::control_window_handle(), WM_KEYUP, VK_ESCAPE, 0);
  });
  EXPECT_EQ(ac_run_raytrace_command(1, 1), 0);
  poster.join();
  EXPECT_EQ(picking.load(), 1);
  EXPECT_EQ(doc->raytrace_flags & AC_RT_DRAFT, 0);
  EXPECT_EQ(doc->daylight & 0x2, 0x2);
  EXPECT_EQ(ov4::rt_pending_start(), 0);

  doc->raytrace_flags |= AC_RT_DRAFT;
  EXPECT_EQ(ac_run_raytrace_command(0, 0), 1);
  EXPECT_EQ(doc->raytrace_flags & AC_RT_DRAFT, 0);
  EXPECT_EQ(doc->daylight & 0x2, 0);
  EXPECT_EQ(ov4::rt_request().flags, 0);
  EXPECT_TRUE(doc->raytrace_status & OV3_RT_STATUS_FINISHED);
  EXPECT_EQ(ov4::render_window_flags().action_mode.load(), 0);
  EXPECT_EQ(ov4::loop_callback_record().callback, nullptr);
}

// The CAD program closes the drawing while the control window renders it: a window of the CAD
// thread ends the drawing when the render windows' thread tells it to, right after the trace
// started. The close waits until the control window has let go of the render document (its trace
// stopped, a completion already queued for it dropped, the document forgotten): nothing of the
// window touches the document after it went (run under ThreadSanitizer too). The render windows'
// thread waits in its send, taking only sent messages, so a completion posted meanwhile is still
// queued when the window lets go.
std::atomic<int> g_trace_running_at_close{-1};
LRESULT CALLBACK drawing_closer(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  if (message != WM_APP + 1) return DefWindowProcW(window, message, wp, lp);
  _OV3_DOCUMENT* closing = get_document_from_list(intptr_t(lp));
  g_trace_running_at_close = closing && __atomic_load_n(&closing->raytrace_thread, __ATOMIC_ACQUIRE) ? 1 : 0;
  ov4::remove_document(intptr_t(lp));
  return 0;
}

TEST_F(RtDriverTest, ClosingTheDrawingWhileTheWindowRendersItWaitsUntilTheWindowLetsGo) {
  WNDCLASSW c{};
  c.lpfnWndProc = drawing_closer;
  c.lpszClassName = u"DrawingCloser";
  RegisterClassW(&c);
  HWND closer = CreateWindowExW(0, u"DrawingCloser", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  const intptr_t key = reinterpret_cast<intptr_t>(curDoc());
  doc->image_width = 800, doc->image_height = 600;  // long enough to be running when the close comes
  g_trace_running_at_close = -1;
  static int saved = 0;
  saved = 0;
  ov4::host_parts().autosave_image = [](_OV3_DOCUMENT*) { ++saved; };
  int started = -1;
  LONG_PTR shown_after = -1;
  on_ui([&] {
    ac_open_method_page(ov4::control_window_handle(), 1, doc->render_method);
    SendMessageW(ov4::current_page_window().load(), WM_COMMAND, 4151, 0);
    started = ov4::rt_request().result;
    SendMessageW(closer, WM_APP + 1, 0, key);
    shown_after = GetWindowLongPtrW(ov4::control_window_handle(), GWLP_USERDATA);
  });
  ASSERT_EQ(started, 1);
  EXPECT_EQ(g_trace_running_at_close.load(), 1);
  EXPECT_EQ(get_document_from_list(key), nullptr);
  EXPECT_EQ(host_get_current_doc(), nullptr);
  // The window shows no document any more, and the stopped trace saved nothing.
  EXPECT_EQ(shown_after, 0);
  EXPECT_EQ(saved, 0);
  DestroyWindow(closer);
  doc = nullptr;
}

// The programming interface's trace takes its size, quality and camera for the trace only: the image
// is written to the file it names, and the document has its own settings and camera back after.
TEST_F(RtDriverTest, InterfaceTraceWritesItsFileAndGivesTheSettingsBack) {
  namespace fs = std::filesystem;
  doc->flags |= 0x80;  // the view data present
  const double eye_before = doc->views[0].eye[0];
  const int quality_before = doc->quality;
  ac_api_raytrace_request r{};
  r.width = 40, r.height = 30;
  r.flags = 0;
  r.quality = quality_before == 2 ? 3 : 2;
  r.f_stop = 8, r.jitter = 0.1, r.reflections = 2, r.refractions = 2;
  r.brightness = 0.5f, r.contrast = 0.5f;
  r.exposure = 0.8;
  const double eye[3] = {5, -20, 8}, dir[3] = {0, 0.8, -0.6};
  std::copy(eye, eye + 3, r.eye);
  std::copy(dir, dir + 3, r.direction);
  r.lens = 35;
  r.projection = 2;
  const std::string file = drawing_dir + "/api.jpg";
  std::snprintf(r.output_file, sizeof r.output_file, "%s", s8(wpath(file).c_str()).c_str());
  EXPECT_EQ(ac_run_api_raytrace(&r), 1);
  ASSERT_TRUE(fs::exists(file));
  int status = -1;
  EXPECT_EQ(run("identify -format '%w %h' '" + file + "'", &status), "40 30");
  EXPECT_EQ(doc->image_width, 64);
  EXPECT_EQ(doc->image_height, 48);
  EXPECT_EQ(doc->quality, quality_before);
  EXPECT_DOUBLE_EQ(doc->views[0].eye[0], eye_before);
}

// Whole traces on the core's threads, each saved at its end: a second trace of the same name gets
// " (1)"; a path in a missing folder goes to the drawing's folder; an unwritable folder gives the
// message in the status field and no file.
TEST_F(RtDriverTest, FinishedTracesAreSavedUnderNamesThatOverwriteNothing) {
  namespace fs = std::filesystem;
  // The drawing's own name: beside the drawing.
  autosave_to(u"", 1);
  for (const char* expected : {"box.jpg", "box (1).jpg"}) {
    run_trace();
    const std::string file = drawing_dir + "/" + expected;
    ASSERT_TRUE(fs::exists(file)) << expected;
    int status = -1;
    EXPECT_EQ(run("identify -format '%w %h' '" + file + "'", &status), "64 48") << expected;
  }
  EXPECT_FALSE(fs::exists(drawing_dir + "/box (2).jpg"));

  // Format 3 in a folder that does not exist: the drawing's folder.
  const std::string dir = temp_path("renders");
  fs::remove_all(dir);
  fs::create_directories(dir);
  autosave_to(wpath(dir) + u"\\missing\\lost", 3);
  run_trace();
  EXPECT_TRUE(fs::exists(drawing_dir + "/lost.tga"));
  EXPECT_FALSE(fs::exists(dir + "/missing"));

  // A folder no file can be written into, whoever runs the test.
  const std::string locked = "/proc";
  autosave_to(wpath(locked) + u"\\box", 1);
  run_trace();
  EXPECT_FALSE(fs::exists(locked + "/box.jpg"));
  WCHAR expected[1024];
  const std::u16string name = wpath(locked) + u"\\box.jpg";
  u16snprintf(expected, 1024, ac_text(5512), name.c_str());
  EXPECT_EQ(ov4test::status_text(), expected);
}

// The autosave's names: the counter goes on past names that exist; a name the file search rejects
// is tried in the drawing's folder; with do-not-make-unique an existing file is written over.
TEST_F(RtDriverTest, AutosaveNamesCountOnAndRejectedNamesSayWhy) {
  namespace fs = std::filesystem;
  const std::string dir = temp_path("names");
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* n : {"box.tga", "box (1).tga"}) write_file(dir + "/" + n, "x");
  // No image to write yet: the name chosen is the one the message names.
  std::u16string said[3];
  on_ui([&] {
    ac_autosave_image((wpath(dir) + u"\\box").c_str(), 3, 0);
    said[0] = ov4test::status_text();
    ac_autosave_image((wpath(dir) + u"\\box").c_str(), 3, 1);
    said[1] = ov4test::status_text();
    // A name with a character no file name may have: rejected here and in the drawing's folder.
    ac_autosave_image((wpath(dir) + u"\\bo|x").c_str(), 2, 0);
    said[2] = ov4test::status_text();
  });
  WCHAR expected[1024];
  u16snprintf(expected, 1024, ac_text(5512), (wpath(dir) + u"\\box (2).tga").c_str());
  EXPECT_EQ(said[0], expected);
  u16snprintf(expected, 1024, ac_text(5512), (wpath(dir) + u"\\box.tga").c_str());
  EXPECT_EQ(said[1], expected);
  u16snprintf(expected, 1024, ac_text(5511), (wpath(dir) + u"\\bo|x.bmp").c_str());
  EXPECT_EQ(said[2], expected);
}

}  // namespace

namespace {

// The command in the headless CAD host on a copy of the sample drawing: (c:ov3_rt) traces the
// whole view (the page's timer starts it) and answers 1 once the trace has ended; the image it
// left is written as a Targa at the document's size (by default the viewport's, once), in which the
// box's lit top stands out from the shadow it casts on the floor.
TEST(RtDriverHost, CommandTracesAndTheImageIsSaved) {
  namespace fs = std::filesystem;
  const std::string dir = temp_path("host");
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(std::string(OV_SAMPLE_DRAWINGS) + "/box-on-floor.dxf", dir + "/box.dxf");
  const std::string t = dir + "/t.txt";
  int status = -1;
  // A command that never ends would hang the host: it is stopped after four minutes.
  const std::string out = run("cd '" + dir + "' && timeout 240 " + CADHOST + " --open " + dir + "/box.dxf --load " +
                                  OV3_INSTALL_TREE_DIR + "/libov4_r18.so --eval '(c:ov3_rt)' --eval '(c:ov3_save_rt \"box.tga\")'" +
                                  " --eval '(getvar \"SCREENSIZE\")' --transcript " + t,
                              &status);
  ASSERT_EQ(status, 0) << out;
  const std::string text = read_file(t);
  EXPECT_NE(text.find("Command: (c:ov3_rt)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n1\nCommand: (c:ov3_save_rt \"box.tga\")\n1\n"), std::string::npos) << text;
  const std::string image = dir + "/box.tga";
  ASSERT_TRUE(fs::exists(image)) << text;
  const std::string size = run("identify -format '%w %h' '" + image + "'", &status);
  ASSERT_EQ(status, 0);
  int w = 0, h = 0;
  ASSERT_EQ(std::sscanf(size.c_str(), "%d %d", &w, &h), 2) << size;
  // The viewport is the CAD host's screen.
  const size_t screen = text.find("Command: (getvar \"SCREENSIZE\")\n(");
  ASSERT_NE(screen, std::string::npos) << text;
  double sw = 0, sh = 0;
  ASSERT_EQ(std::sscanf(text.c_str() + text.find('\n', screen) + 1, "(%lf %lf", &sw, &sh), 2) << text.substr(screen);
  EXPECT_EQ(w, int(sw));
  EXPECT_EQ(h, int(sh));
  auto grey = [&](double x, double y) {
    const std::string v = run("convert '" + image + "' -colorspace gray -format '%[fx:p{" + std::to_string(int(x * w)) +
                              "," + std::to_string(int(y * h)) + "}.r]' info:");
    return std::atof(v.c_str());
  };
  const double top = grey(0.5, 0.5), shadow = grey(0.5, 0.73), lit_floor = grey(0.78, 0.26);
  EXPECT_GT(top, 2 * shadow);
  EXPECT_GT(lit_floor, shadow);
}

}  // namespace
