// Submitting the shipped drawing as a network job, in the program itself with the application
// started, against the tests' queue manager in another process: the description and the
// transmittal package under one id, nothing written for an unsaved drawing, nothing left queued
// when the archive fails, and the job dialog as a person uses it through the network command.
#include <aced.h>
#include <acdocman.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4QueueNRJobDlg.h>
#include <browser2/OV4QueueSubmitter.h>
#include <browser2/OV4View.h>
#include <browser2/browser2Commands.h>
#include <win32/clock.h>
#include <win32/gdi.h>
#include <win32/text.h>
#include <win32/user_script.h>

#include "acad_test_util.h"
#include "ov4_fixture.h"
#include "ov_test_programs.h"
#include "queue_announcer.h"
#include "scene_fixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using ov4test::host;

namespace {

const std::vector<std::pair<int, std::u16string>> kStrings = {
    {1, u"Yes"},
    {2, u"No"},
    {50600, u"No queue manager."},
    {50601, u"Not queued."},
    {50602, u"Queueing."},
    {50603, u"Save the drawing first."},
    {50604, u"No description."},
    {50797, u"Radiosity file: "},
    {50840, u"Job name"},
    {50841, u"Owner"},
    {50842, u"Priority"},
    {50843, u"Low"},
    {50844, u"Normal"},
    {50845, u"High"},
    {50846, u"Urgent"},
    {50847, u"Queue as 2000"}};

const WCHAR kDrawing[] = u"C:\\Drawings\\box-on-floor.dxf";
const WCHAR kQueue[] = u"C:\\Queue";

class PlugInToolkit : public COv4AcToolkit {
 public:
  COv4AcDoc* AllocateNewDocument() override { return new COV4Doc; }
};

// The files in the queue folder, sorted.
std::vector<std::string> queued() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(host(kQueue))) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string info_line(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  std::u16string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) text += char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
  return bytes.compare(0, 2, "\xFF\xFE") == 0 ? utf16_to_utf8(text) : "<no mark>";
}

short filedia() {
  resbuf value{};
  acedGetVar(u"FILEDIA", &value);
  return value.resval.rint;
}

class NetworkSubmission : public scenetest::SceneObjects {
 protected:
  void SetUp() override {
    scenetest::SceneObjects::SetUp();
    const std::string run = std::string(ov_test_sandbox()) + "/run";
    mkdir(run.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    setenv("OV_COMPUTERNAME", "ORVHOST", 1);
    setenv("OV_USERNAME", "Tester", 1);
    fs::remove_all(host(kQueue));
    fs::create_directories(host(kQueue));
    fs::create_directories(host(u"C:\\Drawings"));
    fs::copy_file(scenetest::sample_drawing("box-on-floor.dxf"), host(kDrawing), fs::copy_options::overwrite_existing);
    drawing = open(host(kDrawing));
    app = std::make_unique<ov4test::AppObject>(kStrings);
    g_pOV4->SetLoadWithoutUI(TRUE);
    g_pOV4->Start();
    start(new PlugInToolkit);
    g_pOV4->GetDocumentManager()->MarkDocumentInitialized(drawing);
    view = g_pOV4->GetDocumentManager()->GetViewForDocument(drawing);
    ASSERT_NE(view, nullptr);
    view->SetResolution(320, 200);
    view->SaveCurrentRaytraceSettings();  // as the settings panel keeps them: a save's start reads them again
    // Announcements come in real time.
    ovw::clock_set_test_mode(false);
  }
  void TearDown() override {
    app.reset();
    ovw::script_clear();
    unsetenv("OV_USERNAME");
    scenetest::SceneObjects::TearDown();
  }
  std::string transcript() const { return utf16_to_utf8(acDocManagerPtr()->curDocument()->transcript()); }

  std::unique_ptr<ov4test::AppObject> app;
  AcApDocument* drawing = nullptr;
  COV4View* view = nullptr;
};

const std::regex kInfoName("([0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})\\.info");

}  // namespace

