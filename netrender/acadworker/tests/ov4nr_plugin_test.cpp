// The CAD worker plug-in loaded by a host of its own (the base class's code is the host's), driving
// the local test server as the CAD program: opening a package, sending the slice's command,
// showing under the worker's setting, refusing names with quotes, and ending a program that will
// not quit.
#include <netrender/NRPlugIn.h>

#include "class_registration.h"
#include "numbered_rows.h"
#include "ov_test_env.h"

#include <gtest/gtest.h>
#include <nkt/registry.h>
#include <win32/files.h>
#include <win32/modules.h>
#include <win32/objbase.h>
#include <win32/paths.h>
#include <win32/registry.h>
#include <win32/clock.h>
#include <win32/text.h>

#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {
CNRPlugIn* g_registered = nullptr;
std::vector<std::string> g_trace;
std::map<std::string, std::string> g_tags;
// The progress the plug-in reported, with the thread it came from.
struct Progress {
  std::string text;
  double fraction;
  std::thread::id thread;
};
std::mutex g_progressMutex;
std::condition_variable g_progressChanged;
std::vector<Progress> g_progress;
}  // namespace

// The host's side of the plug-in interface.
CNRPlugIn::CNRPlugIn() { g_registered = this; }
CNRPlugIn::CNRPlugIn(const CNRPlugIn&) { g_registered = this; }
CNRPlugIn& CNRPlugIn::operator=(const CNRPlugIn&) { return *this; }
CNRPlugIn::~CNRPlugIn() {
  if (g_registered == this) g_registered = nullptr;
}
void CNRPlugIn::ShowRendering(int) {}
int CNRPlugIn::IsRenderingShown() { return 0; }
void CNRPlugIn::CancelRendering() {}
void CNRPlugIn::CloseDown() {}
// Recorded, and acknowledged to the test server as the percentage seen.
int CNRPlugIn::UpdateProgress(const char* text, double fraction) {
  {
    std::lock_guard<std::mutex> hold(g_progressMutex);
    g_progress.push_back({text ? text : "", fraction, std::this_thread::get_id()});
  }
  g_progressChanged.notify_all();
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, u"Software\\OvlsTest", u"Seen", DWORD(fraction * 100 + 0.5));
  return 1;
}
void CNRPlugIn::OutputToTraceWindow(const char* text) { g_trace.push_back(text ? text : ""); }
HWND CNRPlugIn::GetParentWindow() { return nullptr; }
int CNRPlugIn::GetSceneInfo(char*, DWORD) { return 0; }
DWORD CNRPlugIn::GetSceneInfoLength() { return 0; }
int CNRPlugIn::GetSceneInfoTagValue(const char* tag, char* buffer, DWORD size) {
  auto it = g_tags.find(tag);
  if (it == g_tags.end()) return 0;
  std::strncpy(buffer, it->second.c_str(), size);
  return 1;
}

namespace {

const WCHAR kClassKey[] = u"CLSID\\{2C7E5F10-8D3B-4A6C-9E21-7B40D5A3C6E8}";


std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool traced(const std::string& line) {
  for (const auto& t : g_trace)
    if (t == line) return true;
  return false;
}

struct AcadWorker : ::testing::Test {
  void SetUp() override {
    sandbox = ov_test_sandbox();
    log = sandbox + "/calls.log";
    setenv("OVLS_TEST_LOG", log.c_str(), 1);
    unsetenv("OVLS_TEST_REFUSE");
    unsetenv("OVLS_TEST_PROGRESS");
    ovw::clock_set_test_mode(true);  // the plug-in's pauses and retries cost nothing
    // The CAD program registered as the test installation registers it.
    ovls_test_write_class_key(u"AutoCAD.Application.17\\CLSID", u"{2C7E5F10-8D3B-4A6C-9E21-7B40D5A3C6E8}");
    ovls_test_write_class_key(std::u16string(kClassKey) + u"\\LocalServer32", u"\"" + ovw_windows_path(OVLS_TEST_SERVER) + u".exe\"");
    g_tags = {{"rootdwg", "C:\\Jobs\\House.dwg"}, {"nr_job_heightinpixels", "600"}};
    g_trace.clear();
    module = LoadLibraryW(ovw_windows_path(OV4NR_PLUGIN).c_str());
    ASSERT_NE(module, nullptr);
    ASSERT_NE(g_registered, nullptr);
    plugIn = g_registered;
  }
  void TearDown() override {
    if (plugIn) plugIn->CloseDown();
  }
  // A package named title.zip holding the drawing and, when asked, a radiosity solution.
  std::string package(const std::string& title, bool solution) {
    const std::string folder = sandbox + "/pack";
    std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str());
    std::ofstream(folder + "/House.dwg") << "drawing";
    std::string files = "House.dwg";
    if (solution) {
      std::ofstream(folder + "/" + title + ".rad") << "solution";
      files += " '" + title + ".rad'";
    }
    const std::string zip = sandbox + "/" + title + ".zip";
    std::remove(zip.c_str());
    EXPECT_EQ(std::system(("cd '" + folder + "' && zip -q '" + zip + "' " + files).c_str()), 0);
    return utf16_to_ansi(ovw_windows_path(zip));
  }
  std::string sandbox, log;
  HMODULE module = nullptr;
  CNRPlugIn* plugIn = nullptr;
};

