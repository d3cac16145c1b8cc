// Batch jobs as a person writes and runs them: the job editor's buttons following the selected step,
// steps added at the head or after the selection, cancelled editors adding nothing, a taken name
// refused, deleting without a question; and jobs run by the batch command in the control window over
// the sample drawing: a season before a ray trace whose image is written once the trace ended, jobs
// that end at once, a step of an unknown kind passed over, the refusal without a radiosity solution
// and a ray trace that cannot start ending the job instead of waiting for ever.
#include "control_window_support.h"
#include "sample_session.h"
#include "host_strings.h"
#include "light_drawing.h"
#include "ov3/document.h"
#include "ov3/host_callbacks.h"
#include "ov3/memory.h"
#include "ov3/raytrace.h"
#include "ov4acad/batch_runner.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/rt_settings.h"
#include "ov4acad/settings_store.h"
#include "ov4acad/units.h"
#include "ov_test_programs.h"
#define OV3_INSTALL_TREE OV3_INSTALL_TREE_DIR
#include "dialog_test_support.h"

#include "aced.h"

#include <win32/messagebox.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace acadtest;

namespace {

constexpr int kStepList = 1517, kEdit = 1147, kDelete = 1149, kMoveUp = 1515, kMoveDown = 1516, kAdd = 1176;

_OV3_JOB_STEP* step_of(int kind) {
  auto* s = static_cast<_OV3_JOB_STEP*>(ov_calloc(1, sizeof(_OV3_JOB_STEP)));
  s->kind = kind;
  return s;
}

// Appends a step to the job's list.
_OV3_JOB_STEP* append(_OV3_JOB* job, _OV3_JOB_STEP* s) {
  _OV3_JOB_STEP** at = &job->first_task;
  _OV3_JOB_STEP* last = nullptr;
  while (*at) last = *at, at = &(*at)->next;
  s->previous = last;
  *at = s;
  return s;
}

std::vector<int> kinds(const _OV3_JOB* job) {
  std::vector<int> k;
  for (const _OV3_JOB_STEP* s = job->first_task; s; s = s->next) k.push_back(s->kind);
  return k;
}

std::vector<std::u16string> stored_names() {
  ac_job* head = nullptr;
  ac_list_jobs(&head);
  std::vector<std::u16string> names;
  for (ac_job* j = head; j; j = j->next) names.push_back(j->name);
  ac_free_jobs(head);
  return names;
}

// Which of Edit, Delete, Move up and Move down the editor enables, as "EDUM" letters or "-".
std::string enabled(HWND dialog) {
  std::string s;
  for (auto [id, c] : {std::pair{kEdit, 'E'}, {kDelete, 'D'}, {kMoveUp, 'U'}, {kMoveDown, 'M'}})
    s += IsWindowEnabled(GetDlgItem(dialog, id)) ? c : '-';
  return s;
}

class BatchDialogs : public ov4test::LightDrawing {
 protected:
  void SetUp() override {
    LightDrawing::SetUp();
    if (HasFatalFailure()) return;
    ov4::reset_host_parts();
    use_core_resources();
    resources = ov_LoadLibrary(wpath(OV3ACRES_MODULE).c_str());
    ASSERT_NE(resources, nullptr);
    ov4::set_resource_module(resources);
    ovw::script_clear();
    ovw::msgbox_clear();
    job = static_cast<_OV3_JOB*>(ov_calloc(1, sizeof(_OV3_JOB)));
    lstrcpynW(job->name, u"Night", 256);
  }
  void TearDown() override {
    ovw::script_clear();
    ovw::msgbox_clear();
    ac_free_jobs(job);
    ov4::reset_host_parts();
    ov4::set_resource_module(nullptr);
    FreeLibrary(resources);
    LightDrawing::TearDown();
  }
  HMODULE resources = nullptr;
  _OV3_JOB* job = nullptr;
};

TEST_F(BatchDialogs, EditorButtonsFollowTheSelectionAndStepsGoAfterIt) {
  std::string seen[4];
  ovw::script_look([&](HWND d) { seen[0] = enabled(d); });
  // A discard step needs no dialog; a season step added with the first item selected goes first.
  ovw::script_click(kAdd);
  ovw::script_menu_pick(4272);
  ovw::script_choose_index(kStepList, 0);
  ovw::script_click(kAdd);
  ovw::script_menu_pick(4263);
  ovw::script_choose_index(1433, 2);
  ovw::script_click(IDOK);
  ovw::script_choose_index(kStepList, 1);
  ovw::script_look([&](HWND d) { seen[1] = enabled(d); });
  ovw::script_choose_index(kStepList, 2);
  ovw::script_look([&](HWND d) { seen[2] = enabled(d); });
  // The discard step moved up above the season.
  ovw::script_click(kMoveUp);
  ovw::script_look([&](HWND d) { seen[3] = enabled(d); });
  ovw::script_click(IDOK);
  ASSERT_EQ(ac_edit_job(nullptr, job), 1);
  EXPECT_EQ(seen[0], "----");
  EXPECT_EQ(seen[1], "ED-M");
  EXPECT_EQ(seen[2], "EDU-");
  EXPECT_EQ(seen[3], "ED-M");  // the moved step stays selected, now first
  EXPECT_EQ(kinds(job), (std::vector<int>{AC_STEP_DISCARD, AC_STEP_SEASON}));
  EXPECT_EQ(job->first_task->next->p[AC_STEP_SEASON_VALUE], 2);
  EXPECT_EQ(job->first_task->next->previous, job->first_task);
}

TEST_F(BatchDialogs, CancelledEditorsLeaveTheStepsAsTheyWere) {
  const std::string scheme = temp_path("look.sc");
  write_file(scheme, "x");
  _OV3_JOB_STEP* render = append(job, step_of(AC_STEP_RAYTRACE));
  render->p[AC_STEP_IMAGE_FORMAT] = 1;
  lstrcpynW(render->text, u"C:\\out\\hall", 512);
  // A scheme file picked and its section dialog cancelled: no step.
  ovw::script_click(kAdd);
  ovw::script_menu_pick(4264);
  ovw::script_file_answer(ovw_windows_path(scheme));
  ovw::script_click(IDCANCEL);
  // A radiosity step whose dialog is cancelled: no step.
  ovw::script_click(kAdd);
  ovw::script_menu_pick(4246);
  ovw::script_type(1518, u"500");
  ovw::script_click(IDCANCEL);
  // The render step edited and cancelled keeps its type and path; edited again and confirmed, a
  // path longer than the field takes is cut to 511 characters.
  ovw::script_choose_index(kStepList, 1);
  ovw::script_click(kEdit);
  ovw::script_choose(1520, u"TGA");
  ovw::script_type(1257, u"C:\\other");
  ovw::script_click(IDCANCEL);
  ovw::script_choose_index(kStepList, 1);
  ovw::script_click(kEdit);
  ovw::script_choose(1520, u"TGA");
  ovw::script_type(1257, std::u16string(600, u'a'));
  ovw::script_click(IDOK);
  ovw::script_click(IDOK);
  ASSERT_EQ(ac_edit_job(nullptr, job), 1);
  EXPECT_EQ(kinds(job), std::vector<int>{AC_STEP_RAYTRACE});
  EXPECT_EQ(render->p[AC_STEP_IMAGE_FORMAT], 3);
  EXPECT_EQ(std::u16string(render->text), std::u16string(511, u'a'));

  // Cancel at the first edit: the copy put back.
  lstrcpynW(render->text, u"C:\\out\\hall", 512);
  ovw::script_choose(1520, u"BMP");
  ovw::script_type(1257, u"C:\\other");
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(ac_edit_render_step(nullptr, render), 0);
  EXPECT_EQ(std::u16string(render->text), u"C:\\out\\hall");
  EXPECT_EQ(render->p[AC_STEP_IMAGE_FORMAT], 3);
}

TEST_F(BatchDialogs, ATakenNameIsRefusedAndDeletingAsksNothing) {
  ASSERT_EQ(ac_create_job(u"Night"), 1);
  // "Night" again: the message names it and no job is added; "Day" stays stored when its editor is
  // cancelled; then it is deleted without a question.
  ovw::script_click(1176);
  ovw::script_type(1326, u"Night");
  ovw::script_click(IDOK);
  ovw::script_click(1176);
  ovw::script_type(1326, u"Day");
  ovw::script_click(IDOK);
  ovw::script_click(IDCANCEL);  // the job editor
  std::vector<std::u16string> listed;
  ovw::script_look([&](HWND d) { listed = item_texts(GetDlgItem(d, 1240)); });
  ovw::script_choose(1240, u"Day");
  ovw::script_click(1149);
  ovw::script_click(IDOK);
  EXPECT_EQ(ac_jobs_dialog(nullptr), 1);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::u16string>{u"Day", u"Night"}));
  EXPECT_EQ(stored_names(), std::vector<std::u16string>{u"Night"});
  const std::vector<ovw::MsgBoxRecord> boxes = ovw::msgbox_log();
  ASSERT_EQ(boxes.size(), 1u);
  WCHAR expected[512];
  u16snprintf(expected, 512, ac_text(2622), u"Night");
  EXPECT_EQ(boxes[0].text, expected);
  EXPECT_EQ(boxes[0].caption, ac_text(2623));
  EXPECT_EQ(boxes[0].type & MB_ICONEXCLAMATION, UINT(MB_ICONEXCLAMATION));
}

