// The shell's file operations, special folders and item-ID lists.
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/messagebox.h"
#include "win32/paths.h"
#include "win32/registry.h"
#include "win32/shell.h"
#include "win32/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string host(const std::u16string& windowsPath) { return ovw_host_path(windowsPath); }

void put(const std::u16string& windowsPath, const std::string& content) {
  fs::create_directories(fs::path(host(windowsPath)).parent_path());
  std::ofstream(host(windowsPath), std::ios::binary) << content;
}

// A missing file reads as an empty string, so a test that cares about the difference has to check
// that the file exists.
std::string content(const std::u16string& windowsPath) {
  std::ifstream in(host(windowsPath), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file under a folder, relative to it, with its content ("a/b=text").
std::set<std::string> tree(const std::u16string& folder) {
  std::set<std::string> out;
  // A missing folder counts as empty, which lets the row that deletes all of C:\src expect an
  // empty set.
  if (!fs::exists(host(folder))) return out;
  for (auto& e : fs::recursive_directory_iterator(host(folder))) {
    // The generic form uses forward slashes whatever the host, so the expected texts can be
    // written one way.
    std::string rel = fs::relative(e.path(), host(folder)).generic_string();
    if (e.is_directory()) {
      // The trailing slash marks a folder, so an empty folder still shows up and can't be mistaken
      // for a file.
      out.insert(rel + "/");
    } else {
      std::ifstream in(e.path(), std::ios::binary);
      out.insert(rel + "=" + std::string(std::istreambuf_iterator<char>(in), {}));
    }
  }
  return out;
}

int run(UINT function, const std::u16string& from, const std::u16string& to, WORD flags,
        BOOL* aborted = nullptr) {
  // The call takes a list of names, each ended by a null and the whole by one more. The null added
  // here ends the name, and the string's own terminator ends the list.
  std::u16string fromList = from + u'\0';
  std::u16string toList = to + u'\0';
  SHFILEOPSTRUCTW op{};
  op.wFunc = function;
  op.pFrom = fromList.c_str();
  // An empty target stands for none, as a delete has none, and is passed as a null pointer.
  op.pTo = to.empty() ? nullptr : toList.c_str();
  op.fFlags = flags;
  int r = SHFileOperationW(&op);
  if (aborted) *aborted = op.fAnyOperationsAborted;
  return r;
}

// With these flags the operation runs without progress, without asking before it replaces or
// deletes, and without asking before it makes a missing target folder.
const WORD kQuiet = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR;

class ShellOperations : public ::testing::Test {
 protected:
  // Also called by hand before each row of the table test, since rows move or delete the source.
  // Writing over files that are still there is harmless, as put replaces their content.
  void SetUp() override {
    put(u"C:\\src\\a.txt", "A");
    put(u"C:\\src\\b.dat", "B");
    put(u"C:\\src\\sub\\c.txt", "C");
  }
  const std::set<std::string> source_tree{"a.txt=A", "b.dat=B", "sub/", "sub/c.txt=C"};
};

}  // namespace

TEST_F(ShellOperations, CopiesMovesAndDeletesFilesAndTrees) {
  fs::create_directories(host(u"C:\\existing"));
  struct Case {
    UINT function;
    const char16_t* from;
    const char16_t* to;
    const char16_t* checked;  // the folder whose files are compared
    std::set<std::string> want;
    // Looked at only for copies and moves of a plain name. Deletes are judged by the tree that is
    // left.
    bool sourceKept;
  } cases[] = {
      {FO_COPY, u"C:\\src\\a.txt", u"C:\\out\\renamed.txt", u"C:\\out", {"renamed.txt=A"}, true},
      {FO_COPY, u"C:\\src\\a.txt", u"C:\\existing", u"C:\\existing", {"a.txt=A"}, true},
      {FO_COPY, u"C:\\src\\*.txt", u"C:\\picked", u"C:\\picked", {"a.txt=A"}, true},
      {FO_COPY, u"C:\\src", u"C:\\copy", u"C:\\copy", source_tree, true},
      {FO_MOVE, u"C:\\src", u"C:\\moved", u"C:\\moved", source_tree, false},
      {FO_DELETE, u"C:\\src", u"", u"C:\\src", {}, false},
      {FO_DELETE, u"C:\\src\\*.txt", u"", u"C:\\src", {"b.dat=B", "sub/", "sub/c.txt=C"}, true},
  };
  for (const Case& c : cases) {
    SetUp();
    // Targets must be gone because an existing folder changes the meaning of the name: a source is
    // then put inside it and not given its name. For the same reason C:\existing itself is kept
    // and only the file in it removed.
    for (const char16_t* f : {u"C:\\out", u"C:\\picked", u"C:\\copy", u"C:\\moved"}) fs::remove_all(host(f));
    fs::remove_all(host(u"C:\\existing\\a.txt"));
    EXPECT_EQ(run(c.function, c.from, c.to, kQuiet), 0) << utf16_to_utf8(c.from);
    EXPECT_EQ(tree(c.checked), c.want) << utf16_to_utf8(c.from);
    // A pattern is not the name of a file, so asking whether it exists would say nothing.
    if (c.function != FO_DELETE && !u16chr(c.from, u'*')) EXPECT_EQ(fs::exists(host(c.from)), c.sourceKept) << utf16_to_utf8(c.from);
  }
}

TEST_F(ShellOperations, ReplacesOnlyWhenAllowed) {
  put(u"C:\\dst\\a.txt", "old");
  // Queues No for the message box that comes up because this run lacks FOF_NOCONFIRMATION.
  ovw::msgbox_push_answer(IDNO);
  BOOL aborted = FALSE;
  EXPECT_EQ(run(FO_COPY, u"C:\\src\\a.txt", u"C:\\dst\\a.txt", FOF_SILENT, &aborted), ERROR_CANCELLED);
  EXPECT_TRUE(aborted);
  EXPECT_EQ(content(u"C:\\dst\\a.txt"), "old");
  // No answer is queued for this run: the quiet flags must replace the file without a question.
  EXPECT_EQ(run(FO_COPY, u"C:\\src\\a.txt", u"C:\\dst\\a.txt", kQuiet, &aborted), 0);
  EXPECT_FALSE(aborted);
  EXPECT_EQ(content(u"C:\\dst\\a.txt"), "A");

  ovw::msgbox_push_answer(IDNO);
  // Flags of 0 leave the delete question on, and No must keep the file.
  EXPECT_EQ(run(FO_DELETE, u"C:\\src\\a.txt", u"", 0), ERROR_CANCELLED);
  EXPECT_TRUE(fs::exists(host(u"C:\\src\\a.txt")));
}

TEST_F(ShellOperations, RefusesMissingSourcesAndUnknownFunctions) {
  EXPECT_NE(run(FO_COPY, u"C:\\src\\none.txt", u"C:\\out", kQuiet), 0);
  EXPECT_NE(run(FO_DELETE, u"C:\\nowhere\\*.txt", u"", kQuiet), 0);
  EXPECT_NE(run(99, u"C:\\src\\a.txt", u"C:\\out", kQuiet), 0);
  EXPECT_NE(run(FO_COPY, u"C:\\src\\a.txt", u"C:\\src\\a.txt", kQuiet), 0);  // onto itself
  EXPECT_EQ(content(u"C:\\src\\a.txt"), "A");
  // kQuiet would allow the folder to be made, so this shows that the operations above are refused
  // before any target is created.
  EXPECT_FALSE(fs::exists(host(u"C:\\out")));
}

TEST(ShellFolders, ComeFromTheRegistryOrTheirUsualPlaceAndExist) {
  WCHAR path[MAX_PATH] = {};
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
  std::u16string documents = path;
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // beginning of the path.
  EXPECT_EQ(documents.rfind(u"C:\\Users\\", 0), 0u);
  // "\Documents" has ten characters. The user's name between the two checked parts is left open.
  EXPECT_EQ(documents.substr(documents.size() - 10), u"\\Documents");
  EXPECT_TRUE(PathIsDirectoryW(path));

  // The platform's expanded copy is kept for readers of the registry.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                          0, KEY_QUERY_VALUE, &key),
            ERROR_SUCCESS);
  WCHAR kept[MAX_PATH] = {};
  // The size is in bytes, not characters, and the call changes it to what was stored.
  DWORD size = sizeof kept;
  EXPECT_EQ(RegQueryValueExW(key, u"Personal", nullptr, nullptr, reinterpret_cast<BYTE*>(kept), &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(std::u16string(kept), documents);

  // A folder set by the user, with a variable in it.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER,
                            u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", 0, nullptr,
                            0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The usual place was checked above, before this value exists, since from here on the user's
  // setting takes its place.
  const WCHAR mine[] = u"%SystemRoot%\\..\\Data\\Mine";
  // sizeof counts the terminator, which a registry string should include.
  RegSetValueExW(key, u"Personal", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(mine), sizeof mine);
  RegCloseKey(key);
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
  // The variable is expanded but the ".." stays in the text. The folder is still made where the
  // path really leads, at C:\Data\Mine.
  EXPECT_EQ(std::u16string(path), u"C:\\Windows\\..\\Data\\Mine");
  EXPECT_TRUE(fs::is_directory(host(u"C:\\Data\\Mine")));

  struct Case {
    int id;
    const char16_t* want;
  } machine[] = {{CSIDL_COMMON_APPDATA, u"C:\\ProgramData"},
                 {CSIDL_PROGRAM_FILES_COMMON, u"C:\\Program Files\\Common Files"},
                 {CSIDL_COMMON_DESKTOPDIRECTORY, u"C:\\Users\\Public\\Desktop"},
                 {CSIDL_WINDOWS, u"C:\\Windows"}};
  for (const Case& c : machine) {
    // The create flag shares the integer with the folder's id, so it must be masked off before the
    // id is looked up.
    ASSERT_EQ(SHGetFolderPathW(nullptr, c.id | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_EQ(std::u16string(path), std::u16string(c.want));
  }
  // 0x77 names no folder known here.
  EXPECT_EQ(SHGetFolderPathW(nullptr, 0x77, nullptr, SHGFP_TYPE_CURRENT, path), E_INVALIDARG);
}

TEST(ShellItemLists, FolderLocationsRoundTripAndCombine) {
  LPITEMIDLIST desktop = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &desktop), S_OK);
  // The desktop is the root of the namespace, so its list has no items, just the two-byte
  // terminator.
  EXPECT_EQ(ILGetSize(desktop), 2u);

  LPITEMIDLIST windows = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_SYSTEM, &windows), S_OK);
  WCHAR path[MAX_PATH] = {};
  ASSERT_TRUE(SHGetPathFromIDListW(windows, path));
  EXPECT_EQ(std::u16string(path), u"C:\\Windows\\System32");
  // "C:\", "Windows", "System32": 2 + 8, 2 + 16, 2 + 18 bytes, then the terminator.
  EXPECT_EQ(ILGetSize(windows), 10u + 18u + 20u + 2u);
  // Points into the windows list and is no copy, so it is valid only as long as that list and is
  // not freed below.
  LPITEMIDLIST last = ILFindLastID(windows);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(last->mkid.abID)), u"System32");
  EXPECT_EQ(ILGetNext(ILGetNext(windows)), last);
  EXPECT_EQ(ILGetNext(ILGetNext(last)), nullptr);  // past the terminator

  LPITEMIDLIST clone = ILClone(windows);
  // Makes a new list and leaves both inputs alone, so clone and joined are freed separately. The
  // path follows the items, which is why System32 appears twice.
  LPITEMIDLIST joined = ILCombine(clone, last);
  ASSERT_TRUE(SHGetPathFromIDListW(joined, path));
  EXPECT_EQ(std::u16string(path), u"C:\\Windows\\System32\\System32");
  EXPECT_EQ(ILCombine(nullptr, nullptr), nullptr);
  EXPECT_FALSE(SHGetPathFromIDListW(last, path));  // not rooted at a drive

  // The empty list is not an error: it stands for the desktop and gives the path of the desktop's
  // own folder.
  ASSERT_TRUE(SHGetPathFromIDListW(desktop, path));
  WCHAR desktopFolder[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktopFolder);
  EXPECT_EQ(std::u16string(path), std::u16string(desktopFolder));
  for (LPITEMIDLIST l : {desktop, windows, clone, joined}) ILFree(l);
}

TEST(ShellPaths, UncAndDirectoryTests) {
  struct Case {
    const char16_t* path;
    bool unc;
  } cases[] = {{u"\\\\server\\share", true}, {u"\\\\?\\UNC\\server\\share", true}, {u"\\\\?\\C:\\x", false},
               {u"C:\\x", false},            {u"\\x", false},                     {u"", false}};
  for (const Case& c : cases) EXPECT_EQ(PathIsUNCW(c.path) != FALSE, c.unc) << utf16_to_utf8(c.path);
  EXPECT_FALSE(PathIsUNCW(nullptr));

  put(u"C:\\d\\f.txt", "x");
  // The result for a folder is the attribute's value, 16, and not TRUE, so callers must test for
  // nonzero and not compare with TRUE.
  EXPECT_EQ(PathIsDirectoryW(u"C:\\d"), BOOL(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_FALSE(PathIsDirectoryW(u"C:\\d\\f.txt"));
  EXPECT_FALSE(PathIsDirectoryW(u"C:\\d\\none"));
}
