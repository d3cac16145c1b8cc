// Sun studies as a person defines and renders them: the frames' times and file names through a day
// and across the end of the year, stored values out of range held when read, the date fields held
// to the calendar, the step kept when the kind changes, the sheet's pages shown whole; and whole
// studies rendered in the control window over the sample drawing: a day's frames written under
// their times with the light changing, three frames of a movie study in an AVI file, and the
// document's settings put back after the study.
#include "control_window_support.h"
#include "sample_session.h"
#include "host_strings.h"
#include "light_drawing.h"
#include "ov3/document.h"
#include "ov3/host_callbacks.h"
#include "ov3/light.h"
#include "ov3/memory.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/rt_settings.h"
#include "ov4acad/settings_store.h"
#include "ov4acad/sun_studies.h"
#include "ov4acad/units.h"
#include "ov_test_programs.h"
#define OV3_INSTALL_TREE OV3_INSTALL_TREE_DIR
#include "dialog_test_support.h"

#include "acdbads.h"
#include "aced.h"

#include <win32/messagebox.h>
#include <win32/prsht.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace acadtest;

namespace {

// The control's window in the sheet, whichever page holds it.
HWND control_of(HWND sheet, int id) {
  for (HWND c : ovw::user_find_windows(ovw::WindowQuery{u"", id, u""}))
    if (GetAncestor(c, GA_ROOT) == GetAncestor(sheet, GA_ROOT) && IsWindowVisible(GetParent(c))) return c;
  return nullptr;
}

std::u16string name_of(const _OV3_SUN_STUDY& s, int frame) {
  WCHAR name[600];
  ac_sun_study_frame_name(&s, frame, name, 600);
  return name;
}

TEST(SunStudyFrames, TimesAndNamesFollowTheDayAndWrapAtTheYearsEnd) {
  _OV3_SUN_STUDY s{};
  lstrcpynW(s.base_file, u"C:\\out\\yard.jpg", 512);
  // From 22:00 in steps of an hour: midnight and after keep the date.
  s.kind = 1, s.start = 1320, s.time_step = 60, s.date = 171;
  const char16_t* night[4] = {u"C:\\out\\yard_2200", u"C:\\out\\yard_2300", u"C:\\out\\yard_0000", u"C:\\out\\yard_0100"};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(name_of(s, k), night[k]);
    int day = -1, minutes = -1;
    ac_sun_study_frame_time(&s, k, &day, &minutes);
    EXPECT_EQ(day, 171);
  }
  // Over the year from December 20 in steps of 5 days at 14:00: December 30, then January 4.
  s.kind = 2, s.date = 353, s.day_step = 5, s.end = 840;
  const char16_t* winter[4] = {u"C:\\out\\yard_1220", u"C:\\out\\yard_1225", u"C:\\out\\yard_1230", u"C:\\out\\yard_0104"};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(name_of(s, k), winter[k]);
  int day = -1, minutes = -1;
  s.date = 364, s.day_step = 1;
  ac_sun_study_frame_time(&s, 0, &day, &minutes);
  EXPECT_EQ(name_of(s, 0), u"C:\\out\\yard_1231");
  EXPECT_EQ(minutes, 840);
  ac_sun_study_frame_time(&s, 1, &day, &minutes);
  EXPECT_EQ(day, 0);
  // June 21 and a name without a folder.
  lstrcpynW(s.base_file, u"sun", 512);
  s.date = 171;
  EXPECT_EQ(name_of(s, 0), u"sun_0621");
}

// ---- The sheet -------------------------------------------------------------------------------------

class SunStudySheet : public ov4test::LightDrawing {
 protected:
  void SetUp() override {
    LightDrawing::SetUp();
    if (HasFatalFailure()) return;
    ov4::reset_host_parts();
    resources = ov_LoadLibrary(wpath(OV3ACRES_MODULE).c_str());
    ASSERT_NE(resources, nullptr);
    ov4::set_resource_module(resources);
    ovw::script_clear();
    study = ac_make_sun_study(u"Yard");
    ASSERT_NE(study, nullptr);
    ac_selected_sun_study() = study;
  }
  void TearDown() override {
    ovw::script_clear();
    ovw::msgbox_clear();
    ac_selected_sun_study() = nullptr;
    ov_free(study);
    ov4::reset_host_parts();
    ov4::set_resource_module(nullptr);
    FreeLibrary(resources);
    LightDrawing::TearDown();
  }
  HMODULE resources = nullptr;
  _OV3_SUN_STUDY* study = nullptr;
};

