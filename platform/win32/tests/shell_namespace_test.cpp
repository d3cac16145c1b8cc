// The shell's folder objects, item names and the folder-browse dialog over the path mapping.
#include "win32/files.h"
#include "win32/paths.h"
#include "win32/registry.h"
#include "win32/shlobj.h"
#include "win32/text.h"
#include "win32/user.h"
#include "win32/user_script.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Parent folders are made first because a stream can't create them. The temporary stream closes at
// the end of its statement, so the file is complete when the shell looks at it.
void put(const std::u16string& windowsPath, const std::string& content) {
  fs::create_directories(fs::path(ovw_host_path(windowsPath)).parent_path());
  std::ofstream(ovw_host_path(windowsPath), std::ios::binary) << content;
}

// Releasing in the destructor covers tests that leave early, since a failed ASSERT returns from
// the test body at once.
struct Desktop {
  Desktop() { EXPECT_EQ(SHGetDesktopFolder(&folder), S_OK); }
  ~Desktop() { folder->Release(); }
  IShellFolder* folder = nullptr;
};

// Gives back an item list relative to the folder asked, which the caller frees with ILFree, or
// null when parsing fails. The error code goes to result if the caller wants it.
LPITEMIDLIST parse(IShellFolder* folder, const std::u16string& name, HRESULT* result = nullptr,
                   ULONG* attributes = nullptr) {
  // ParseDisplayName takes a writable string, so the constant name is copied first.
  std::u16string text = name;
  LPITEMIDLIST list = nullptr;
  const HRESULT hr = folder->ParseDisplayName(nullptr, nullptr, text.data(), nullptr, &list, attributes);
  if (result) *result = hr;
  return list;
}

// A failure turns into the text "<failed>", which shows up in the comparison at the caller.
// Nothing is freed here because StrRetToBufW frees the string a folder may have allocated.
std::u16string display_name(IShellFolder* folder, LPCITEMIDLIST item, DWORD flags) {
  STRRET name;
  if (FAILED(folder->GetDisplayNameOf(item, flags, &name))) return u"<failed>";
  WCHAR buffer[MAX_PATH];
  EXPECT_EQ(StrRetToBufW(&name, item, buffer, MAX_PATH), S_OK);
  return buffer;
}

}  // namespace

TEST(ShellNamespace, PathsParseToOneItemAPathElementAndNameThemselvesBack) {
  put(u"C:\\Work\\Plans\\tower.dwg", "x");
  Desktop desktop;
  // The lower-case drive and the forward slash are deliberate: the names read back below must have
  // "C:\" in their place.
  LPITEMIDLIST list = parse(desktop.folder, u"c:/Work\\Plans\\tower.dwg");
  ASSERT_NE(list, nullptr);
  int items = 0;
  // The list ends in an item of size 0, which is visited but not counted, and ILGetNext gives null
  // after it. Five steps therefore give a count of 4.
  for (LPCITEMIDLIST p = list; p; p = ILGetNext(p)) items += p->mkid.cb != 0;
  EXPECT_EQ(items, 4);  // "C:\", Work, Plans, tower.dwg
  EXPECT_EQ(display_name(desktop.folder, list, SHGDN_FORPARSING), u"C:\\Work\\Plans\\tower.dwg");
  EXPECT_EQ(display_name(desktop.folder, list, SHGDN_NORMAL), u"tower.dwg");
  WCHAR path[MAX_PATH];
  ASSERT_TRUE(SHGetPathFromIDListW(list, path));
  EXPECT_EQ(std::u16string(path), u"C:\\Work\\Plans\\tower.dwg");
  ILFree(list);

  LPITEMIDLIST drive = parse(desktop.folder, u"C:\\");
  ASSERT_NE(drive, nullptr);
  // The drive's item holds "C:\", but its display name drops the backslash.
  EXPECT_EQ(display_name(desktop.folder, drive, SHGDN_NORMAL), u"C:");
  ILFree(drive);

  HRESULT hr = S_OK;
  EXPECT_EQ(parse(desktop.folder, u"C:\\Work\\missing.dwg", &hr), nullptr);
  EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(parse(desktop.folder, u"Work\\Plans", &hr), nullptr);  // the desktop wants a whole path
  EXPECT_EQ(hr, E_INVALIDARG);
}

