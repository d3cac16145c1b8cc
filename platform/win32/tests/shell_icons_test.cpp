// Icons taken out of a resource module by position or id, found as the shell finds a file.
#include "win32/files.h"
#include "win32/modules.h"
#include "win32/shellapi.h"
#include "win32/text.h"
#include "win32/user.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The test module holds icons 120, 141, 150 and 160: positions 0 to 3 in id order.
struct IconModule : ::testing::Test {
  // Each test gets its own load and free, so the tests in this file do not depend on each other's
  // order.
  HMODULE module = nullptr;
  WCHAR path[MAX_PATH] = {};
  void SetUp() override {
    module = LoadLibraryW(u"ovusertestres");
    ASSERT_NE(module, nullptr);
    ASSERT_GT(GetModuleFileNameW(module, path, MAX_PATH), 0u);
  }
  void TearDown() override { FreeLibrary(module); }
  // The extract calls are checked against this handle, so the tests hold only while a shared icon
  // load and an extraction give the same handle for the same icon.
  HICON icon(UINT id) { return LoadIconW(module, MAKEINTRESOURCEW(id)); }
};

TEST_F(IconModule, IconsComeByPositionInIdOrderOrByNegativeId) {
  // Index -1 with no arrays asks for the number of icons in the file, so -1 can't be used to name
  // an icon with id 1.
  EXPECT_EQ(ExtractIconExW(path, -1, nullptr, nullptr, 0), 4u);
  HICON large[2] = {}, small[2] = {};
  // Two icons from position 1 are 141 and 150. The result counts icons, not handles: four handles
  // are filled and 2 comes back.
  ASSERT_EQ(ExtractIconExW(path, 1, large, small, 2), 2u);
  EXPECT_EQ(large[0], icon(141));
  EXPECT_EQ(small[1], icon(150));
  HICON one = nullptr;
  ASSERT_EQ(ExtractIconExW(path, 3, nullptr, &one, 1), 1u);
  EXPECT_EQ(one, icon(160));
  // An id matches a single icon, so although 5 are asked for, one handle is written and one
  // variable is room enough.
  ASSERT_EQ(ExtractIconExW(path, -120, &one, nullptr, 5), 1u);
  EXPECT_EQ(one, icon(120));
  EXPECT_EQ(ExtractIconExW(path, 4, &one, nullptr, 1), 0u);
  EXPECT_EQ(ExtractIconExW(path, -121, &one, nullptr, 1), 0u);
}

TEST_F(IconModule, ExtractIconHandsOutOneIconByPositionOrTheCount) {
  char ansi[MAX_PATH] = {};
  ASSERT_GT(WideCharToMultiByte(CP_ACP, 0, path, -1, ansi, MAX_PATH, nullptr, nullptr), 0);
  EXPECT_EQ(ExtractIconA(nullptr, ansi, 2), icon(150));
  EXPECT_EQ(ExtractIconW(nullptr, path, 0), icon(120));
  EXPECT_EQ(ExtractIconW(nullptr, path, 4), nullptr);
  // The count comes back in place of a handle, hence the cast to an integer.
  EXPECT_EQ(reinterpret_cast<UINT_PTR>(ExtractIconW(nullptr, path, UINT(-1))), 4u);
  EXPECT_EQ(ExtractIconA(nullptr, "C:\\no such module.dll", 0), nullptr);
}

TEST_F(IconModule, ABareFileNameIsFoundInTheCurrentFolderUnderItsOwnName) {
  WCHAR temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  std::u16string folder = std::u16string(temp) + u"ov_icon_search";
  CreateDirectoryW(folder.c_str(), nullptr);
  ASSERT_TRUE(CopyFileW(path, (folder + u"\\icons.dll").c_str(), FALSE));
  WCHAR saved[MAX_PATH];
  // The current folder belongs to the whole process, so it is put back before the temporary folder
  // is removed.
  GetCurrentDirectoryW(MAX_PATH, saved);
  ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
  HICON small = nullptr;
  // The copy has another name than the loaded module, so it has to be found as a file.
  EXPECT_EQ(ExtractIconExW(u"icons.dll", 3, nullptr, &small, 1), 1u);
  EXPECT_NE(small, nullptr);
  EXPECT_EQ(ExtractIconExW(u"noicons.dll", 0, nullptr, &small, 1), 0u);
  EXPECT_EQ(ExtractIconExW(u"", 0, nullptr, &small, 1), 0u);
  SetCurrentDirectoryW(saved);
  DeleteFileW((folder + u"\\icons.dll").c_str());
  RemoveDirectoryW(folder.c_str());
}

}  // namespace