TEST_F(BatchDialogs, DialogsShowTheirTextsWhole) {
  ASSERT_EQ(ac_create_job(u"Night"), 1);
  append(job, step_of(AC_STEP_SEASON));
  _OV3_JOB_STEP* render = append(job, step_of(AC_STEP_RAYTRACE));
  render->p[AC_STEP_IMAGE_FORMAT] = 2;
  _OV3_JOB_STEP* radiosity = append(job, step_of(AC_STEP_RADIOSITY));
  radiosity->p[AC_STEP_RADIOSITY_STEPS] = 100;
  int looked[5] = {};
  ovw::script_look([&](HWND d) { looked[0] = check_dialog_look(d, temp_path("batch_jobs.png")); });
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(ac_jobs_dialog(nullptr), 0);
  const int ids[3] = {1, 2, 3};
  const char* files[3] = {"batch_season.png", "batch_render.png", "batch_radiosity.png"};
  ovw::script_look([&](HWND d) { looked[1] = check_dialog_look(d, temp_path("batch_editor.png")); });
  for (int i = 0; i < 3; ++i) {
    ovw::script_choose_index(kStepList, ids[i]);
    ovw::script_click(kEdit);
    ovw::script_look([&, i](HWND d) { looked[2 + i] = check_dialog_look(d, temp_path(files[i])); });
    ovw::script_click(IDCANCEL);
  }
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(ac_edit_job(nullptr, job), 0);
  for (int n : looked) EXPECT_GE(n, 2);
}