TEST(ShellNamespace, FoldersBindBelowAndTellAttributes) {
  put(u"C:\\Work\\Plans\\tower.dwg", "x");
  // The read-only flag is what the attribute checks on the file look for below.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Work\\Plans\\tower.dwg", FILE_ATTRIBUTE_READONLY));
  Desktop desktop;
  LPITEMIDLIST work = parse(desktop.folder, u"C:\\Work");
  ASSERT_NE(work, nullptr);
  IShellFolder* folder = nullptr;
  ASSERT_EQ(desktop.folder->BindToObject(work, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder)), S_OK);

  // These lists start below C:\Work, so they mean something only to this folder object and not to
  // the desktop.
  LPITEMIDLIST plans = parse(folder, u"Plans");
  LPITEMIDLIST tower = parse(folder, u"Plans\\tower.dwg");
  ASSERT_NE(plans, nullptr);
  ASSERT_NE(tower, nullptr);
  // The item holds only the part below Work, and the folder puts its own path in front. With
  // SHGDN_INFOLDER added, just the last name is left.
  EXPECT_EQ(display_name(folder, tower, SHGDN_FORPARSING), u"C:\\Work\\Plans\\tower.dwg");
  EXPECT_EQ(display_name(folder, tower, SHGDN_FORPARSING | SHGDN_INFOLDER), u"tower.dwg");

  // The mask goes both ways: in go the attributes asked about, out come those that hold. It must
  // be set again before each call, or the last answer would narrow the next question.
  SFGAOF asked = ~SFGAOF(0);
  LPCITEMIDLIST one[] = {plans};
  ASSERT_EQ(folder->GetAttributesOf(1, one, &asked), S_OK);
  // SFGAO_HASSUBFOLDER must drop out because Plans holds a file and no folder.
  EXPECT_EQ(asked & (SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_STREAM | SFGAO_HASSUBFOLDER), SFGAO_FOLDER | SFGAO_FILESYSTEM);
  asked = SFGAO_FOLDER | SFGAO_READONLY | SFGAO_STREAM;
  LPCITEMIDLIST file[] = {tower};
  ASSERT_EQ(folder->GetAttributesOf(1, file, &asked), S_OK);
  // The whole mask can be compared here since only three bits were asked for, and nothing beyond
  // them may be added.
  EXPECT_EQ(asked, SFGAO_READONLY | SFGAO_STREAM);
  // Only what both have.
  asked = ~SFGAOF(0);
  LPCITEMIDLIST both[] = {plans, tower};
  ASSERT_EQ(folder->GetAttributesOf(2, both, &asked), S_OK);
  // Plans alone is a folder and the file alone is a stream, so just the file-system bit is common
  // to both.
  EXPECT_EQ(asked & (SFGAO_FOLDER | SFGAO_STREAM | SFGAO_FILESYSTEM), SFGAO_FILESYSTEM);

  IShellFolder* notAFolder = nullptr;
  EXPECT_TRUE(FAILED(folder->BindToObject(tower, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&notAFolder))));
  EXPECT_EQ(notAFolder, nullptr);
  // Plans can be bound to, so this failure comes from the interface asked for and not from the
  // item.
  EXPECT_EQ(folder->BindToObject(plans, nullptr, IID_IMalloc, reinterpret_cast<void**>(&notAFolder)), E_NOINTERFACE);
  folder->Release();
  ILFree(work);
  ILFree(plans);
  ILFree(tower);
}