// A submission writes the description and the package under one new id: the description's line
// names the plug-in, the job, the drawing, the format choice and the image's height; the package
// holds the drawing as just saved, and the 2000 format is asked of the transmittal only when set.
// The host's file dialogs and the factory-content flag are as they were afterwards.
TEST_F(NetworkSubmission, TheDescriptionAndThePackageShareOneId) {
  QueueAnnouncer mill({"--mill", "--announce", "C:\\Queue", "--every", "20"});
  ASSERT_TRUE(mill.ready());
  for (int queueAs2000 : {0, 1}) {
    fs::remove_all(host(kQueue));
    fs::create_directories(host(kQueue));
    const size_t from = transcript().size();
    COV4_NR_QueueSubmitter submitter;
    submitter.SetJobName(u"box-on-floor");
    submitter.SetJobOwner(u"Tester");
    submitter.SetPriority(50);
    submitter.SetQueueAs2000(queueAs2000);
    ASSERT_TRUE(submitter.SubmitThisDocument()) << transcript();
    const std::vector<std::string> files = queued();
    ASSERT_EQ(files.size(), 2u);
    std::smatch id;
    ASSERT_TRUE(std::regex_match(files[0], id, kInfoName)) << files[0];
    EXPECT_EQ(files[1], id[1].str() + ".sdf");
    EXPECT_EQ(info_line(host(kQueue) + "/" + files[0]),
              "<xml><nr_pluginid=\"7BFF6552-D40F-4690-BA16-E385857573CA\" nr_job_name=\"box-on-floor\" "
              "nr_job_owner=\"Tester\" nr_job_computername=\"ORVHOST\" rootdwg = \"C:\\Drawings\\box-on-floor.dxf\" "
              "QueuedAs2000 = \"" + std::to_string(queueAs2000) +
                  "\" nr_job_minimumsliceheight = \"32\" nr_job_heightinpixels = \"200\" /></xml>\r\n");
    const std::string listing = ov_test_exec({"unzip", "-l", host(kQueue) + "/" + files[1]});
    EXPECT_NE(listing.find("box-on-floor.dxf"), std::string::npos) << listing;
    EXPECT_NE(listing.find("1 file"), std::string::npos) << listing;
    const std::string said = transcript().substr(from);
    EXPECT_NE(said.find("Queueing.Queue info file.\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("packed in the format it was saved in") != std::string::npos, queueAs2000 == 1) << said;
    EXPECT_EQ(filedia(), 1);
    EXPECT_FALSE(g_pOV4->FactoryLibsStoredWithDWG());
  }
}

// A drawing never saved has no folder: string 50603, and nothing reaches the queue.
TEST_F(NetworkSubmission, AnUnsavedDrawingWritesNothing) {
  QueueAnnouncer mill({"--mill", "--announce", "C:\\Queue", "--every", "20"});
  ASSERT_TRUE(mill.ready());
  open();
  COV4_NR_QueueSubmitter submitter;
  submitter.SetJobName(u"Drawing2");
  EXPECT_FALSE(submitter.SubmitThisDocument());
  EXPECT_NE(transcript().find("Queueing.Save the drawing first."), std::string::npos) << transcript();
  EXPECT_TRUE(queued().empty());
}

// When the archive cannot be made (the drawing cannot be saved, or the radiosity solution asked for
// cannot be had), the description written before it is taken back: nothing stays queued.
TEST_F(NetworkSubmission, AFailedArchiveLeavesNothingQueued) {
  QueueAnnouncer mill({"--mill", "--announce", "C:\\Queue", "--every", "20"});
  ASSERT_TRUE(mill.ready());
  struct Case {
    bool refuseSaves;
    int radiosity;
    const char* said;
  };
  const Case cases[] = {{true, 0, "Cannot save drawing\n"}, {false, 1, "Failed to include radiosity file\n"}};
  for (const Case& c : cases) {
    const size_t from = transcript().size();
    ovacad_refuse_saves(c.refuseSaves);
    COV4_NR_QueueSubmitter submitter;
    submitter.SetJobName(u"box-on-floor");
    submitter.SetIncludeRadiosity(c.radiosity);
    EXPECT_FALSE(submitter.SubmitThisDocument());
    ovacad_refuse_saves(false);
    const std::string said = transcript().substr(from);
    EXPECT_NE(said.find("Queue info file.\n"), std::string::npos) << said;  // the description was written
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_TRUE(queued().empty()) << c.said;
  }
}

// The network command's dialog as a person meets it: the drawing's title and the user as name and
// owner, the second priority, the 2000 box off and unavailable; Help shows its topic and Cancel
// queues nothing. A changed name with OK queues the job under that name, in the current format.
TEST_F(NetworkSubmission, TheJobDialogAsAPersonUsesIt) {
  QueueAnnouncer mill({"--mill", "--announce", "C:\\Queue", "--every", "20"});
  ASSERT_TRUE(mill.ready());
  ASSERT_EQ(acedRegCmds->addCommand(u"OV4TEST", u"OV4QUEUE", u"OV4QUEUE", 0, ov4_ov4_QueueNetworkRenderJob), Acad::eOk);
  ov4test::write_text(ov4test::root_path(u"Help\\OV4_1033.chm"), "help");
  const std::string png = std::string(ov_test_sandbox()) + "/network_job.png";
  struct Seen {
    std::u16string name, owner;
    std::vector<UINT> priority;
    UINT queueAs2000 = 99;
    BOOL enabled = TRUE;
    int width = 0;
  } seen;
  ovw::script_look([&](HWND dialog) {
    WCHAR text[256] = {};
    GetDlgItemTextW(dialog, COV4QueueNRJobDlg::kJobName, text, 256);
    seen.name = text;
    GetDlgItemTextW(dialog, COV4QueueNRJobDlg::kJobOwner, text, 256);
    seen.owner = text;
    for (int i = 0; i < 4; ++i) seen.priority.push_back(IsDlgButtonChecked(dialog, COV4QueueNRJobDlg::kPriority + i));
    seen.queueAs2000 = IsDlgButtonChecked(dialog, COV4QueueNRJobDlg::kQueueAs2000);
    seen.enabled = IsWindowEnabled(GetDlgItem(dialog, COV4QueueNRJobDlg::kQueueAs2000));
    RECT r{};
    GetClientRect(dialog, &r);
    seen.width = r.right;
    EXPECT_TRUE(ovw::save_png(dialog, png));
  });
  ovw::script_click(IDHELP);
  ovw::script_click(IDCANCEL);
  ovacad_run_script(u"OV4QUEUE\n");
  EXPECT_EQ(seen.name, u"box-on-floor");
  EXPECT_EQ(seen.owner, u"Tester");
  EXPECT_EQ(seen.priority, (std::vector<UINT>{BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED, BST_UNCHECKED}));
  EXPECT_EQ(seen.queueAs2000, UINT(BST_UNCHECKED));
  EXPECT_FALSE(seen.enabled);
  EXPECT_EQ(ov_test_exec({"identify", "-format", "%w", png}), std::to_string(seen.width));
  const auto topics = ovacad_help_requests();
  ASSERT_FALSE(topics.empty());
  EXPECT_EQ(topics.back().topic, u"Information/info_network_rendering");
  EXPECT_TRUE(queued().empty());

  ovw::script_type(COV4QueueNRJobDlg::kJobName, u"Night view");
  ovw::script_click(COV4QueueNRJobDlg::kPriority + 3);
  ovw::script_click(IDOK);
  ovacad_run_script(u"OV4QUEUE\n");
  const std::vector<std::string> files = queued();
  ASSERT_EQ(files.size(), 2u) << transcript();
  const std::string line = info_line(host(kQueue) + "/" + files[0]);
  EXPECT_NE(line.find("nr_job_name=\"Night view\" nr_job_owner=\"Tester\""), std::string::npos) << line;
  EXPECT_NE(line.find("QueuedAs2000 = \"0\""), std::string::npos) << line;
  acedRegCmds->removeGroup(u"OV4TEST");

  // The priority the person picks is the one the caller reads.
  COV4ResourceOverride localized(true);
  COV4QueueNRJobDlg dialog;
  ovw::script_click(COV4QueueNRJobDlg::kPriority + 2);
  ovw::script_click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetPriorityIndex(), 2);
  EXPECT_EQ(dialog.GetQueueAs2000(), 0);
}
