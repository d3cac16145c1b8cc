// The ray-trace page in the control window and the viewport progress window, on the test's thread
// with the test clock: the times and the status line each second, the start menu's entries, the
// pending start of a command, and the progress window's lines, its Escape and its reads of the
// values the trace threads write.
#include "control_window_support.h"
#define OV3_INSTALL_TREE OV3_INSTALL_TREE_DIR
#include "dialog_test_support.h"
#include "host_parts.h"
#include "host_strings.h"
#include "rt_page.h"
#include "rt_run.h"

#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/host_callbacks.h"
#include "ov3/render_view.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"

#include <win32/clock.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace acadtest;

namespace {

// What the page handed on: the starts (owner, mode) and the status lines.
struct Seen {
  std::vector<int> starts;
  std::vector<std::u16string> status;
  int start_result = 1;
  std::vector<int> callback_events;
};
Seen g_seen;

std::u16string text_of(HWND window, int id) {
  WCHAR text[128] = u"";
  GetDlgItemTextW(window, id, text, 128);
  return text;
}

bool shown(HWND page, int id) { return GetWindowLongW(GetDlgItem(page, id), GWL_STYLE) & WS_VISIBLE; }

// The thread's messages until its queue stays empty; a person's queued actions are taken when it
// runs dry.
void pump() {
  MSG m;
  for (int i = 0, idle = 0; i < 200 && idle < 3; ++i) {
    if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      ++idle;
      continue;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// One second of the test clock, and the messages it brings.
void second() {
  ovw::clock_advance(1000);
  pump();
}

class RtPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(strings.load());
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    ov4::reset_host_parts();
    g_seen = Seen{};
    ov4::HostParts& p = ov4::host_parts();
    p.start_raytrace = [](HWND, int mode) {
      g_seen.starts.push_back(mode);
      return g_seen.start_result;
    };
    p.show_status = [](const WCHAR* text) { g_seen.status.push_back(text); };
    doc = ov4::add_render_document(true);
    ASSERT_NE(doc, nullptr);
    ov_host.host_get_current_doc = host_get_current_doc;
    ovw::user_set_screen_size(1280, 1024);
    doc->image_width = 640, doc->image_height = 480;
    doc->render_method = 0;
    ovw::clock_set_test_mode(true);
    ov4::rt_page_mode() = 0;
    ov4::rt_pending_start() = 0;
    ov4::rt_elapsed_seconds() = 0;
    ov4::rt_request().progress.fraction = 0;
    ASSERT_NE(control.open(doc), nullptr);
  }
  void TearDown() override {
    doc->raytrace_thread = 0;
    ov4::host_parts().destroy_viewport_progress();
    control.close();
    ov_term_display();
    ov_host.host_get_current_doc = nullptr;
    ov4::clear_documents();
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
    ov4::reset_host_parts();
    ov4::loop_callback_record() = ac_loop_callback{};
    ovw::script_clear();
    ovw::clock_set_test_mode(false);
    strings.release();
  }
  // The ray-trace page: the second method tab.
  HWND open_page() {
    ShowWindow(control.window(), SW_SHOW);
    SetForegroundWindow(control.window());
    ac_open_method_page(control.window(), 1, 0);
    return ov4::current_page_window().load();
  }

  ov4test::HostStrings strings;
  ov4test::ControlWindow control;
  _OV3_DOCUMENT* doc = nullptr;
};

// The page opening during a trace shows the elapsed time and the remaining time from it. At each
// second of the trace: elapsed 60 s at fraction 0.25 shows 00:03:00 remaining; while the fraction
// stands the status line comes again and the remaining time stays as it was.
TEST_F(RtPageTest, TimesAndStatusLineEachSecond) {
  doc->raytrace_thread = 1;
  doc->pass = 2;
  doc->current_row = 57.8;
  ov4::rt_request().progress.fraction = 0.25;
  ov4::rt_elapsed_seconds() = 59;
  HWND page = open_page();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(text_of(page, 1214), u"00:00:59");
  EXPECT_EQ(text_of(page, 1235), u"00:02:57");  // 59 / 0.25 - 59

  ov4::rt_request().progress.fraction = 0;
  ov4::rt_elapsed_seconds() = 0;
  page = open_page();
  EXPECT_EQ(text_of(page, 1235), u"00:00:00");
  ov4::rt_elapsed_seconds() = 59;
  ov4::rt_request().progress.fraction = 0.25;
  second();
  EXPECT_EQ(text_of(page, 1214), u"00:01:00");
  EXPECT_EQ(text_of(page, 1235), u"00:03:00");
  second();
  EXPECT_EQ(text_of(page, 1214), u"00:01:01");
  EXPECT_EQ(text_of(page, 1235), u"00:03:00");  // 61 / 0.25 - 61 had the fraction moved
  ASSERT_EQ(g_seen.status.size(), 2u);
  for (const std::u16string& line : g_seen.status) EXPECT_EQ(line, u"^Raytracing: Pass 2 (57)");

  // No trace: the clock runs on and nothing is counted or said.
  doc->raytrace_thread = 0;
  second();
  EXPECT_EQ(text_of(page, 1214), u"00:01:01");
  EXPECT_EQ(g_seen.status.size(), 2u);
}

// Each entry of the start menus, picked below the start button as a person does, sets the draft
// flag and daylight mode 2 of its row and starts in its mode; 4153 is in the menu without the sun,
// the others in the one with it.
TEST_F(RtPageTest, StartMenuEntriesSetDraftAndDaylight) {
  struct Row {
    int id, draft, daylight_2, mode;  // daylight_2 -1: unchanged
  };
  const Row rows[] = {{4151, 0, -1, 0}, {4152, 1, -1, 0}, {4153, 0, -1, 2}, {4199, 0, 1, 0}, {4200, 0, 1, 2},
                      {4201, 1, 1, 0},  {4206, 0, 0, 0},  {4207, 0, 0, 2},  {4208, 1, 0, 0}};
  HWND page = open_page();
  ASSERT_NE(page, nullptr);
  for (const Row& row : rows) {
    for (int before : {0, 1}) {
      SCOPED_TRACE(testing::Message() << row.id << " from " << before);
      const bool sun_menu = row.daylight_2 >= 0;
      doc->daylight = (sun_menu ? 0x1 : 0) | (before ? 0x2 : 0);
      doc->raytrace_flags = 0x40 | (before ? 4096 : 0);
      g_seen.starts.clear();
      ovw::script_menu_pick(row.id);
      ovw::script_click_window(ovw::WindowQuery{u"", 1233, u""});
      pump();
      ASSERT_EQ(g_seen.starts, std::vector<int>{row.mode});
      EXPECT_EQ(doc->raytrace_flags, 0x40 | (row.draft ? 4096 : 0));
      const int daylight_2 = row.daylight_2 < 0 ? before : row.daylight_2;
      EXPECT_EQ(doc->daylight, (sun_menu ? 0x1 : 0) | (daylight_2 ? 0x2 : 0));
    }
  }
}

// With a panoramic projection the region entries are greyed: a person cannot pick them, the other
// entries still start.
TEST_F(RtPageTest, PanoramicProjectionGreysTheRegionEntries) {
  HWND page = open_page();
  ASSERT_NE(page, nullptr);
  struct Case {
    int projection, sun, entry;
    bool starts;
  };
  const Case cases[] = {{4, 0, 4153, false}, {5, 1, 4200, false}, {4, 1, 4207, false},
                        {4, 0, 4151, true},  {5, 1, 4208, true},  {2, 0, 4153, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.projection << " " << c.entry);
    doc->views[1].projection = c.projection;
    doc->daylight = c.sun;
    g_seen.starts.clear();
    ovw::script_menu_pick(c.entry);
    ovw::script_click_window(ovw::WindowQuery{u"", 1233, u""});
    pump();
    EXPECT_EQ(g_seen.starts.size(), c.starts ? 1u : 0u);
  }
}

// A command's pending start is carried out at the next second; when it does not start, the loop
// callback hears event 3, once.
TEST_F(RtPageTest, PendingStartAtTheNextSecond) {
  ov4::loop_callback_record().callback = [](ac_loop_callback* r) {
    g_seen.callback_events.push_back(r->event);
    return 1;
  };
  ASSERT_NE(open_page(), nullptr);
  ov4::rt_pending_start() = 3;
  pump();
  EXPECT_TRUE(g_seen.starts.empty());
  second();
  EXPECT_EQ(g_seen.starts, std::vector<int>{2});
  EXPECT_TRUE(g_seen.callback_events.empty());
  EXPECT_EQ(ov4::rt_pending_start(), 0);

  g_seen.start_result = 0;
  ov4::rt_pending_start() = 1;
  second();
  second();
  EXPECT_EQ(g_seen.starts, (std::vector<int>{2, 0}));
  EXPECT_EQ(g_seen.callback_events, std::vector<int>{3});
}

// Without a solution the radiosity method cannot start: the start button is disabled.
TEST_F(RtPageTest, RadiosityWithoutSolutionDisablesTheStart) {
  ov_begin_view_changes();  // the display thread reads the method
  doc->render_method = 1;
  doc->flags &= ~0x10;
  ov_end_view_changes();
  HWND page = open_page();
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1233)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 1018)));
}