TEST(ShellNamespace, StrRetOfEachKindFillsBothBuffers) {
  // An item id with an ANSI name inside it, as a folder answers with STRRET_OFFSET.
  BYTE item[16] = {};
  // The item's size field is 12: two bytes for the field, two unused, and eight that hold the
  // five-byte name. The zeros after it end the list.
  const USHORT cb = 12;
  std::memcpy(item, &cb, sizeof cb);
  std::memcpy(item + 4, "caf\xE9", 5);
  for (UINT kind : {UINT(STRRET_WSTR), UINT(STRRET_OFFSET), UINT(STRRET_CSTR)}) {
    SCOPED_TRACE(kind);
    for (bool ansi : {false, true}) {
      STRRET name{};
      name.uType = kind;
      if (kind == STRRET_WSTR) {
        // StrRetToBuf frees this string, so it must come from the task allocator. Five units are
        // four letters and the terminator.
        name.pOleStr = static_cast<LPWSTR>(CoTaskMemAlloc(5 * sizeof(WCHAR)));
        std::memcpy(name.pOleStr, u"caf\u00E9", 5 * sizeof(WCHAR));
      } else if (kind == STRRET_OFFSET) {
        // The offset counts from the start of the item, size field included, so 4 points at the
        // name copied in above.
        name.uOffset = 4;
      } else {
        std::strcpy(name.cStr, "caf\xE9");
      }
      const auto* list = reinterpret_cast<LPCITEMIDLIST>(item);
      if (ansi) {
        char buffer[4];  // too short: cut and terminated
        ASSERT_EQ(StrRetToBufA(&name, list, buffer, sizeof buffer), S_OK);
        EXPECT_STREQ(buffer, "caf");
        char whole[MAX_PATH];
        if (kind == STRRET_WSTR) {  // the text was freed by the first call: make it again
          name.uType = STRRET_WSTR;
          name.pOleStr = static_cast<LPWSTR>(CoTaskMemAlloc(5 * sizeof(WCHAR)));
          std::memcpy(name.pOleStr, u"caf\u00E9", 5 * sizeof(WCHAR));
        }
        ASSERT_EQ(StrRetToBufA(&name, list, whole, MAX_PATH), S_OK);
        EXPECT_STREQ(whole, "caf\xE9");
      } else {
        WCHAR buffer[MAX_PATH];
        ASSERT_EQ(StrRetToBufW(&name, list, buffer, MAX_PATH), S_OK);
        EXPECT_EQ(std::u16string(buffer), u"caf\u00E9");
      }
      // The other two kinds keep their text inside the structure or the item and have nothing to
      // free, which is why they can be converted twice above.
      if (kind == STRRET_WSTR) EXPECT_EQ(name.pOleStr, nullptr);  // freed, not left dangling
    }
  }
  STRRET bad{};
  // 7 is none of the three kinds. It must be refused before the list is used, as that is null
  // here.
  bad.uType = 7;
  WCHAR buffer[8];
  EXPECT_EQ(StrRetToBufW(&bad, nullptr, buffer, 8), E_FAIL);
}

namespace {

int select_on_start(HWND dialog, UINT message, LPARAM, LPARAM data) {
  // The initial folder can be set only once the dialog exists, which this message tells. TRUE says
  // that data is a path string and not an item list.
  if (message == BFFM_INITIALIZED) SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, data);
  return 0;
}

// The caller frees the list returned, which is null when no folder is chosen. displayName needs
// room for MAX_PATH characters, as the dialog gets no length for it.
LPITEMIDLIST browse(const WCHAR* initial, WCHAR* displayName) {
  BROWSEINFOW info{};
  info.pszDisplayName = displayName;
  info.lpszTitle = u"Pick";
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  info.lpfn = select_on_start;
  // The path travels as lParam and reaches select_on_start as data, so the string must live until
  // the dialog closes.
  info.lParam = reinterpret_cast<LPARAM>(initial);
  return SHBrowseForFolderW(&info);
}

}  // namespace

TEST(ShellNamespace, BrowseReturnsTheScriptedOrTheSelectedFolder) {
  put(u"C:\\Work\\Plans\\tower.dwg", "x");
  const struct {
    int answer;  // 0 none, 1 cancel, 2 the path, 3 OK on the selection
    const WCHAR* path;
    const WCHAR* chosen;  // null: cancelled
  } cases[] = {
      {0, u"", nullptr},
      {1, u"", nullptr},
      {2, u"C:\\Work\\Plans", u"C:\\Work\\Plans"},
      {3, u"", u"C:\\Work"},
      {2, u"C:\\Work\\Plans\\tower.dwg", nullptr},  // a file is no folder
      {2, u"C:\\Nowhere", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // Drops any answer left by the row before, so that the row with answer 0 really runs without
    // one.
    ovw::script_clear();
    if (c.answer == 1) ovw::script_file_cancel();
    // Row 3 queues an empty path, which means OK on the present selection. The result is then
    // C:\Work, the folder select_on_start picked.
    if (c.answer >= 2) ovw::script_file_answer(c.path);
    WCHAR display[MAX_PATH] = u"unchanged";
    LPITEMIDLIST list = browse(u"C:\\Work", display);
    if (!c.chosen) {
      EXPECT_EQ(list, nullptr);
      continue;
    }
    ASSERT_NE(list, nullptr);
    WCHAR path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDListW(list, path));
    EXPECT_EQ(std::u16string(path), c.chosen);
    // The display name is the last part of the path: in "C:\Work\Plans" the last backslash is at
    // 7, so the text from 8 on is "Plans".
    EXPECT_EQ(std::u16string(display), std::u16string(c.chosen).substr(std::u16string(c.chosen).rfind(u'\\') + 1));
    CoTaskMemFree(list);
  }
}

