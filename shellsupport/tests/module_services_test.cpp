// The library's start: its logging switch, its locks and its trace log.
#include <shellsupport/OV4ShellSupport.h>

#include "ov_test_files.h"

#include <afxwin.h>
#include <nkt/file_utils.h>
#include <nkt/registry.h>

#include <gtest/gtest.h>
#include <win32/modules.h>
#include <win32/paths.h>
#include <win32/shell.h>

#include <filesystem>
#include <string>

namespace {

const WCHAR kSettingsKey[] = u"Software\\Halvek\\Orvista\\Version 4.0\\Settings";

std::string log_path() {
  WCHAR desktop[MAX_PATH];
  // The shell writes its folder values, which the library reads.
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop), S_OK);
  return ovw_host_path(std::u16string(desktop) + u"\\OV4ShellSupport.log");
}

std::string log_text() {
  const auto bytes = ov_test::load(log_path());
  return std::string(bytes.begin(), bytes.end());
}

HMODULE load() { return LoadLibraryW(ovw_windows_path(OV4SS_MODULE).c_str()); }

}  // namespace

TEST(ShellSupportModule, LoadingCreatesTheSwitchOffMakesTheLocksAndWritesNoLog) {
  HMODULE module = load();
  ASSERT_NE(module, nullptr);
  DWORD logging = 7;
  EXPECT_TRUE(CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, kSettingsKey, u"EnableShellSupportLogging", logging));
  EXPECT_EQ(logging, 0u);
  EXPECT_EQ(OV4SSModuleHandle(), module);
  ASSERT_NE(OV4SSWorkerLock(), nullptr);
  ASSERT_NE(OV4SSLabelLock(), nullptr);
  EXPECT_NE(OV4SSWorkerLock(), OV4SSLabelLock());
  EnterCriticalSection(OV4SSWorkerLock());
  LeaveCriticalSection(OV4SSWorkerLock());
  OV4SS_TRACE();
  EXPECT_FALSE(std::filesystem::exists(log_path()));
  FreeLibrary(module);
  EXPECT_EQ(OV4SSWorkerLock(), nullptr);
}

// The switch on at load: the first line replaces an old log; past 65535 bytes the log is written
// again from its start, and the file ends with the new line.
TEST(ShellSupportModule, TheLogStartsAnewAndRestartsWithoutAStaleTail) {
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, kSettingsKey, u"EnableShellSupportLogging", 1);
  std::filesystem::create_directories(std::filesystem::path(log_path()).parent_path());
  ov_test::save(log_path(), std::vector<unsigned char>(100, 'x'));
  HMODULE module = load();
  ASSERT_NE(module, nullptr);
  ASSERT_TRUE(OV4SSLoggingEnabled());
  OV4SS_TRACE();
  const std::string first = log_text();
  EXPECT_EQ(first.find('x'), std::string::npos);
  EXPECT_EQ(first.rfind("Compile Date: " __DATE__ " \t Tick Count: ", 0), 0u) << first;
  EXPECT_NE(first.find(" \tModule: module_services_test.cpp \tFunction: TestBody \tLine #: "), std::string::npos) << first;
  EXPECT_EQ(first.substr(first.size() - 2), "\r\n");

  while (std::filesystem::file_size(log_path()) <= 65535) OV4SSTrace("Filler", "src\\Filler.cpp", 1);
  EXPECT_GT(std::filesystem::file_size(log_path()), 65535u);
  OV4SSTrace("Last", "src\\Last.cpp", 2);
  const std::string rewritten = log_text();
  EXPECT_EQ(rewritten.find("Filler"), std::string::npos);
  EXPECT_EQ(rewritten.find("\r\n"), rewritten.size() - 2) << "one line only";
  EXPECT_NE(rewritten.find("Module: Last.cpp \tFunction: Last \tLine #: 2"), std::string::npos);
  FreeLibrary(module);
}

// The library's dialog templates are found through the class library's resource chain while the
// library is loaded, and no longer once it is unloaded.
TEST(ShellSupportModule, TheDialogTemplatesComeFromTheLibrary) {
  const HINSTANCE program = AfxGetResourceHandle();
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEW(2002), RT_DIALOG), program);  // not the program's
  HMODULE module = load();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEW(2002), RT_DIALOG), module);
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, u"STATIC", u"Open", WS_POPUP, CRect(0, 0, 600, 400), nullptr, 0));
  {
    CDialog preview(2002, &frame);
    ASSERT_TRUE(preview.Create(2002, &frame));
    CString text;
    ASSERT_NE(preview.GetDlgItem(2004), nullptr);
    preview.GetDlgItem(2004)->GetWindowText(text);
    EXPECT_EQ(text, CString(u"Preview"));
    WCHAR cls[64] = {};
    GetClassNameW(preview.GetDlgItem(2005)->GetSafeHwnd(), cls, 64);
    EXPECT_EQ(std::u16string(cls), u"msctls_progress32");
    CRect box, bar;
    preview.GetDlgItem(2002)->GetWindowRect(&box);
    preview.GetDlgItem(2005)->GetWindowRect(&bar);
    EXPECT_EQ(box.left, bar.left);  // the preview and the progress bar share their left edge
    EXPECT_EQ(box.Width(), bar.Width());
    EXPECT_GT(bar.top, box.bottom);
    preview.DestroyWindow();
  }
  {
    // The library file dialog's: its folder tree beside the place of the common dialog's controls.
    EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEW(2000), RT_DIALOG), module);
    CDialog library(2000, &frame);
    ASSERT_TRUE(library.Create(2000, &frame));
    WCHAR cls[64] = {};
    GetClassNameW(library.GetDlgItem(2001)->GetSafeHwnd(), cls, 64);
    EXPECT_EQ(std::u16string(cls), u"SysTreeView32");
    CRect tree, place, preview;
    library.GetDlgItem(2001)->GetWindowRect(&tree);
    library.GetDlgItem(1119)->GetWindowRect(&place);
    library.GetDlgItem(2002)->GetWindowRect(&preview);
    EXPECT_LT(tree.right, place.left);
    EXPECT_LT(place.right, preview.left);
    library.DestroyWindow();
  }
  frame.DestroyWindow();
  FreeLibrary(module);
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEW(2002), RT_DIALOG), program);
}