// ---- Jobs run in the control window ----------------------------------------------------------------

class BatchRun : public ::testing::Test {
 protected:
  void SetUp() override {
    session.begin(drawing_dir, 64, 48);
    if (HasFatalFailure()) return;
    doc = session.doc();
    ovw::msgbox_clear();
  }
  void TearDown() override {
    ovw::msgbox_clear();
    session.end();
  }
  // Stores a job of these steps under the name.
  static void store(const WCHAR* name, std::initializer_list<_OV3_JOB_STEP> steps) {
    ac_job job{};
    lstrcpynW(job.name, name, 256);
    std::vector<_OV3_JOB_STEP> held(steps);
    for (size_t i = 0; i < held.size(); ++i) {
      held[i].next = i + 1 < held.size() ? &held[i + 1] : nullptr;
      held[i].previous = i ? &held[i - 1] : nullptr;
    }
    job.first_task = held.empty() ? nullptr : held.data();
    ASSERT_EQ(ac_create_job(name), 1);
    ASSERT_EQ(ac_write_job(&job), 1);
  }
  static _OV3_JOB_STEP step(int kind, const std::u16string& text = u"", int format = 0, int season = 0) {
    _OV3_JOB_STEP s{};
    s.kind = kind;
    lstrcpynW(s.text, text.c_str(), 512);
    s.p[AC_STEP_IMAGE_FORMAT] = format;
    s.p[AC_STEP_SEASON_VALUE] = season;
    return s;
  }
  // The batch command's run of the job, as the command runs it; the control window is gone after.
  void run(const WCHAR* name) {
    enter_ov();
    EXPECT_EQ(ac_run_batch(name), 1);
    leave_ov();
    EXPECT_EQ(ov4::render_window_flags().callback_active.load(), 0);
  }

