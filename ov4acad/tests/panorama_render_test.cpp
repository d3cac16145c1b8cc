// Panoramas rendered on the control window's panorama page as a person does it: every selected vista
// traced on the core's threads one after another and written as the files of the panorama's kind,
// the projection of the kind, the vista counter and the remaining time, Stop in the middle of a run
// putting the document back, and the refusals (no vista selected, a missing folder).
#include "control_window.h"
#include "control_window_support.h"
#define OV3_INSTALL_TREE OV3_INSTALL_TREE_DIR
#include "dialog_test_support.h"
#include "host_parts.h"
#include "host_strings.h"
#include "render_windows.h"
#include "rt_run.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/host_callbacks.h"
#include "ov3/memory.h"
#include "ov3/raytrace.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/panorama.h"
#include "ov4acad/panorama_render.h"
#include "ov4acad/rt_settings.h"
#include "ov4acad/settings_store.h"
#include "ov_test_files.h"
#include "ov_test_programs.h"

#include "aced.h"

#include <win32/clock.h>
#include <win32/messagebox.h>
#include <win32/text.h>
#include <win32/user.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace acadtest;

namespace {

constexpr double kHalfPi = 1.5707963267948966;

// A panorama record built by hand, as the ray-trace page's list holds one.
struct Pan {
  ac_pan rec{};
  std::deque<ac_pan_node> nodes;
  Pan(int kind, const std::u16string& path, int width, int height) {
    rec.kind = kind;
    std::memcpy(rec.output_path, path.c_str(), 2 * (path.size() + 1));
    ac_init_panorama_settings(&rec.settings);
    rec.settings.width = width, rec.settings.height = height, rec.settings.quality = 1;
    rec.settings.raytrace_flags = 0;
    rec.settings.first_bounces = rec.settings.second_bounces = 1;
    rec.settings.jitter = 0.0625f;
    rec.settings.doc_1060 = 0.625f, rec.settings.doc_1061 = 0.375f, rec.settings.doc_1062 = 1.5f;
    rec.settings.doc_1070 = 1;
  }
  void node(const std::u16string& name, double x, double y, double heading) {
    ac_pan_node& n = nodes.emplace_back();
    std::memcpy(n.name, name.c_str(), 2 * (name.size() + 1));
    n.position[0] = x, n.position[1] = y, n.position[2] = 1;
    n.heading = heading;
    n.hfov = 2 * M_PI;
    n.vfov = kHalfPi;
    ac_pan_node** at = &rec.nodes;
    while (*at) at = &(*at)->next;
    *at = &n;
    ++rec.node_count;
  }
};

// The document's values a run changes, to compare before and after.
struct DocState {
  double eye[3], target[3], back[3], up[3];
  int traced_projection;
  float brightness[2], contrast[2], indirect[2];
  int tone[2], tone_flags[2];
  int width, height, quality, reflections, refractions;
  double jitter, noise[3];
  bool operator==(const DocState& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};
DocState state_of(_OV3_DOCUMENT* d) {
  DocState s;
  std::memset(&s, 0, sizeof s);
  const _OV3_RENDER_VIEW& v = d->views[0];
  std::memcpy(s.eye, v.eye, sizeof s.eye), std::memcpy(s.target, v.target, sizeof s.target);
  std::memcpy(s.back, v.back, sizeof s.back), std::memcpy(s.up, v.up, sizeof s.up);
  s.traced_projection = d->views[1].projection;
  for (int i = 0; i < 2; ++i) {
    s.brightness[i] = d->views[i].brightness, s.contrast[i] = d->views[i].contrast, s.indirect[i] = d->views[i].indirect;
    s.tone[i] = d->views[i].tone_operator, s.tone_flags[i] = d->views[i].tone_flags;
  }
  s.width = d->image_width, s.height = d->image_height, s.quality = d->quality;
  s.reflections = d->reflection_bounces, s.refractions = d->refraction_bounces;
  s.jitter = d->jitter;
  for (int i = 0; i < 3; ++i) s.noise[i] = ac_get_doc_settings(d)->noise[i];
  return s;
}

// What a run showed: per started vista the traced view's projection and extents, the counter text
// and the figures after each vista, and the page's look at the end.
struct Seen {
  std::vector<int> projections;
  std::vector<double> extents;
  std::vector<std::u16string> counters;
  std::vector<ov4::PanRenderProgress> progress;
  bool close_enabled = false;
  std::u16string render_text;
  DocState after{};
};
Seen g_seen;
void (*g_continue)() = nullptr;
void (*g_finish)() = nullptr;
int g_stop_at = -1;  // the vista during which Stop is pressed

HWND page() { return ov4::current_page_window().load(); }

std::u16string text_of(HWND window, int id) {
  WCHAR text[128] = u"";
  GetDlgItemTextW(window, id, text, 128);
  return text;
}

// The run's end as the page shows it, and the control loop ended.
void note_end() {
  g_seen.close_enabled = IsWindowEnabled(GetDlgItem(page(), IDOK));
  g_seen.render_text = text_of(page(), 1233);
  g_seen.counters.push_back(text_of(page(), 1408));
  g_seen.after = state_of(host_get_current_doc());
  PostMessageW(ov4::control_window_handle(), WM_COMMAND, IDOK, 0);
}

// After each vista started: what it traces; its progress read while the core's threads trace it.
void note_vista() {
  _OV3_DOCUMENT* d = host_get_current_doc();
  g_seen.projections.push_back(d->views[1].projection);
  g_seen.extents.push_back(d->views[1].panorama_h);
  g_seen.extents.push_back(d->views[1].panorama_v);
  ac_update_pan_progress(page());
  g_seen.counters.push_back(text_of(page(), 1408));
  g_seen.progress.push_back(ov4::pan_render_progress());
}

class PanoramaRender : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(strings.load());
    namespace fs = std::filesystem;
    fs::remove_all(drawing_dir);
    fs::create_directories(drawing_dir);
    fs::copy_file(std::string(OV_SAMPLE_DRAWINGS) + "/box-on-floor.dxf", drawing_dir + "/box.dxf");
    ASSERT_EQ(acDocManagerPtr()->appContextOpenDocument(wpath(drawing_dir + "/box.dxf").c_str()), Acad::eOk);
    ov4::reset_host_parts();
    doc = ov4::add_render_document(true);
    ASSERT_NE(doc, nullptr);
    enter_ov();
    leave_ov();
    ASSERT_TRUE(surroundings.begin());
    doc->image_width = 64, doc->image_height = 48;
    doc->raytrace_flags &= ~AC_RT_INTO_VIEWPORT;
    doc->daylight = 0;
    ac_get_doc_settings(doc)->auto_save = 0;
    ov4::rt_request() = {};
    ovw::msgbox_clear();
    g_seen = Seen{};
    g_stop_at = -1;
    ov4::HostParts& p = ov4::host_parts();
    p.autosave_image = [](_OV3_DOCUMENT*) {};
    g_continue = p.continue_panorama_run;
    g_finish = p.finish_panorama_run;
    p.continue_panorama_run = [] {
      g_continue();
      if (!ov4::host_parts().panorama_run_active()) return note_end();
      note_vista();
      if (ov4::pan_render_progress().index == g_stop_at)
        PostMessageW(ov4::control_window_handle(), WM_COMMAND, 3, 0);
    };
    p.finish_panorama_run = [] {
      g_finish();
      note_end();
    };
    std::filesystem::remove_all(ov_test::host("panrender"));
    std::filesystem::create_directories(ov_test::host("panrender"));
  }
  void TearDown() override {
    surroundings.end();
    ov4::current_render_panorama() = nullptr;
    ovw::msgbox_clear();
    strings.release();
  }
  // Opens the panorama page for the panorama, lets the body choose rows, and presses Render; the
  // control loop runs until the run has ended (or at once, when nothing started).
  void render(Pan& pan, std::function<void(HWND list)> rows = nullptr) {
    static std::function<void()> body;
    body = [&] {
      ov4::current_render_panorama() = &pan.rec;
      ac_build_method_tabs(ov4::control_window_handle(), 0, 98);
      ASSERT_NE(page(), nullptr);
      if (rows) rows(GetDlgItem(page(), 1404));
      before = state_of(doc);
      SendMessageW(page(), WM_COMMAND, 1233, 0);
      note_vista_first = ov4::host_parts().panorama_run_active();
      if (note_vista_first) {
        note_vista();
        if (g_stop_at == 0) PostMessageW(ov4::control_window_handle(), WM_COMMAND, 3, 0);
      }
    };
    ac_loop_callback& record = ov4::loop_callback_record();
    record = {};
    record.callback = [](ac_loop_callback* r) {
      if (r->event != 1) return 1;
      body();
      ov4::render_window_flags().callback_active = 0;
      if (!ov4::host_parts().panorama_run_active()) PostMessageW(ov4::control_window_handle(), WM_COMMAND, IDOK, 0);
      return 1;
    };
    ASSERT_EQ(ac_run_control_loop(999), 1);
    record = {};
    ov4::render_window_flags().callback_active = 0;
    ov4::render_window_flags().action_mode = 0;
  }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(ov_test::host("panrender"))) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  ov4test::HostStrings strings;
  const std::string drawing_dir = temp_path("pan_drawing");
  _OV3_DOCUMENT* doc = nullptr;
  ov4test::SessionSurroundings surroundings;
  DocState before{};
  bool note_vista_first = false;
};

}  // namespace

