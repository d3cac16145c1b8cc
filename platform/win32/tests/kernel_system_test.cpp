/*
 * These tests check what a process can ask about its machine and itself: version, processors,
 * memory, environment, command line, debug output and exit code. Where the host knows the answer,
 * it is read a second way, through sysconf, /proc or getenv, and compared. The overrides for the
 * processor count and the free memory are undone within the test that sets them, as they would
 * otherwise reach later tests.
 */
#include "win32/kernel.h"
#include "win32/text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

TEST(System, VersionIsTheNtFamily51) {
  DWORD v = GetVersion();
  // A clear top bit marks the NT family.
  EXPECT_EQ(v & 0x80000000u, 0u);
  // The low word holds the major version in its low byte and the minor in its high byte, so 5.1
  // reads 0x0105; the high word is the build number.
  EXPECT_EQ(LOBYTE(LOWORD(v)), 5);
  EXPECT_EQ(HIBYTE(LOWORD(v)), 1);

  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExW(&info));
  EXPECT_EQ(info.dwMajorVersion, 5u);
  EXPECT_EQ(info.dwMinorVersion, 1u);
  EXPECT_EQ(info.dwBuildNumber, DWORD(HIWORD(v)));
  EXPECT_EQ(info.dwPlatformId, DWORD(VER_PLATFORM_WIN32_NT));

  OSVERSIONINFOEXW ex{};
  // The size tells the call which of the two structures it was given, so it must be set first; a
  // size that fits neither is refused below.
  ex.dwOSVersionInfoSize = sizeof ex;
  ASSERT_TRUE(GetVersionExW(&ex));
  EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);

  OSVERSIONINFOW bad{};
  bad.dwOSVersionInfoSize = sizeof bad - 1;
  EXPECT_FALSE(GetVersionExW(&bad));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
}

TEST(System, ProcessorsAndPagesAreThisMachines) {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  EXPECT_EQ(si.dwNumberOfProcessors, DWORD(sysconf(_SC_NPROCESSORS_ONLN)));
  EXPECT_EQ(si.dwPageSize, DWORD(sysconf(_SC_PAGESIZE)));
  EXPECT_NE(si.dwActiveProcessorMask, 0u);
  EXPECT_LT(si.lpMinimumApplicationAddress, si.lpMaximumApplicationAddress);

  // A test can pretend to run on another machine, and return to this one.
  ovw::kernel_set_processor_count(2);
  GetSystemInfo(&si);
  EXPECT_EQ(si.dwNumberOfProcessors, 2u);
  // One bit for each processor: two give binary 11, which is 3.
  EXPECT_EQ(si.dwActiveProcessorMask, 3u);
  // A count of 0 ends the pretence.
  ovw::kernel_set_processor_count(0);
  GetSystemInfo(&si);
  EXPECT_EQ(si.dwNumberOfProcessors, DWORD(sysconf(_SC_NPROCESSORS_ONLN)));
}

TEST(System, MemoryStatusComesFromTheKernelAndTheTestShare) {
  uint64_t memTotalKb = 0;
  std::ifstream in("/proc/meminfo");
  std::string key;
  while (in >> key) {
    if (key == "MemTotal:") {
      in >> memTotalKb;
      break;
    }
    // Skips the value and unit of a line that is not wanted, with key as scratch space.
    std::getline(in, key);
  }
  MEMORYSTATUS ms{};
  GlobalMemoryStatus(&ms);
  EXPECT_EQ(ms.dwLength, sizeof ms);
  // /proc/meminfo counts in units of 1024 bytes.
  EXPECT_EQ(ms.dwTotalPhys, memTotalKb * 1024);
  EXPECT_LE(ms.dwAvailPhys, ms.dwTotalPhys);
  EXPECT_GE(ms.dwTotalPageFile, ms.dwTotalPhys);  // never 0 of 0, also without swap
  EXPECT_LE(ms.dwAvailPageFile, ms.dwTotalPageFile);
  EXPECT_LE(ms.dwMemoryLoad, 100u);
  EXPECT_LE(ms.dwAvailVirtual, ms.dwTotalVirtual);

  ovw::memory_set_test_free_share(0.05);
  GlobalMemoryStatus(&ms);
  EXPECT_NEAR(double(ms.dwAvailPageFile) / double(ms.dwTotalPageFile), 0.05, 1e-9);
  EXPECT_NEAR(double(ms.dwAvailPhys) / double(ms.dwTotalPhys), 0.05, 1e-9);
  // With a share of 0.05 free, the load is 100 - 5 = 95 percent.
  EXPECT_EQ(ms.dwMemoryLoad, 95u);
  // A negative share brings back the host's own figures.
  ovw::memory_set_test_free_share(-1);
  MEMORYSTATUS again{};
  GlobalMemoryStatus(&again);
  EXPECT_EQ(again.dwTotalPhys, ms.dwTotalPhys);
  EXPECT_GT(again.dwAvailPhys, 0u);
}

namespace {
// Neither filter is called here; they only serve as two addresses to tell apart.
LONG filter_a(EXCEPTION_POINTERS*) { return EXCEPTION_EXECUTE_HANDLER; }
LONG filter_b(EXCEPTION_POINTERS*) { return EXCEPTION_CONTINUE_SEARCH; }
}  // namespace

