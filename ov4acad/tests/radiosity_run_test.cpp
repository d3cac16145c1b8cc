// The radiosity run on two walls and one light of the drawing, with the solution on the core's
// threads: the command's answer when the solution ends and when the user stops it, Continue adding
// the steps asked for, the question before a long solution is thrown away, and the settings
// dialog's steps kept within their range; the lighting-analysis page on the solution.
#include "control_menus.h"
#include "control_window_support.h"
#include "core/core_state.h"
#include "display/display_thread_state.h"
#include "host_parts.h"
#include "host_strings.h"
#include "radiosity_run.h"
#include "render_windows.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/host_callbacks.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/light_defaults.h"
#include "ov4acad/lights.h"
#include "ov4acad/model_load.h"
#include "ov4acad/rt_settings.h"
#include "ov4acad/settings_store.h"

#include "aced.h"

#include <win32/messagebox.h>
#include <win32/paths.h>
#include <win32/text.h>
#include <win32/user.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>

using namespace acadtest;

namespace {

std::function<void(HWND page)> g_on_page;

class RadiosityRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(strings.load());
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    ov4::reset_host_parts();
    doc = ov4::add_render_document(true);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(acdbRegApp(u"Orvista3"), RTNORM);
    ASSERT_EQ(acdbRegApp(u"OV3_LIGHT"), RTNORM);
    ASSERT_TRUE(surroundings.begin());
    ovw::msgbox_clear();
    ov4::radiosity_elapsed_seconds() = 0;
    ov4::radiosity_solution_saved() = 0;
    // Two walls facing each other across the light, and the floor between them.
    face({0, 0, 0}, {0, 10, 0}, {0, 10, 5}, {0, 0, 5});
    face({10, 0, 0}, {10, 0, 5}, {10, 10, 5}, {10, 10, 0});
    face({0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0});
    ASSERT_NO_FATAL_FAILURE(add_light());
  }
  void TearDown() override {
    surroundings.end();
    ovw::msgbox_clear();
    g_on_page = nullptr;
    strings.release();
  }
  static void face(std::initializer_list<double> a, std::initializer_list<double> b, std::initializer_list<double> c,
                   std::initializer_list<double> d) {
    double p[4][3];
    int i = 0;
    for (auto* l : {&a, &b, &c, &d}) std::copy(l->begin(), l->end(), p[i++]);
    resbuf* l = acutBuildList(RTDXF0, u"3DFACE", 8, u"0", 10, p[0], 11, p[1], 12, p[2], 13, p[3], 0);
    ASSERT_EQ(acdbEntMake(l), RTNORM);
    acutRelRb(l);
  }
  // A point light tagged on an insert in the middle of the room.
  static void add_light() {
    const double at[3] = {5, 5, 3}, origin[3] = {0, 0, 0}, end[3] = {0.1, 0, 0};
    for (resbuf* part : {acutBuildList(RTDXF0, u"BLOCK", 2, u"LAMP", 70, 0, 10, origin, RTNONE),
                         acutBuildList(RTDXF0, u"LINE", 8, u"0", 10, origin, 11, end, RTNONE),
                         acutBuildList(RTDXF0, u"ENDBLK", RTNONE)}) {
      ASSERT_EQ(acdbEntMake(part), RTNORM);
      acutRelRb(part);
    }
    resbuf* i = acutBuildList(RTDXF0, u"INSERT", 8, u"0", 2, u"LAMP", 10, at, RTNONE);
    ASSERT_EQ(acdbEntMake(i), RTNORM);
    acutRelRb(i);
    ads_name lamp;
    ASSERT_EQ(acdbEntLast(lamp), RTNORM);
    ASSERT_EQ(tag_insert_as_light(lamp), 1);
    ac_light light;
    setup_default_light_params(&light);
    std::u16string(u"lamp").copy(light.core.Name, 255);
    for (int k = 0; k < 3; ++k) light.core.Location[k] = at[k];
    ASSERT_EQ(edit_light(&light, lamp), 1);
  }
  // The steps asked for, kept in the drawing, from which every start reads the settings again.
  void ask_steps(int steps) {
    doc->radiosity_steps = doc->radiosity_steps_copy = steps;
    ASSERT_EQ(ac_store_doc(doc), 1);
  }
  // Runs the body on the control window's thread with the radiosity page open; the loop ends with
  // the solution the body started, or at once when it started none.
  void on_page(std::function<void(HWND page)> body) {
    g_on_page = std::move(body);
    ac_loop_callback& record = ov4::loop_callback_record();
    record = {};
    record.callback = [](ac_loop_callback* r) {
      HWND control = ov4::control_window_handle();
      if (r->event == 1) {
        ac_build_method_tabs(control, 0, 1);
        ac_open_method_page(control, 1, 1);
        g_on_page(ov4::current_page_window().load());
        _OV3_DOCUMENT* d = host_get_current_doc();
        if (!d || !__atomic_load_n(&d->radiosity_thread, __ATOMIC_ACQUIRE)) PostMessageW(control, WM_COMMAND, IDOK, 0);
        return 1;
      }
      SendMessageW(control, WM_COMMAND, IDOK, 0);
      return 1;
    };
    ASSERT_EQ(ac_run_control_loop(999), 1);
    record = {};
    ov4::render_window_flags().callback_active = 0;
    ov4::render_window_flags().action_mode = 0;
  }

  ov4test::HostStrings strings;
  _OV3_DOCUMENT* doc = nullptr;
  ov4test::SessionSurroundings surroundings;
};