TEST_F(AcadWorker, OpensThePackageRendersASliceAndLoadsTheSolutionOnlyWhenThereIsOne) {
  char name[8] = {};
  EXPECT_EQ(plugIn->GetPlugInName(name, sizeof name), 1);
  EXPECT_STREQ(name, "OV4 Sli");
  ASSERT_EQ(plugIn->OpenScene(package("0C1D2E3F-4A5B-4C6D-8E9F-A0B1C2D3E4F5", false).c_str()), 1);
  EXPECT_EQ(plugIn->RenderSlice(100, 199), 1);
  std::string calls = read_file(log);
  EXPECT_NE(calls.find("Open "), std::string::npos);
  EXPECT_NE(calls.find("\\OV4_NR\\0C1D2E3F-4A5B-4C6D-8E9F-A0B1C2D3E4F5\\House.dwg read-only\n"), std::string::npos) << calls;
  EXPECT_NE(calls.find("SendCommand _OV4_NRLOAD \n"), std::string::npos) << calls;
  EXPECT_EQ(calls.find("internal_ov4_loadradiosity"), std::string::npos) << calls;
  EXPECT_NE(calls.find("Activate\nSendCommand (internal_ov4_renderslice 100 199) \n"), std::string::npos) << calls;

  WCHAR temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::string first = ovw_host_path(std::u16string(temp) + u"OV4_NR\\0C1D2E3F-4A5B-4C6D-8E9F-A0B1C2D3E4F5");
  EXPECT_TRUE(std::ifstream(first + "/House.dwg").good());
  // Another package: the first program is closed and its folder deleted, a new one opens it with
  // its solution.
  const std::string second = package("1A2B3C4D-0000-4C6D-8E9F-A0B1C2D3E4F5", true);
  ASSERT_EQ(plugIn->OpenScene(second.c_str()), 1);
  calls = read_file(log);
  EXPECT_NE(calls.find("Close discard\nQuit\n"), std::string::npos) << calls;
  EXPECT_FALSE(std::ifstream(first + "/House.dwg").good());
  const size_t load = calls.find("SendCommand (internal_ov4_loadradiosity \"");
  ASSERT_NE(load, std::string::npos) << calls;
  EXPECT_NE(calls.find("\\\\OV4_NR\\\\1A2B3C4D-0000-4C6D-8E9F-A0B1C2D3E4F5\\\\1A2B3C4D-0000-4C6D-8E9F-A0B1C2D3E4F5.rad\") \n", load),
            std::string::npos)
      << calls;
}

// The saved buffer is cropped to the slice's rows and copied to the slice path, through a folder
// with blanks in its name; the temporary image is gone afterwards.
TEST_F(AcadWorker, StoresTheCroppedSliceAtItsPath) {
  const std::string saved = sandbox + "/buffer.bmp";
  write_numbered_rows(saved, 5, 116);
  setenv("OVLS_TEST_IMAGE", saved.c_str(), 1);
  ASSERT_EQ(plugIn->OpenScene(package("4D5E6F70-0000-4C6D-8E9F-A0B1C2D3E4F5", false).c_str()), 1);
  ASSERT_EQ(plugIn->RenderSlice(100, 194), 1);
  const std::string slices = sandbox + "/slice folder";
  std::system(("mkdir -p '" + slices + "'").c_str());
  ASSERT_EQ(plugIn->SaveSlice(utf16_to_ansi(ovw_windows_path(slices + "/slice 1.bmp")).c_str()), 1);
  EXPECT_EQ(identify(slices + "/slice 1.bmp", {0, 94}), "5 95 16 110");  // 405 mod 16 = 5 rows left out at the foot
  const std::string calls = read_file(log);
  const size_t save = calls.find("SendCommand (c:ov4_save_rt \"");
  ASSERT_NE(save, std::string::npos) << calls;
  EXPECT_NE(calls.find("\\\\ov4nr_temp.bmp\") \n", save), std::string::npos) << calls;
  WCHAR temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  EXPECT_EQ(GetFileAttributesW((std::u16string(temp) + u"ov4nr_temp.bmp").c_str()), INVALID_FILE_ATTRIBUTES);
  // An empty buffer saved this time: the slice fails, says why and leaves the slice path alone.
  std::remove(saved.c_str());
  EXPECT_EQ(plugIn->SaveSlice(utf16_to_ansi(ovw_windows_path(slices + "/slice 2.bmp")).c_str()), 0);
  EXPECT_TRUE(traced("Couldn't crop image"));
  EXPECT_FALSE(std::ifstream(slices + "/slice 2.bmp").good());
}

