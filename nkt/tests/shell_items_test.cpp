// Item-ID lists made from paths, their attributes and names, and the folder-browse dialog.
#include "nkt/file_utils.h"

#include <gtest/gtest.h>

#include <win32/user_script.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The parent folders are made first, since std::ofstream creates a file but no directories.
void put(const std::u16string& windowsPath) {
  fs::create_directories(fs::path(ovw_host_path(windowsPath)).parent_path());
  std::ofstream(ovw_host_path(windowsPath), std::ios::binary) << "x";
}

}  // namespace

TEST(ShellItems, PidlFromPathRoundTripsAndItsAttributesTellFolderFromFile) {
  put(u"C:\\Scenes\\Lobby\\lobby.ovs");
  CNKTPidlMgr pidls;
  // put made the file and, as its parent, the folder C:\Scenes\Lobby. The drive root is the case
  // of a path that ends in a backslash and has to come back with it.
  const struct {
    const WCHAR* path;
    bool folder;
  } cases[] = {{u"C:\\Scenes\\Lobby\\lobby.ovs", false}, {u"C:\\Scenes\\Lobby", true}, {u"C:\\", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(CNKTString(c.path).Ansi());
    LPITEMIDLIST list = pidls.PidlFromPath(c.path, nullptr);
    ASSERT_NE(list, nullptr);
    WCHAR back[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDListW(list, back));
    EXPECT_EQ(std::u16string(back), c.path);
    const ULONG attributes = NKTGetPidlAttributes(list);
    EXPECT_TRUE(attributes & SFGAO_FILESYSTEM);
    EXPECT_EQ((attributes & SFGAO_FOLDER) != 0, c.folder);
    EXPECT_EQ((attributes & SFGAO_STREAM) != 0, !c.folder);

    // Its parsing name, as ANSI text.
    IShellFolder* desktop = nullptr;
    ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
    STRRET name;
    // The list is absolute, which means relative to the desktop, the root of the shell namespace,
    // so the desktop's folder can name it without binding to a parent first.
    ASSERT_EQ(desktop->GetDisplayNameOf(list, SHGDN_FORPARSING, &name), S_OK);
    char ansi[MAX_PATH];
    // A STRRET may hold just an offset into the item list, so the list is passed along and deleted
    // after this conversion.
    EXPECT_EQ(NKTStrRetToBufA(&name, list, ansi, MAX_PATH), S_OK);
    EXPECT_STREQ(ansi, CNKTString(c.path).Ansi());
    desktop->Release();
    pidls.Delete(list);
  }
  EXPECT_EQ(pidls.PidlFromPath(u"C:\\Scenes\\missing.ovs", nullptr), nullptr);
  EXPECT_EQ(NKTGetPidlAttributes(nullptr), 0u);
  LPITEMIDLIST desktop = pidls.GetDesktopPidl();
  EXPECT_EQ(NKTGetPidlAttributes(desktop), 0u);  // the empty list
  pidls.Delete(desktop);

  // A list whose item is gone since it was made has no attributes at all.
  put(u"C:\\Scenes\\gone.ovs");
  // The list has to be made while the file exists, because a missing path gives null, as above.
  LPITEMIDLIST gone = pidls.PidlFromPath(u"C:\\Scenes\\gone.ovs", nullptr);
  ASSERT_NE(gone, nullptr);
  fs::remove(ovw_host_path(u"C:\\Scenes\\gone.ovs"));
  EXPECT_EQ(NKTGetPidlAttributes(gone), 0u);
  pidls.Delete(gone);
}

TEST(ShellItems, BrowseForFolderReturnsTheScriptedFolderOrTheOneShownFirst) {
  put(u"C:\\Scenes\\Lobby\\lobby.ovs");
  for (bool newStyle : {false, true}) {
    CNKTString folder(u"C:\\Scenes");
    ovw::script_file_answer(u"C:\\Scenes\\Lobby");
    EXPECT_TRUE(NKTBrowseForFolder(nullptr, u"Scene folder", folder, newStyle));
    EXPECT_EQ(std::u16string(folder.Wide()), u"C:\\Scenes\\Lobby");

    // OK without choosing: the folder the dialog was asked to show selected.
    ovw::script_file_answer(u"");
    // folder goes in as the start selection and comes out as the answer. It still holds
    // C:\Scenes\Lobby from the call before, so that comes back and not C:\Scenes.
    EXPECT_TRUE(NKTBrowseForFolder(nullptr, u"Scene folder", folder, newStyle));
    EXPECT_EQ(std::u16string(folder.Wide()), u"C:\\Scenes\\Lobby");

    ovw::script_file_cancel();
    // Cancel gives false and leaves the caller's string as it was.
    EXPECT_FALSE(NKTBrowseForFolder(nullptr, u"Scene folder", folder, newStyle));
    EXPECT_EQ(std::u16string(folder.Wide()), u"C:\\Scenes\\Lobby");
  }
}
