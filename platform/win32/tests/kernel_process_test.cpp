// Child processes: the program by the quoting rules (no shorter prefix tried), arguments, folder,
// environment, waiting and exit codes. The shell serves as the child, copied into a folder whose
// name has a blank.
#include "win32/errors.h"
#include "win32/paths.h"
#include "win32/processthreads.h"
#include "win32/user.h"  // SW_SHOWNORMAL
#include "win32/text.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void place_shell(const std::u16string& windowsPath) {
  const std::string host = ovw_host_path(windowsPath);
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  std::filesystem::copy_file("/bin/sh", host, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace

TEST(Processes, CommandLineArguments) {
  struct Case {
    const char16_t* line;
    std::vector<std::u16string> args;
  } cases[] = {
      {u"C:\\Program Files\\x.exe a", {u"C:\\Program", u"Files\\x.exe", u"a"}},
      {u"\"C:\\Program Files\\x.exe\" \"two words\" b", {u"C:\\Program Files\\x.exe", u"two words", u"b"}},
      {u"\"C:\\dir\\\"x y", {u"C:\\dir\\", u"x", u"y"}},  // the program name ends at its quote
      {u"p a\\\\\"b c\" d", {u"p", u"a\\b c", u"d"}},
      {u"p a\\\"b \\\\c \"x\"\"y\"", {u"p", u"a\"b", u"\\\\c", u"x\"y"}},
      {u"p\t  \"\"", {u"p", u""}},
  };
  for (const Case& c : cases) EXPECT_EQ(ovw::command_line_arguments(c.line), c.args) << utf16_to_utf8(c.line);
}

// A line made of arguments reads back as exactly those arguments, whatever they hold.
TEST(Processes, ArgumentsMadeIntoALineReadBackWhole) {
  const std::vector<std::vector<std::u16string>> cases = {
      {u"prog", u"plain", u"two words", u""},
      {u"C:\\Program Files\\x", u"C:\\dir\\", u"end\\\\", u"a\"b", u"\\\"q\\\"", u"\"\""},
      {u"p", u"tab\there", u"C:\\" + std::u16string(300, u'x') + u".tga"},
      {u"p"},
  };
  for (const auto& args : cases) {
    const std::u16string line = ovw::command_line_from_arguments(args);
    EXPECT_EQ(ovw::command_line_arguments(line), args) << utf16_to_utf8(line);
  }
}

// A program in a folder with a blank starts when it is quoted, in the given folder, with its
// arguments; the wait ends with it and its exit code is read. Unquoted, the line names the
// shorter "C:\Program", which is never looked for further.
TEST(Processes, QuotedProgramRunsAndIsWaitedFor) {
  place_shell(u"C:\\Program Files\\Tools\\sh");  // the program "sh.exe" names
  std::filesystem::create_directories(ovw_host_path(u"C:\\work"));
  std::u16string line = u"\"C:\\Program Files\\Tools\\sh.exe\" -c \"printf '%s|%s' \\\"$1\\\" \\\"$2\\\" > out.txt; exit 7\" sh \"two words\" x";
  STARTUPINFOW si{};
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, u"C:\\work", &si, &pi));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(pi.hThread, 0), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(read(ovw_host_path(u"C:\\work\\out.txt")), "two words|x");
  EXPECT_TRUE(CloseHandle(pi.hProcess));
  EXPECT_TRUE(CloseHandle(pi.hThread));

  std::u16string unquoted = u"C:\\Program Files\\Tools\\sh.exe -c \"exit 0\"";
  EXPECT_FALSE(CreateProcessW(nullptr, unquoted.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  // An application name needs no quoting; a block of its own is the child's environment.
  const char16_t env[] = u"OV_GREETING=hello\0";
  std::u16string withFolder = u"sh -c \"printf %s \\\"$OV_GREETING\\\" > greeting.txt\"";
  ASSERT_TRUE(CreateProcessW(u"C:\\Program Files\\Tools\\sh.exe", withFolder.data(), nullptr, nullptr, FALSE,
                             CREATE_UNICODE_ENVIRONMENT, const_cast<char16_t*>(env), u"C:\\work", &si, &pi));
  WaitForSingleObject(pi.hProcess, INFINITE);
  EXPECT_EQ(read(ovw_host_path(u"C:\\work\\greeting.txt")), "hello");
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
}

// WinExec starts the program its line names with the line's arguments, without a shell (a ";" is
// an argument like any other), and answers only above 31; a missing program answers 2. The child
// writes its arguments into a pipe that the test reads to its end.
TEST(Processes, WinExecStartsTheProgramOfTheLine) {
  place_shell(u"C:\\Program Files\\Tools\\sh");
  const std::string fifo = ovw_host_path(u"C:\\work\\winexec.fifo");
  std::filesystem::create_directories(std::filesystem::path(fifo).parent_path());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string line = "\"C:\\Program Files\\Tools\\sh.exe\" -c \"printf '%s|%s|%s' \\\"$1\\\" \\\"$2\\\" \\\"$3\\\" > " + fifo +
                           "\" sh \"two words\" ; \"q\\\"uote\"";
  EXPECT_GT(WinExec(line.c_str(), SW_SHOWNORMAL), 31u);
  EXPECT_EQ(read(fifo), "two words|;|q\"uote");

  EXPECT_EQ(WinExec("\"C:\\Program Files\\Tools\\nothing.exe\" a", SW_SHOWNORMAL), 2u);
  EXPECT_EQ(WinExec("C:\\Program Files\\Tools\\sh.exe -c \"exit 0\"", SW_SHOWNORMAL), 2u);  // names "C:\Program"
}

// The platform's failures of a start, each from a real cause: a missing folder answers 3, a file
// that is no program 11 (without the right to run it, or with it but no program inside), and
// CreateProcessW says the same through its last error.
TEST(Processes, WinExecTellsAMissingFolderFromAFileThatIsNoProgram) {
  EXPECT_EQ(WinExec("\"C:\\No Such Folder\\tool.exe\" a", SW_SHOWNORMAL), 3u);
  const std::string text = ovw_host_path(u"C:\\work\\notes");
  std::filesystem::create_directories(std::filesystem::path(text).parent_path());
  std::ofstream(text) << "not a program\n";
  EXPECT_EQ(WinExec("\"C:\\work\\notes.exe\"", SW_SHOWNORMAL), 11u);
  std::filesystem::permissions(text, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
  EXPECT_EQ(WinExec("\"C:\\work\\notes.exe\"", SW_SHOWNORMAL), 11u);
  std::u16string line = u"\"C:\\No Such Folder\\tool.exe\"";
  STARTUPINFOW si{};
  PROCESS_INFORMATION pi{};
  EXPECT_FALSE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}
