// What the program offers its plug-ins: registration on construction, the scene information, the
// progress window and the trace window.
#include "srx_app.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sys/stat.h>

#include "ov_test_env.h"
#include <nkt/registry.h>

namespace {

class Probe : public CNRPlugIn {
 public:
  int GetPlugInName(char*, int) override { return 1; }
  int GetPlugInID(UUID*) override { return 0; }
  int OpenScene(const char*) override { return 0; }
  int RenderSlice(int, int) override { return 0; }
  int SaveSlice(const char*) override { return 0; }
  int CanShowRendering() override { return 0; }
  using CNRPlugIn::GetSceneInfo;
  using CNRPlugIn::GetSceneInfoLength;
  using CNRPlugIn::GetSceneInfoTagValue;
  using CNRPlugIn::OutputToTraceWindow;
  using CNRPlugIn::UpdateProgress;
};

void pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

TEST(PlugInServices, SceneInformationProgressAndTrace) {
  CSRXApp app;
  Probe probe;
  EXPECT_EQ(app.LastRegisteredPlugIn(), &probe);
  EXPECT_EQ(probe.UpdateProgress("Early", 0.5), 0);  // no progress window yet

  const std::string info = "<xml><nr_job_name=\"box\" Rootdwg = \"C:\\d\\a.dwg\" /></xml>";
  app.Settings().SetSceneInfo(info);
  EXPECT_EQ(probe.GetSceneInfoLength(), info.size());
  char small[8];
  std::memset(small, '#', sizeof small);
  EXPECT_EQ(probe.GetSceneInfo(small, 5), 1);
  EXPECT_EQ(std::string(small, 6), "<xml>#");  // exactly five characters, no terminator
  char value[64];
  EXPECT_EQ(probe.GetSceneInfoTagValue("ROOTDWG", value, sizeof value), 1);
  EXPECT_STREQ(value, "C:\\d\\a.dwg");
  EXPECT_EQ(probe.GetSceneInfoTagValue("nr_job_owner", value, sizeof value), 0);
  app.Settings().SetSceneInfo("not a line");
  EXPECT_EQ(probe.GetSceneInfoTagValue("nr_job_name", value, sizeof value), 0);

  ASSERT_TRUE(app.CreateProgressWindow());
  EXPECT_EQ(probe.UpdateProgress("Half way", 0.5), 1);
  probe.OutputToTraceWindow("Working");
  probe.OutputToTraceWindow("WORKING");  // the same line again is not repeated
  probe.OutputToTraceWindow("Done");
  pump();
  EXPECT_EQ(app.ProgressWindow()->ProgressPercent(), 50);
  EXPECT_EQ(app.ProgressWindow()->Title(), "50% Half way");  // the window opens minimised into the tray
  EXPECT_EQ(app.ProgressWindow()->TraceLines(), (std::vector<std::string>{"Working", "Done"}));
  app.SetClosing();
  probe.OutputToTraceWindow("Too late");
  pump();
  EXPECT_EQ(app.ProgressWindow()->TraceLines().size(), 2u);
}

}  // namespace

namespace {

// The trace log: an old log goes at the first line of a run, and a log past 65535 bytes is emptied
// before the next line. (The logger reads its switch once per process: this test runs alone.)
TEST(TraceLog, RecreatedAndKeptSmall) {
  CNKTRegistry registry;
  registry.WriteDWORD(HKEY_CURRENT_USER, u"Software\\Halvek\\Slice Runner\\Version 1.0", u"EnableLogging", 1);
  const std::string desktop = std::string(ov_test_sandbox()) + "/desktop";
  mkdir(desktop.c_str(), 0755);
  registry.WriteString(HKEY_CURRENT_USER, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                       u"Desktop", ovw_windows_path(desktop).c_str());
  const std::string log = desktop + "/SRX.log";
  std::ofstream(log) << std::string(70000, 'x');
  ASSERT_TRUE(SRXLog().IsEnabled());
  SRX_TRACE();
  std::ifstream first(log);
  std::string line;
  std::getline(first, line);
  EXPECT_EQ(line.rfind("Compile Date: ", 0), 0u) << line;
  EXPECT_NE(line.find("Module: slicerunner_plugin_services_test.cpp \tFunction: TestBody \tLine #: "), std::string::npos);
  struct stat st;
  size_t largest = 0;
  bool emptied = false;
  for (int i = 0; i < 1500; ++i) {
    SRX_TRACE();
    ASSERT_EQ(stat(log.c_str(), &st), 0);
    if (size_t(st.st_size) < largest) emptied = true;
    largest = std::max(largest, size_t(st.st_size));
  }
  EXPECT_TRUE(emptied);
  EXPECT_LT(largest, 65536u + 200u);
}

}  // namespace
