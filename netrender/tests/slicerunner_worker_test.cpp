// The worker in this process: discovery, start-up settings, offers and claims, the render thread's
// turns with the test plug-in, the lock's refresh and the shut-down, on the platform's clock.
#include "srx_app.h"

#include <netrender/test_slice_plugin.h>

#include "ov_test_env.h"

#include <gtest/gtest.h>
#include <nkt/registry.h>
#include <win32/clock.h>
#include <win32/mailslots.h>
#include <win32/messagebox.h>
#include <win32/winsock2.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const WCHAR kKey[] = u"Software\\Halvek\\Slice Runner\\Version 1.0";
const std::string kJob = "0C1D2E3F-4A5B-4C6D-8E9F-A0B1C2D3E4F5";
const std::string kQueue = "C:\\queue";

std::string stage() { return utf16_to_ansi(ovw_windows_path(SRX_STAGE_DIR)); }

std::string host(const std::string& windowsPath) { return ovw_host_path(ansi_to_utf16(windowsPath)); }

std::string read_file(const std::string& windowsPath) {
  std::ifstream in(host(windowsPath), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& windowsPath, const std::string& bytes) {
  std::ofstream(host(windowsPath), std::ios::binary) << bytes;
}

bool exists(const std::string& windowsPath) {
  struct stat st;
  return stat(host(windowsPath).c_str(), &st) == 0;
}

// The first line of a UTF-16 file.
std::string first_line(const std::string& windowsPath) {
  const std::string bytes = read_file(windowsPath);
  std::string line;
  NRFirstLineOfBytes(bytes.data(), bytes.size(), line);
  return line;
}

class Worker : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string run = std::string(ov_test_sandbox()) + "/run";
    mkdir(run.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    setenv("OV_COMPUTERNAME", "NODE-A", 1);
    CreateDirectoryW(ansi_to_utf16("C:\\").c_str(), nullptr);
    ASSERT_TRUE(CreateDirectoryW(ansi_to_utf16(kQueue).c_str(), nullptr));
    app = std::make_unique<CSRXApp>();
    ASSERT_TRUE(app->LoadStringTables(stage()));
    ASSERT_TRUE(app->RegisterPlugInsIn(stage()));
    ASSERT_TRUE(worker().InitializeNetwork());
    ASSERT_TRUE(app->CreateProgressWindow());
    worker().SetSecondsSource([this] { return seconds; });
  }
  // A render thread the worker gave up on still uses the application: the program ends at once
  // then, without destroying it, and so does the test's.
  void TearDown() override {
    if (app && worker().RenderThreadAbandoned())
      app.release();
    else
      app.reset();
  }

  CSRX_Main& worker() { return app->Worker(); }

  // A job of the test plug-in with its package, and the offer of one of its slices.
  void write_job(const std::string& job, const std::string& extra = "", const char* pluginId = kNRTestPlugInId) {
    write_file(kQueue + "\\" + job + ".info",
               NRLineFileBytes("<xml><nr_pluginid=\"" + std::string(pluginId) + "\" nr_job_name=\"box\" nr_job_owner=\"al\" " +
                               extra + "nr_job_slicestorender = \"4\" nr_job_slicesrendered = \"0\" /></xml>"));
    write_file(kQueue + "\\" + job + ".sdf", "PK");
  }
  std::string offer(const std::string& job, int slice, int first, int last, int timestamp = 35990) {
    return NRWriteSliceOffer({kQueue + "\\" + job + ".sdf", kQueue, slice_path(job, slice), std::to_string(slice),
                              timestamp, first, last});
  }
  static std::string slice_path(const std::string& job, int slice) {
    return kQueue + "\\" + job + "_" + std::to_string(slice) + ".bmp";
  }
  static std::string lock_path(const std::string& job, int slice) {
    return kQueue + "\\" + job + "_" + std::to_string(slice) + ".lck";
  }
  // The trace window's lines once this thread (the window's) has taken what was posted to it.
  std::vector<std::string> trace() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    return app->ProgressWindow()->TraceLines();
  }
  // Runs this thread's messages (the trace window lives here) until the line has come.
  void wait_for_line(const std::string& line) {
    while (!traced(line)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  bool traced(const std::string& line) {
    const auto lines = trace();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // Render-thread turns on this thread until the job is no longer locked.
  void render() {
    for (int turns = 0; worker().IsJobLocked() && turns < 5; ++turns) ASSERT_TRUE(worker().RenderStep(lastWork));
    ASSERT_FALSE(worker().IsJobLocked());
  }

  std::unique_ptr<CSRXApp> app;
  int seconds = 36000;
  uint64_t lastWork = 0;
};

// A library beside the program that defines no plug-in is loaded and let go; the plug-in library
// registers its id once.
TEST(Discovery, OnlyPlugInLibrariesAreListed) {
  const std::string folder = std::string(ov_test_sandbox()) + "/beside";
  mkdir(folder.c_str(), 0755);
  const std::string plain = SRX_PLAIN_LIBRARY;
  auto copy = [&](const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    ASSERT_TRUE(in) << from;
    std::ofstream(folder + "/" + to, std::ios::binary) << in.rdbuf();
  };
  CSRXApp app;
  copy(plain, "libplain.so");
  EXPECT_FALSE(app.RegisterPlugInsIn(utf16_to_ansi(ovw_windows_path(folder))));
  copy(std::string(SRX_STAGE_DIR) + "/libSRXTestPlugIn.so", "libSRXTestPlugIn.so");
  ASSERT_TRUE(app.RegisterPlugInsIn(utf16_to_ansi(ovw_windows_path(folder))));
  const auto listed = app.PlugIns();
  ASSERT_EQ(listed.size(), 1u);
  GUID id;
  ASSERT_TRUE(NRParseGuid(kNRTestPlugInId, id));
  EXPECT_EQ(app.PlugInCount(id), 1);
  EXPECT_NE(listed[0].path.find("libSRXTestPlugIn.so"), std::string::npos);
  EXPECT_EQ(app.LastRegisteredPlugIn(), nullptr);  // freed again
}

TEST(StartUp, SettingsFromTheMachineAndEnglishTexts) {
  CNKTRegistry registry;
  registry.WriteDWORD(HKEY_LOCAL_MACHINE, kKey, u"NetworkSlave", 1);
  registry.WriteString(HKEY_LOCAL_MACHINE, kKey, u"LanguageID", u"1031");
  CSRXApp app;
  EXPECT_TRUE(app.IsComputerNetworkSlave());
  DWORD user = 0;
  ASSERT_TRUE(registry.ReadDWORD(HKEY_CURRENT_USER, kKey, u"NetworkSlave", user));
  EXPECT_EQ(user, 1u);
  app.LoadLanguageId();
  EXPECT_EQ(app.LanguageId(), 1031);
  EXPECT_EQ(app.Text(0), "???");
  ASSERT_TRUE(app.LoadStringTables(stage()));  // only SRX_1033.xml lies there
  EXPECT_EQ(app.Text(0), "Slice Runner");
  EXPECT_EQ(app.TextWith(5101, "X"), "The plug-in X of this job cannot be used.");

  registry.WriteDWORD(HKEY_CURRENT_USER, kKey, u"NetworkSlave", 0);
  EXPECT_FALSE(app.IsComputerNetworkSlave());
  ovw::msgbox_clear();
  EXPECT_FALSE(app.LoadStringTables(std::string(ov_test_sandbox())));
  ASSERT_EQ(ovw::msgbox_log().size(), 1u);
  EXPECT_EQ(ovw::msgbox_log()[0].text, u"The string tables could not be found! ");
  EXPECT_EQ(ovw::msgbox_log()[0].caption, u"Slice Runner");
}

TEST_F(Worker, NetworkNamesOfTheSimulatedMachine) {
  EXPECT_EQ(worker().HostName(), "node-a");
  EXPECT_EQ(worker().IpText(), std::string(inet_ntoa(ovw::simulated_machine_address("NODE-A"))));
  // The presence slot tells that a worker runs on this machine.
  HANDLE probe = CreateFileW(u"\\\\.\\mailslot\\D3FB2CAE-73A0-4225-B406-F5BEC3DFF1D9", GENERIC_WRITE, FILE_SHARE_READ,
                             nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(probe, INVALID_HANDLE_VALUE);
  CloseHandle(probe);
}

// The lock names this worker, carries the claim's time on the manager's clock and is refreshed on it;
// a lock of another address is left alone.
TEST_F(Worker, ClaimWritesTheLockOnTheManagersClock) {
  write_job(kJob);
  ASSERT_TRUE(worker().HandleOffer(offer(kJob, 1, 0, 31, 35990)));  // worker at 36000: offset 10
  EXPECT_TRUE(worker().IsJobLocked());
  EXPECT_FALSE(worker().IsReceivingEnabled());
  EXPECT_TRUE(traced("Claimed a slice of job box."));
  const std::string bytes = read_file(lock_path(kJob, 1));
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  const std::string ip = worker().IpText();
  EXPECT_EQ(first_line(lock_path(kJob, 1)), "<XML><nr_lock_computername = \"node-a\" nr_lock_ipaddress = \"" + ip +
                                                "\" nr_lock_timestamp = \"35990\" /></XML>");
  EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\r\0\n\0", 4));
  EXPECT_EQ(app->Settings().SceneInfo().rfind("<xml><nr_pluginid=", 0), 0u);

  seconds = 36060;  // 10:01:00
  ASSERT_TRUE(worker().UpdateLockfileTimeStamp());
  EXPECT_NE(first_line(lock_path(kJob, 1)).find("nr_lock_timestamp = \"36050\""), std::string::npos);

  const std::string foreign = NRLineFileBytes(NRWriteSliceLock({"node-b", "127.9.9.9", 100}));
  write_file(lock_path(kJob, 1), foreign);
  EXPECT_FALSE(worker().UpdateLockfileTimeStamp());
  EXPECT_EQ(read_file(lock_path(kJob, 1)), foreign);
}

// Offers that are not taken: nothing is claimed and the worker stays idle.
TEST_F(Worker, OffersThatAreDropped) {
  write_job(kJob);
  write_job("11111111-2222-3333-4444-555555555555", "", "not-a-guid");
  write_file(kQueue + "\\22222222-2222-3333-4444-555555555555.info",
             NRLineFileBytes("<xml><nr_pluginid=\"" + std::string(kNRTestPlugInId) +
                             "\" nr_job_name=\"box\" nr_job_owner=\"al\" nr_job_slicestorender = \"4\" /></xml>"));
  write_file(kQueue + "\\" + kJob + "_2.bmp", "BM");
  write_file(lock_path(kJob, 3), "held");
  ovw::msgbox_clear();
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"image exists", offer(kJob, 2, 32, 63)},
      {"lock exists", offer(kJob, 3, 64, 95)},
      {"not an XML line", "nr_fullsdfpath=x"},
      {"no description", offer("33333333-2222-3333-4444-555555555555", 1, 0, 31)},
      {"description without the rendered count", offer("22222222-2222-3333-4444-555555555555", 1, 0, 31)},
      {"plug-in id not a GUID", offer("11111111-2222-3333-4444-555555555555", 1, 0, 31)},
      {"package outside the queue",
       NRWriteSliceOffer({"C:\\other\\" + kJob + ".sdf", kQueue, slice_path(kJob, 4), "4", 1, 96, 127})},
      {"slice path climbing out",
       NRWriteSliceOffer({kQueue + "\\" + kJob + ".sdf", kQueue, kQueue + "\\..\\x_4.bmp", "4", 1, 96, 127})},
      {"repeated attribute, then nothing else",
       "<XML><nr_fullsdfpath = \"a\" NR_FULLSDFPATH = \"b\" nr_queuepath = \"C:\\queue\" /></XML>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(worker().HandleOffer(c.text));
    EXPECT_FALSE(worker().IsJobLocked());
  }
  EXPECT_TRUE(ovw::msgbox_log().empty());  // a repeated attribute from the network shows no box
  EXPECT_FALSE(exists(lock_path(kJob, 4)));
  EXPECT_EQ(read_file(lock_path(kJob, 3)), "held");
}

// An offer read from the slot counts only when this user's process wrote it.
TEST_F(Worker, ReceivePassReadsAnOfferFromTheSlot) {
  write_job(kJob);
  const std::string text = offer(kJob, 1, 0, 31);
  std::thread writer([&] {
    for (int i = 0; i < 200; ++i) {
      HANDLE slot = CreateFileW(u"\\\\NODE-A\\mailslot\\578FADF2-0CEA-40e7-8BFE-E0E81CB2F047", GENERIC_WRITE,
                                FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      if (slot != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(slot, text.c_str(), DWORD(text.size() + 1), &written, nullptr);
        CloseHandle(slot);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  EXPECT_TRUE(worker().ReceivePass());
  writer.join();
  EXPECT_TRUE(worker().IsJobLocked());
  EXPECT_TRUE(exists(lock_path(kJob, 1)));
}

// The same offer from a process of another user (one that reached the slot: a socket connected
// before it gave up root's rights) is read and dropped.
TEST_F(Worker, AnOfferFromAnotherUserIsDropped) {
  if (getuid() != 0) GTEST_SKIP() << "only root can stand for another user's process here";
  write_job(kJob);
  const std::string text = offer(kJob, 1, 0, 31);
  const std::string socketPath =
      std::string(std::getenv("XDG_RUNTIME_DIR")) + "/mailslots/node-a/578fadf2-0cea-40e7-8bfe-e0e81cb2f047";
  const pid_t child = fork();
  if (child == 0) {
    int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socketPath.c_str());
    for (int i = 0; i < 500 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0; ++i) usleep(10000);
    if (setuid(65534) != 0) _exit(2);
    _exit(send(fd, text.c_str(), text.size() + 1, 0) == ssize_t(text.size() + 1) ? 0 : 3);
  }
  EXPECT_FALSE(worker().ReceivePass());
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(worker().IsJobLocked());
  EXPECT_FALSE(exists(lock_path(kJob, 1)));
}

// The render thread's turns: the slice is rendered and stored, the lock stays beside the image; a
// second slice of the package uses the open scene, another package is opened on the same object; a
// failed rendering deletes the lock; 30 s without work closes the plug-in.
TEST_F(Worker, RenderingSlicesWithThePlugIn) {
  ovw::clock_set_test_mode(true);
  write_job(kJob, "nrtest_width = \"40\" nrtest_fail_row = \"64\" ");
  lastWork = GetTickCount64();
  ASSERT_TRUE(worker().HandleOffer(offer(kJob, 1, 0, 31)));
  render();
  EXPECT_TRUE(worker().IsReceivingEnabled());
  EXPECT_TRUE(exists(lock_path(kJob, 1)));
  const std::string bmp = read_file(slice_path(kJob, 1));
  ASSERT_GT(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  int32_t width = 0, height = 0;
  std::memcpy(&width, bmp.data() + 18, 4);
  std::memcpy(&height, bmp.data() + 22, 4);
  EXPECT_EQ(width, 40);
  EXPECT_EQ(height, 32);
  const NRTestColour c = NRTestSliceColour(0);
  const size_t pixels = uint8_t(bmp[10]) | (uint8_t(bmp[11]) << 8);
  EXPECT_EQ(uint8_t(bmp[pixels]), c.b);
  EXPECT_EQ(uint8_t(bmp[pixels + 2]), c.r);
  EXPECT_TRUE(app->Settings().SceneInfo().empty());

  trace();  // takes what was posted to the window
  EXPECT_TRUE(app->ProgressWindow()->ShowRenderingBoxVisible());  // the plug-in can show its rendering
  EXPECT_FALSE(app->ProgressWindow()->ShowRenderingChecked());

  app->OnShowRenderingFlagChanged(1);  // the user ticks the box: the next slice shows its rendering
  ASSERT_TRUE(worker().HandleOffer(offer(kJob, 2, 32, 63)));
  render();
  EXPECT_TRUE(exists(slice_path(kJob, 2)));
  EXPECT_TRUE(traced("Test plug-in object 1: showing"));
  const std::string other = "99999999-2222-3333-4444-555555555555";
  write_job(other);
  ASSERT_TRUE(worker().HandleOffer(offer(other, 1, 0, 31)));
  render();
  const auto lines = trace();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Test plug-in object 1: opened " + kQueue + "\\" + kJob + ".sdf"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Test plug-in object 1: opened " + kQueue + "\\" + other + ".sdf"), 1);

  ASSERT_TRUE(worker().HandleOffer(offer(kJob, 3, 64, 95)));
  render();
  EXPECT_FALSE(exists(lock_path(kJob, 3)));
  EXPECT_FALSE(exists(slice_path(kJob, 3)));
  EXPECT_TRUE(traced("Rendering the slice failed."));

  ASSERT_NE(worker().RendererPlugIn(), nullptr);
  ovw::clock_advance(30000);
  ASSERT_TRUE(worker().RenderStep(lastWork));
  EXPECT_EQ(worker().RendererPlugIn(), nullptr);
  EXPECT_TRUE(traced("Test plug-in object 1: closed down"));
}

// A plug-in that cannot open the scene goes on the bad list: later offers of its id are refused.
TEST_F(Worker, APlugInThatCannotOpenIsRefusedLater) {
  write_job(kJob, "nrtest_open = \"fail\" ");
  ASSERT_TRUE(worker().HandleOffer(offer(kJob, 1, 0, 31)));
  render();
  EXPECT_FALSE(exists(lock_path(kJob, 1)));
  GUID id;
  ASSERT_TRUE(NRParseGuid(kNRTestPlugInId, id));
  EXPECT_TRUE(app->IsBadPlugIn(id));
  EXPECT_FALSE(worker().HandleOffer(offer(kJob, 2, 32, 63)));
  EXPECT_TRUE(traced("The plug-in " + std::string(kNRTestPlugInId) + " of this job cannot be used."));
  EXPECT_FALSE(exists(lock_path(kJob, 2)));
}

// Ten minutes of rendering on the test clock: the lock is refreshed about every minute, receiving
// stays off while the slice is claimed, and no pass clears the claim.
TEST_F(Worker, TheLockIsRefreshedWhileTheSliceRenders) {
  ovw::clock_set_test_mode(true);
  const uint64_t start = ovw::clock_now_ms();
  worker().SetSecondsSource([start] { return 36000 + int((ovw::clock_now_ms() - start) / 1000); });
  write_job(kJob, "nrtest_wait_cancel = \"ok\" ");
  ASSERT_TRUE(worker().HandleOffer(offer(kJob, 1, 0, 31)));
  ASSERT_TRUE(worker().OnInitialize());
  worker().SwitchReceiver(true);  // switching on while a slice is claimed does not free the claim
  MSG msg;
  while (ovw::clock_now_ms() - start < 600000 && GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  EXPECT_TRUE(worker().IsJobLocked());
  EXPECT_FALSE(worker().IsPassRunning());
  EXPECT_GE(worker().LockRefreshCount(), 8);
  EXPECT_LE(worker().LockRefreshCount(), 11);
  CNRXMLLine reader;
  NRSliceLock lock;
  ASSERT_TRUE(NRReadSliceLock(reader, first_line(lock_path(kJob, 1)).c_str(), lock));
  EXPECT_GE(lock.timestamp, 35990 + 480);
  ovw::clock_set_test_mode(false);  // the plug-in answers a cancel in real time
  worker().Shutdown();  // cancelled; the plug-in then reports success: the slice is not stored
  EXPECT_TRUE(exists(lock_path(kJob, 1)));
  EXPECT_FALSE(exists(slice_path(kJob, 1)));
}

TEST_F(Worker, ShutDownWhileRenderingDeletesTheLockOfACancelledSlice) {
  write_job(kJob, "nrtest_wait_cancel = \"1\" ");
  ASSERT_TRUE(worker().HandleOffer(offer(kJob, 1, 0, 31)));
  worker().StartRenderThread();
  wait_for_line("Test plug-in object 1: rendering rows 0 to 31");
  worker().Shutdown();
  EXPECT_TRUE(worker().IsThreadDead());
  EXPECT_FALSE(exists(lock_path(kJob, 1)));
}

// A plug-in that does not stop keeps the program no longer than 30 s.
TEST_F(Worker, ShutDownWaitsThirtySecondsAtMost) {
  ovw::clock_set_test_mode(true);
  write_job(kJob, "nrtest_wait_cancel = \"never\" ");
  ASSERT_TRUE(worker().HandleOffer(offer(kJob, 1, 0, 31)));
  worker().StartRenderThread();
  wait_for_line("Test plug-in object 1: rendering rows 0 to 31");
  const uint64_t before = ovw::clock_now_ms();
  worker().Shutdown();
  EXPECT_FALSE(worker().IsThreadDead());
  EXPECT_GE(ovw::clock_now_ms() - before, 30000u);
}

// The enable command pauses receiving; ten seconds later the receiver switches itself on again.
TEST_F(Worker, TheEnableCommandPausesForTenSeconds) {
  ovw::clock_set_test_mode(true);
  ASSERT_TRUE(app->CreateDummyDlg());
  SendMessageW(app->DummyHwnd(), CSRXApp::EnableCommandMessage(), 0, 0);
  EXPECT_FALSE(worker().IsReceivingEnabled());
  EXPECT_TRUE(traced("Turn Receiver Off."));
  const uint64_t start = ovw::clock_now_ms();
  MSG msg;
  while (!worker().IsReceivingEnabled() && ovw::clock_now_ms() - start < 20000 && GetMessageW(&msg, nullptr, 0, 0) > 0)
    DispatchMessageW(&msg);
  EXPECT_TRUE(worker().IsReceivingEnabled());
  EXPECT_TRUE(traced("Receiver will reactivate, time up."));
  EXPECT_GE(ovw::clock_now_ms() - start, 10000u);
}

}  // namespace