// The mode combo shows the list in panorama and animation mode, filled by the later part's entry
// and titled by mode; the mode outlives the page.
TEST_F(RtPageTest, ModesShowTheirControls) {
  ov4::host_parts().fill_animation_list = [](HWND list) {
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Walk"));
  };
  HWND page = open_page();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(shown(page, 1233));
  EXPECT_FALSE(shown(page, 1240));
  ovw::script_choose_index(1382, 2);
  pump();
  EXPECT_EQ(ov4::rt_page_mode(), 3);
  EXPECT_FALSE(shown(page, 1233));
  EXPECT_TRUE(shown(page, 1240));
  EXPECT_EQ(text_of(page, 1383), ac_text(1392));
  EXPECT_EQ(SendDlgItemMessageW(page, 1240, LB_GETCOUNT, 0, 0), 1);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1396)));  // nothing selected yet

  page = open_page();
  EXPECT_EQ(SendDlgItemMessageW(page, 1382, CB_GETCURSEL, 0, 0), 2);
  EXPECT_TRUE(shown(page, 1240));
  EXPECT_EQ(SendDlgItemMessageW(page, 1240, LB_GETCOUNT, 0, 0), 1);
}

// Exposure with a ray-traced image: the image's view becomes current and starts from the model
// view's tone values; what the person settles on in the dialog goes back to the model view, and a
// cancelled dialog leaves the model view as it was.
TEST_F(RtPageTest, ExposureOfTheImageGoesBackToTheModelView) {
  use_core_resources();  // the exposure dialog is the core's
  ASSERT_NE(open_page(), nullptr);
  doc->raytrace_status = 0x1;
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    ac_select_view(doc, 0);
    doc->views[0].tone_operator = 2, doc->views[0].brightness = 1.5f, doc->views[0].contrast = 0.25f;
    doc->views[1].tone_operator = 0, doc->views[1].brightness = -2.0f, doc->views[1].contrast = 0.75f;
    ovw::script_click_window(ovw::WindowQuery{u"", 1020, u""});
    if (ok) ovw::script_click(1183);  // the defaults
    ovw::script_click(ok ? IDOK : IDCANCEL);
    pump();
    ASSERT_EQ(ovw::script_pending(), 0u);  // the dialog opened and took the person's clicks
    EXPECT_EQ(doc->current_view, 1);
    for (const _OV3_RENDER_VIEW* v : {&doc->views[0], &doc->views[1]}) {
      EXPECT_EQ(v->tone_operator, ok ? 1 : 2);
      EXPECT_FLOAT_EQ(v->brightness, ok ? 0.0f : 1.5f);
      EXPECT_FLOAT_EQ(v->contrast, ok ? 0.5f : 0.25f);
    }
  }
}

