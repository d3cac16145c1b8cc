// SliceRunner as a program: a second copy on the same machine ends at once; two workers on two
// simulated machines that hear the same offer leave one lock, and the slice is rendered once.
#include <netrender/messages.h>
#include <netrender/test_slice_plugin.h>

#include "ov_test_env.h"

#include <gtest/gtest.h>
#include <nkt/registry.h>
#include <windows.h>
#include <win32/mailslots.h>
#include <win32/winsock2.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

// The system headers need not declare this, so it is declared here; start() copies the environment
// from it.
extern char** environ;

namespace {

const std::string kQueue = "C:\\queue";
const std::string kJob = "7A6B5C4D-3E2F-4A1B-9C8D-7E6F5A4B3C2D";

// Turns a Windows path into the host's, so that the helpers below look at files with the host's
// own calls.
std::string host(const std::string& windowsPath) { return ovw_host_path(ansi_to_utf16(windowsPath)); }

bool exists(const std::string& windowsPath) {
  struct stat st;
  return stat(host(windowsPath).c_str(), &st) == 0;
}

void write_file(const std::string& windowsPath, const std::string& bytes) {
  // The temporary stream is closed at the end of this statement, so the file is complete when the
  // function returns.
  std::ofstream(host(windowsPath), std::ios::binary) << bytes;
}

std::string read_file(const std::string& windowsPath) {
  std::ifstream in(host(windowsPath), std::ios::binary);
  // A file that cannot be opened reads as an empty string, without an error.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

template <class Done>
bool wait_until(Done done, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Asks once more after the deadline, so that a condition met during the last sleep still counts.
  return done();
}

class SliceRunnerProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string run = std::string(ov_test_sandbox()) + "/run";
    mkdir(run.c_str(), 0700);
    // Set in the test's own environment, which start() copies, so the workers find the same folder
    // in the sandbox.
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    setenv("OV_COMPUTERNAME", "TESTER", 1);
    CNKTRegistry registry;
    ASSERT_TRUE(registry.WriteDWORD(HKEY_CURRENT_USER, u"Software\\Halvek\\Slice Runner\\Version 1.0", u"NetworkSlave", 1));
    // CreateDirectoryW makes just the last folder of a path, so the drive's root has to come
    // before the queue.
    CreateDirectoryW(u"C:\\", nullptr);
    CreateDirectoryW(ansi_to_utf16(kQueue).c_str(), nullptr);
  }
  void TearDown() override {
    for (pid_t pid : workers) stop(pid);
  }

