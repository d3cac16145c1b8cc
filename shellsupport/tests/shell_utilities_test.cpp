// The shell utilities: root names, thumbnail settings, the library search paths, the extension's
// texts without the extension, the thumbnail cache and the Explorer window on a root.
#include <shellsupport/OV4SSPidlMgr.h>
#include <shellsupport/OV4ShellUtilities.h>

#include "shell_namespace.h"

#include <nkt/file_utils.h>

#include <gtest/gtest.h>
#include <win32/messagebox.h>
#include <win32/shellapi.h>
#include <win32/user.h>

#include <filesystem>
#include <thread>

namespace {

// Next to the Paths key that shell_namespace.h declares, under the same version. The test of the
// thumbnail quality looks here for the user's ThumbnailDetail.
const WCHAR kSettingsKey[] = u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Settings";
// The second class id must stay the one stage_namespace registers under CLSID. The closing
// backslash belongs to the root: -1 answers this text as it stands, and the other types append
// their folder's name directly to it.
const WCHAR kJunction[] = u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{C60E5934-92E5-4480-BC05-B1DA38AFDF49}\\";

std::u16string s(const CString& text) { return std::u16string(static_cast<const WCHAR*>(text)); }

// Adds one for each logged box whose text and caption both match, so the same text under another
// caption does not count.
int boxes(const std::u16string& text) {
  int n = 0;
  for (const auto& box : ovw::msgbox_log()) n += box.text == text && box.caption == u"OV4ShellSupport";
  return n;
}

}  // namespace

TEST(ShellUtilities, RootPathsOfTheContentTypes) {
  ss_test::stage_namespace();
  // A content type without a root answers an empty text; OpenExplorerWindow relies on the same
  // distinction when it is asked for type 3 below.
  EXPECT_EQ(s(COV4ShellUtilities::GetRootPath(3)), u"");
  EXPECT_EQ(s(COV4ShellUtilities::GetRootPath(-1)), kJunction);
  EXPECT_EQ(s(COV4ShellUtilities::GetRootPath(0)), std::u16string(kJunction) + u"Materials");
  EXPECT_EQ(s(COV4ShellUtilities::GetRootPath(1)), std::u16string(kJunction) + u"Lights");
  EXPECT_EQ(s(COV4ShellUtilities::GetRootPath(5)), std::u16string(kJunction) + u"Plants");
  EXPECT_EQ(COV4ShellUtilities::GetRootPathA(5), "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{C60E5934-92E5-4480-BC05-B1DA38AFDF49}\\Plants");
  // The list belongs to the caller, who gives it back through COV4SSPidlMgr::Delete.
  LPITEMIDLIST plants = COV4ShellUtilities::GetRootPidl(5);
  ASSERT_NE(plants, nullptr);
  WCHAR name[MAX_PATH] = {};
  ASSERT_TRUE(COV4ShellUtilities::GetStringFromPidl(plants, SHGDN_NORMAL, name));
  EXPECT_EQ(std::u16string(name), u"Plants");
  COV4SSPidlMgr::Delete(plants);
  EXPECT_EQ(COV4ShellUtilities::GetPidlFromPath("C:\\no such folder"), nullptr);

  // No thumbnail where the parent folder offers no extractor (a file-system folder here).
  std::filesystem::create_directories(ov_test::host("Pictures"));
  // The folder has to exist before this call, since a path that is not there gives a null list, as
  // the line for "no such folder" shows.
  LPITEMIDLIST folder = COV4ShellUtilities::GetPidlFromPath("C:\\Pictures");
  ASSERT_NE(folder, nullptr);
  // Starts null so that the check after the call shows a failed extraction leaves no bitmap behind
  // for the caller to delete.
  HBITMAP bitmap = nullptr;
  EXPECT_FALSE(COV4ShellUtilities::ExtractThumbnailImage(folder, bitmap, 96, 96));
  EXPECT_EQ(bitmap, nullptr);
  EXPECT_FALSE(COV4ShellUtilities::ExtractThumbnailImage(nullptr, bitmap, 96, 96));
  COV4SSPidlMgr::Delete(folder);
}

