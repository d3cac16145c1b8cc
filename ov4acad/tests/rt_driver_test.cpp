// The ray-trace start in the control window on the test's thread: the image size taken from the
// display window, the panorama angles, the reload box acting once, a region start the user cancels,
// the commands' refusal without a radiosity solution, and whole traces on the core's threads whose
// finished image the autosave writes under names that overwrite nothing.
#include "control_menus.h"
#include "control_window_support.h"
#include "core/core_state.h"
#include "host_parts.h"
#include "host_strings.h"
#include "rt_driver.h"
#include "rt_run.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/host_callbacks.h"
#include "ov3/raytrace.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/model_load.h"
#include "ov4acad/rt_settings.h"
#include "ov4acad/settings_store.h"

#include "aced.h"

#include <win32/commctrl.h>
#include <win32/paths.h>
#include <win32/user.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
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
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    ov4::reset_host_parts();
    doc = ov4::add_render_document(true);
    ASSERT_NE(doc, nullptr);
    ov_host.host_get_current_doc = host_get_current_doc;
    ovw::user_set_screen_size(1280, 1024);
    core_resources = ov_resource_module =
        LoadLibraryW((ovw_windows_path(OV3_INSTALL_TREE_DIR) + u"\\common\\bin\\ov3res.dll").c_str());
    ASSERT_NE(core_resources, nullptr);
    if (!ov4::resource_module()) {
      own_resources = LoadLibraryW(wpath(OV3ACRES_MODULE).c_str());
      ov4::set_resource_module(own_resources);
    }
    doc->image_width = 64, doc->image_height = 48;
    ac_get_doc_settings(doc)->auto_save = 0;
    // Two faces the trace sees.
    face({0, 0, 0}, {10, 0, 0}, {10, 10, 0});
    face({0, 0, 0}, {10, 10, 0}, {0, 10, 0});
    g_validated = 0;
    install_host_entity_validator(count_entity);
    ov4::rt_request() = {};
    ov4::render_region() = {};
    g_autosave = ov4::host_parts().autosave_image;
    ov4::host_parts().autosave_image = [](_OV3_DOCUMENT* d) {
      g_autosave(d);
      PostMessageW(ov4::control_window_handle(), WM_COMMAND, IDOK, 0);
    };
  }
  void TearDown() override {
    install_host_entity_validator(nullptr);
    ov4::host_parts().stop_render_windows();
    ov_term_display();
    ov_host.host_get_current_doc = nullptr;
    ov4::clear_documents();
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
    ov4::reset_host_parts();
    ov_resource_module = nullptr;
    FreeLibrary(core_resources);
    if (own_resources) ov4::set_resource_module(nullptr), FreeLibrary(own_resources);
    g_on_ui = nullptr;
    strings.release();
  }
  static void face(std::initializer_list<double> a, std::initializer_list<double> b, std::initializer_list<double> c) {
    double p[3][3];
    int i = 0;
    for (auto* l : {&a, &b, &c}) std::copy(l->begin(), l->end(), p[i++]);
    resbuf* l = acutBuildList(RTDXF0, u"3DFACE", 8, u"0", 10, p[0], 11, p[1], 12, p[2], 13, p[2], 0);
    ASSERT_EQ(acdbEntMake(l), RTNORM);
    acutRelRb(l);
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
  // One whole trace started from the control window's thread; the loop ends once its image is saved.
  void run_trace() {
    int started = -1;
    on_ui([&] { started = ac_start_raytrace(ov4::control_window_handle(), 0); });
    ASSERT_EQ(started, 1);
  }
  // The autosave the control window runs at the end of a trace, on this path and format.
  void autosave_to(const std::u16string& path, int format) {
    ac_doc_settings* s = ac_get_doc_settings(doc);
    s->auto_save = format;
    lstrcpynW(s->auto_save_name, path.c_str(), 260);
  }

  ov4test::HostStrings strings;
  _OV3_DOCUMENT* doc = nullptr;
  HMODULE core_resources = nullptr, own_resources = nullptr;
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
// controls idle again and the view tabs enabled; a region dragged in the display window goes into
// the request.
TEST_F(RtDriverTest, RegionStartCancelledOrDragged) {
  int cancelled = -1, dragged = -1, flags_after_cancel = -1;
  bool tabs_enabled = false, close_enabled = false;
  std::thread poster;
  on_ui([&] {
    HWND owner = ov4::control_window_handle();
    poster = post_when([] { return ov4::region_selection().state.load() == 1; },
                       [owner] { PostMessageW(owner, WM_KEYUP, VK_ESCAPE, 0); });
    cancelled = start_full_raytrace_ex(owner, 2, 1);
    poster.join();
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
  EXPECT_EQ(ov4::region_selection().state.load(), 0);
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

// Whole traces on the core's threads, each saved at its end: a second trace of the same name gets
// " (1)"; a path in a missing folder goes to the drawing's folder; an unwritable folder gives the
// message in the status field and no file.
TEST_F(RtDriverTest, FinishedTracesAreSavedUnderNamesThatOverwriteNothing) {
  namespace fs = std::filesystem;
  const std::string dir = temp_path("renders");
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::u16string base = wpath(dir) + u"\\box";
  autosave_to(base, 1);
  for (const char* expected : {"box.jpg", "box (1).jpg"}) {
    run_trace();
    const std::string file = dir + "/" + expected;
    ASSERT_TRUE(fs::exists(file)) << expected;
    int status = -1;
    EXPECT_EQ(run("identify -format '%w %h' '" + file + "'", &status), "64 48") << expected;
  }
  EXPECT_FALSE(fs::exists(dir + "/box (2).jpg"));

  // Format 3 in a folder that does not exist: the drawing's folder.
  enter_ov();
  const std::u16string drawing_folder = host_get_model_path();
  leave_ov();
  ASSERT_FALSE(drawing_folder.empty());
  std::string host_folder = ovw_host_path(drawing_folder.c_str());
  fs::remove(host_folder + "/lost.tga");
  autosave_to(wpath(dir) + u"\\missing\\lost", 3);
  run_trace();
  EXPECT_TRUE(fs::exists(host_folder + "/lost.tga"));
  EXPECT_FALSE(fs::exists(dir + "/missing"));
  fs::remove(host_folder + "/lost.tga");

  // A folder nobody may write to.
  const std::string locked = dir + "/locked";
  fs::create_directories(locked);
  chmod(locked.c_str(), 0555);
  autosave_to(wpath(locked) + u"\\box", 1);
  run_trace();
  chmod(locked.c_str(), 0755);
  EXPECT_TRUE(fs::is_empty(locked));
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
  ac_autosave_image((wpath(dir) + u"\\box").c_str(), 3, 0);
  WCHAR expected[1024];
  u16snprintf(expected, 1024, ac_text(5512), (wpath(dir) + u"\\box (2).tga").c_str());
  EXPECT_EQ(ov4test::status_text(), expected);
  ac_autosave_image((wpath(dir) + u"\\box").c_str(), 3, 1);
  u16snprintf(expected, 1024, ac_text(5512), (wpath(dir) + u"\\box.tga").c_str());
  EXPECT_EQ(ov4test::status_text(), expected);
  // A name with a character no file name may have: rejected here and in the drawing's folder.
  ac_autosave_image((wpath(dir) + u"\\bo|x").c_str(), 2, 0);
  u16snprintf(expected, 1024, ac_text(5511), (wpath(dir) + u"\\bo|x.bmp").c_str());
  EXPECT_EQ(ov4test::status_text(), expected);
}

}  // namespace