  const std::string drawing_dir = temp_path("batch");
  ov4test::SampleSession session;
  _OV3_DOCUMENT* doc = nullptr;
};

TEST_F(BatchRun, ASeasonBeforeARayTraceReloadsAndTheImageIsWrittenAfterTheTrace) {
  const std::string image = drawing_dir + "/night";
  store(u"Night", {step(AC_STEP_SEASON, u"", 0, 2), step(AC_STEP_RAYTRACE, ovw_windows_path(image), 3)});
  ov_document_set_flags(doc, 0x4, false);
  run(u"Night");
  EXPECT_EQ(doc->season, 2);
  // The reload the season asked for was done by the trace's model load.
  EXPECT_EQ(ov_document_flags(doc) & 0x4, 0);
  EXPECT_TRUE(doc->raytrace_status & OV3_RT_STATUS_FINISHED);
  EXPECT_EQ(ov_test_exec({"identify", "-format", "%m %w %h", image + ".tga"}), "TGA 64 48");
}

TEST_F(BatchRun, ASolutionComputedAndSavedIsLoadedAndRayTracedByAnotherJob) {
  const std::string solution = drawing_dir + "/box.rad", image = drawing_dir + "/solved";
  _OV3_JOB_STEP solve = step(AC_STEP_RADIOSITY);
  solve.p[AC_STEP_RADIOSITY_STEPS] = 3;
  store(u"Solve", {solve, step(AC_STEP_SAVE_SOLUTION, ovw_windows_path(solution))});
  _OV3_JOB_STEP load = step(AC_STEP_LOAD_SOLUTION, ovw_windows_path(solution));
  load.p[AC_STEP_RADIOSITY_STEPS] = 3;
  store(u"Load", {step(AC_STEP_DISCARD), load, step(AC_STEP_RAYTRACE, ovw_windows_path(image), 2)});
  run(u"Solve");
  EXPECT_EQ(doc->render_method, 1);
  EXPECT_EQ(doc->radiosity_steps, 3);
  EXPECT_GE(doc->radiosity_step, 3);
  ASSERT_TRUE(std::filesystem::exists(solution));
  // The solution thrown away, read again from its file and ray-traced with the radiosity method.
  run(u"Load");
  EXPECT_EQ(doc->render_method, 1);
  EXPECT_NE(ov_document_flags(doc) & 0x10, 0);
  EXPECT_EQ(ov_test_exec({"identify", "-format", "%m %w %h", image + ".bmp"}), "BMP3 64 48");
  EXPECT_TRUE(ovw::msgbox_log().empty());
}

TEST_F(BatchRun, JobsOfImmediateStepsEndAtOnce) {
  // Without steps; a missing job; an unknown kind passed over while the rest runs; a discard that
  // switches to ray tracing without a solution kept.
  store(u"Empty", {});
  store(u"Odd", {step(12), step(AC_STEP_SEASON, u"", 0, 3)});
  store(u"Plain", {step(AC_STEP_DISCARD_TO_RAYTRACE)});
  run(u"Empty");
  run(u"Missing");
  run(u"Odd");
  EXPECT_EQ(doc->season, 3);
  WCHAR said[512];
  u16snprintf(said, 512, ac_text(7850), 1, 12);
  EXPECT_NE(curDoc()->transcript().find(said), std::u16string::npos);
  doc->render_method = 1;
  run(u"Plain");
  EXPECT_EQ(doc->render_method, 0);
  EXPECT_TRUE(ovw::msgbox_log().empty());
}