TEST_F(SunStudySheet, DefaultsStoredValuesAndTheirRanges) {
  EXPECT_EQ(study->flags, 5);
  EXPECT_EQ(study->kind, 1);
  EXPECT_EQ(study->start, 420);
  EXPECT_EQ(study->end, 840);
  EXPECT_EQ(study->frame_count, 12);
  EXPECT_EQ(std::u16string(study->image_format), u"JPG");
  EXPECT_EQ(study->image_size[0], 640);
  EXPECT_EQ(study->second_size[1], 240);
  // A study stored with numbers out of range reads back held to them.
  study->frame_count = 5000, study->time_step = 0, study->day_step = 900, study->date = 400;
  ASSERT_EQ(ac_new_sun_study(study), 1);
  _OV3_SUN_STUDY* back = ac_list_sun_studies();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->frame_count, 1440);
  EXPECT_EQ(back->time_step, 1);
  EXPECT_EQ(back->day_step, 365);
  EXPECT_EQ(back->date, 364);
  ov_free(back);
}

TEST_F(SunStudySheet, DateFieldsFollowTheCalendarAndTheStepSurvivesTheKind) {
  std::u16string day[3], step;
  ovw::script_type(1547, u"02");
  ovw::script_type(1018, u"31");
  ovw::script_type(1547, u"2");  // the day is read when it loses the focus
  ovw::script_look([&](HWND p) { day[0] = window_text(control_of(p, 1018)); });
  ovw::script_type(1018, u"0");
  ovw::script_type(1547, u"2");
  ovw::script_look([&](HWND p) { day[1] = window_text(control_of(p, 1018)); });
  ovw::script_type(1018, u"x");
  ovw::script_type(1547, u"2");
  ovw::script_look([&](HWND p) { day[2] = window_text(control_of(p, 1018)); });
  // 1400 minutes a frame, over the year (held to 365 days), and back: the minutes allow 1440.
  // (an edit is read when it loses the focus: the frames' edit takes it each time).
  ovw::script_type(1549, u"1400");
  ovw::script_type(1551, u"12");
  ovw::script_choose_index(1178, 1);
  ovw::script_type(1549, u"1400");
  ovw::script_type(1551, u"12");
  ovw::script_choose_index(1178, 0);
  ovw::script_look([&](HWND p) { step = window_text(control_of(p, 1549)); });
  ovw::script_click(IDOK);
  EXPECT_EQ(ac_edit_sun_study(nullptr), 1);
  EXPECT_EQ(day[0], u"28");
  EXPECT_EQ(day[1], u"01");
  EXPECT_EQ(day[2], u"01");
  EXPECT_EQ(study->date, 31);  // February 1
  EXPECT_EQ(step, u"1400");
  EXPECT_EQ(study->time_step, 1400);
  EXPECT_EQ(study->day_step, 365);
  EXPECT_EQ(study->kind, 1);
}

TEST_F(SunStudySheet, PagesShowTheirControlsWhole) {
  int looked[3] = {};
  const char16_t* tabs[3] = {u"Main", u"Raytrace Quality", u"Exposure"};
  const char* files[3] = {"sun_main.png", "sun_quality.png", "sun_exposure.png"};
  for (int i = 0; i < 3; ++i) {
    ovw::script_choose(IDC_PROPSHEET_TAB, tabs[i]);
    ovw::script_look([&, i](HWND sheet) { looked[i] = check_dialog_look(sheet, temp_path(files[i])); });
  }
  // The radiosity controls follow their box.
  bool enabled[2] = {};
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Raytrace Quality");
  ovw::script_look([&](HWND sheet) { enabled[0] = IsWindowEnabled(control_of(sheet, 1436)); });
  ovw::script_click(1181);
  ovw::script_look([&](HWND sheet) { enabled[1] = IsWindowEnabled(control_of(sheet, 1436)); });
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(ac_edit_sun_study(nullptr), 0);
  for (int n : looked) EXPECT_GT(n, 4);
  EXPECT_FALSE(enabled[0]);
  EXPECT_TRUE(enabled[1]);
}

TEST_F(SunStudySheet, TheListMakesEditsAndDeletesAfterItsQuestion) {
  use_core_resources();
  ac_selected_sun_study() = nullptr;
  std::vector<std::u16string> listed[3];
  int frames = 0;
  // New: named, stored, then its sheet confirmed with 24 frames.
  ovw::script_click(1176);
  ovw::script_type(1326, u"Yard");
  ovw::script_click(IDOK);
  ovw::script_type(1551, u"24");
  ovw::script_click(IDOK);
  ovw::script_look([&](HWND d) {
    listed[0] = item_texts(GetDlgItem(d, 1551));
    if (_OV3_SUN_STUDY* stored = ac_list_sun_studies()) frames = stored->frame_count, ov_free(stored);
  });
  // Delete answered No keeps it; Yes deletes it.
  ovw::script_choose(1551, u"Yard");
  ovw::msgbox_push_answer(IDNO);
  ovw::script_click(1149);
  ovw::script_look([&](HWND d) { listed[1] = item_texts(GetDlgItem(d, 1551)); });
  ovw::script_choose(1551, u"Yard");
  ovw::msgbox_push_answer(IDYES);
  ovw::script_click(1149);
  ovw::script_look([&](HWND d) { listed[2] = item_texts(GetDlgItem(d, 1551)); });
  ovw::script_click(IDOK);
  ac_sun_studies_dialog(nullptr);
  EXPECT_EQ(listed[0], std::vector<std::u16string>{u"Yard"});
  EXPECT_EQ(frames, 24);
  EXPECT_EQ(listed[1], std::vector<std::u16string>{u"Yard"});
  EXPECT_TRUE(listed[2].empty());
  const std::vector<ovw::MsgBoxRecord> boxes = ovw::msgbox_log();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, ac_text(5307));
  EXPECT_EQ(boxes[0].caption, ac_text(5306));
  EXPECT_EQ(ac_list_sun_studies(), nullptr);
}