// The command runs a solution of the steps asked for to its end and answers 1; Continue on the page
// computes exactly the steps to add on top of them.
TEST_F(RadiosityRunTest, CommandRunsTheStepsAskedAndContinueAddsExactlyTheStepsToAdd) {
  ask_steps(6);
  EXPECT_EQ(ac_run_radiosity_command(0), 1);
  EXPECT_EQ(doc->flags & 0x10, 0x10);
  EXPECT_EQ(doc->flags & 0x2, 0);
  EXPECT_EQ(doc->render_method, 1);
  EXPECT_EQ(doc->radiosity_step, 6);
  EXPECT_EQ(ac_raytrace_allowed(), 1);

  doc->radiosity_steps_copy = 4;
  on_page([](HWND page) { SendMessageW(page, WM_COMMAND, 1195, 0); });
  EXPECT_EQ(doc->radiosity_step, 10);
  EXPECT_EQ(doc->flags & 0x10, 0x10);
}

// A stop while the solution runs makes the command answer 0; the solution stays and continues
// from where it stopped.
TEST_F(RadiosityRunTest, StoppedCommandAnswersZeroAndKeepsTheSolution) {
  ask_steps(100000);
  // The user presses Stop as soon as the solution runs (the control window's command 3).
  std::atomic<bool> ended{false};
  std::thread stopper([this, &ended] {
    while (!ended) {
      HWND control = ov4::control_window_handle();
      if (control && __atomic_load_n(&doc->radiosity_thread, __ATOMIC_ACQUIRE)) {
        PostMessageW(control, WM_COMMAND, 3, 0);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const int answer = ac_run_radiosity_command(0);
  ended = true;
  stopper.join();
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(doc->radiosity_thread, 0);
  EXPECT_EQ(doc->flags & 0x10, 0x10);
  const int stopped_at = doc->radiosity_step;
  EXPECT_LT(stopped_at, 100000);
  // Kept: Continue goes on from where it stopped.
  doc->radiosity_steps_copy = 3;
  on_page([](HWND page) { SendMessageW(page, WM_COMMAND, 1195, 0); });
  EXPECT_EQ(doc->radiosity_step, stopped_at + 3);
  EXPECT_EQ(ac_raytrace_allowed(), 1);
}

void pump() { ov4test::pump_messages(); }
std::string text_of(HWND window, int id) {
  WCHAR text[128] = u"";
  GetDlgItemTextW(window, id, text, 128);
  return utf16_to_utf8(text);
}
std::u16string shown(double v) {
  WCHAR text[64];
  u16snprintf(text, 64, u"%.5g", v);
  return text;
}
double domain(int end) {
  double range[2];
  ov_get_vertex_scale_domain(&range[0], &range[1]);
  return range[end];
}
// A person types into an edit of the page and clicks elsewhere.
void type(int id, const std::u16string& text) {
  ovw::script_type(id, text);
  pump();
  SetFocus(ov4::control_window_handle());
  pump();
}

// The analysis page on a computed solution, from the radiosity page's button: the range shown from
// the solution's brightest illuminance r in the units chosen; a typed maximum past r, a minimum
// above the maximum, the units, reset, and Close going back to the display type of before.
TEST_F(RadiosityRunTest, TheLightingAnalysisPageShowsAndTakesTheRangeInItsUnits) {
  ask_steps(4);
  ASSERT_EQ(ac_run_radiosity_command(0), 1);
  ov_set_vertex_scale_domain(0, 1);
  on_page([this](HWND page) {
    _OV3_RENDER_VIEW& view = doc->views[doc->current_view];
    ac_set_display_type(ov4::control_window_handle(), 5, 0);
    SendMessageW(page, WM_COMMAND, 1018, 0);  // Lighting Analysis
    pump();
    page = ov4::current_page_window().load();
    ASSERT_NE(GetDlgItem(page, 1259), nullptr) << "not the analysis page";
    const double r = doc->rad_max_irradiance;
    ASSERT_GT(r, 0.0);
    EXPECT_EQ(view.display_type, 8);
    EXPECT_FALSE(IsWindowEnabled(ac_view_tab_control(ov4::control_window_handle())));
    EXPECT_EQ(ov4::analysis_value_window(), GetDlgItem(page, 1262));
    EXPECT_EQ(text_of(page, 1259), "0");
    EXPECT_EQ(text_of(page, 1260), utf16_to_utf8(shown(r)));

    ovw::script_choose_index(1261, 1);  // footcandles
    pump();
    EXPECT_EQ(text_of(page, 1260), utf16_to_utf8(shown(r * 0.09290304)));
    ovw::script_choose_index(1261, 2);  // luminance: type 7 and its own reference value
    pump();
    EXPECT_EQ(view.display_type, 7);
    EXPECT_EQ(text_of(page, 1260), utf16_to_utf8(shown(doc->rad_max_display)));
    ovw::script_choose_index(1261, 0);
    pump();
    EXPECT_EQ(view.display_type, 8);

    // Past the reference value; a minimum above the maximum stops just below it; a negative
    // maximum is raised just above the minimum.
    type(1260, shown(1.25 * doc->rad_max_irradiance));
    EXPECT_NEAR(domain(1), 1.25, 1e-4);
    const double maximum = domain(1);
    type(1259, shown(3 * doc->rad_max_irradiance));
    EXPECT_EQ(domain(0), maximum - 1e-10);
    EXPECT_EQ(domain(1), maximum);
    type(1260, u"-4");
    EXPECT_EQ(domain(1), domain(0) + 1e-10);

    ovw::script_click_window(ovw::WindowQuery{u"", 1263, u""});  // reset
    pump();
    EXPECT_EQ(domain(0), 0.0);
    EXPECT_EQ(domain(1), 1.0);
    EXPECT_EQ(text_of(page, 1259), "0");

    // A reference of 0 cannot be divided by: the typed value is ignored.
    const double solved = doc->rad_max_irradiance;
    doc->rad_max_irradiance = 0;
    type(1260, u"5");
    EXPECT_EQ(domain(1), 1.0);
    doc->rad_max_irradiance = solved;

    // Logarithmic: the display colours by log10(r) and its legend shows powers of ten, and the page
    // shows and reads the values the legend shows at the ends of its bar; a value read back
    // unchanged keeps its fraction.
    view.analysis_scale = 2;
    ac_set_display_type(ov4::control_window_handle(), 8, 0);
    ASSERT_GT(r, 1.0);  // a positive logarithm: the legend shows powers
    type(1260, shown(std::sqrt(r)));
    EXPECT_NEAR(domain(1), 0.5, 1e-4);
    const double fraction = domain(1);
    const std::string back = text_of(page, 1260);
    EXPECT_EQ(back, utf16_to_utf8(shown(std::pow(r, fraction))));
    type(1260, std::u16string(back.begin(), back.end()));
    EXPECT_EQ(domain(1), fraction);
    type(1259, shown(std::pow(r, 0.25)));
    EXPECT_NEAR(domain(0), 0.25, 1e-4);
    for (int end : {0, 1}) {
      WCHAR label[64] = u"";
      ov_legend_label(&view, end * 8, label, 64);
      EXPECT_EQ(text_of(page, end == 0 ? 1259 : 1260), utf16_to_utf8(label)) << end;
    }
    view.analysis_scale = 0;

    ovw::script_click_window(ovw::WindowQuery{u"", 1258, u""});  // close
    pump();
    EXPECT_EQ(view.display_type, 5);
    EXPECT_TRUE(IsWindowEnabled(ac_view_tab_control(ov4::control_window_handle())));
    EXPECT_EQ(ov4::analysis_value_window(), nullptr);
    HWND back_page = ov4::current_page_window().load();
    ASSERT_NE(back_page, nullptr);
    EXPECT_NE(GetDlgItem(back_page, 1194), nullptr) << "the radiosity page is the method tab again";
  });
}

// The question before a solution is thrown away: silent below 600 seconds, asked from 600 on (the
// answer decides), never after a save, never for a frozen scene or without steps.
TEST_F(RadiosityRunTest, DiscardQuestionAskedFromTenMinutesUnlessSaved) {
  struct Case {
    int seconds, saved, flags, steps, scripted;
    int answer;
    size_t boxes;
  };
  const Case cases[] = {
      {599, 0, 0x10, 5, 0, 1, 0},      {600, 0, 0x10, 5, IDNO, 0, 1},  {600, 0, 0x10, 5, IDYES, 1, 1},
      {5000, 1, 0x10, 5, 0, 1, 0},     {5000, 0, 0x12, 5, 0, 1, 0},    {5000, 0, 0x10, 0, 0, 1, 0},
      {5000, 0, 0x0, 5, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.seconds << " s, saved " << c.saved << ", flags " << c.flags);
    ovw::msgbox_clear();
    if (c.scripted) ovw::msgbox_push_answer(c.scripted);
    ov4::radiosity_elapsed_seconds() = c.seconds;
    ov4::radiosity_solution_saved() = c.saved;
    doc->flags = c.flags;
    doc->radiosity_step = c.steps;
    EXPECT_EQ(ac_confirm_discard_radiosity(nullptr), c.answer);
    const auto boxes = ovw::msgbox_log();
    ASSERT_EQ(boxes.size(), c.boxes);
    if (c.boxes) {
      EXPECT_EQ(boxes[0].caption, ac_text(6170));
      EXPECT_EQ(boxes[0].text, std::u16string(ac_text(6171)) + u"\n" + ac_text(6172));
      EXPECT_EQ(boxes[0].type & MB_YESNO, UINT(MB_YESNO));
    }
  }
  // The control window asks it through the table.
  ov4::install_radiosity_run(ov4::host_parts());
  EXPECT_EQ(ov4::host_parts().confirm_discard_radiosity, ac_confirm_discard_radiosity);
  EXPECT_EQ(ac_reset_radiosity_counters(doc), 1);
  EXPECT_EQ(ov4::radiosity_elapsed_seconds(), 0);
}

// Steps typed outside 1 to 100000 are kept at the nearest end, and the steps to add follow them;
// the mesh values are stored as they are typed.
TEST_F(RadiosityRunTest, SettingsDialogClampsTheStepsAndStoresTheMeshValues) {
  struct Case {
    const char16_t* typed;
    int stored;
  };
  for (const Case& c : {Case{u"0", 1}, Case{u"200000", 100000}, Case{u"250", 250}}) {
    SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
    doc->radiosity_steps = doc->radiosity_steps_copy = 40;
    ovw::script_type(1436, c.typed);
    ovw::script_type(1019, u"0.75");
    ovw::script_click(IDOK);
    EXPECT_EQ(ac_radiosity_settings_dialog(nullptr), IDOK);
    EXPECT_EQ(doc->radiosity_steps, c.stored);
    EXPECT_EQ(doc->radiosity_steps_copy, c.stored);
    EXPECT_DOUBLE_EQ(doc->mesh_params[2], 0.75);
  }
}

}  // namespace
