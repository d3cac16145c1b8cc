// The batch manager, its task dialogs, the list dialog and the runner over a drawing open in the
// CAD stand-in with the plug-in started, driven as a person would; the jobs are read back from the
// drawing.
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4BatchManagerDlg.h>
#include <browser2/OV4BatchStorage.h>
#include <browser2/OV4BatchTaskDialogs.h>
#include <browser2/OV4GenericListDlg.h>

#include "dialog_test_support.h"
#include "plugin_scene_fixture.h"

#include <aced.h>
#include <dblayerstate.h>
#include <win32/messagebox.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::vector<std::pair<int, std::u16string>> kStrings = {
    {14, u"Orvista"},
    {784, u"Please enter a name."},
    {1547, u"Early spring"},
    {1548, u"Spring"},
    {1549, u"Early summer"},
    {1550, u"Summer"},
    {31000, u"Batch Rendering"},
    {31001, u"Delete the selected batch job?"},
    {31003, u"Batch Job "},
    {31005, u"A batch job cannot run itself."},
    {31006, u"Batch job not found: "},
    {31007, u"Skipped batch job %s: it would run the job that runs it."},
    {31018, u"Batch jobs"},
    {31019, u"Tasks"},
    {31062, u"Run batch job"},
    {31100, u"Batch task: "},
    {31101, u"Batch job stopped by the user."},
    {31212, u"Run batch job: "},
    {31213, u"Render panorama: "},
    {32003, u"Choose Batch Job"},
    {32053, u"Batch job:"},
};

OV3_TASK task(int kind, const WCHAR* text = u"") {
  OV3_TASK t{};
  t.kind = kind;
  OV4SetTaskText(t, text);
  return t;
}

void write_job(const WCHAR* name, std::vector<OV3_TASK> tasks) {
  COV4BatchStorage job(name);
  for (const OV3_TASK& t : tasks) job.Tasks().push_back(t);
  ASSERT_TRUE(job.Write());
}

std::vector<std::u16string> task_texts(const WCHAR* name) {
  COV4BatchStorage job;
  std::vector<std::u16string> out;
  if (!job.Read(name)) return out;
  for (const OV3_TASK& t : job.Tasks()) out.push_back(std::u16string(1, char16_t(u'0' + t.kind)) + u":" + t.text);
  return out;
}

std::u16string transcript() { return curDoc()->transcript(); }

// The panorama command as the runner reaches it: what it was asked, with the batch flag then.
std::vector<std::u16string> g_panoramas;
bool g_stopOnPanorama = false;
void record_panorama() {
  ACHAR name[512] = {};
  acedGetString(1, u"Panorama: ", name, 512);
  g_panoramas.push_back(std::u16string(name) + (g_pOV4->BatchJobRunning() ? u"+" : u"-"));
  // The stop command's effect during a rendering.
  if (g_stopOnPanorama) g_pOV4->SetRenderingTerminatedFlag(TRUE);
}

class BatchDialogs : public PlugInScene {
 protected:
  BatchDialogs() : PlugInScene(kStrings) {}
  void SetUp() override {
    PlugInScene::SetUp();
    if (HasFatalFailure()) return;
    g_pOV4->SetLoadWithoutUI(FALSE);
    // The icon library of the manager's buttons, put in place as a new file: an earlier test's
    // buttons keep the library loaded.
    const std::string icons = ov4test::host(ov4test::root_path(u"support\\libov4resources.so"));
    std::filesystem::create_directories(std::filesystem::path(icons).parent_path());
    std::filesystem::copy_file(OV4_ICON_LIBRARY, icons + ".new", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(icons + ".new", icons);
    g_panoramas.clear();
    g_stopOnPanorama = false;
    ASSERT_EQ(acedRegCmds->addCommand(u"OV4BATCHTEST", u"-ov4_pn", u"-ov4_pn", 0, record_panorama), Acad::eOk);
  }
  void TearDown() override {
    acedRegCmds->removeGroup(u"OV4BATCHTEST");
    PlugInScene::TearDown();
  }
  static int manager(CString& job) {
    COV4ResourceOverride localized(true);
    return OV4BatchManagerDialog(job);
  }
  static bool enabled(HWND d, int id) { return IsWindowEnabled(GetDlgItem(d, id)) != FALSE; }
  static void select(HWND d, int list, int item) {
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = item >= 0 ? LVIS_SELECTED | LVIS_FOCUSED : 0;
    SendDlgItemMessageW(d, list, LVM_SETITEMSTATE, WPARAM(item >= 0 ? item : -1), reinterpret_cast<LPARAM>(&state));
  }
};

}  // namespace

