// NodeScope's query against a queue manager and workers on simulated machines of the network.
#include "nodescope_dlg.h"
#include "nodescope_resource.h"

#include "ov_test_env.h"

#include <gtest/gtest.h>
#include <netrender/host.h>
#include <netrender/messages.h>
#include <win32/text.h>
#include <win32/clock.h>
#include <win32/mailslots.h>
#include <win32/winsock2.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Runs the real dialog's query and compares the lines left in its pane. The fixture gives this
// process a fixed computer name and its own runtime folder, and each test then sets up what should
// be found: nothing, local mailslots held open, or a manager process and an announcing thread. The
// first two tests use the test clock, while the network test runs in real time because the other
// process and the thread must have time to speak.
extern char** environ;

namespace {

// Fifteen characters: the longest name the platform gives a computer.
constexpr char kLocal[] = "NODESCOPE-HOST1";

// The pane ends its lines with CR LF; getline splits at the line feed, so the return is removed
// here. A final line end yields no extra empty line.
std::vector<std::string> lines_of(const std::u16string& text) {
  std::vector<std::string> lines;
  std::istringstream in(utf16_to_ansi(text));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The slot exists as long as the returned handle is open, so callers keep it in the fixture's
// list; nothing ever reads from it.
HANDLE hold_slot(const char* slot) {
  return CreateMailslotW(ansi_to_utf16(NRSlotPath(".", slot)).c_str(), 0, 0, nullptr);
}

// Sends one announcement to every machine. When nobody listens the open may fail, which is ignored
// because the sender thread tries again shortly.
void announce(const NRNodeInfo& info) {
  HANDLE slot = CreateFileW(ansi_to_utf16(NRSlotPath("*", kNRNodeInfoSlot)).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (slot == INVALID_HANDLE_VALUE) return;
  const std::string text = NRBuildNodeInfo(info);
  DWORD written = 0;
  // The size includes the terminating NUL, which is part of the message.
  WriteFile(slot, text.c_str(), DWORD(text.size() + 1), &written, nullptr);
  CloseHandle(slot);
}

NRNodeInfo worker(const std::string& name, const std::string& user) {
  NRNodeInfo info;
  info.computerName = name;
  // The address is derived from the name, so the test needs no table of machines.
  info.ip = inet_ntoa(ovw::simulated_machine_address(name));
  info.hasUserName = true;
  info.userName = user;
  return info;
}

class NodeScope : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string run = std::string(ov_test_sandbox()) + "/run";
    mkdir(run.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    setenv("OV_COMPUTERNAME", kLocal, 1);
    NRLocalUserName(user);
    ip = NRLocalIpText();
  }
  void TearDown() override {
    // Closing the handles removes the slots, so the next test does not find a local manager or
    // worker left over from this one.
    for (HANDLE h : held) CloseHandle(h);
    ovw::clock_set_test_mode(false);
  }

  // The window opened as the program opens it, the query run, and the pane's lines.
  std::vector<std::string> query() {
    CNodeScopeDlg dialog;
    // Created modeless, so the test calls the query itself and does not depend on the one-second
    // start timer.
    EXPECT_TRUE(dialog.Create(IDD_NODESCOPE));
    dialog.Query();
    // Lines may still be waiting for the pane's delayed update; forcing them out makes the text
    // complete before it is read.
    dialog.Log().Flush(true);
    CString text;
    dialog.Log().GetWindowText(text);
    dialog.DestroyWindow();
    return lines_of(std::u16string(text.GetString()));
  }
  // The four lines shown for something found on this machine. The user line has a space after its
  // colon here, while lines built from announcements have none.
  std::vector<std::string> local(const std::string& heading) {
    return {heading, std::string("Computer name: ") + kLocal, "IP address: " + ip, "User name: " + user};
  }

  std::string user, ip;
  std::vector<HANDLE> held;
};

TEST_F(NodeScope, NothingOnTheNetwork) {
  ovw::clock_set_test_mode(true);  // the two five-second listens cost nothing
  const std::vector<std::string> expected = {
      "Start to get nodescope",
      "Looking for The Mill...",
      "The Mill is not running on the network.",
      "Looking for slice runner on local computer...",
      "Looking for slice runners on network...",
      "No slice runner info available on network.",
      "End"};
  EXPECT_EQ(query(), expected);
}

TEST_F(NodeScope, LocalMillAndWorkerFromLocalValues) {
  ovw::clock_set_test_mode(true);
  // Holding these two slots is all it takes to look like a running manager and worker, since the
  // query only checks that they exist.
  held = {hold_slot(kNRMillSlot), hold_slot(kNRPresenceSlot)};
  ASSERT_NE(held[0], INVALID_HANDLE_VALUE);
  ASSERT_NE(held[1], INVALID_HANDLE_VALUE);
  std::vector<std::string> expected = {"Start to get nodescope", "Looking for The Mill..."};
  for (const auto& l : local("Info about the Mill:")) expected.push_back(l);
  expected.push_back("Looking for slice runner on local computer...");
  for (const auto& l : local("Info about slave number 1:")) expected.push_back(l);
  expected.push_back("Looking for slice runners on network...");
  expected.push_back("End");
  EXPECT_EQ(query(), expected);
}

// The queue manager on another machine and workers announcing every 200 ms: the local worker's own
// broadcast, and one worker under two spellings of its name.
TEST_F(NodeScope, MillAndWorkersHeardOnTheNetwork) {
  const std::string queue = std::string(ov_test_sandbox()) + "/queue";
  mkdir(queue.c_str(), 0700);
  std::vector<std::string> env;
  // The inherited computer name is dropped before the manager's own is added, so that its
  // environment holds the variable once.
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("OV_COMPUTERNAME=", 0) != 0) env.emplace_back(*e);
  env.push_back("OV_COMPUTERNAME=MILLHOST");
  std::vector<char*> envp;
  // These pointers refer into the strings of env, which must not change or go away until the
  // process has been started.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string program = MILL_PROGRAM;
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(queue.c_str()), nullptr};
  pid_t mill = 0;
  ASSERT_EQ(posix_spawn(&mill, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);

  held = {hold_slot(kNRPresenceSlot)};
  // Shared with the sender thread, so it is atomic; the thread sees it after at most one more
  // round of announcements and a 200 ms pause.
  std::atomic<bool> stop{false};
  std::thread workers([&] {
    while (!stop) {
      // The local name in lower case: it must be recognised as the worker already listed as number
      // 1.
      announce(worker("nodescope-host1", user));
      announce(worker("NODE-A", "ann"));
      announce(worker("node-a", "ann"));
      announce(worker("NODE-B", "bob"));
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  const std::vector<std::string> lines = query();
  // The thread is joined and the manager ended and reaped before any check on the result. A
  // failing ASSERT returns from the test at once, and destroying a thread that is still joinable
  // would end the whole program.
  stop = true;
  workers.join();
  kill(mill, SIGTERM);
  int status = 0;
  waitpid(mill, &status, 0);

  const std::vector<std::string> millPart = {
      "Looking for The Mill...", "Info about the Mill:", "Computer name: MILLHOST",
      std::string("IP address: ") + inet_ntoa(ovw::simulated_machine_address("MILLHOST")), "User name:" + user};
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 6), millPart);

  const auto slave1 = std::find(lines.begin(), lines.end(), "Info about slave number 1:");
  ASSERT_NE(slave1, lines.end());
  EXPECT_EQ(std::vector<std::string>(slave1, slave1 + 4), local("Info about slave number 1:"));
  // The other two, each once, in the order heard.
  const auto network = std::find(lines.begin(), lines.end(), "Looking for slice runners on network...");
  ASSERT_NE(network, lines.end());
  std::vector<std::string> heard(network + 1, lines.end());
  // Two workers with four lines each, plus the closing line, make 2 * 4 + 1 = 9; a duplicate that
  // slipped through would make it 13.
  ASSERT_EQ(heard.size(), 9u) << ::testing::PrintToString(lines);
  EXPECT_EQ(heard[0], "Info about slave number 2:");
  EXPECT_EQ(heard[4], "Info about slave number 3:");
  EXPECT_EQ(heard[8], "End");
  std::vector<std::string> names = {heard[1], heard[5]};
  // Either worker may be heard first, so the names are sorted without regard to case before they
  // are compared.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  });
  // Whichever spelling of this worker arrives first is the one shown, so case is ignored here; the
  // other worker has a single spelling and is compared exactly.
  EXPECT_EQ(strcasecmp(names[0].c_str(), "Computer name: NODE-A"), 0);
  EXPECT_EQ(names[1], "Computer name: NODE-B");
  for (size_t at : {size_t(3), size_t(7)}) EXPECT_TRUE(heard[at] == "User name:ann" || heard[at] == "User name:bob");
}

}  // namespace
