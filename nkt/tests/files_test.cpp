/*
 * Exercises the path, file, special folder and item list helpers against real files and registry
 * values. Windows paths go to the functions under test, while the put, content and set_write_time
 * helpers reach the same files through the host path, so a result is checked independently of the
 * code that produced it. Path splitting, unique names and the tree search run from tables of
 * cases. Within a test the steps build on one another: a file or registry value left by one call
 * is often the starting point of the next.
 */
#include "nkt/file_utils.h"
#include "nkt/registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::u16string str(const CNKTString& s) { return s.Wide(); }

std::string host(const std::u16string& windowsPath) { return ovw_host_path(windowsPath); }

// Creates the parent folders first and replaces the content of an existing file, so it also serves
// to overwrite one.
void put(const std::u16string& windowsPath, const std::string& content = "x") {
  fs::create_directories(fs::path(host(windowsPath)).parent_path());
  std::ofstream(host(windowsPath), std::ios::binary) << content;
}

// A file that cannot be opened reads as an empty string, so a comparison with expected text also
// proves that the file exists.
std::string content(const std::u16string& windowsPath) {
  std::ifstream in(host(windowsPath), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Moves the time back directly, so that one file can be made older than another without waiting.
void set_write_time(const std::u16string& windowsPath, int secondsAgo) {
  fs::last_write_time(host(windowsPath), fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

}  // namespace

// The extension starts at the last dot of the name, not of the whole path: "photo.final.tga" gives
// "tga", while "C:\my.dir\file" has none. A bare "C:" counts as a name with a drive and no folder,
// and null behaves like an empty path.
TEST(PathStrings, SplitsPaths) {
  struct Case {
    const WCHAR* path;
    const char16_t *name, *extension, *title, *folder, *drive;
  } cases[] = {
      {u"C:\\dir\\photo.final.tga", u"photo.final.tga", u"tga", u"photo.final", u"C:\\dir", u"C"},
      {u"readme", u"readme", u"", u"readme", u"", u""},
      {u"C:\\my.dir\\file", u"file", u"", u"file", u"C:\\my.dir", u"C"},
      {u"C:\\dir\\", u"", u"", u"", u"C:\\dir", u"C"},
      {u"C:", u"C:", u"", u"C:", u"", u"C"},
      {u"", u"", u"", u"", u"", u""},
      {nullptr, u"", u"", u"", u"", u""},
  };
  for (const Case& c : cases) {
    // A null path cannot be converted, so the label for failure messages is chosen separately.
    std::string label = c.path ? utf16_to_utf8(c.path) : "(null)";
    EXPECT_EQ(str(NKTGetFileName(c.path)), c.name) << label;
    EXPECT_EQ(str(NKTGetFileExtension(c.path)), c.extension) << label;
    EXPECT_EQ(str(NKTGetFileTitle(c.path)), c.title) << label;
    EXPECT_EQ(str(NKTGetFolder(c.path)), c.folder) << label;
    EXPECT_EQ(str(NKTGetDrive(c.path)), c.drive) << label;
  }
}

TEST(PathStrings, BackslashesAndValidNames) {
  CNKTString path(u"C:\\a\\\\");
  // One call removes one backslash, so a path that ends in two keeps the other.
  NKTRemoveTrailingBackslash(path);
  EXPECT_EQ(str(path), u"C:\\a\\");
  EXPECT_EQ(str(NKTWithoutTrailingBackslash(u"C:\\a\\")), u"C:\\a");
  CNKTString empty;
  NKTRemoveTrailingBackslash(empty);
  EXPECT_TRUE(empty.IsEmpty());

  EXPECT_FALSE(NKTIsValidFileName(u"what?"));
  EXPECT_TRUE(NKTIsValidFileName(u"under_score"));
  // Each forbidden character becomes one underscore, so the length stays the same; the dot is
  // allowed and stays. Colons and backslashes are replaced too, so this takes a bare name, not a
  // full path.
  EXPECT_EQ(str(NKTMakeValidFileName(u"a/b:c\\d*e?f\"g<h>i|j.txt")), u"a_b_c_d_e_f_g_h_i_j.txt");
  EXPECT_TRUE(NKTIsValidFileName(NKTMakeValidFileName(u"x:/y")));
  EXPECT_TRUE(NKTIsUNCPath(u"\\\\server\\share\\f"));
  EXPECT_FALSE(NKTIsUNCPath(u"C:\\f"));
}

TEST(Files, ExistenceAndUniqueNames) {
  put(u"C:\\dir\\a.txt");
  put(u"C:\\dir\\a (1).txt");
  put(u"C:\\dir\\a");
  put(u"C:\\my.dir\\file");
  EXPECT_TRUE(NKTIsExistingFile(u"C:\\dir\\a.txt"));
  // NKTFileExists accepts a pattern and is satisfied by a match.
  EXPECT_TRUE(NKTFileExists(u"C:\\dir\\*.txt"));
  EXPECT_FALSE(NKTIsExistingFile(u"C:\\dir"));
  EXPECT_TRUE(NKTDirectoryExists(u"C:\\dir"));
  EXPECT_FALSE(NKTDirectoryExists(u"C:\\dir\\a.txt"));

  struct Case {
    const WCHAR* path;
    const char16_t* unique;
  } cases[] = {
      {u"C:\\dir\\a.txt", u"C:\\dir\\a (2).txt"},
      {u"C:\\dir\\a", u"C:\\dir\\a (1)"},
      {u"C:\\dir\\free.txt", u"C:\\dir\\free.txt"},
      {u"C:\\my.dir\\file", u"C:\\my.dir\\file (1)"},
  };
  // "a (1).txt" is taken, so the number goes on to 2. For "a" the number 1 is free, because "a
  // (1).txt" is a different name. The dot in "my.dir" belongs to the folder, so the number goes to
  // the end of the path.
  for (const Case& c : cases) EXPECT_EQ(str(NKTMakeUniqueFileName(c.path)), c.unique);
}

TEST(Files, FindsFilesInATreeDownToItsDepth) {
  put(u"C:\\lib\\photo.png");
  put(u"C:\\lib\\one\\first.txt");
  put(u"C:\\lib\\one\\two\\deep.txt");
  put(u"C:\\lib\\.hidden\\secret.txt");
  CNKTSemicolonDelimitedString alternatives(u"bmp;png");
  struct Case {
    const WCHAR* name;
    CNKTDelimitedString* alternatives;
    int depth;
    const char16_t* found;  // null: not found
  } cases[] = {
      {u"photo.png", nullptr, 0, u"C:\\lib\\photo.png"},
      {u"photo.tga", &alternatives, 0, u"C:\\lib\\photo.png"},
      {u"photo.tga", nullptr, 3, nullptr},
      {u"first.txt", nullptr, 0, nullptr},
      {u"first.txt", nullptr, 1, u"C:\\lib\\one\\first.txt"},
      {u"deep.txt", nullptr, 1, nullptr},
      {u"deep.txt", nullptr, 2, u"C:\\lib\\one\\two\\deep.txt"},
      {u"secret.txt", nullptr, 5, nullptr},
      {u"photo.png", nullptr, -1, nullptr},
  };
  for (const Case& c : cases) {
    CNKTString found;
    // Depth counts the levels below the start: 0 searches "lib" alone, 1 adds "one", 2 adds "two",
    // and -1 searches nothing. The alternatives are extensions tried on the same title, which
    // turns photo.tga into photo.png. The folder ".hidden" is skipped even at depth 5.
    bool ok = NKTFindFileInTree(u"C:\\lib", c.name, found, c.alternatives, c.depth);
    EXPECT_EQ(ok, c.found != nullptr) << utf16_to_utf8(c.name) << " depth " << c.depth;
    // The output path is compared only on success; what it holds after a failed search is left
    // open.
    if (c.found) EXPECT_EQ(str(found), c.found);
  }
}

TEST(Files, CreatesFolderChains) {
  fs::create_directories(host(u"C:\\a"));
  // Two levels are missing here and both are made. The same call fails the second time, so FALSE
  // may also mean that the folder was already there.
  EXPECT_TRUE(NKTCreateFolderPath(u"C:\\a\\b\\c"));
  EXPECT_TRUE(fs::is_directory(host(u"C:\\a\\b\\c")));
  EXPECT_FALSE(NKTCreateFolderPath(u"C:\\a\\b\\c"));
  EXPECT_FALSE(NKTCreateFolderPath(u""));
  EXPECT_FALSE(NKTCreateFolderPath(nullptr));
  put(u"C:\\a\\file");
  EXPECT_FALSE(NKTCreateFolderPath(u"C:\\a\\file\\sub"));  // a parent that is a file
}

TEST(Files, CopiesOnlyWhenNewer) {
  put(u"C:\\c\\src.txt", "new");
  EXPECT_FALSE(NKTCopyFileIfNewer(u"C:\\c\\none.txt", u"C:\\c\\dst.txt"));
  EXPECT_TRUE(NKTCopyFileIfNewer(u"C:\\c\\src.txt", u"C:\\c\\dst.txt"));  // no destination yet
  EXPECT_EQ(content(u"C:\\c\\dst.txt"), "new");

  // The times are made equal by hand, so the check does not depend on the time the copy gave its
  // destination. Equal is not newer, and nothing is copied.
  fs::last_write_time(host(u"C:\\c\\dst.txt"), fs::last_write_time(host(u"C:\\c\\src.txt")));
  EXPECT_FALSE(NKTCopyFileIfNewer(u"C:\\c\\src.txt", u"C:\\c\\dst.txt"));  // same time

  put(u"C:\\c\\dst.txt", "old");
  set_write_time(u"C:\\c\\dst.txt", 100);
  EXPECT_TRUE(NKTCopyFileIfNewer(u"C:\\c\\src.txt", u"C:\\c\\dst.txt"));
  EXPECT_EQ(content(u"C:\\c\\dst.txt"), "new");

  // A copy that cannot be made is not reported as made.
  EXPECT_FALSE(NKTCopyFileIfNewer(u"C:\\c\\src.txt", u"C:\\c\\missing folder\\dst.txt"));
}

TEST(Files, TemporaryFile) {
  CNKTString path;
  ASSERT_TRUE(NKTGetTempFileName(path));
  EXPECT_TRUE(NKTGetFileName(path).StartsWithNoCase(u"nkt"));
  EXPECT_TRUE(fs::is_regular_file(host(path.Wide())));
  EXPECT_EQ(fs::file_size(host(path.Wide())), 0u);
  // The first call left an empty file behind, which reserves its name, so the second call has to
  // come up with another.
  CNKTString second;
  ASSERT_TRUE(NKTGetTempFileName(second));
  EXPECT_NE(str(path), str(second));
}

TEST(Files, ShellCopyMoveAndDelete) {
  put(u"C:\\s\\f.txt", "F");
  // The folder C:\t does not exist yet, so the copy has to create it as well as give the file its
  // new name.
  EXPECT_TRUE(NKTCopyFileShell(u"C:\\s\\f.txt", u"C:\\t\\g.txt", nullptr));
  EXPECT_EQ(content(u"C:\\t\\g.txt"), "F");
  EXPECT_TRUE(NKTMoveFileShell(u"C:\\t\\g.txt", u"C:\\s", nullptr));  // into the folder
  EXPECT_EQ(content(u"C:\\s\\g.txt"), "F");
  EXPECT_FALSE(fs::exists(host(u"C:\\t\\g.txt")));

  SetFileAttributesW(u"C:\\s\\g.txt", FILE_ATTRIBUTE_READONLY);
  // The read-only attribute set just before does not stop the deletion.
  EXPECT_TRUE(NKTDeleteFile(u"C:\\s\\g.txt"));
  EXPECT_FALSE(fs::exists(host(u"C:\\s\\g.txt")));

  // Folders and missing files are refused, and so are paths the shell's buffers cannot hold.
  EXPECT_FALSE(NKTDeleteFileShell(u"C:\\s", nullptr));
  EXPECT_TRUE(fs::exists(host(u"C:\\s\\f.txt")));
  EXPECT_FALSE(NKTCopyFileShell(u"C:\\s\\none.txt", u"C:\\t", nullptr));
  // The folder alone has 3 + 130 + 1 + 130 = 264 characters, more than the 260 of MAX_PATH, so any
  // file in it is out of reach for the shell helpers.
  std::u16string longFolder = u"C:\\" + std::u16string(130, u'L') + u"\\" + std::u16string(130, u'M');
  put(longFolder + u"\\long.txt", "long");
  EXPECT_FALSE(NKTCopyFileShell(u"C:\\s\\f.txt", (longFolder + u"\\copy.txt").c_str(), nullptr));
  EXPECT_FALSE(NKTDeleteFileShell((longFolder + u"\\long.txt").c_str(), nullptr));
  EXPECT_TRUE(fs::exists(host(longFolder + u"\\long.txt")));
}

TEST(Files, WritableFoldersAndAccess) {
  put(u"C:\\w\\file.txt");
  // A folder that does not exist counts as read-only, since nothing can be written there. The
  // check works by writing a file, which must be gone again afterwards.
  EXPECT_TRUE(NKTIsFolderReadOnly(u"C:\\nowhere"));
  EXPECT_FALSE(NKTIsFolderReadOnly(u"C:\\w\\"));
  EXPECT_FALSE(fs::exists(host(u"C:\\w\\NKT_test_write_file_name.testingtesting")));

  // The flag asks about writing: a read-only file is denied with true and not with false. A
  // missing file is not denied.
  EXPECT_FALSE(NKTIsAccessDenied(u"C:\\w\\none.txt", false));
  EXPECT_FALSE(NKTIsAccessDenied(u"C:\\w\\file.txt", true));
  ASSERT_TRUE(SetFileAttributesW(u"C:\\w\\file.txt", FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(NKTIsAccessDenied(u"C:\\w\\file.txt", true));
  EXPECT_FALSE(NKTIsAccessDenied(u"C:\\w\\file.txt", false));
  EXPECT_TRUE(NKTClearReadOnly(u"C:\\w\\file.txt"));
  EXPECT_FALSE(NKTIsAccessDenied(u"C:\\w\\file.txt", true));
  // A file that another open holds is busy, not denied: its caller may try again.
  HANDLE holder = CreateFileW(u"C:\\w\\file.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(NKTIsAccessDenied(u"C:\\w\\file.txt", false));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  CloseHandle(holder);
}

TEST(SpecialFolders, ReadFromTheRegistry) {
  // One unit more than MAX_PATH leaves room for a mark behind the part the function may write.
  WCHAR buffer[MAX_PATH + 1];
  u16cpy(buffer, u"untouched");
  EXPECT_FALSE(NKTGetSpecialFolderPath(nullptr, buffer, CSIDL_PERSONAL, false));  // the plain shell id
  // This has to run before the loop below. The same id succeeds there, because the shell call made
  // just before it puts the value in the registry.
  EXPECT_FALSE(NKTGetSpecialFolderPath(nullptr, buffer, NKT_FOLDER_PROGRAM_FILES_COMMON, false));
  EXPECT_EQ(std::u16string(buffer), u"untouched");

  // All users' application data has a fallback of its own.
  EXPECT_TRUE(NKTGetSpecialFolderPath(nullptr, buffer, NKT_FOLDER_COMMON_APPDATA, false));
  EXPECT_EQ(std::u16string(buffer), u"C:\\Windows\\Profiles\\All Users\\Application Data");

  // What the shell keeps in the registry is what the library reads.
  struct Case {
    int nktId;
    int shellId;
  } cases[] = {{NKT_FOLDER_PERSONAL, CSIDL_PERSONAL},
               {NKT_FOLDER_DESKTOPDIRECTORY, CSIDL_DESKTOPDIRECTORY},
               {NKT_FOLDER_COMMON_APPDATA, CSIDL_COMMON_APPDATA},
               {NKT_FOLDER_PROGRAM_FILES_COMMON, CSIDL_PROGRAM_FILES_COMMON}};
  for (const Case& c : cases) {
    WCHAR shell[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathW(nullptr, c.shellId, nullptr, SHGFP_TYPE_CURRENT, shell), S_OK);
    ASSERT_TRUE(NKTGetSpecialFolderPath(nullptr, buffer, c.nktId, false)) << c.nktId;
    EXPECT_EQ(std::u16string(buffer), std::u16string(shell));
  }

  // A value longer than the buffer is cut and terminated.
  std::u16string longValue(300, u'p');
  CNKTRegistry().WriteString(HKEY_CURRENT_USER,
                             u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", u"Personal",
                             longValue.c_str());
  buffer[MAX_PATH] = u'!';
  EXPECT_TRUE(NKTGetSpecialFolderPath(nullptr, buffer, NKT_FOLDER_PERSONAL, false));
  // Of the 300 characters, 259 are kept and the terminator takes index 259; the mark at index 260
  // is untouched.
  EXPECT_EQ(u16len(buffer), size_t(MAX_PATH - 1));
  EXPECT_EQ(buffer[MAX_PATH], u'!');
}

TEST(PidlMgr, CopiesPartsOfLists) {
  CNKTPidlMgr mgr;
  LPITEMIDLIST system = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_SYSTEM, &system), S_OK);  // C:\ Windows System32
  EXPECT_EQ(mgr.GetCount(system), 3);
  EXPECT_EQ(mgr.GetCount(nullptr), 0);
  EXPECT_EQ(mgr.GetSize(nullptr), 0u);
  EXPECT_EQ(mgr.GetNextItem(nullptr), nullptr);

  WCHAR path[MAX_PATH];
  LPITEMIDLIST parent = mgr.CopyParent(system);
  ASSERT_TRUE(SHGetPathFromIDListW(parent, path));
  EXPECT_EQ(std::u16string(path), u"C:\\Windows");

  // Items count from 0, so 1 is the middle one of three. Index 3 and -1 lie outside the list and
  // give null, and so does the parent of a list with a single item.
  LPITEMIDLIST second = mgr.CopyItem(system, 1);
  EXPECT_EQ(mgr.GetCount(second), 1);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(second->mkid.abID)), u"Windows");
  EXPECT_EQ(mgr.CopyItem(system, 3), nullptr);
  EXPECT_EQ(mgr.CopyItem(system, -1), nullptr);
  EXPECT_EQ(mgr.CopyParent(second), nullptr);

  // Putting the last item back behind the parent must rebuild the original list byte for byte,
  // terminator included.
  LPITEMIDLIST joined = mgr.Concatenate(parent, mgr.GetLastItem(system));
  EXPECT_EQ(mgr.GetSize(joined), mgr.GetSize(system));
  EXPECT_EQ(std::memcmp(joined, system, mgr.GetSize(system)), 0);

  LPITEMIDLIST desktop = mgr.GetDesktopPidl();
  // Two bytes are just the terminator: the desktop is the empty list, and null is treated as the
  // desktop too.
  EXPECT_EQ(mgr.GetSize(desktop), 2u);
  EXPECT_TRUE(mgr.IsDesktop(desktop));
  EXPECT_TRUE(mgr.IsDesktop(nullptr));
  EXPECT_FALSE(mgr.IsDesktop(system));
  // Each list made here is a separate allocation and is deleted once. The pointer from GetLastItem
  // is not among them.
  for (LPITEMIDLIST l : {system, parent, second, joined, desktop}) mgr.Delete(l);
  mgr.Delete(nullptr);
}