// A drawing without jobs opens with one generated job, selected; without a selection Run, delete
// and add task are greyed; with one Run closes the manager with 174 and that job. Reordering is
// offered only where a task can move. Every caption is whole.
TEST_F(BatchDialogs, TheManagerOpensOnAGeneratedJobAndRunsTheSelectedOne) {
  bool runWithout = true, runWith = false, upFirst = true, downFirst = false, downLast = true;
  std::u16string shown;
  ovw::script_look([&](HWND d) {
    EXPECT_GE(check_dialog_look(d, png("batch_manager")), 1);
    WCHAR text[64] = {};
    LVITEMW item{};
    item.pszText = text;
    item.cchTextMax = 64;
    SendDlgItemMessageW(d, COV4BatchManagerDlg::kJobs, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&item));
    shown = text;
    select(d, COV4BatchManagerDlg::kJobs, -1);
    runWithout = enabled(d, COV4BatchManagerDlg::kRun) || enabled(d, COV4BatchManagerDlg::kAddTask);
    select(d, COV4BatchManagerDlg::kJobs, 0);
    runWith = enabled(d, COV4BatchManagerDlg::kRun);
  });
  ovw::script_click(COV4BatchManagerDlg::kRun);
  CString job;
  EXPECT_EQ(manager(job), 174);
  EXPECT_EQ(shown, u"Batch Job 1");
  EXPECT_EQ(job.str(), u"Batch Job 1");
  EXPECT_FALSE(runWithout);
  EXPECT_TRUE(runWith);
  EXPECT_EQ(COV4BatchStorage::NumberOfJobs(), 1);

  write_job(u"Batch Job 1", {task(9), task(8), task(14, u"p")});
  ovw::script_look([&](HWND d) {
    select(d, COV4BatchManagerDlg::kTasks, 0);
    upFirst = enabled(d, COV4BatchManagerDlg::kMoveUp);
    downFirst = enabled(d, COV4BatchManagerDlg::kMoveDown);
    select(d, COV4BatchManagerDlg::kTasks, 2);
    downLast = enabled(d, COV4BatchManagerDlg::kMoveDown);
  });
  ovw::script_click(COV4BatchManagerDlg::kMoveUp);  // the last task one up
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(manager(job), IDCANCEL);
  EXPECT_FALSE(upFirst);
  EXPECT_TRUE(downFirst);
  EXPECT_FALSE(downLast);
  EXPECT_EQ(task_texts(u"Batch Job 1"), (std::vector<std::u16string>{u"9:", u">:p", u"8:"}));
}