  pid_t start(const std::string& machine) {
    // Runs the staged program under the given machine name, and gives its process id, or 0 when it
    // could not be started.
    const std::string program = std::string(SRX_STAGE_DIR) + "/SliceRunner";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("OV_COMPUTERNAME=", 0) != 0) env.emplace_back(*e);
    // The loop above left out the inherited name, so the worker finds this one and not two that
    // contradict each other.
    env.push_back("OV_COMPUTERNAME=" + machine);
    std::vector<char*> envp;
    // These pointers lead into the strings of env, so env must not grow from here until the
    // process is started. The list ends with a null, as posix_spawn expects.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return 0;
    workers.push_back(pid);
    return pid;
  }
  // SIGTERM closes the progress window as the user would; true when the program then ended with 0.
  bool stop(pid_t pid) {
    // Taken out first because the process is waited for below; after that the system may give its
    // number to another process, which must not be signalled.
    workers.erase(std::remove(workers.begin(), workers.end(), pid), workers.end());
    kill(pid, SIGTERM);
    int status = 0;
    // Asks without blocking, for up to 60 seconds. A worker still running then is killed and
    // waited for, so that none is left behind, and the result is false.
    if (!wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 60)) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return false;
    }
    // A process ended by a signal did not exit by itself and therefore also counts as a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  // The workers that announced themselves, by host name.
  std::set<std::string> announced(HANDLE slot, std::map<std::string, std::string>& ips) {
    std::set<std::string> names;
    char buffer[4096];
    DWORD got = 0;
    // One read takes one message. The slot was created with a read timeout of 0, so the read fails
    // at once when no message waits, and that ends the loop.
    while (ReadFile(slot, buffer, sizeof buffer, &got, nullptr)) {
      NRNodeInfo info;
      if (NRParseNodeInfo(buffer, got, info)) {
        names.insert(info.computerName);
        ips[info.computerName] = info.ip;
      }
    }
    return names;
  }
  void broadcast(const std::string& offer) {
    HANDLE slot = CreateFileW(u"\\\\*\\mailslot\\578FADF2-0CEA-40e7-8BFE-E0E81CB2F047", GENERIC_WRITE, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(slot, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    // The terminating NUL is sent along, hence the one byte more.
    WriteFile(slot, offer.c_str(), DWORD(offer.size() + 1), &written, nullptr);
    CloseHandle(slot);
  }

  // Programs started and not yet waited for.
  std::vector<pid_t> workers;
};

TEST_F(SliceRunnerProgram, ASecondCopyEndsAtOnce) {
  const pid_t first = start("NODE-A");
  ASSERT_NE(first, 0);
  // The test takes the machine name of the worker whose window it is about to look for, and does
  // the same for NODE-B further down.
  setenv("OV_COMPUTERNAME", "NODE-A", 1);
  // EnumWindows calls the inner function before it returns, so found can be handed over by its
  // address. That function captures nothing, as a Windows callback must.
  auto dummy_listed = [] {
    bool found = false;
    EnumWindows(
        [](HWND h, LPARAM lp) -> BOOL {
          WCHAR title[64] = {};
          GetWindowTextW(h, title, 64);
          if (std::u16string(title) == u"SRX Dummy") *reinterpret_cast<bool*>(lp) = true;
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
  };
  // The window shows that the first copy is up. Started any earlier, the two could race, and it
  // would be open which of them has to end.
  ASSERT_TRUE(wait_until(dummy_listed, 60));
  const pid_t second = start("NODE-A");
  int status = 0;
  ASSERT_TRUE(wait_until([&] { return waitpid(second, &status, WNOHANG) == second; }, 20));
  // The wait above already collected this process, so it must not be stopped or waited for again.
  workers.erase(std::remove(workers.begin(), workers.end(), second), workers.end());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(kill(first, 0), 0);  // the first runs on
  // On another machine a copy runs beside it.
  const pid_t elsewhere = start("NODE-B");
  setenv("OV_COMPUTERNAME", "NODE-B", 1);
  EXPECT_TRUE(wait_until(dummy_listed, 60));  // up and running (and past the point where it takes signals)
  // 0 means that the child has not ended; a copy that had given way to the one on NODE-A would
  // return its process id here.
  EXPECT_EQ(waitpid(elsewhere, &status, WNOHANG), 0);
  EXPECT_TRUE(stop(elsewhere));
  EXPECT_TRUE(stop(first));
}

TEST_F(SliceRunnerProgram, TwoMachinesOneOfferOneLock) {
  // Made before the workers start, so that it is there for their first announcement.
  HANDLE announcements = CreateMailslotW(u"\\\\.\\mailslot\\E714E89D-F664-441c-94CE-883696E11D80", 0, 0, nullptr);
  ASSERT_NE(announcements, INVALID_HANDLE_VALUE);
  ASSERT_NE(start("NODE-A"), 0);
  ASSERT_NE(start("NODE-B"), 0);
  std::map<std::string, std::string> ips;
  std::set<std::string> seen;
  ASSERT_TRUE(wait_until(
      [&] {
        // Reading empties the slot, so the names have to be gathered over several rounds; the two
        // workers need not announce themselves in the same one.
        for (const auto& n : announced(announcements, ips)) seen.insert(n);
        return seen.size() == 2;
      },
      60));
  // The machines were started in upper case, but the names are announced in lower case.
  EXPECT_EQ(seen, (std::set<std::string>{"node-a", "node-b"}));
  EXPECT_EQ(ips["node-a"], std::string(inet_ntoa(ovw::simulated_machine_address("node-a"))));
  CloseHandle(announcements);

  // The job file stands in the queue before the first offer. Its failing row 32 lets the slice of
  // rows 0 to 31 succeed and makes the one of rows 32 to 63 fail, so one job serves both halves of
  // the test.
  write_file(kQueue + "\\" + kJob + ".info",
             NRLineFileBytes("<xml><nr_pluginid=\"" + std::string(kNRTestPlugInId) +
                             "\" nr_job_name=\"two\" nr_job_owner=\"al\" nrtest_fail_row = \"32\" "
                             "nr_job_slicestorender = \"2\" nr_job_slicesrendered = \"0\" /></xml>"));
  // The test plug-in asks whether the package exists and does not read it, so two bytes are
  // enough.
  write_file(kQueue + "\\" + kJob + ".sdf", "PK");
  const std::string slice = kQueue + "\\" + kJob + "_1.bmp";
  const std::string offer =
      NRWriteSliceOffer({kQueue + "\\" + kJob + ".sdf", kQueue, slice, "1", NRSecondsSinceMidnightNow(), 0, 31});
  ASSERT_TRUE(wait_until(
      [&] {
        // Sent again in each round, because a mailslot broadcast is not sure to arrive and a
        // worker may not be ready for the first one.
        broadcast(offer);
        return exists(slice);
      },
      60));
  // The one lock stays beside the image and names the worker that claimed it.
  const std::string bytes = read_file(kQueue + "\\" + kJob + "_1.lck");
  std::string line;
  ASSERT_TRUE(NRFirstLineOfBytes(bytes.data(), bytes.size(), line));
  CNRXMLLine reader;
  NRSliceLock lock;
  ASSERT_TRUE(NRReadSliceLock(reader, line.c_str(), lock));
  // Either worker may win the race; what counts is that the lock names one of them.
  ASSERT_TRUE(lock.computerName == "node-a" || lock.computerName == "node-b") << lock.computerName;
  // The address in the lock must be the one that this worker announced, so name and address belong
  // to the same machine.
  EXPECT_EQ(lock.ipAddress, ips[lock.computerName]);
  EXPECT_EQ(line.rfind("<XML><nr_lock_computername = \"", 0), 0u);
  // Further offers of the taken slice change nothing.
  for (int i = 0; i < 20; ++i) {
    broadcast(offer);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Equal bytes mean the same owner and the same stamp; a second claim by either worker would have
  // to leave another stamp or name.
  EXPECT_EQ(read_file(kQueue + "\\" + kJob + "_1.lck"), bytes);

  // A slice whose rendering fails leaves neither lock nor image behind.
  const std::string failing = kQueue + "\\" + kJob + "_2.bmp";
  const std::string failOffer =
      NRWriteSliceOffer({kQueue + "\\" + kJob + ".sdf", kQueue, failing, "2", NRSecondsSinceMidnightNow(), 32, 63});
  // Offered for about four seconds, which gives both workers the chance to try and fail more than
  // once.
  for (int i = 0; i < 40; ++i) {
    broadcast(failOffer);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // A worker may still hold the lock for its last attempt, so its disappearance is waited for. The
  // offers have stopped by now, and the image is looked for after that.
  EXPECT_TRUE(wait_until([&] { return !exists(kQueue + "\\" + kJob + "_2.lck"); }, 20));
  EXPECT_FALSE(exists(failing));
  // Goes through a copy, because stop() removes the process from workers.
  for (pid_t pid : std::vector<pid_t>(workers)) EXPECT_TRUE(stop(pid));
}

}  // namespace
