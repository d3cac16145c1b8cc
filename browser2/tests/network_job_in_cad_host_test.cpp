// The network command's command-line form in a host process, with the render host, the scene
// objects and the plug-in loaded into the headless host and a queue manager of the tests' own
// announcing its folder: what reaches the queue folder, judged by iconv and unzip.
#include "acad_test_util.h"
#include "ov4_fixture.h"
#include "ov_test_programs.h"
#include "queue_announcer.h"

#include <nkt/registry.h>
#include <win32/files.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

using namespace acadtest;
namespace fs = std::filesystem;

namespace {

const WCHAR kQueue[] = u"C:\\Queue";
const char kTyped[] = "-ov4_queuenetworkrenderjob\nbox-on-floor\nTester\nNormal\nNo\n";

class NetworkJobInCadHost : public ::testing::Test {
 protected:
  void SetUp() override {
    CNKTRegistry reg;
    reg.WriteString(HKEY_LOCAL_MACHINE, OV4_PATHS_KEY, u"ROOT", ovw_windows_path(OV3_INSTALL_TREE_DIR).c_str());
    reg.WriteString(HKEY_LOCAL_MACHINE, OV4_REG_ROOT_KEY, u"LanguageID", u"1033");
    const std::string runtime = temp_path("run");
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("OV_COMPUTERNAME", "ORVHOST", 1);
    fs::remove_all(ov4test::host(kQueue));
    fs::create_directories(ov4test::host(kQueue));
  }

  // The host over the drawing (a new one without), typing the command's answers; its transcript.
  std::string run_host(const std::string& drawing) {
    const std::string transcript = temp_path("queue_transcript.txt"), script = temp_path("queue_script.scr");
    write_file(script, kTyped);
    std::vector<std::string> args{CADHOST};
    if (!drawing.empty()) args.insert(args.end(), {"--open", drawing});
    for (const char* module : {"/libov4_r18.so", "/System/libOv4AcObjects18.so", "/libov4_UI18.so"})
      args.insert(args.end(), {"--load", std::string(OV3_INSTALL_TREE_DIR) + module});
    args.insert(args.end(), {"--script", script, "--transcript", transcript, "--exit"});
    int status = -1;
    const std::string out = ov_test_exec(args, &status);
    EXPECT_EQ(status, 0) << out;
    return read_file(transcript) + out;
  }

  static std::vector<std::string> queued() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(ov4test::host(kQueue))) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace

// A drawing rendered with radiosity is queued with its description and its package under one id:
// the description is the exact line the workers read, the package holds the saved drawing and the
// solution under the job's id, and the solution's temporary file stays where it was written.
TEST_F(NetworkJobInCadHost, TheDrawingIsQueuedWithItsSolution) {
  const std::string folder = temp_path("netjob");
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string drawing = folder + "/house.dxf";
  int st = -1;
  const std::string copied = run(python() + " " + data_dir() + "/autosave_copy.py '" + std::string(OV_SAMPLE_DRAWING) +
                                     "' '" + drawing + "' 6 house 96 72 1",
                                 &st);
  ASSERT_EQ(st, 0) << copied;
  QueueAnnouncer mill({"--mill", "--announce", "C:\\Queue", "--every", "100"});
  ASSERT_TRUE(mill.ready());
  const std::string transcript = run_host(drawing);

  const std::vector<std::string> files = queued();
  ASSERT_EQ(files.size(), 2u) << transcript;
  std::smatch id;
  const std::regex infoName("([0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})\\.info");
  ASSERT_TRUE(std::regex_match(files[0], id, infoName)) << files[0];
  EXPECT_EQ(files[1], id[1].str() + ".sdf");
  const std::string info = ov4test::host(kQueue) + "/" + files[0];
  EXPECT_EQ(read_file(info).compare(0, 2, "\xFF\xFE"), 0);
  EXPECT_EQ(ov_test_exec({"iconv", "-f", "UTF-16", "-t", "UTF-8", info}),
            "<xml><nr_pluginid=\"7BFF6552-D40F-4690-BA16-E385857573CA\" nr_job_name=\"box-on-floor\" "
            "nr_job_owner=\"Tester\" nr_job_computername=\"ORVHOST\" rootdwg = \"" +
                utf16_to_utf8(wpath(drawing)) +
                "\" QueuedAs2000 = \"0\" nr_job_minimumsliceheight = \"32\" nr_job_heightinpixels = \"72\" /></xml>\r\n");
  const std::string sdf = ov4test::host(kQueue) + "/" + files[1];
  const std::string listing = ov_test_exec({"unzip", "-l", sdf});
  EXPECT_NE(listing.find("house.dxf"), std::string::npos) << listing;
  EXPECT_NE(listing.find(id[1].str() + ".rad"), std::string::npos) << listing << transcript;
  int tested = -1;
  ov_test_exec({"unzip", "-tq", sdf}, &tested);
  EXPECT_EQ(tested, 0);
  WCHAR temp[MAX_PATH + 1] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  EXPECT_TRUE(fs::exists(ov4test::host(std::u16string(temp) + utf8_to_utf16(id[1].str()) + u".rad")));
}

// A drawing never saved stops the submission with string 50603: the queue folder stays empty.
TEST_F(NetworkJobInCadHost, AnUnsavedDrawingWritesNothing) {
  QueueAnnouncer mill({"--mill", "--announce", "C:\\Queue", "--every", "100"});
  ASSERT_TRUE(mill.ready());
  const std::string transcript = run_host("");
  EXPECT_NE(transcript.find("Save the drawing before queueing it for network rendering."), std::string::npos)
      << transcript;
  EXPECT_TRUE(queued().empty());
}
