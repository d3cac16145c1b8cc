// The trace log's switch, line format and limit, and the crash filter's dump files.
#include "NseTrace.h"
#include "Settings.h"
#include "nse_install.h"

#include <nkt/registry.h>

#include <gtest/gtest.h>
#include <win32/files.h>
#include <win32/kernel.h>
#include <win32/messagebox.h>
#include <win32/paths.h>
#include <win32/shell.h>

#include <filesystem>
#include <regex>
#include <string>

namespace {

// The name must begin with a backslash, because it is appended directly to the folder. The result
// is a host path, for use with the file helpers and std::filesystem.
std::string desktop_file(const char16_t* name) {
  WCHAR desktop[MAX_PATH];
  SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop);  // the shell writes its folder values
  return ovw_host_path(std::u16string(desktop) + name);
}

std::string text_of(const std::string& host) {
  const auto bytes = ov_test::load(host);
  return std::string(bytes.begin(), bytes.end());
}

DWORD switch_value() {
  // Starts at 99, which is neither switch value, so a missing registry value shows up as 99 and
  // cannot pass for 0.
  DWORD v = 99;
  CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, kOv4SettingsKey, u"EnableNSELogging", v);
  return v;
}

}  // namespace

TEST(TraceLog, TheSwitchAndItsQuestion) {
  CNseTraceLog log;
  log.ReadSwitch();  // absent: written 0, nothing asked
  EXPECT_FALSE(log.IsEnabled());
  EXPECT_EQ(switch_value(), 0u);
  EXPECT_TRUE(ovw::msgbox_log().empty());

  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, kOv4SettingsKey, u"EnableNSELogging", 1);
  // The answer is queued before ReadSwitch, which shows the box and takes it. It serves one box
  // only, so the later ReadSwitch finds none.
  ovw::msgbox_push_answer(IDYES);
  log.ReadSwitch();
  EXPECT_TRUE(log.IsEnabled());
  ASSERT_EQ(ovw::msgbox_log().size(), 1u);
  // Taken as a copy, since the next ReadSwitch adds another record to the log.
  const ovw::MsgBoxRecord box = ovw::msgbox_log()[0];
  EXPECT_EQ(box.text, u"Orvista NSE is running in debug mode (logging enabled).\nAre you sure you want to run this mode ?");
  EXPECT_EQ(box.caption, u"Orvista");
  EXPECT_EQ(box.type, UINT(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
  EXPECT_EQ(switch_value(), 1u);

  log.ReadSwitch();  // unanswered: the default button, No
  EXPECT_FALSE(log.IsEnabled());
  // Answering No also resets the stored switch, so the question is not repeated at the next start.
  EXPECT_EQ(switch_value(), 0u);
}

TEST(TraceLog, LinesInTheirFormatAndAFullLogStartsAgain) {
  const std::string file = desktop_file(u"\\OV4NSE1.log");
  // The old content serves two checks: its 100 bytes stay untouched while logging is off, and they
  // are gone after the first line is written, as the whole file must then match one line.
  ov_test::save(file, std::vector<unsigned char>(100, 'x'));  // last process's log
  CNseTraceLog log;
  log.Trace("Ov4FindLibraryFile", "Dec 15 2026", "C:\\src\\ov4_nse3\\MyOv3Toolkit.cpp", 42);  // off: nothing
  EXPECT_EQ(text_of(file).size(), 100u);
  log.SetEnabled(true);
  log.Trace("Ov4FindLibraryFile", "Dec 15 2026", "C:\\src\\ov4_nse3\\MyOv3Toolkit.cpp", 42);
  // The source path is cut to its file name. The optional minus is for a tick count printed as
  // signed, which turns negative past 2^31 milliseconds, about 25 days of uptime.
  const std::regex line(
      "Compile Date: Dec 15 2026 \t Tick Count: -?[0-9]+ \tModule: MyOv3Toolkit.cpp \tFunction: Ov4FindLibraryFile \tLine #: 42\r\n");
  EXPECT_TRUE(std::regex_match(text_of(file), line)) << text_of(file);

  // Lines up to past 0xAFFFF bytes; the next one starts the file again.
  size_t size = text_of(file).size();
  // 0xAFFFF is 720895 bytes. The loop ends with the first line that takes the file past it, so the
  // file may exceed the limit by less than one line, which the 200 below allows for.
  while (size <= 0xAFFFF) {
    log.Trace("Ov4FindLibraryFile", "Dec 15 2026", "C:\\src\\ov4_nse3\\MyOv3Toolkit.cpp", 42);
    size = std::filesystem::file_size(file);
  }
  EXPECT_LT(size, 0xAFFFFu + 200);
  log.Trace("Ov4FindLibraryFile", "Dec 15 2026", "C:\\src\\ov4_nse3\\MyOv3Toolkit.cpp", 42);
  // The size is tested before a line is written: this call found the file over the limit and
  // emptied it, so exactly one line is left.
  EXPECT_TRUE(std::regex_match(text_of(file), line));
  log.Close();
}

namespace {
int g_previousCalls = 0;
LONG previous_filter(EXCEPTION_POINTERS*) {
  ++g_previousCalls;
  return EXCEPTION_EXECUTE_HANDLER;
}
}  // namespace

TEST(CrashFilter, OnlyInTheShellsProcessesOneDumpAProcessAndThePreviousFilterRuns) {
  EXPECT_FALSE(InstallNseCrashFilter(u"C:\\Program Files\\Other\\notepad.exe"));
  // Must be set before the install, which remembers the filter it replaces and later calls it.
  SetUnhandledExceptionFilter(previous_filter);
  // The mixed case shows that the program's name is compared without regard to case.
  ASSERT_TRUE(InstallNseCrashFilter(u"C:\\WINDOWS\\Explorer.EXE"));
  const std::string plain = desktop_file(u"\\OV4NseCrash.dmp");
  // With the plain name and number 1 already taken, the dump has to go to the next free name,
  // number 2.
  ov_test::save(plain, {1});
  ov_test::save(desktop_file(u"\\OV4NseCrash (1).dmp"), {1});
  // Switched on only so that the check below can see the filter switch it off.
  NseTraceLog().SetEnabled(true);
  EXCEPTION_RECORD record{};
  record.ExceptionCode = 0xC0000005;
  EXCEPTION_POINTERS pointers{&record, nullptr};
  // The system has no plain getter for the filter: setting a new one returns the old. This also
  // takes the crash filter out of the test process.
  LPTOP_LEVEL_EXCEPTION_FILTER installed = SetUnhandledExceptionFilter(nullptr);
  ASSERT_EQ(installed, &NseCrashFilter);
  EXPECT_EQ(installed(&pointers), EXCEPTION_EXECUTE_HANDLER);
  // The second call writes no dump but still reaches the previous filter, hence two calls counted
  // and no file number 3.
  EXPECT_EQ(installed(&pointers), EXCEPTION_EXECUTE_HANDLER);
  EXPECT_EQ(g_previousCalls, 2);
  EXPECT_FALSE(NseTraceLog().IsEnabled());
  // The one dump: a minidump of this process with the exception's stream.
  const auto dump = ov_test::load(desktop_file(u"\\OV4NseCrash (2).dmp"));
  ASSERT_GE(dump.size(), 4u);
  EXPECT_EQ(std::string(dump.begin(), dump.begin() + 4), "MDMP");
  EXPECT_EQ(GetFileAttributesW(ovw_windows_path(desktop_file(u"\\OV4NseCrash (3).dmp")).c_str()), INVALID_FILE_ATTRIBUTES);
  int dumps = 0;
  for (const auto& said : ovw::debug_output()) dumps += said == u"writing minidump\r\n";
  EXPECT_EQ(dumps, 1);
}