// A new job's name is edited at once: a free name renames it, a taken one is refused with a box;
// deleting asks first and selects the job now at that place.
TEST_F(BatchDialogs, JobsAreAddedRenamedAndDeleted) {
  write_job(u"Night", {task(9)});
  auto rename_to = [](const std::u16string& name) {
    ovw::script_look([name](HWND d) {
      HWND edit = reinterpret_cast<HWND>(SendDlgItemMessageW(d, COV4BatchManagerDlg::kJobs, LVM_GETEDITCONTROL, 0, 0));
      ASSERT_NE(edit, nullptr);
      SetWindowTextW(edit, name.c_str());
      SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
    });
  };
  ovw::script_click(COV4BatchManagerDlg::kAddJob);
  rename_to(u"Evening");
  ovw::script_click(COV4BatchManagerDlg::kAddJob);
  rename_to(u"night");
  std::vector<std::u16string> labels;
  ovw::script_look([&](HWND d) {
    for (int i = 0; i < int(SendDlgItemMessageW(d, COV4BatchManagerDlg::kJobs, LVM_GETITEMCOUNT, 0, 0)); ++i) {
      WCHAR text[64] = {};
      LVITEMW item{};
      item.pszText = text;
      item.cchTextMax = 64;
      SendDlgItemMessageW(d, COV4BatchManagerDlg::kJobs, LVM_GETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
      labels.push_back(text);
    }
    select(d, COV4BatchManagerDlg::kJobs, 0);
  });
  ovw::msgbox_push_answer(IDOK);  // the refused name's box
  ovw::msgbox_push_answer(IDNO);
  ovw::script_click(COV4BatchManagerDlg::kDeleteJob);
  ovw::msgbox_push_answer(IDYES);
  ovw::script_click(COV4BatchManagerDlg::kDeleteJob);
  CString job;
  ovw::script_click(COV4BatchManagerDlg::kRun);
  EXPECT_EQ(manager(job), 174);
  EXPECT_EQ(labels, (std::vector<std::u16string>{u"Night", u"Evening", u"Batch Job 1"}));
  ASSERT_EQ(ovw::msgbox_log().size(), 3u);
  EXPECT_EQ(ovw::msgbox_log()[2].text, u"Delete the selected batch job?");
  EXPECT_EQ(ovw::msgbox_log()[0].text, u"Invalid Batch Job Name.");
  EXPECT_EQ(ovw::msgbox_log()[1].text, u"Delete the selected batch job?");
  EXPECT_EQ(ovw::msgbox_log()[1].caption, u"Batch Rendering");
  EXPECT_FALSE(COV4BatchStorage::JobExists(u"Night"));
  EXPECT_EQ(job.str(), u"Evening");
  EXPECT_EQ(COV4BatchStorage::NumberOfJobs(), 2);
}

// A job that names itself in a run-job task shows 31005 and gains no task; another job is added
// after the selected task.
TEST_F(BatchDialogs, ARunJobTaskNamingItsOwnJobIsRefused) {
  write_job(u"Night", {task(9)});
  write_job(u"Day", {});
  for (const WCHAR* chosen : {u"Night", u"Day"}) {
    ovw::script_menu_pick(13);
    ovw::script_click(COV4BatchManagerDlg::kAddTask);
    ovw::script_choose(COV4GenericListDlg::kList, chosen);
    ovw::script_click(IDOK);
    ovw::script_click(IDCANCEL);
    CString job;
    manager(job);
  }
  ASSERT_GE(ovw::msgbox_log().size(), 1u);
  EXPECT_EQ(ovw::msgbox_log()[0].text, u"A batch job cannot run itself.");
  EXPECT_EQ(ovw::msgbox_log().size(), 1u);
  EXPECT_EQ(task_texts(u"Night"), (std::vector<std::u16string>{u"9:", u"=:Day"}));
}

// The channel boxes follow the image type; an emptied name shows 784 and keeps the dialog open; a
// new task proposes the drawing's name.
TEST_F(BatchDialogs, TheRenderTaskDialog) {
  const struct {
    const char16_t* type;
    bool alpha, distance, materialId;
  } cases[] = {{u"EPX", false, true, true}, {u"OVI", true, true, true}, {u"JPG", false, false, false}, {u"TGA", true, false, false}};
  OV3_TASK t = task(4);
  t.flags = 8;  // a bit the dialog does not show stays
  for (const auto& c : cases) {
    bool alpha = false, distance = false, materialId = false;
    ovw::script_choose(COV4BatchRenderTaskDlg::kFileType, c.type);
    ovw::script_look([&](HWND d) {
      alpha = enabled(d, COV4BatchRenderTaskDlg::kAlpha);
      distance = enabled(d, COV4BatchRenderTaskDlg::kDistance);
      materialId = enabled(d, COV4BatchRenderTaskDlg::kMaterialId);
    });
    ovw::script_click(IDCANCEL);
    COV4ResourceOverride localized(true);
    COV4BatchRenderTaskDlg(&t, nullptr).DoModal();
    EXPECT_EQ(alpha, c.alpha) << acadtest::s8(c.type);
    EXPECT_EQ(distance, c.distance) << acadtest::s8(c.type);
    EXPECT_EQ(materialId, c.materialId) << acadtest::s8(c.type);
  }
  // A new task in a drawing that has a file.
  ASSERT_EQ(acDocManagerPtr()->appContextOpenDocument(acadtest::wpath(scenetest::sample_drawing("box-on-floor.dxf")).c_str()),
            Acad::eOk);
  std::u16string proposed;
  bool stillOpen = false;
  ovw::script_look([&](HWND d) { proposed = text(d, COV4BatchRenderTaskDlg::kName); });
  ovw::script_type(COV4BatchRenderTaskDlg::kName, u"");
  ovw::script_key(VK_DELETE);
  ovw::script_click(IDOK);
  ovw::script_look([&](HWND) { stillOpen = true; });
  ovw::script_type(COV4BatchRenderTaskDlg::kName, u"plan");
  ovw::script_choose(COV4BatchRenderTaskDlg::kFileType, u"OVI");
  ovw::script_click(COV4BatchRenderTaskDlg::kDistance);
  ovw::script_click(COV4BatchRenderTaskDlg::kDaylightFirst);
  ovw::script_click(IDOK);
  COV4ResourceOverride localized(true);
  EXPECT_EQ(COV4BatchRenderTaskDlg(&t, nullptr).DoModal(), IDOK);
  EXPECT_EQ(proposed, u"box-on-floor");
  EXPECT_TRUE(stillOpen);
  ASSERT_EQ(ovw::msgbox_log().size(), 1u);
  EXPECT_EQ(ovw::msgbox_log()[0].text, u"Please enter a name.");
  EXPECT_EQ(std::u16string(t.text), u"plan");
  EXPECT_EQ(t.fileType, 6);
  EXPECT_EQ(t.flags, 8 | 2);
  EXPECT_EQ(t.daylightMode, 2);
}

// Steps of 0 show 100; a residual of 500000 shows 5 % and OK gives 500000 back.
TEST_F(BatchDialogs, TheRadiosityTaskDialog) {
  OV3_TASK t = task(1);
  t.targetResidual = 500000;
  t.daylightMode = 1;
  std::u16string steps, residual;
  ovw::script_look([&](HWND d) {
    steps = text(d, COV4BatchRadiosityTaskDlg::kSteps);
    residual = text(d, COV4BatchRadiosityTaskDlg::kResidual);
  });
  ovw::script_click(IDOK);
  COV4ResourceOverride localized(true);
  EXPECT_EQ(COV4BatchRadiosityTaskDlg(&t, nullptr).DoModal(), IDOK);
  EXPECT_EQ(steps, u"100");
  EXPECT_EQ(residual.substr(0, 1), u"5");
  EXPECT_NE(residual.find(u'%'), std::u16string::npos);
  EXPECT_EQ(t.targetResidual, 500000);
  EXPECT_EQ(t.radiositySteps, 100);
  EXPECT_EQ(t.daylightMode, 1);
}

// A scheme file's extension gives its sections; ".sc" asks which; an extension of no section gives
// nothing, and the task keeps its former path.
TEST_F(BatchDialogs, SchemeTasksTakeTheirSectionsFromTheFile) {
  const struct {
    const char16_t* path;
    int mask;
  } cases[] = {{u"C:\\s\\lights.li", 0x20}, {u"C:\\s\\MAT.Ma", 2}, {u"C:\\s.rs\\notes.txt", 0}, {u"C:\\s\\x.en", 0x1000}};
  for (const auto& c : cases) EXPECT_EQ(OV4SchemeTaskMask(c.path, nullptr), c.mask) << acadtest::s8(c.path);
  ovw::script_click(IDOK);
  EXPECT_EQ(OV4SchemeTaskMask(u"C:\\s\\all.sc", nullptr), 1 | 2 | 4 | 0x1000 | 0x20 | 0x40);
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(OV4SchemeTaskMask(u"C:\\s\\all.sc", nullptr), -1);

  COV4BatchManagerDlg dialog;
  OV3_TASK t = task(6, u"C:\\s\\old.li");
  t.flags = 0x20;
  ovw::script_file_answer(u"C:\\s\\notes.txt");
  EXPECT_FALSE(dialog.SetupTask(t, 6, FALSE));
  EXPECT_EQ(std::u16string(t.text), u"C:\\s\\old.li");
  EXPECT_EQ(t.flags, 0x20);
  ovw::script_file_answer(u"C:\\s\\new.pl");
  EXPECT_TRUE(dialog.SetupTask(t, 6, FALSE));
  EXPECT_EQ(std::u16string(t.text), u"C:\\s\\new.pl");
  EXPECT_EQ(t.flags, 0x40);
}

// The start text is looked up from the second entry on; nothing found selects nothing, and OK then
// gives -1 and no text.
TEST_F(BatchDialogs, TheListDialogLooksUpItsStartTextAfterTheFirstEntry) {
  write_job(u"Night", {});
  write_job(u"Nightfall", {});
  write_job(u"Day", {});
  const struct {
    const char16_t* start;
    int index;
    const char16_t* text;
  } cases[] = {{u"night", 1, u"Nightfall"}, {u"D", 2, u"Day"}, {u"x", -1, u""}};
  for (const auto& c : cases) {
    COV4GenericListDlg list(3);
    list.SetInitialStringValue(c.start);
    std::u16string title;
    ovw::script_look([&](HWND d) { title = window_text(d); });
    ovw::script_click(IDOK);
    COV4ResourceOverride localized(true);
    EXPECT_EQ(list.DoModal(), IDOK);
    EXPECT_EQ(title, u"Choose Batch Job");
    EXPECT_EQ(list.GetIndexValue(), c.index) << acadtest::s8(c.start);
    EXPECT_EQ(std::u16string(list.GetStringValue()), c.text) << acadtest::s8(c.start);
  }
}

// A job that would start a job it is inside is skipped with 31007, also three deep; an unknown job
// prints 31006 and the job goes on; the batch flag stays set until the outermost job ends.
TEST_F(BatchDialogs, NestedJobsNeverRunInACircle) {
  write_job(u"A", {task(13, u"B"), task(14, u"after-A")});
  write_job(u"B", {task(14, u"in-B"), task(13, u"A")});
  write_job(u"C", {task(13, u"D"), task(14, u"after-C")});
  write_job(u"D", {task(13, u"E"), task(14, u"in-D")});
  write_job(u"E", {task(13, u"c"), task(13, u"missing"), task(14, u"in-E")});
  COV4BatchManagerDlg runner;
  EXPECT_TRUE(runner.RunBatchJob(u"A"));
  EXPECT_EQ(g_panoramas, (std::vector<std::u16string>{u"after-A+"}));
  EXPECT_NE(transcript().find(u"Skipped batch job B: it would run the job that runs it."), std::u16string::npos);
  EXPECT_FALSE(g_pOV4->BatchJobRunning());

  g_panoramas.clear();
  EXPECT_TRUE(runner.RunBatchJob(u"C"));
  EXPECT_EQ(g_panoramas, (std::vector<std::u16string>{u"in-E+", u"in-D+", u"after-C+"}));
  EXPECT_NE(transcript().find(u"Skipped batch job c: it would run the job that runs it."), std::u16string::npos);
  EXPECT_NE(transcript().find(u"Batch job not found: missing"), std::u16string::npos);
  EXPECT_FALSE(g_pOV4->BatchJobRunning());
  EXPECT_FALSE(runner.RunBatchJob(u"nobody"));
  EXPECT_NE(transcript().find(u"\nInvalid Batch Job Name.\n"), std::u16string::npos);
}

// A stop during the second of three tasks ends the job after it with 31101; both flags are clear.
TEST_F(BatchDialogs, AStopEndsTheJobAfterTheTaskItStopped) {
  write_job(u"Night", {task(14, u"one"), task(14, u"two"), task(14, u"three")});
  write_job(u"Outer", {task(13, u"Night"), task(14, u"outer")});
  COV4BatchManagerDlg runner;
  const struct {
    const WCHAR* job;
    std::vector<std::u16string> ran;
  } cases[] = {{u"Night", {u"one+", u"two+"}}, {u"Outer", {u"one+", u"two+"}}};
  for (const auto& c : cases) {
    g_panoramas.clear();
    int n = 0;
    g_stopOnPanorama = false;
    // The stop comes while the second task runs.
    acedRegCmds->removeGroup(u"OV4BATCHTEST");
    static int* counter = nullptr;
    counter = &n;
    acedRegCmds->addCommand(u"OV4BATCHTEST", u"-ov4_pn", u"-ov4_pn", 0, [] {
      g_stopOnPanorama = ++*counter == 2;
      record_panorama();
    });
    EXPECT_FALSE(runner.RunBatchJob(c.job)) << acadtest::s8(c.job);
    EXPECT_EQ(g_panoramas, c.ran);
    EXPECT_FALSE(g_pOV4->BatchJobRunning());
    EXPECT_FALSE(g_pOV4->RenderingWasTerminated());
  }
  EXPECT_NE(transcript().find(u"\nBatch job stopped by the user.\n"), std::u16string::npos);
}

// A layer-state task restores the drawing's state of that name (the list dialog offers the
// drawing's states); a name the drawing does not know, and the older view task, do nothing and
// say so by their result.
TEST_F(BatchDialogs, LayerStateTasksRestoreTheNamedState) {
  AcDbDatabase* db = curDoc()->database();
  AcDbLayerTable* table = nullptr;
  ASSERT_EQ(db->getLayerTable(table, AcDb::kForWrite), Acad::eOk);
  auto* walls = new AcDbLayerTableRecord;
  walls->setName(u"Walls");
  walls->setIsFrozen(true);
  AcDbObjectId wallsId;
  ASSERT_EQ(table->add(wallsId, walls), Acad::eOk);
  walls->close();
  table->close();
  ASSERT_EQ(AcDbLayerStateManager(db).saveLayerState(u"Plan"), Acad::eOk);
  ASSERT_EQ(AcDbLayerStateManager(db).saveLayerState(u"Section"), Acad::eOk);
  EXPECT_EQ(COV4GenericListDlg::Entries(4), (std::vector<CString>{u"Plan", u"Section"}));
  AcDbLayerTableRecord* layer = nullptr;
  ASSERT_EQ(acdbOpenObject(layer, wallsId, AcDb::kForWrite), Acad::eOk);
  layer->setIsFrozen(false);
  layer->close();
  COV4BatchManagerDlg runner;
  const struct {
    int kind;
    const char16_t* text;
    BOOL result;
    bool frozen;
  } cases[] = {{12, u"elevation", FALSE, false}, {15, u"Front", FALSE, false}, {12, u"plan", TRUE, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(runner.DispatchTask(task(c.kind, c.text)), c.result) << acadtest::s8(c.text);
    ASSERT_EQ(acdbOpenObject(layer, wallsId, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(layer->isFrozen(), c.frozen) << acadtest::s8(c.text);
    layer->close();
  }
}
