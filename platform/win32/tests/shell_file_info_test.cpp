// What the shell shows of files, folders and lists (the system icon lists), the kinds of drives,
// the drives the desktop lists, and a folder's drop target taking files.
#include "ov_test_file_drop.h"
#include "win32/com_object.h"
#include "win32/commctrl.h"
#include "win32/files.h"
#include "win32/heap.h"
#include "win32/paths.h"
#include "win32/shell_file_info.h"
#include "win32/shobjidl.h"
#include "win32/user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The path is taken by value because ParseDisplayName needs a writable string. Returns null when
// parsing fails; otherwise the caller frees the list with CoTaskMemFree.
LPITEMIDLIST parsed(IShellFolder* desktop, std::u16string path) {
  LPITEMIDLIST list = nullptr;
  return SUCCEEDED(desktop->ParseDisplayName(nullptr, nullptr, path.data(), nullptr, &list, nullptr)) ? list : nullptr;
}

}  // namespace

TEST(ShellFileInfo, SystemIconsNamesAndDriveKinds) {
  // CreateDirectoryW fails for a folder that already exists, so the test needs a C: drive without
  // an Info folder.
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Info", nullptr));
  std::ofstream(ovw_host_path(u"C:\\Info\\plan.txt")) << "x";
  IShellFolder* desktop = nullptr;
  ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);

  SHFILEINFOW info{};
  // With SHGFI_SYSICONINDEX the return value is the system image list itself, and the icon's
  // position in it comes back in info.iIcon.
  const auto small = reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoW(u"C:\\Info", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_DISPLAYNAME));
  ASSERT_NE(small, nullptr);
  // Saved now because info is reused by the calls below.
  const int closedFolder = info.iIcon;
  EXPECT_EQ(std::u16string(info.szDisplayName), u"Info");
  int cx = 0, cy = 0;
  ImageList_GetIconSize(small, &cx, &cy);
  EXPECT_EQ(cx, 16);
  const auto large = reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(u"C:\\Info", 0, &info, sizeof info, SHGFI_SYSICONINDEX));
  EXPECT_NE(large, small);
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(u"C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON)),
            small);  // one list for the process

  // By list: the folder, open and closed, the file, the drive and the desktop each have their own.
  LPITEMIDLIST folder = parsed(desktop, u"C:\\Info");
  LPITEMIDLIST file = parsed(desktop, u"C:\\Info\\plan.txt");
  LPITEMIDLIST drive = parsed(desktop, u"C:\\");
  // SHGFI_PIDL makes the first argument an item list instead of a path, hence the cast. Starting
  // iIcon at -1 lets a failed lookup show up in the range check below.
  const auto index = [&](LPCITEMIDLIST list, UINT more) {
    SHFILEINFOW got{};
    got.iIcon = -1;
    SHGetFileInfoW(reinterpret_cast<LPCWSTR>(list), 0, &got, sizeof got, SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | more);
    return got.iIcon;
  };
  // An item list ends with a 16-bit zero size, so a single zero is a complete, empty list, and
  // that means the desktop.
  const USHORT empty = 0;
  const auto* desktopList = reinterpret_cast<LPCITEMIDLIST>(&empty);
  // Positions: 0 closed folder, 1 open folder, 2 file, 3 drive, 4 desktop.
  std::vector<int> icons{index(folder, 0), index(folder, SHGFI_OPENICON), index(file, 0), index(drive, 0), index(desktopList, 0)};
  EXPECT_EQ(icons[0], closedFolder);
  EXPECT_EQ(index(file, SHGFI_OPENICON), icons[2]);  // only folders open
  for (size_t i = 0; i < icons.size(); ++i) {
    EXPECT_GE(icons[i], 0);
    EXPECT_LT(icons[i], ImageList_GetImageCount(small));
    // Starting j at i + 1 compares each pair once, ten pairs for the five icons.
    for (size_t j = i + 1; j < icons.size(); ++j) EXPECT_NE(icons[i], icons[j]) << i << " " << j;
  }
  // Without SHGFI_USEFILEATTRIBUTES the file must exist. With it, as in the next call, the passed
  // attributes are taken instead of the disk's, so the same missing path is reported as a folder.
  EXPECT_EQ(SHGetFileInfoW(u"C:\\Info\\missing.txt", 0, &info, sizeof info, SHGFI_SYSICONINDEX), 0u);
  EXPECT_EQ(SHGetFileInfoW(u"C:\\Info\\missing.txt", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info,
                           SHGFI_USEFILEATTRIBUTES | SHGFI_ATTRIBUTES),
            DWORD_PTR(TRUE));
  EXPECT_TRUE(info.dwAttributes & SFGAO_FOLDER);

  EXPECT_EQ(GetDriveTypeW(u"C:\\"), UINT(DRIVE_FIXED));
  // The root is accepted with or without its backslash, but a folder below it is not a root, even
  // though it exists on a fixed drive.
  EXPECT_EQ(GetDriveTypeW(u"C:"), UINT(DRIVE_FIXED));
  EXPECT_EQ(GetDriveTypeW(u"Q:\\"), UINT(DRIVE_NO_ROOT_DIR));
  EXPECT_EQ(GetDriveTypeW(u"C:\\Info"), UINT(DRIVE_NO_ROOT_DIR));

  // The desktop lists the drive roots as folders (and no files).
  std::vector<std::u16string> names;
  IEnumIDList* items = nullptr;
  ASSERT_EQ(desktop->EnumObjects(nullptr, SHCONTF_FOLDERS, &items), S_OK);
  // Next hands over one list at a time, owned by the caller; the loop's step frees it after the
  // body has read its name.
  for (LPITEMIDLIST item = nullptr; items->Next(1, &item, nullptr) == S_OK; CoTaskMemFree(item)) {
    STRRET name{};
    WCHAR text[MAX_PATH] = {};
    desktop->GetDisplayNameOf(item, SHGDN_INFOLDER, &name);
    StrRetToBufW(&name, item, text, MAX_PATH);
    names.push_back(text);
  }
  items->Release();
  EXPECT_NE(std::find(names.begin(), names.end(), u"C:"), names.end());
  ASSERT_EQ(desktop->EnumObjects(nullptr, SHCONTF_NONFOLDERS, &items), S_OK);
  LPITEMIDLIST none = nullptr;
  // S_FALSE on the very first call means the enumeration is empty.
  EXPECT_EQ(items->Next(1, &none, nullptr), S_FALSE);
  items->Release();

  for (LPITEMIDLIST l : {folder, file, drive}) CoTaskMemFree(l);
  desktop->Release();
}