// A whole run of three vistas of a VRML panorama with the cylinder projection: each vista traced
// with projection 4 over a full turn and a quarter turn up, one JPEG per vista beside the world, the
// counter at "3 of 3" from the last vista on, and the document as it was before.
TEST_F(PanoramaRender, EveryVistaIsTracedAndWrittenAndTheDocumentPutBack) {
  Pan pan(3, u"C:\\panrender\\hall.ivr", 32, 16);
  pan.node(u"Panorama000", 0, -4, kHalfPi);
  pan.node(u"stairs", 4, 0, M_PI);
  pan.node(u"yard", 0, 4, -kHalfPi);
  render(pan);
  ASSERT_TRUE(note_vista_first);
  EXPECT_EQ(g_seen.projections, (std::vector<int>{4, 4, 4}));
  for (size_t i = 0; i < g_seen.extents.size(); i += 2) {
    EXPECT_NEAR(g_seen.extents[i], 2 * M_PI, 1e-9);
    EXPECT_NEAR(g_seen.extents[i + 1], kHalfPi, 1e-9);
  }
  EXPECT_EQ(g_seen.counters, (std::vector<std::u16string>{u"1 of 3", u"2 of 3", u"3 of 3", u"3 of 3"}));
  EXPECT_EQ(files(), (std::vector<std::string>{"hall.ivr", "hall_Panorama000.jpg", "hall_stairs.jpg", "hall_yard.jpg"}));
  EXPECT_EQ(ov_test_exec({"identify", "-format", "%m %w %h %Q", ov_test::host("panrender/hall_yard.jpg")}), "JPEG 32 16 95");
  EXPECT_TRUE(g_seen.after == before);
  EXPECT_TRUE(g_seen.close_enabled);
  EXPECT_TRUE(ovw::msgbox_log().empty());
}