// "::{CLSID}" names: the computer folder holds the drives; another junction is there only when
// its class is registered.
TEST(ShellNamespace, JunctionParseNames) {
  IShellFolder* desktop = nullptr;
  ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
  // The names are arrays and not pointers to literals because ParseDisplayName takes writable
  // text.
  WCHAR computerName[] = u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";
  WCHAR junctionName[] = u"::{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
  LPITEMIDLIST computer = nullptr, junction = nullptr;
  ASSERT_EQ(desktop->ParseDisplayName(nullptr, nullptr, computerName, nullptr, &computer, nullptr), S_OK);
  IShellFolder* folder = nullptr;
  ASSERT_EQ(desktop->BindToObject(computer, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder)), S_OK);
  // This has to run before the key is created below: the same name fails now and parses once its
  // class is registered.
  EXPECT_NE(folder->ParseDisplayName(nullptr, nullptr, junctionName, nullptr, &junction, nullptr), S_OK);
  EXPECT_EQ(junction, nullptr);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"CLSID\\{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}", 0, nullptr, 0, KEY_WRITE,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The key's existence is enough. No value is written to it.
  RegCloseKey(key);
  ASSERT_EQ(folder->ParseDisplayName(nullptr, nullptr, junctionName, nullptr, &junction, nullptr), S_OK);
  // The junction was parsed by the computer folder, so its list starts there. Joining the two
  // gives a list the desktop can name.
  LPITEMIDLIST both = ILCombine(computer, junction);
  STRRET name{};
  ASSERT_EQ(desktop->GetDisplayNameOf(both, SHGDN_FORPARSING, &name), S_OK);
  WCHAR text[MAX_PATH];
  StrRetToBufW(&name, both, text, MAX_PATH);
  EXPECT_EQ(std::u16string(text), std::u16string(computerName) + u"\\" + junctionName);
  // A junction has a parsing name but no place in the file system, so there is no path to give.
  EXPECT_FALSE(SHGetPathFromIDListW(both, text));
  // A drive through the computer folder is the file system's.
  CreateDirectoryW(u"C:\\junctiontest", nullptr);
  WCHAR throughComputer[] = u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\C:\\junctiontest";
  LPITEMIDLIST drivePath = nullptr;
  ASSERT_EQ(desktop->ParseDisplayName(nullptr, nullptr, throughComputer, nullptr, &drivePath, nullptr), S_OK);
  ASSERT_TRUE(SHGetPathFromIDListW(drivePath, text));
  // The computer's part is gone from the path, so this list leads to the same place as one parsed
  // from C:\junctiontest directly.
  EXPECT_EQ(std::u16string(text), u"C:\\junctiontest");
  for (LPITEMIDLIST l : {computer, junction, both, drivePath}) ILFree(l);
  folder->Release();
  desktop->Release();
}

namespace {
// Names are sorted so that the tests don't depend on the order of enumeration. Sorting goes by
// character code, which puts "Sub" before "a.txt". Each item is freed once its name is taken.
std::vector<std::u16string> listed(IShellFolder* folder, SHCONTF flags) {
  std::vector<std::u16string> names;
  IEnumIDList* items = nullptr;
  if (FAILED(folder->EnumObjects(nullptr, flags, &items))) return {u"<failed>"};
  LPITEMIDLIST item = nullptr;
  while (items->Next(1, &item, nullptr) == S_OK) {
    names.push_back(display_name(folder, item, SHGDN_NORMAL));
    ILFree(item);
  }
  items->Release();
  std::sort(names.begin(), names.end());
  return names;
}
}  // namespace

