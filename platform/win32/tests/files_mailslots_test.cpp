// Mailslots: messages written by another process are read whole and in order, names are one per
// machine and slot, the read time-out runs on the platform's clock, and the folder is the user's.
#include "ov_test_env.h"
#include "win32/clock.h"
#include "win32/errors.h"
#include "win32/kernel.h"
#include "win32/mailslots.h"

#include <gtest/gtest.h>

#include "ov_test_programs.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>


namespace {

// Each test keeps its slots in a runtime folder of its own sandbox, under a machine name of its own.
void use_private_runtime(const char* machine) {
  const std::string run = std::string(ov_test_sandbox()) + "/run";
  mkdir(run.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
  setenv("OV_COMPUTERNAME", machine, 1);
}

std::string slots_folder() { return std::string(std::getenv("XDG_RUNTIME_DIR")) + "/mailslots"; }

bool write_to(const char16_t* name, const std::string& text) {
  HANDLE h = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr);
  CloseHandle(h);
  return ok && written == text.size();
}

std::string read_one(HANDLE slot) {
  char buffer[256];
  DWORD got = 0;
  if (!ReadFile(slot, buffer, sizeof buffer, &got, nullptr)) return "<failed>";
  return std::string(buffer, got);
}

}  // namespace

// The writer's half, run in a child process by ChildWritesAreReadInOrder.
TEST(Mailslots, ChildHalf) {
  if (!std::getenv("OV_MAILSLOT_CHILD")) GTEST_SKIP() << "runs as the child of ChildWritesAreReadInOrder";
  ASSERT_TRUE(write_to(u"\\\\.\\mailslot\\OV\\Jobs", "first"));
  ASSERT_TRUE(write_to(u"\\\\.\\mailslot\\ov\\jobs", "second message"));
  ASSERT_TRUE(write_to(u"\\\\*\\mailslot\\ov\\jobs", ""));  // every machine's slot of that name
  ASSERT_TRUE(write_to(u"\\\\*\\mailslot\\ov\\jobs", "last"));
}