// Stop while the second of three vistas traces: the document's view, projection, tone values, size,
// quality, bounces and jitters are those before the run, Close is enabled again and the render
// button says so; the vista not traced is not written.
TEST_F(PanoramaRender, StopInTheSecondVistaPutsTheDocumentBack) {
  Pan pan(4, u"C:\\panrender\\hall.ivr", 32, 16);
  pan.node(u"Panorama000", 0, -4, kHalfPi);
  pan.node(u"stairs", 4, 0, M_PI);
  pan.node(u"yard", 0, 4, -kHalfPi);
  doc->views[1].projection = 2;
  g_stop_at = 1;
  render(pan);
  EXPECT_EQ(g_seen.projections, (std::vector<int>{5, 5}));
  EXPECT_TRUE(g_seen.after == before);
  EXPECT_EQ(g_seen.after.traced_projection, 2);
  EXPECT_TRUE(g_seen.close_enabled);
  EXPECT_EQ(g_seen.render_text, std::u16string(ac_text(2140)));
  EXPECT_EQ(files(), (std::vector<std::string>{"hall.ivr", "hall_Panorama000.jpg"}));
}

// Nothing selected: nothing written, nothing traced. A missing folder: the message naming the
// output, and no file.
TEST_F(PanoramaRender, NoVistaSelectedOrNoFolderRendersNothing) {
  Pan pan(2, u"C:\\panrender\\hall.pan", 32, 16);
  pan.node(u"Panorama000", 0, -4, kHalfPi);
  render(pan, [](HWND list) { SendMessageW(list, LB_SETSEL, FALSE, LPARAM(-1)); });
  EXPECT_FALSE(note_vista_first);
  EXPECT_TRUE(files().empty());
  EXPECT_TRUE(ovw::msgbox_log().empty());

  Pan missing(2, u"C:\\panrender\\gone\\hall.pan", 32, 16);
  missing.node(u"Panorama000", 0, -4, kHalfPi);
  render(missing);
  EXPECT_FALSE(note_vista_first);
  const auto boxes = ovw::msgbox_log();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, std::u16string(ac_text(2190)));
  EXPECT_EQ(boxes[0].text, std::u16string(ac_text(2191)) + u" C:\\panrender\\gone\\hall.pan");
  EXPECT_TRUE(files().empty());
}