// The progress window: placed 10 pixels into the CAD main window, which it disables; each second
// the fraction moved it prints a line of string 5502 on the command line; Escape released on its
// focused button gives the control window the stop command.
TEST_F(RtPageTest, ProgressWindowLinesAndEscape) {
  HWND main = adsw_acadMainWnd();
  ASSERT_NE(main, nullptr);
  EnableWindow(main, TRUE);
  doc->raytrace_thread = 1;
  doc->raytrace_flags = 4096;
  doc->pass = 1;
  doc->current_row = 12.5;
  HWND window = ov4::host_parts().open_rt_progress_window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(ov4::rt_progress_window(), window);
  RECT m{}, w{};
  GetWindowRect(main, &m);
  GetWindowRect(window, &w);
  EXPECT_EQ(w.left, m.left + 10);
  EXPECT_EQ(w.top, m.top + 10);
  EXPECT_FALSE(IsWindowEnabled(main));

  const size_t printed = curDoc()->transcript().size();
  ov4::rt_elapsed_seconds() = 30;
  ov4::rt_request().progress.fraction = 0.5;
  second();
  second();  // the fraction stands: no second line
  doc->pass = 2;
  doc->current_row = 99.9;
  ov4::rt_request().progress.fraction = 0.75;
  second();
  const std::u16string lines = curDoc()->transcript().substr(printed);
  EXPECT_EQ(lines, u"Ray tracing: pass 1 of 2 (12)\rRay tracing: pass 2 of 2 (99)\r");
  EXPECT_EQ(text_of(window, 1235), u"00:00:10");  // 30 / 0.75 - 30

  // Escape on the focused stop button: the control window's stop reaches the loop callback.
  ov4::loop_callback_record().callback = [](ac_loop_callback* r) {
    g_seen.callback_events.push_back(r->event);
    return 1;
  };
  ov4::render_window_flags().callback_active = 1;
  doc->raytrace_thread = 0;
  SetForegroundWindow(window);
  SetFocus(GetDlgItem(window, 1421));
  ovw::script_key(VK_ESCAPE);
  pump();
  pump();
  ov4::render_window_flags().callback_active = 0;
  EXPECT_EQ(g_seen.callback_events, std::vector<int>{3});

  ov4::host_parts().destroy_viewport_progress();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(ov4::rt_progress_window(), nullptr);
}