TEST_F(AcadWorker, WithoutTheProgramRegisteredNothingIsOpened) {
  ASSERT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"AutoCAD.Application.17\\CLSID"), ERROR_SUCCESS);
  EXPECT_EQ(plugIn->OpenScene(package("5E6F7081-0000-4C6D-8E9F-A0B1C2D3E4F5", false).c_str()), 0);
  EXPECT_TRUE(g_trace.empty());
  EXPECT_EQ(read_file(log), "");  // no program started
  EXPECT_EQ(plugIn->RenderSlice(0, 9), 0);
  EXPECT_TRUE(traced("Render - No AutoCAD pointer"));
}

TEST_F(AcadWorker, ATitleWithAQuoteRunsNothing) {
  ASSERT_EQ(plugIn->OpenScene(package("job\") (command \"_.quit", true).c_str()), 1);
  const std::string calls = read_file(log);
  EXPECT_EQ(calls.find("loadradiosity"), std::string::npos) << calls;
  std::istringstream lines(calls);
  for (std::string line; std::getline(lines, line);)
    EXPECT_TRUE(line.rfind("SendCommand", 0) != 0 || line == "SendCommand _OV4_NRLOAD ") << line;  // only the load
  bool refused = false;
  for (const auto& t : g_trace) refused |= t.rfind("Refused a name with a double quote: ", 0) == 0;
  EXPECT_TRUE(refused);
}

// While a slice renders, each percentage the program writes reaches the worker once, as a
// fraction, from the poller's own thread; the poller has ended when the slice returns.
TEST_F(AcadWorker, TheRenderingsProgressReachesTheWorkerOnceForEachChange) {
  setenv("OVLS_TEST_PROGRESS", "0,40,100", 1);
  ASSERT_EQ(plugIn->OpenScene(package("6F708192-0000-4C6D-8E9F-A0B1C2D3E4F5", false).c_str()), 1);
  ASSERT_EQ(plugIn->RenderSlice(0, 9), 1);
  std::lock_guard<std::mutex> hold(g_progressMutex);
  const double expected[] = {0.0, 0.4, 1.0};
  ASSERT_EQ(g_progress.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(g_progress[i].text, "Rendering...");
    EXPECT_DOUBLE_EQ(g_progress[i].fraction, expected[i]);
    EXPECT_NE(g_progress[i].thread, std::this_thread::get_id());
  }
}

TEST_F(AcadWorker, TheWorkersSettingOverridesShowing) {
  ASSERT_EQ(plugIn->OpenScene(package("2B3C4D5E-0000-4C6D-8E9F-A0B1C2D3E4F5", false).c_str()), 1);
  plugIn->ShowRendering(1);
  EXPECT_EQ(plugIn->IsRenderingShown(), -1);
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, u"Software\\Halvek\\Slice Runner\\Version 1.0", u"ForceShowAutoCAD", 0);
  plugIn->ShowRendering(1);
  EXPECT_EQ(plugIn->IsRenderingShown(), 0);
  EXPECT_NE(read_file(log).find("PutVisible shown\nGetVisible\nPutVisible hidden\nGetVisible\n"), std::string::npos)
      << read_file(log);
}

TEST_F(AcadWorker, AProgramThatWillNotQuitIsEnded) {
  setenv("OVLS_TEST_REFUSE", "Quit", 1);
  ASSERT_EQ(plugIn->OpenScene(package("3C4D5E6F-0000-4C6D-8E9F-A0B1C2D3E4F5", false).c_str()), 1);
  // The server's process: the one child this test started.
  pid_t server = 0;
  {
    std::ifstream children("/proc/self/task/" + std::to_string(getpid()) + "/children");
    children >> server;
  }
  ASSERT_GT(server, 0);
  plugIn->CloseDown();
  int quits = 0;
  for (const auto& t : g_trace) quits += t.rfind("Quit failed - hr = ", 0) == 0;
  EXPECT_EQ(quits, 100);  // a line for each retry
  std::string calls = read_file(log);
  size_t n = 0;
  for (size_t at = calls.find("Quit\n"); at != std::string::npos; at = calls.find("Quit\n", at + 1)) ++n;
  EXPECT_EQ(n, 101u);
  for (int i = 0; i < 50 && kill(server, 0) == 0; ++i) usleep(100000);
  EXPECT_NE(kill(server, 0), 0);  // gone from the process list
}