// The overall fraction and the remaining time from the vista's fraction: no estimate while the
// fraction is at most 1e-5, the whole run done once the last vista is.
TEST(PanoramaProgress, RemainingTimeFollowsTheOverallFraction) {
  struct Case {
    int index, count;
    double vista;
    int total;
    double overall;
    int remaining;
  } cases[] = {
      {0, 3, 2.4e-5, 100, 8e-6, 0},
      {0, 1, 1e-6, 100, 1e-6, 0},
      {0, 2, 0.5, 100, 0.25, 300},
      {1, 2, 0.5, 100, 0.75, 33},
      {2, 2, 0.7, 100, 1.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index * 10 + c.count);
    int remaining = -1;
    EXPECT_NEAR(ov4::pan_overall_progress(c.index, c.count, c.vista, c.total, &remaining), c.overall, 1e-12);
    EXPECT_EQ(remaining, c.remaining);
  }
}

// What a person sees of the page: the vistas, all selected, with every text whole in its control
// (the picture kept in the test's sandbox).
TEST(PanoramaRenderPage, ShowsTheVistasSelectedAndItsTextsWhole) {
  ov4test::HostStrings strings;
  ASSERT_TRUE(strings.load());
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  ov4::reset_host_parts();
  _OV3_DOCUMENT* doc = ov4::add_render_document(true);
  ASSERT_NE(doc, nullptr);
  ov_host.host_get_current_doc = host_get_current_doc;
  ovw::user_set_screen_size(1280, 1024);
  ovw::clock_set_test_mode(true);
  ov4test::ControlWindow control;
  ASSERT_NE(control.open(doc), nullptr);
  Pan pan(2, u"C:\\panrender\\hall.pan", 32, 16);
  pan.node(u"Panorama000", 0, -4, kHalfPi);
  pan.node(u"stairs", 4, 0, M_PI);
  ov4::current_render_panorama() = &pan.rec;
  doc->raytrace_flags |= AC_RT_INTO_VIEWPORT | AC_RT_DRAFT;
  const int flags = doc->raytrace_flags;
  ShowWindow(control.window(), SW_SHOW);
  ac_build_method_tabs(control.window(), 0, 98);
  HWND page = ov4::current_page_window().load();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(ov4::host_parts().panorama_page(), page);
  EXPECT_EQ(doc->raytrace_flags & (AC_RT_INTO_VIEWPORT | AC_RT_DRAFT), 0);
  HWND list = GetDlgItem(page, 1404);
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), 2);
  ShowWindow(ac_navigation_legend(), SW_HIDE);  // its buttons show icons, not their texts
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  EXPECT_GE(check_dialog_look(page, temp_path("pan_render_page.png")), 9);
  // Close: the ray-trace page again, the flags as they were.
  SendMessageW(page, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(ov4::host_parts().panorama_page(), nullptr);
  EXPECT_EQ(doc->raytrace_flags, flags);
  control.close();
  ov_term_display();
  ov_host.host_get_current_doc = nullptr;
  ov4::current_render_panorama() = nullptr;
  ov4::clear_documents();
  while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  ov4::reset_host_parts();
  ovw::clock_set_test_mode(false);
  strings.release();
}