TEST(Mailslots, ChildWritesAreReadInOrder) {
  use_private_runtime("ORVHOST");
  HANDLE slot = CreateMailslotW(u"\\\\.\\mailslot\\ov\\jobs", 0, 0, nullptr);
  ASSERT_NE(slot, INVALID_HANDLE_VALUE);
  DWORD next = 0, count = 99;
  ASSERT_TRUE(GetMailslotInfo(slot, nullptr, &next, &count, nullptr));
  EXPECT_EQ(next, MAILSLOT_NO_MESSAGE);
  EXPECT_EQ(count, 0u);

  const pid_t pid = ov_test_spawn_half("Mailslots.ChildHalf", "OV_MAILSLOT_CHILD");
  ASSERT_NE(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer failed";

  DWORD maxSize = 1;
  ASSERT_TRUE(GetMailslotInfo(slot, &maxSize, &next, &count, nullptr));
  EXPECT_EQ(maxSize, 0u);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(next, 5u);
  // A buffer too small for the next message leaves it waiting.
  char small[3];
  DWORD got = 7;
  EXPECT_FALSE(ReadFile(slot, small, sizeof small, &got, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(read_one(slot), "first");
  ASSERT_TRUE(GetMailslotInfo(slot, nullptr, &next, nullptr, nullptr));
  EXPECT_EQ(next, 14u);
  EXPECT_EQ(read_one(slot), "second message");
  ASSERT_TRUE(GetMailslotInfo(slot, nullptr, &next, &count, nullptr));
  EXPECT_EQ(next, 0u);  // an empty message is a message
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(read_one(slot), "");
  EXPECT_EQ(read_one(slot), "last");
  ASSERT_TRUE(GetMailslotInfo(slot, nullptr, &next, &count, nullptr));
  EXPECT_EQ(next, MAILSLOT_NO_MESSAGE);
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(CloseHandle(slot));
}

// A bound name is refused until its server closes; a socket left by a dead server is taken over; a
// client reaches another machine's slot by name but this machine's only when it exists; a slot
// handle has times; the folder is refused once others may enter it.
TEST(Mailslots, NamesMachinesAndFolder) {
  use_private_runtime("ORVHOST");
  HANDLE a = CreateMailslotW(u"\\\\.\\mailslot\\ov\\info", 400, 0, nullptr);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateMailslotW(u"\\\\.\\mailslot\\OV\\INFO", 400, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(CreateMailslotW(u"\\\\ORVHOST\\mailslot\\x", 0, 0, nullptr), INVALID_HANDLE_VALUE);  // only "."
  FILETIME created{}, accessed{}, written{};
  ASSERT_TRUE(GetFileTime(a, &created, &accessed, &written));
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const auto ticks = [](const FILETIME& f) { return (uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
  EXPECT_GT(ticks(created), 0u);
  EXPECT_LE(ticks(created), ticks(now));
  ASSERT_TRUE(CloseHandle(a));
  HANDLE again = CreateMailslotW(u"\\\\.\\mailslot\\ov\\info", 400, 0, nullptr);
  ASSERT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);

  // A dead server's socket file.
  const std::string stale = slots_folder() + "/orvhost/stale";
  int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, stale.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd);
  HANDLE taken = CreateMailslotW(u"\\\\.\\mailslot\\stale", 0, 0, nullptr);
  EXPECT_NE(taken, INVALID_HANDLE_VALUE);
  CloseHandle(taken);

  EXPECT_EQ(CreateFileW(u"\\\\.\\mailslot\\nobody", GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

  // A server on machine OTHER, written to by name from machine ORVHOST.
  setenv("OV_COMPUTERNAME", "other", 1);
  HANDLE other = CreateMailslotW(u"\\\\.\\mailslot\\queue", 0, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  setenv("OV_COMPUTERNAME", "ORVHOST", 1);
  EXPECT_TRUE(write_to(u"\\\\Other\\mailslot\\Queue", "to other"));
  EXPECT_EQ(read_one(other), "to other");
  CloseHandle(other);

  struct stat st;
  ASSERT_EQ(stat(slots_folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  chmod(slots_folder().c_str(), 0755);
  EXPECT_EQ(CreateMailslotW(u"\\\\.\\mailslot\\open", 0, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  chmod(slots_folder().c_str(), 0700);
}

// With nothing waiting a read waits for its time-out on the clock, which a test moves at once.
TEST(Mailslots, ReadTimesOutOnTheClock) {
  use_private_runtime("ORVHOST");
  ovw::clock_set_test_mode(true);
  HANDLE slot = CreateMailslotW(u"\\\\.\\mailslot\\wait", 0, 0, nullptr);
  ASSERT_NE(slot, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetMailslotInfo(slot, 5000));
  DWORD timeout = 0;
  ASSERT_TRUE(GetMailslotInfo(slot, nullptr, nullptr, nullptr, &timeout));
  EXPECT_EQ(timeout, 5000u);
  const uint64_t before = ovw::clock_now_ms();
  char buffer[16];
  DWORD got = 0;
  EXPECT_FALSE(ReadFile(slot, buffer, sizeof buffer, &got, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SEM_TIMEOUT));
  EXPECT_GE(ovw::clock_now_ms() - before, 5000u);
  // A message already waiting is read without any wait.
  ASSERT_TRUE(write_to(u"\\\\.\\mailslot\\wait", "here"));
  const uint64_t second = ovw::clock_now_ms();
  EXPECT_EQ(read_one(slot), "here");
  EXPECT_EQ(ovw::clock_now_ms() - second, 0u);
  CloseHandle(slot);
}

// Each message carries its sender: a reader tells its own user's processes from others. The
// machine's name reads alike in both forms; a simulated machine has a 127.0.0.0/8 address of its own.
TEST(Mailslots, SenderUserAndMachineNames) {
  use_private_runtime("NODE-A");
  HANDLE slot = CreateMailslotW(u"\\\\.\\mailslot\\who", 0, 0, nullptr);
  ASSERT_NE(slot, INVALID_HANDLE_VALUE);
  uint32_t uid = 99, pid = 0;
  EXPECT_FALSE(ovw::mailslot_next_sender(slot, &uid, &pid));  // nothing waits
  ASSERT_TRUE(write_to(u"\\\\*\\mailslot\\who", "hello"));
  ASSERT_TRUE(ovw::mailslot_next_sender(slot, &uid, &pid));
  EXPECT_EQ(uid, uint32_t(getuid()));
  EXPECT_EQ(pid, uint32_t(getpid()));
  EXPECT_TRUE(ovw::mailslot_next_sender_is_own_user(slot));
  EXPECT_EQ(read_one(slot), "hello");
  EXPECT_FALSE(ovw::mailslot_next_sender_is_own_user(slot));

  // A process of another user that reached the slot (a socket connected before it gave up root's
  // rights stands for one with rights over the folder) is told apart.
  if (getuid() == 0) {
    const pid_t child = fork();
    if (child == 0) {
      const std::string path = slots_folder() + "/node-a/who";
      int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::strcpy(addr.sun_path, path.c_str());
      if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || setuid(65534) != 0) _exit(2);
      _exit(send(fd, "x", 1, 0) == 1 ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(ovw::mailslot_next_sender(slot, &uid, nullptr));
    EXPECT_EQ(uid, 65534u);
    EXPECT_FALSE(ovw::mailslot_next_sender_is_own_user(slot));
  }
  CloseHandle(slot);

  char narrow[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = sizeof narrow;
  ASSERT_TRUE(GetComputerNameA(narrow, &size));
  EXPECT_STREQ(narrow, "NODE-A");
  EXPECT_EQ(size, 6u);
  size = 3;
  EXPECT_FALSE(GetComputerNameA(narrow, &size));
  EXPECT_EQ(size, 7u);
}

// The file search finds this machine's slot while a server holds it, in either width; never a
// socket left by a dead server, another machine's slot or a closed one.
TEST(Mailslots, TheFileSearchFindsAServedSlotOfThisMachine) {
  use_private_runtime("ORVHOST");
  const auto found = [](const char16_t* name) {
    WIN32_FIND_DATAW d{};
    HANDLE f = FindFirstFileW(name, &d);
    if (f == INVALID_HANDLE_VALUE) return std::u16string(u"<none>");
    FindClose(f);
    return std::u16string(d.cFileName);
  };
  HANDLE slot = CreateMailslotW(u"\\\\.\\mailslot\\2E5F46D0-3478-4127-B310-D743D86F1638", 0, 0, nullptr);
  ASSERT_NE(slot, INVALID_HANDLE_VALUE);
  EXPECT_EQ(found(u"\\\\.\\mailslot\\2e5f46d0-3478-4127-b310-d743d86f1638"), u"2e5f46d0-3478-4127-b310-d743d86f1638");
  EXPECT_EQ(found(u"\\\\orvhost\\mailslot\\2E5F46D0-3478-4127-B310-D743D86F1638"),
            u"2E5F46D0-3478-4127-B310-D743D86F1638");
  WIN32_FIND_DATAA narrow{};
  HANDLE f = FindFirstFileA("\\\\.\\mailslot\\2E5F46D0-3478-4127-B310-D743D86F1638", &narrow);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(narrow.cFileName, "2E5F46D0-3478-4127-B310-D743D86F1638");
  EXPECT_FALSE(FindNextFileA(f, &narrow));
  FindClose(f);

  setenv("OV_COMPUTERNAME", "OTHER", 1);
  HANDLE other = CreateMailslotW(u"\\\\.\\mailslot\\elsewhere", 0, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  setenv("OV_COMPUTERNAME", "ORVHOST", 1);
  EXPECT_EQ(found(u"\\\\.\\mailslot\\elsewhere"), u"<none>");
  EXPECT_EQ(found(u"\\\\OTHER\\mailslot\\elsewhere"), u"<none>");
  CloseHandle(other);

  const std::string stale = slots_folder() + "/orvhost/gone";
  int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, stale.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd);
  EXPECT_EQ(found(u"\\\\.\\mailslot\\gone"), u"<none>");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

  CloseHandle(slot);
  EXPECT_EQ(found(u"\\\\.\\mailslot\\2E5F46D0-3478-4127-B310-D743D86F1638"), u"<none>");
}