TEST(System, UnhandledExceptionFilterIsKeptAndTheOldOneReturned) {
  EXPECT_EQ(SetUnhandledExceptionFilter(filter_a), nullptr);
  EXPECT_EQ(SetUnhandledExceptionFilter(filter_b), filter_a);
  EXPECT_EQ(SetUnhandledExceptionFilter(nullptr), filter_b);
}

TEST(Environment, SetGetAndRemoveWithPlatformBufferRules) {
  const WCHAR* value = u"Gr\u00fc\u00dfe \u20ac";
  ASSERT_TRUE(SetEnvironmentVariableW(u"OV_TEST_VAR", value));
  // The host's environment holds UTF-8. The literal is split before the "e" because it would
  // otherwise be read as another digit of \x9f.
  EXPECT_STREQ(std::getenv("OV_TEST_VAR"), "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac");
  WCHAR buf[32];
  // Seven characters here. Success returns 7, without the terminator; a buffer of 7 is one too
  // small and the answer is 8, with it.
  DWORD len = u16len(value);
  EXPECT_EQ(GetEnvironmentVariableW(u"OV_TEST_VAR", buf, 32), len);
  EXPECT_EQ(std::u16string(buf), value);
  EXPECT_EQ(GetEnvironmentVariableW(u"ov_test_var", buf, 32), len);  // names match without regard to case
  EXPECT_EQ(GetEnvironmentVariableW(u"OV_TEST_VAR", buf, len), len + 1);  // too small: size needed
  EXPECT_EQ(GetEnvironmentVariableW(u"OV_TEST_VAR", nullptr, 0), len + 1);

  ASSERT_TRUE(SetEnvironmentVariableW(u"Ov_Test_Var", u"x"));  // updates the variable that exists
  EXPECT_STREQ(std::getenv("OV_TEST_VAR"), "x");
  // The variable keeps the spelling it was first set with, so no second one appears beside it.
  EXPECT_EQ(std::getenv("Ov_Test_Var"), nullptr);

  ASSERT_TRUE(SetEnvironmentVariableW(u"OV_TEST_VAR", nullptr));
  EXPECT_EQ(GetEnvironmentVariableW(u"OV_TEST_VAR", buf, 32), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ENVVAR_NOT_FOUND));

  ASSERT_TRUE(SetEnvironmentVariableW(u"OV_TEST_EMPTY", u""));
  buf[0] = u'x';
  // An empty value and a missing variable both return 0, and only the last error tells them apart.
  // It starts as some other error, so the success below must come from the call.
  SetLastError(ERROR_ACCESS_DENIED);
  EXPECT_EQ(GetEnvironmentVariableW(u"OV_TEST_EMPTY", buf, 32), 0u);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));

  // A name may neither contain "=" nor be empty.
  EXPECT_FALSE(SetEnvironmentVariableW(u"A=B", u"x"));
  EXPECT_FALSE(SetEnvironmentVariableW(u"", u"x"));
}

TEST(System, CommandLineHoldsTheProgramAndItsArguments) {
  std::u16string line = GetCommandLineW();
  std::string self;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  // The arguments in this file each end with a zero byte, so this reads the program name alone.
  std::getline(in, self, '\0');
  ASSERT_FALSE(self.empty());
  std::u16string program = utf8_to_utf16(self);
  bool quoted = program.find(u' ') != std::u16string::npos;
  // Searching backwards from position 0 can match only at the start, so this tests a prefix. A
  // program with a blank in its name must appear in quotes.
  EXPECT_EQ(line.rfind(quoted ? u"\"" + program + u"\"" : program, 0), 0u) << utf16_to_utf8(line);
  // Compares the pointers, not the text.
  EXPECT_EQ(GetCommandLineW(), GetCommandLineW());  // one lasting buffer
}

TEST(System, DebugOutputIsRecordedAndEchoedWhenAsked) {
  ovw::debug_output_clear();
  // Removed first, so that the environment the tests were started in does not matter.
  unsetenv("OV_DEBUG_OUTPUT");
  testing::internal::CaptureStderr();
  OutputDebugStringW(u"NKT_TRACE: ");
  OutputDebugStringW(u"quiet\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  setenv("OV_DEBUG_OUTPUT", "1", 1);
  testing::internal::CaptureStderr();
  OutputDebugStringW(u"loud \u00e9\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "loud \xc3\xa9\n");
  auto records = ovw::debug_output();
  // Each call makes a record of its own, echoed or not, even where a line was put out in two
  // pieces.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], u"NKT_TRACE: ");
  EXPECT_EQ(records[2], u"loud \u00e9\n");
  unsetenv("OV_DEBUG_OUTPUT");
  // The ANSI form is read in the ANSI code page (0xE9 is e acute there, 0x80 the euro sign).
  OutputDebugStringA("ansi \xe9\x80\n");
  // A null text still counts as a record, an empty one.
  OutputDebugStringA(nullptr);
  records = ovw::debug_output();
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[3], u"ansi \u00e9\u20ac\n");
  EXPECT_EQ(records[4], u"");
}

TEST(System, ExitProcessEndsWithItsCode) {
  // The statement runs in a child process, so the test program itself lives on.
  EXPECT_EXIT(ExitProcess(7), testing::ExitedWithCode(7), "");
}