TEST(ShellNamespace, FileSystemFoldersListCompareAndRenameTheirChildren) {
  put(u"C:\\Lists\\b.txt", "x");
  put(u"C:\\Lists\\a.txt", "x");
  put(u"C:\\Lists\\Sub\\c.txt", "x");
  Desktop desktop;
  LPITEMIDLIST where = parse(desktop.folder, u"C:\\Lists");
  IShellFolder* folder = nullptr;
  ASSERT_EQ(desktop.folder->BindToObject(where, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder)), S_OK);
  using Names = std::vector<std::u16string>;
  EXPECT_EQ(listed(folder, SHCONTF_FOLDERS), Names{u"Sub"});
  EXPECT_EQ(listed(folder, SHCONTF_NONFOLDERS), (Names{u"a.txt", u"b.txt"}));
  EXPECT_EQ(listed(folder, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS), (Names{u"Sub", u"a.txt", u"b.txt"}));

  // The cursor: Skip past the end answers S_FALSE; Next then gives nothing.
  IEnumIDList* items = nullptr;
  ASSERT_EQ(folder->EnumObjects(nullptr, SHCONTF_NONFOLDERS, &items), S_OK);
  EXPECT_EQ(items->Skip(1), S_OK);
  EXPECT_EQ(items->Skip(1), S_FALSE);
  LPITEMIDLIST none = nullptr;
  // Starts at 7 so that the 0 expected below proves the count was written even though nothing was
  // fetched.
  ULONG fetched = 7;
  EXPECT_EQ(items->Next(1, &none, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(items->Reset(), S_OK);
  LPITEMIDLIST two[2] = {};
  // The refused call must not move the cursor: the next one still gets both files.
  EXPECT_EQ(items->Next(2, two, nullptr), E_INVALIDARG);  // more than one needs the count back
  EXPECT_EQ(items->Next(2, two, &fetched), S_OK);
  EXPECT_EQ(fetched, 2u);
  // A folder sorts before a file whatever the names; files by name.
  LPITEMIDLIST sub = parse(folder, u"Sub"), a = parse(folder, u"a.txt");
  // The order is in the low 16 bits of the HRESULT as a signed number, so 0xFFFF has to be
  // narrowed to short to read as -1.
  EXPECT_EQ(short(HRESULT_CODE(folder->CompareIDs(0, sub, a))), -1);
  EXPECT_EQ(short(HRESULT_CODE(folder->CompareIDs(0, a, sub))), 1);
  EXPECT_EQ(short(HRESULT_CODE(folder->CompareIDs(0, a, a))), 0);
  for (LPITEMIDLIST p : {two[0], two[1]}) ILFree(p);
  items->Release();

  LPITEMIDLIST renamed = nullptr;
  // The file on disk is renamed and a new item comes back. The old item still carries the old
  // name, and both have to be freed.
  ASSERT_EQ(folder->SetNameOf(nullptr, a, u"z.txt", SHGDN_INFOLDER, &renamed), S_OK);
  EXPECT_EQ(display_name(folder, renamed, SHGDN_NORMAL), u"z.txt");
  EXPECT_EQ(GetFileAttributesW(u"C:\\Lists\\a.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesW(u"C:\\Lists\\z.txt"), INVALID_FILE_ATTRIBUTES);
  // The new name must be a plain name: one with a path in it would move the file out of its
  // folder.
  EXPECT_EQ(folder->SetNameOf(nullptr, renamed, u"..\\out.txt", 0, nullptr), E_INVALIDARG);
  for (LPITEMIDLIST p : {sub, a, renamed, where}) ILFree(p);
  folder->Release();
}

TEST(ShellNamespace, BindContextsCarryTheirOptions) {
  IBindCtx* context = nullptr;
  ASSERT_EQ(CreateBindCtx(0, &context), S_OK);
  // The first field is the structure's size and must be set before the call, which refuses one
  // that is too small, as the last check shows.
  BIND_OPTS options{sizeof(BIND_OPTS), 0, 0, 0};
  ASSERT_EQ(context->GetBindOptions(&options), S_OK);
  // 2 is STGM_READWRITE, the mode a new context starts with.
  EXPECT_EQ(options.grfMode, 2u);
  options.grfMode = STGM_CREATE;
  ASSERT_EQ(context->SetBindOptions(&options), S_OK);
  BIND_OPTS back{sizeof(BIND_OPTS), 0, 0, 0};
  context->GetBindOptions(&back);
  EXPECT_EQ(back.grfMode, DWORD(STGM_CREATE));
  BIND_OPTS small{4, 0, 0, 0};
  EXPECT_EQ(context->GetBindOptions(&small), E_INVALIDARG);
  context->Release();
}
