// Top-level windows of the user's other processes on the same machine are listed, found, read and
// seen to go; those of another machine are not. A file handed over through a global atom and a
// posted message reaches another process's window, which is restored and brought to the front; a
// registered message means the same in both processes.
#include "ov_test_env.h"
#include "ov_test_programs.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <win32/global_atoms.h>
#include <win32/text.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string release_file() { return std::string(ov_test_sandbox()) + "/release"; }

struct Seen {
  HWND hwnd = nullptr;
  std::u16string title;
};

Seen find_titled(const char16_t* title) {
  Seen seen;
  seen.title = title;
  EnumWindows(
      [](HWND h, LPARAM lp) -> BOOL {
        auto* s = reinterpret_cast<Seen*>(lp);
        WCHAR text[128] = {};
        GetWindowTextW(h, text, 128);
        if (s->title == text) {
          s->hwnd = h;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&seen));
  return seen;
}

}  // namespace

// The other half: a window of its own until the test lets it go.
TEST(OtherProcessWindows, ChildHalf) {
  if (!std::getenv("OV_WINDOWS_CHILD")) GTEST_SKIP() << "runs as the child of ListedReadAndGone";
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"OvOtherHalf";
  RegisterClassExW(&wc);
  HWND w = CreateWindowExW(0, u"OvOtherHalf", u"Other half", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  SetWindowTextW(w, u"Other half, renamed");
  struct stat st;
  for (int i = 0; i < 3000 && stat(release_file().c_str(), &st) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

TEST(OtherProcessWindows, ListedReadAndGone) {
  const std::string run = std::string(ov_test_sandbox()) + "/run";
  mkdir(run.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
  setenv("OV_COMPUTERNAME", "WIN-A", 1);
  const pid_t child = ov_test_spawn_half("OtherProcessWindows.ChildHalf", "OV_WINDOWS_CHILD");
  ASSERT_NE(child, 0);
  Seen seen;
  for (int i = 0; i < 3000 && !seen.hwnd; ++i) {
    seen = find_titled(u"Other half, renamed");
    if (!seen.hwnd) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(seen.hwnd, nullptr);
  EXPECT_TRUE(IsWindow(seen.hwnd));
  EXPECT_EQ(GetWindowTextLengthW(seen.hwnd), 19);
  DWORD pid = 0;
  EXPECT_NE(GetWindowThreadProcessId(seen.hwnd, &pid), 0u);
  EXPECT_EQ(pid_t(pid), child);
  EXPECT_EQ(FindWindowW(nullptr, u"Other half, renamed"), seen.hwnd);
  EXPECT_EQ(FindWindowW(u"OvOtherHalf", nullptr), seen.hwnd);
  EXPECT_FALSE(SendMessageW(seen.hwnd, WM_CLOSE, 0, 0));  // sent messages do not reach it

  setenv("OV_COMPUTERNAME", "WIN-B", 1);  // another machine sees nothing of it
  EXPECT_EQ(find_titled(u"Other half, renamed").hwnd, nullptr);
  setenv("OV_COMPUTERNAME", "WIN-A", 1);

  FILE* f = std::fopen(release_file().c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(IsWindow(seen.hwnd));
  EXPECT_EQ(find_titled(u"Other half, renamed").hwnd, nullptr);
}

namespace {
std::string report_file() { return std::string(ov_test_sandbox()) + "/handed-over"; }
}  // namespace

// The other half of the hand-over: a minimised window that reports what reached it.
TEST(OtherProcessWindows, HandOverHalf) {
  if (!std::getenv("OV_HANDOVER_CHILD")) GTEST_SKIP() << "runs as the child of AFileIsHandedToAnotherProcess";
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"OvHandOver";
  RegisterClassExW(&wc);
  HWND w = CreateWindowExW(0, u"OvHandOver", u"Hand-over", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                           nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  ShowWindow(w, SW_MINIMIZE);
  // The end of the hand-over is a registered message, registered here before any other.
  const UINT done = RegisterWindowMessageW(u"OvHandOver.Done");
  std::string report;
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    if (m.message == WM_APP + 1) {
      WCHAR name[MAX_PATH] = {};
      GlobalGetAtomNameW(ATOM(m.wParam), name, MAX_PATH);
      GlobalDeleteAtom(ATOM(m.wParam));
      report += utf16_to_utf8(name) + "\n";
    }
    if (m.message == done) {
      report += std::string(IsIconic(w) ? "minimised" : "restored") + "\n";
      report += std::string(GetForegroundWindow() == w ? "in front" : "behind") + "\n";
      break;
    }
    DispatchMessageW(&m);
  }
  FILE* f = std::fopen(report_file().c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(report.c_str(), f);
  std::fclose(f);
}

TEST(OtherProcessWindows, AFileIsHandedToAnotherProcess) {
  const pid_t child = ov_test_spawn_half("OtherProcessWindows.HandOverHalf", "OV_HANDOVER_CHILD");
  ASSERT_NE(child, 0);
  HWND running = nullptr;
  for (int i = 0; i < 3000 && !(running && IsIconic(running)); ++i) {
    running = FindWindowW(u"ovhandover", nullptr);  // the class without regard to case
    if (!(running && IsIconic(running))) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(running, nullptr);
  ASSERT_TRUE(IsIconic(running));
  const std::u16string file = u"C:\\Images\\hall room.ovi";
  const ATOM atom = GlobalAddAtomW(file.c_str());
  ASSERT_NE(atom, 0);
  EXPECT_TRUE(PostMessageW(running, WM_APP + 1, atom, 0));
  ShowWindow(running, SW_RESTORE);
  EXPECT_TRUE(SetForegroundWindow(GetLastActivePopup(running)));
  // A registered message has the same number in both processes, whatever each registered before.
  const UINT other = RegisterWindowMessageW(u"OvHandOver.Other");
  const UINT done = RegisterWindowMessageW(u"OvHandOver.Done");
  EXPECT_NE(other, done);
  EXPECT_TRUE(PostMessageW(running, done, 0, 0));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream in(report_file());
  const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(report, "C:\\Images\\hall room.ovi\nrestored\nin front\n");
  EXPECT_EQ(GlobalFindAtomW(file.c_str()), 0);  // the other process deleted it
  EXPECT_EQ(FindWindowW(u"OvHandOver", nullptr), nullptr);
  EXPECT_FALSE(PostMessageW(running, WM_APP + 1, 0, 0));  // gone with its process
}