TEST(ShellUtilities, ThumbnailQualityIsCreatedAtThreeAndSettingAnswersTheOldValue) {
  CNKTRegistry registry;
  // Has to come before the first read, because reading is what stores the default: absent, then 3
  // read and stored, then 3 answered as the old value while 1 is set, then 1 read.
  EXPECT_FALSE(registry.ValueExists(HKEY_CURRENT_USER, kSettingsKey, u"ThumbnailDetail"));
  EXPECT_EQ(COV4ShellUtilities::ThumbnailQuality(), 3);
  EXPECT_TRUE(registry.ValueExists(HKEY_CURRENT_USER, kSettingsKey, u"ThumbnailDetail"));
  EXPECT_EQ(COV4ShellUtilities::SetThumbnailQuality(1), 3);
  EXPECT_EQ(COV4ShellUtilities::ThumbnailQuality(), 1);
}

// The machine's value stands in for a missing user's; writing touches only the user's; a buffer
// takes what fits with its terminator and says when the text was cut; a wide name outside the ANSI
// code page comes back as it was written.
TEST(ShellUtilities, SemicolonDelimitedPaths) {
  CNKTRegistry registry;
  // Only the machine's value is written, so the first read can succeed only by falling back to it.
  registry.WriteString(HKEY_LOCAL_MACHINE, ss_test::kPathsKey, u"LIBRARY", u"C:\\Machine;D:\\Shared");
  CString paths;
  EXPECT_TRUE(COV4ShellUtilities::GetSemicolonDelimitedPaths(2, paths));
  EXPECT_EQ(s(paths), u"C:\\Machine;D:\\Shared");
  // Nothing is stored for type 1, yet the call succeeds, and the empty text replaces what the
  // previous call left in the variable.
  EXPECT_TRUE(COV4ShellUtilities::GetSemicolonDelimitedPaths(1, paths));
  EXPECT_EQ(s(paths), u"");

  // The size counts characters, not bytes: the value has 20, and a buffer of 8 takes the seven of
  // "C:\Mach" and the terminator.
  WCHAR wide[8];
  EXPECT_FALSE(COV4ShellUtilities::GetSemicolonDelimitedPaths(2, wide, 8));
  EXPECT_EQ(std::u16string(wide), u"C:\\Mach");
  char narrow[8];
  EXPECT_FALSE(COV4ShellUtilities::GetSemicolonDelimitedPaths(2, narrow, 8));
  EXPECT_STREQ(narrow, "C:\\Mach");
  WCHAR whole[MAX_PATH];
  EXPECT_TRUE(COV4ShellUtilities::GetSemicolonDelimitedPaths(2, whole, MAX_PATH));

  EXPECT_TRUE(COV4ShellUtilities::SetSemicolonDelimitedPaths(2, u"C:\\\u03A9mega;C:\\Two"));
  EXPECT_TRUE(COV4ShellUtilities::GetSemicolonDelimitedPaths(2, paths));
  EXPECT_EQ(s(paths), u"C:\\\u03A9mega;C:\\Two");
  // Read straight from the registry, since the utility would now answer the user's value and hide
  // a change to the machine's.
  CNKTString machine;
  ASSERT_TRUE(registry.ReadString(HKEY_LOCAL_MACHINE, ss_test::kPathsKey, u"LIBRARY", machine));
  EXPECT_EQ(std::u16string(machine.Wide()), u"C:\\Machine;D:\\Shared");
  // Goes through the narrow overload. Type 7 then reads back what was stored for type 0.
  EXPECT_TRUE(COV4ShellUtilities::SetSemicolonDelimitedPaths(0, "C:\\Search"));
  EXPECT_TRUE(COV4ShellUtilities::GetSemicolonDelimitedPaths(7, paths));
  EXPECT_EQ(s(paths), u"C:\\Search");
}