// A file-system folder's drop target: the keys choose between moving and copying the dropped
// files, within the effects allowed; links, data without files, files that are not there and
// lists that are not folders are refused.
TEST(ShellFileInfo, FolderDropTargetsMoveOrCopyFiles) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Box", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Box\\In", nullptr));
  IShellFolder* desktop = nullptr;
  ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
  IShellFolder* box = nullptr;
  LPITEMIDLIST boxList = parsed(desktop, u"C:\\Box");
  ASSERT_EQ(desktop->BindToObject(boxList, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&box)), S_OK);
  // This list is relative to Box, not to the desktop, because GetUIObjectOf takes children of the
  // folder it is called on.
  LPITEMIDLIST in = nullptr;
  std::u16string inName = u"In";
  ASSERT_EQ(box->ParseDisplayName(nullptr, nullptr, inName.data(), nullptr, &in, nullptr), S_OK);
  LPCITEMIDLIST child = in;
  IDropTarget* target = nullptr;
  ASSERT_EQ(box->GetUIObjectOf(nullptr, 1, &child, IID_IDropTarget, nullptr, reinterpret_cast<void**>(&target)), S_OK);

  // kept says whether the source is still in Box after the drop, arrived whether the file is in
  // Box\In. In the last case a plain drag means move; with only copying allowed the answer is no
  // effect, not a fallback to copy.
  struct Case {
    const char* name;
    DWORD keys, allowed, effect;
    bool kept, arrived;
  } cases[] = {
      {"move", MK_LBUTTON, DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_MOVE, false, true},
      {"copy", MK_LBUTTON | MK_CONTROL, DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_COPY, true, true},
      {"link", MK_LBUTTON | MK_CONTROL | MK_SHIFT, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, DROPEFFECT_NONE, true, false},
      {"move not allowed", MK_LBUTTON, DROPEFFECT_COPY, DROPEFFECT_NONE, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case, since a move takes the source away.
    std::ofstream(ovw_host_path(u"C:\\Box\\a.txt")) << "a";
    auto* data = new ov_test::FileDropData(ov_test::FileDropData::wide_block({u"C:\\Box\\a.txt"}));
    // The effect goes in as what the source allows and comes out as what the target chose, so it
    // is reset before Drop.
    DWORD effect = c.allowed;
    EXPECT_EQ(target->DragEnter(data, c.keys, POINTL{0, 0}, &effect), S_OK);
    EXPECT_EQ(effect, c.effect);
    effect = c.allowed;
    // A drop happens when the button is released, so MK_LBUTTON is removed while Ctrl and Shift
    // stay. The copy case, for example, passes MK_CONTROL alone and must still copy.
    EXPECT_EQ(target->Drop(data, c.keys & ~DWORD(MK_LBUTTON), POINTL{0, 0}, &effect), S_OK);
    EXPECT_EQ(effect, c.effect);
    EXPECT_EQ(GetFileAttributesW(u"C:\\Box\\a.txt") != INVALID_FILE_ATTRIBUTES, c.kept);
    EXPECT_EQ(GetFileAttributesW(u"C:\\Box\\In\\a.txt") != INVALID_FILE_ATTRIBUTES, c.arrived);
    // Either file may be absent, so the results are ignored. A copy left in Box\In would make the
    // later cases, which expect nothing to arrive, fail.
    DeleteFileW(u"C:\\Box\\In\\a.txt");
    DeleteFileW(u"C:\\Box\\a.txt");
    data->Release();
  }
  // No files; a file that is not there.
  auto* nothing = new ov_test::FileDropData({});
  DWORD effect = DROPEFFECT_MOVE;
  // Data without files is not an error: the call succeeds and reports no effect, although a move
  // was allowed.
  EXPECT_EQ(target->DragEnter(nothing, 0, POINTL{0, 0}, &effect), S_OK);
  EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
  // Ends the drag begun by DragEnter, as no Drop follows it.
  target->DragLeave();
  nothing->Release();
  auto* missing = new ov_test::FileDropData(ov_test::FileDropData::wide_block({u"C:\\Box\\gone.txt"}));
  effect = DROPEFFECT_MOVE;
  // Drop is called here without a DragEnter before it, so the failure has to come from the data
  // passed to Drop itself.
  EXPECT_EQ(target->Drop(missing, 0, POINTL{0, 0}, &effect), E_FAIL);
  missing->Release();
  target->Release();

  // A file is no drop target here.
  std::ofstream(ovw_host_path(u"C:\\Box\\plain.txt")) << "p";
  LPITEMIDLIST plain = nullptr;
  std::u16string plainName = u"plain.txt";
  ASSERT_EQ(box->ParseDisplayName(nullptr, nullptr, plainName.data(), nullptr, &plain, nullptr), S_OK);
  child = plain;
  // target still holds the pointer released above, so the null check that follows shows that a
  // refused request clears its output.
  EXPECT_EQ(box->GetUIObjectOf(nullptr, 1, &child, IID_IDropTarget, nullptr, reinterpret_cast<void**>(&target)), E_NOINTERFACE);
  EXPECT_EQ(target, nullptr);

  for (LPITEMIDLIST l : {boxList, in, plain}) CoTaskMemFree(l);
  box->Release();
  desktop->Release();
}