// ---- Studies rendered in the control window ------------------------------------------------------

class SunStudyRun : public ::testing::Test {
 protected:
  void SetUp() override {
    session.begin(drawing_dir, 40, 30);
    if (HasFatalFailure()) return;
    doc = session.doc();
    ovw::script_clear();
    study = ac_make_sun_study(u"Yard");
    ASSERT_NE(study, nullptr);
    lstrcpynW(study->base_file, ovw_windows_path(drawing_dir + "/yard").c_str(), 256);
    study->image_size[0] = 48, study->image_size[1] = 36;
    study->second_size[0] = 64, study->second_size[1] = 48;
    study->rt_quality = 1;
  }
  void TearDown() override {
    ovw::script_clear();
    ov_free(study);
    session.end();
  }
  // The study rendered from the control window, as its menu starts it, with the frame range typed;
  // the window is closed once the study has ended.
  void render(int first, int last) {
    ovw::script_type(1494, std::u16string(u"") + char16_t(u'0' + first));
    ovw::script_type(1496, std::u16string(u"") + char16_t(u'0' + last));
    ovw::script_type(1494, std::u16string(u"") + char16_t(u'0' + first));
    ovw::script_click(IDOK);
    static _OV3_SUN_STUDY* s;
    static std::atomic<int> begun;
    s = study;
    begun = 0;
    ac_loop_callback& record = ov4::loop_callback_record();
    record = {};
    record.callback = [](ac_loop_callback* r) {
      if (r->event == 1) {
        ac_render_sun_study(s);
        begun = 1;
      }
      return 1;
    };
    std::thread closer([] {
      while (!begun || ac_sun_study_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      PostMessageW(ov4::control_window_handle(), WM_COMMAND, IDOK, 0);
    });
    enter_ov();
    ac_run_control_loop(999);
    leave_ov();
    closer.join();
    record = {};
    ov4::render_window_flags().callback_active = 0;
    ov4::render_window_flags().action_mode = 0;
  }

  const std::string drawing_dir = temp_path("study");
  ov4test::SampleSession session;
  _OV3_DOCUMENT* doc = nullptr;
  _OV3_SUN_STUDY* study = nullptr;
};

TEST_F(SunStudyRun, ADaysFramesAreWrittenUnderTheirTimesAndTheDocumentComesBack) {
  study->kind = 1, study->start = 420, study->time_step = 180, study->frame_count = 4;
  study->date = 171;
  study->exposure[0] = 2.0f;
  const int quality = doc->quality, method = doc->render_method;
  const float brightness = doc->views[1].brightness;
  render(0, 3);
  std::set<std::string> means;
  for (const char* stamp : {"0700", "1000", "1300", "1600"}) {
    const std::string file = drawing_dir + "/yard_" + stamp + ".jpg";
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(ov_test_exec({"identify", "-format", "%w %h", file}), "48 36");
    means.insert(ov_test_exec({"identify", "-format", "%[mean]", file}));
  }
  std::string all;
  for (const std::string& m : means) all += m + " ";
  EXPECT_GT(means.size(), 1u) << all;
  EXPECT_EQ(doc->image_width, 40);
  EXPECT_EQ(doc->image_height, 30);
  EXPECT_EQ(doc->quality, quality);
  EXPECT_EQ(doc->render_method, method);
  EXPECT_EQ(doc->views[1].brightness, brightness);
  EXPECT_EQ(doc->views[0].brightness, brightness);
  EXPECT_EQ(ac_sun_study_running(), 0);
}

TEST_F(SunStudyRun, AMovieOfFramesThreeToFiveHoldsThreeFrames) {
  study->flags &= ~AC_STUDY_IMAGE_FILES;
  study->compressor = 0x20424944;  // "DIB ": full frames, no compressor to choose
  study->frame_count = 12;
  render(3, 5);
  const std::string avi = drawing_dir + "/yard.avi";
  ASSERT_TRUE(std::filesystem::exists(avi));
  EXPECT_EQ(ov_test_exec({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                          "stream=width,height,nb_read_frames", "-of", "csv=p=0", avi}),
            "64,48,3\n");
  EXPECT_EQ(doc->image_width, 40);
}

}  // namespace