TEST_F(BatchRun, RayTraceStepsThatCannotRunEndTheJob) {
  // The radiosity method without a solution: the message, and the season after it is not reached.
  const std::string image = drawing_dir + "/none";
  store(u"Refused", {step(AC_STEP_RAYTRACE, ovw_windows_path(image), 1), step(AC_STEP_SEASON, u"", 0, 5)});
  doc->render_method = 1;
  run(u"Refused");
  const std::vector<ovw::MsgBoxRecord> boxes = ovw::msgbox_log();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, std::u16string(ac_text(2600)) + u"\n" + ac_text(2601));
  EXPECT_EQ(boxes[0].caption, ac_text(2602));
  EXPECT_NE(doc->season, 5);
  EXPECT_FALSE(std::filesystem::exists(image + ".jpg"));

  // A drawing with nothing to trace: the trace cannot start and the job ends, saying which step.
  doc->render_method = 0;
  ads_name e;
  while (acdbEntNext(nullptr, e) == RTNORM) ASSERT_EQ(acdbEntDel(e), RTNORM);
  ov_document_set_flags(doc, 0x4, true);
  store(u"Empty drawing", {step(AC_STEP_RAYTRACE, ovw_windows_path(image), 1), step(AC_STEP_SEASON, u"", 0, 5)});
  run(u"Empty drawing");
  EXPECT_NE(doc->season, 5);
  EXPECT_FALSE(std::filesystem::exists(image + ".jpg"));
  WCHAR line[1024], said[1200];
  _OV3_JOB_STEP trace = step(AC_STEP_RAYTRACE, ovw_windows_path(image), 1);
  ac_describe_job_step(&trace, line, 1024);
  u16snprintf(said, 1200, ac_text(7851), 1, line);
  EXPECT_NE(curDoc()->transcript().find(said), std::u16string::npos);
}

}  // namespace

namespace {

// The batch command in the headless CAD host over a saved copy of the sample drawing: the job's
// image is written into the drawing's folder and each command returns once the window closed.
TEST(BatchCommandHost, TheCommandRunsTheNamedJobAndClosesTheWindow) {
  namespace fs = std::filesystem;
  const std::string dir = temp_path("batchhost");
  fs::remove_all(dir);
  fs::create_directories(dir);
  ASSERT_EQ(acDocManagerPtr()->appContextOpenDocument(wpath(std::string(OV_SAMPLE_DRAWINGS) + "/box-on-floor.dxf").c_str()),
            Acad::eOk);
  ac_job night{};
  lstrcpynW(night.name, u"Night", 256);
  _OV3_JOB_STEP steps[2]{};
  steps[0].kind = AC_STEP_SEASON, steps[0].p[AC_STEP_SEASON_VALUE] = 2;
  steps[1].kind = AC_STEP_RAYTRACE, steps[1].p[AC_STEP_IMAGE_FORMAT] = 3;
  lstrcpynW(steps[1].text, u"night", 512);
  steps[0].next = &steps[1], steps[1].previous = &steps[0];
  night.first_task = steps;
  ASSERT_EQ(ac_create_job(u"Night"), 1);
  ASSERT_EQ(ac_write_job(&night), 1);
  ASSERT_EQ(ac_create_job(u"Empty"), 1);
  const std::string dwg = dir + "/box.dwg";
  ASSERT_EQ(curDoc()->database()->saveAs(wpath(dwg).c_str()), Acad::eOk);
  while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());

  write_file(dir + "/s.scr", "(c:ov3_batch \"Empty\")\n(c:ov3_batch \"Night\")\n(princ \"batch done\")\n");
  int status = -1;
  // A job that never ended would hang the host: it is stopped after two minutes.
  const std::string out = run(std::string("timeout 120 ") + CADHOST + " --open " + dwg + " --load " + OV3_INSTALL_TREE_DIR +
                                  "/libov4_r18.so --script " + dir + "/s.scr --transcript " + dir + "/t.txt",
                              &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(read_file(dir + "/t.txt").find("batch done"), std::string::npos) << read_file(dir + "/t.txt");
  const std::string said = ov_test_exec({"identify", "-format", "%m", dir + "/night.tga"});
  EXPECT_EQ(said, "TGA") << read_file(dir + "/t.txt");
}

}  // namespace