// Without the extension: "???" every time; the box once a process and only on a thread that shows
// windows, never on a worker.
TEST(ShellUtilities, WithoutTheExtensionTheTextsAreQuestionMarksAndTheBoxComesOnce) {
  // The worker asks first and is joined before the log is read. Its call must show no box and must
  // not use up the one that the main thread gets afterwards.
  std::thread worker([] { EXPECT_STREQ(COV4ShellUtilities::GetNSE_String(0), "???"); });
  worker.join();
  EXPECT_EQ(boxes(u"Couldn't find NSE DLL"), 0);
  // Gives this thread a window, the condition for the box. Two different texts are then asked for,
  // and the count stays at one.
  HWND window = CreateWindowExW(0, u"STATIC", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(std::u16string(COV4ShellUtilities::GetNSE_WString(0)), u"???");
  EXPECT_EQ(std::u16string(COV4ShellUtilities::GetNSE_WString(1)), u"???");
  EXPECT_EQ(boxes(u"Couldn't find NSE DLL"), 1);
  DestroyWindow(window);
}

TEST(ShellUtilities, TheExtensionsTextsByName) {
  ss_test::stage_namespace();
  // The extension numbers its texts differently from the content types: here 2 is Lights and 1 is
  // Plants, while GetRootPath takes 1 for Lights and 5 for Plants.
  EXPECT_EQ(std::u16string(COV4ShellUtilities::GetNSE_WString(2)), u"Lights");
  EXPECT_STREQ(COV4ShellUtilities::GetNSE_String(1), "Plants");
  EXPECT_EQ(boxes(u"Couldn't find NSE DLL"), 0);
}

TEST(ShellUtilities, HosingTheCacheDeletesItsFilesAndKeepsItsFolders) {
  WCHAR common[MAX_PATH];
  ASSERT_TRUE(NKTGetSpecialFolderPath(nullptr, common, NKT_FOLDER_COMMON_APPDATA, true));
  const std::string cache = ovw_host_path(std::u16string(common) + u"\\Orvista\\Image Cache");
  // Making Keep also makes the cache folder above it. The file inside Keep shows that the deletion
  // stops at the top level, whatever the extension of the files there.
  std::filesystem::create_directories(cache + "/Keep");
  for (const char* file : {"/a.bmp", "/b.idx", "/Keep/c.bmp"}) ov_test::save(cache + file, {1});
  EXPECT_TRUE(COV4ShellUtilities::HoseThumbnailImageCache());
  EXPECT_FALSE(std::filesystem::exists(cache + "/a.bmp"));
  EXPECT_FALSE(std::filesystem::exists(cache + "/b.idx"));
  EXPECT_TRUE(std::filesystem::exists(cache + "/Keep/c.bmp"));
}

TEST(ShellUtilities, ExplorerOpensOnTheRootsList) {
  ss_test::stage_namespace();
  // Empties the record first, so that the count of one below is this call's alone.
  ovw::shell_requests_clear();
  EXPECT_TRUE(COV4ShellUtilities::OpenExplorerWindow(1));
  const auto requests = ovw::shell_requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].operation, u"explore");
  EXPECT_EQ(requests[0].className, u"folder");
  EXPECT_EQ(requests[0].showCommand, SW_SHOWNORMAL);
  LPITEMIDLIST lights = COV4ShellUtilities::GetRootPidl(1);
  ASSERT_NE(lights, nullptr);
  // The recorded list is matched by its size in bytes against a list freshly made for the same
  // root.
  EXPECT_EQ(requests[0].idList.size(), size_t(COV4SSPidlMgr::SizeInBytes(lights)));
  COV4SSPidlMgr::Delete(lights);
  // Type 3 has no root, so the call fails before any request reaches the shell and the count stays
  // at one.
  EXPECT_FALSE(COV4ShellUtilities::OpenExplorerWindow(3));
  EXPECT_EQ(ovw::shell_requests().size(), 1u);
}

TEST(ShellUtilities, InstallAndLightFolders) {
  // Needs a registry without ROOT, which stage_namespace would write, so this case does not stage
  // the namespace and asks before it writes its own value.
  EXPECT_EQ(s(COV4ShellUtilities::GetInstallPath()), u"");
  CNKTRegistry().WriteString(HKEY_LOCAL_MACHINE, ss_test::kPathsKey, u"ROOT", u"C:\\Orvista");
  EXPECT_EQ(s(COV4ShellUtilities::GetLightPath()), u"C:\\Orvista\\Libraries\\Lights");
}