// Eight threads write the progress values as the core's trace threads do while the page and the
// progress window read them each second: the reads take whole values (and are clean under the
// thread checker).
TEST_F(RtPageTest, ProgressReadWhileTraceThreadsWrite) {
  doc->raytrace_thread = 1;
  HWND page = open_page();
  ASSERT_NE(page, nullptr);
  HWND window = ov4::host_parts().open_rt_progress_window();
  ASSERT_NE(window, nullptr);
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (int t = 0; t < 8; ++t)
    writers.emplace_back([&, t] {
      for (int i = 0; !stop.load(std::memory_order_relaxed); ++i) {
        double f = double((i + t) % 100) / 100.0, row = double(i % 480);
        __atomic_store(&ov4::rt_request().progress.fraction, &f, __ATOMIC_RELAXED);
        __atomic_store_n(&doc->pass, 1 + (i + t) % 3, __ATOMIC_RELAXED);
        __atomic_store(&doc->current_row, &row, __ATOMIC_RELAXED);
      }
    });
  for (int s = 0; s < 20; ++s) second();
  stop = true;
  for (std::thread& t : writers) t.join();
  ASSERT_EQ(g_seen.status.size(), 20u);
  for (const std::u16string& line : g_seen.status) {
    int pass = 0, row = -1;
    std::string narrow(line.begin(), line.end());
    ASSERT_EQ(std::sscanf(narrow.c_str(), "^Raytracing: Pass %d (%d)", &pass, &row), 2) << narrow;
    EXPECT_TRUE(pass >= 1 && pass <= 3) << narrow;
    EXPECT_TRUE(row >= 0 && row < 480) << narrow;
  }
}

// What a person sees: the page in ray-trace and in panorama mode, and the progress window, with
// every text whole in its control (pictures kept in the test's sandbox).
TEST_F(RtPageTest, PageAndProgressWindowShowTheirTextsWhole) {
  HWND page = open_page();
  ASSERT_NE(page, nullptr);
  ShowWindow(ac_navigation_legend(), SW_HIDE);  // its buttons show icons, not their texts
  pump();
  EXPECT_GE(check_dialog_look(page, temp_path("rt_page.png")), 8);
  ovw::script_choose_index(1382, 1);
  pump();
  ASSERT_EQ(ov4::rt_page_mode(), 1);
  RedrawWindow(control.window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  EXPECT_GE(check_dialog_look(page, temp_path("rt_page_panoramas.png")), 5);
  HWND window = ov4::host_parts().open_rt_progress_window();
  ASSERT_NE(window, nullptr);
  pump();
  EXPECT_GE(check_dialog_look(window, temp_path("rt_progress.png")), 4);
}

}  // namespace