// The CAD host serving automation with the product, as the installation registers it: a slice's
// rendering there is cancelled by the worker's message to the program's main window.
struct AcadWorkerWithTheCadHost : AcadWorker {
  void SetUp() override {
    AcadWorker::SetUp();
    ovw::clock_set_test_mode(false);  // the host really starts the product
    // The staged installation's registry becomes this process's, moved over the file as a writer
    // replaces it.
    const std::string file = std::getenv("OV_REGISTRY");
    std::filesystem::copy_file(OV_STAGED_REGISTRY, file + ".staged", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(file + ".staged", file);
    // The sample drawing with a view of 640 x 480, ray traced without a radiosity solution: its
    // rendering lasts long enough for a cancel sent at its first progress to arrive while it runs.
    const std::string folder = sandbox + "/job";
    std::filesystem::create_directories(folder);
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + std::string(AUTOSAVE_COPY) + "' '" + OV_SAMPLE_DRAWING + "' '" + folder +
                           "/house.dxf' 6 house 640 480 0 > /dev/null")
                              .c_str()),
              0);
    const std::string zip = sandbox + "/7A8B9C0D-0000-4C6D-8E9F-A0B1C2D3E4F5.zip";
    ASSERT_EQ(std::system(("cd '" + folder + "' && zip -q '" + zip + "' house.dxf").c_str()), 0);
    packagePath = utf16_to_ansi(ovw_windows_path(zip));
    g_tags = {{"rootdwg", "C:\\Drawings\\house.dxf"}, {"nr_job_heightinpixels", "480"}};
    std::lock_guard<std::mutex> hold(g_progressMutex);
    g_progress.clear();
  }
  // The slice rendered on a thread of its own, as the worker's render thread renders it; when
  // cancelling, the cancel comes from this thread once the rendering has reported progress.
  void Render(bool cancel) {
    std::thread renderer([&] { EXPECT_EQ(plugIn->RenderSlice(0, 479), 1); });
    if (cancel) {
      std::unique_lock<std::mutex> hold(g_progressMutex);
      const bool started = g_progressChanged.wait_for(hold, std::chrono::seconds(120), [] {
        for (const Progress& p : g_progress)
          if (p.fraction > 0) return true;
        return false;
      });
      hold.unlock();
      EXPECT_TRUE(started);
      plugIn->CancelRendering();
    }
    renderer.join();
  }
  std::string packagePath;
};

// Cancelled at its first progress, the slice stores the rows the rendering got to: many of them
// differ from those of the same slice rendered whole (two whole renderings differ in a few rows at
// most, by the sampling's noise).
TEST_F(AcadWorkerWithTheCadHost, CancellingStopsTheRenderingInTheProgram) {
  ASSERT_EQ(plugIn->OpenScene(packagePath.c_str()), 1) << (g_trace.empty() ? "" : g_trace.back());
  const std::string cancelled = sandbox + "/cancelled.bmp", whole = sandbox + "/whole.bmp";
  Render(true);
  ASSERT_EQ(plugIn->SaveSlice(utf16_to_ansi(ovw_windows_path(cancelled)).c_str()), 1);
  Render(false);
  ASSERT_EQ(plugIn->SaveSlice(utf16_to_ansi(ovw_windows_path(whole)).c_str()), 1);
  const std::string raw = sandbox + "/rows";
  ASSERT_EQ(std::system(("convert '" + cancelled + "' -depth 8 'rgb:" + raw + "1' && convert '" + whole + "' -depth 8 'rgb:" + raw + "2'").c_str()), 0);
  const std::string a = read_file(raw + "1"), b = read_file(raw + "2");
  const size_t stride = 640 * 3;
  ASSERT_EQ(a.size(), stride * 480);
  ASSERT_EQ(b.size(), a.size());
  int differing = 0;
  for (size_t row = 0; row < 480; ++row)
    differing += a.compare(row * stride, stride, b, row * stride, stride) != 0;
  EXPECT_GT(differing, 48);
}

}  // namespace
