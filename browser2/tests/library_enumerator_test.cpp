// The plug-in's library enumerator over a library tree made in the test's own drive.
#include <browser2/OV4LibraryEnumerator.h>
#include <gtest/gtest.h>

#include <acdocman.h>
#include <nkt/registry.h>
#include <win32/paths.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The expected path is built from the shell folder at run time, so the tests do not depend on
// where the environment puts common application data. The check is EXPECT because ASSERT cannot be
// used in a function that returns a value.
std::u16string common_libraries() {
  WCHAR common[MAX_PATH] = {};
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, common), S_OK);
  return std::u16string(common) + u"\\Orvista\\User Libraries";
}

// Missing parent folders are made first, so a test can name a file at any depth. The single byte
// written carries no meaning, as the tests look only at names.
void touch(const std::u16string& windowsPath) {
  const std::filesystem::path host(ovw_host_path(windowsPath));
  std::filesystem::create_directories(host.parent_path());
  std::ofstream(host) << "x";
}

class LibraryEnumerator : public ::testing::Test {
 protected:
  // Both lists are removed from both hives, since a value left by an earlier test would change the
  // folders the next one expects.
  void SetUp() override {
    CNKTRegistry reg;
    reg.WriteString(HKEY_LOCAL_MACHINE, kLibraryPathsKey, u"ROOT", u"C:\\Lib Root");
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      reg.DeleteValue(root, kLibraryPathsKey, u"LIBRARY");
      reg.DeleteValue(root, kLibraryPathsKey, u"SEARCH");
    }
  }
  void TearDown() override {
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(acDocManagerPtr()->curDocument());
  }
  // Asks for index 0, 1, 2 and so on until the enumerator refuses one. The bound of 20 stops a
  // list that never ends from hanging the test.
  static std::vector<std::u16string> folders(COV4LibraryEnumerator& e, int list) {
    std::vector<std::u16string> out;
    CNKTString folder;
    for (int i = 0; e.GetCurLibPath(i, folder, list) && i < 20; ++i) out.push_back(folder.Wide());
    return out;
  }
  // Drains the enumeration, so a second call on the same object gives files again only after
  // SetType has restarted it.
  static std::vector<std::u16string> paths(COV4LibraryEnumerator& e) {
    std::vector<std::u16string> out;
    CNKTString path;
    while (e.GetNextLibraryPath(path, nullptr) && out.size() < 50) out.push_back(path.Wide());
    return out;
  }
};

TEST_F(LibraryEnumerator, FoldersWithoutAListAreTheUserFolderAndTheInstalledLibraries) {
  COV4LibraryEnumerator e(0);
  const std::u16string user = common_libraries();
  EXPECT_EQ(folders(e, 0), (std::vector<std::u16string>{user, u"C:\\Lib Root\\libraries"}));
  // The internal folder is expected between the user folder and the installed libraries, not at
  // the end.
  e.SetInternal(1);
  EXPECT_EQ(folders(e, 0),
            (std::vector<std::u16string>{user, u"C:\\Lib Root\\libraries\\internal", u"C:\\Lib Root\\libraries"}));
  CNKTString text;
  EXPECT_FALSE(e.GetLibString(text, 2));
}

TEST_F(LibraryEnumerator, ListedFoldersAreCleanedAndAnEmptyEntryEndsThem) {
  struct Case {
    const WCHAR* machine;
    const WCHAR* user;  // null: the user has none
    std::vector<std::u16string> listed;
  };
  // In the first row the leading separator and blank go and the double separator becomes one,
  // leaving two folders. In the last row the user's value exists but is empty: it still hides the
  // machine's list, and the installed libraries take its place.
  const Case cases[] = {
      {u"; C:\\A;;C:\\B", nullptr, {u"C:\\A", u"C:\\B"}},
      {u"C:\\A;;;C:\\B", nullptr, {u"C:\\A"}},  // cleaned to "C:\A;;C:\B": the empty entry ends it
      {u"C:\\M", u"C:\\U", {u"C:\\U"}},         // the user's list wins
      {u"C:\\M", u"", {u"C:\\Lib Root\\libraries"}},
  };
  for (const Case& c : cases) {
    CNKTRegistry reg;
    reg.WriteString(HKEY_LOCAL_MACHINE, kLibraryPathsKey, u"LIBRARY", c.machine);
    // Rows share the registry, so the user's value is cleared before each one; a null row placed
    // after a row with a user list would otherwise inherit it.
    reg.DeleteValue(HKEY_CURRENT_USER, kLibraryPathsKey, u"LIBRARY");
    if (c.user) reg.WriteString(HKEY_CURRENT_USER, kLibraryPathsKey, u"LIBRARY", c.user);
    COV4LibraryEnumerator e(0);
    std::vector<std::u16string> expected{common_libraries()};
    expected.insert(expected.end(), c.listed.begin(), c.listed.end());
    EXPECT_EQ(folders(e, 0), expected) << std::string(c.machine, c.machine + lstrlenW(c.machine));
  }
}

TEST_F(LibraryEnumerator, SearchFoldersStartWithTheDrawingsFolder) {
  CNKTRegistry().WriteString(HKEY_CURRENT_USER, kLibraryPathsKey, u"SEARCH", u"C:\\S1;C:\\S2");
  COV4LibraryEnumerator e(0);
  // The same enumerator is asked again once a drawing is open, so the drawing's folder must be
  // looked up at each call, not at construction.
  EXPECT_TRUE(folders(e, 1).empty());  // no drawing, no search folders
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  const std::u16string drawing = acDocManagerPtr()->curDocument()->fileName();
  // The + 1 keeps the trailing backslash: "C:\Work\a.dwg" gives "C:\Work\". The listed folders
  // come back without one.
  const std::u16string folder = drawing.substr(0, drawing.find_last_of(u'\\') + 1);
  EXPECT_EQ(folders(e, 1), (std::vector<std::u16string>{folder, u"C:\\S1", u"C:\\S2"}));
}

TEST_F(LibraryEnumerator, EachNameOnceFromTheFirstFolderOfTheKindAsked) {
  CNKTRegistry().WriteString(HKEY_LOCAL_MACHINE, kLibraryPathsKey, u"LIBRARY", u"C:\\A");
  const std::u16string user = common_libraries();
  touch(user + u"\\Stone.mlib");
  // Differs from the user folder's file only in case, so it counts as the same name and must be
  // dropped.
  touch(u"C:\\A\\STONE.MLIB");
  touch(u"C:\\A\\Wood.mlib");
  touch(u"C:\\A\\Trees.plib");
  touch(u"C:\\A\\Readme");
  touch(u"C:\\A\\Sub\\Deep.mlib");  // folders are searched one level deep
  COV4LibraryEnumerator e(0);
  std::vector<std::u16string> found = paths(e);
  // The first entry stays out of the sort, because it proves that the user folder is searched
  // first; the order within a folder is left open.
  std::sort(found.begin() + 1, found.end());
  EXPECT_EQ(found, (std::vector<std::u16string>{user + u"\\Stone.mlib", u"C:\\A\\Wood.mlib"}));
  e.SetType(5);
  EXPECT_EQ(paths(e), (std::vector<std::u16string>{u"C:\\A\\Trees.plib"}));
  e.SetType(7);  // any other kind: files without extension
  EXPECT_EQ(paths(e), (std::vector<std::u16string>{u"C:\\A\\Readme"}));

  // The buffer form cuts a long path, always terminated, and ends with FALSE.
  e.SetType(5);
  // Eight places hold seven characters and the terminator, hence "C:\A\Tr". The # filling makes a
  // missing terminator show up.
  WCHAR buffer[8];
  for (WCHAR& c : buffer) c = u'#';
  WIN32_FIND_DATAW* data = nullptr;
  ASSERT_TRUE(e.GetNextLibraryPath(buffer, 8, &data));
  EXPECT_EQ(std::u16string(buffer), u"C:\\A\\Tr");
  ASSERT_NE(data, nullptr);
  // The find data still holds the whole file name when the path was cut.
  EXPECT_EQ(std::u16string(data->cFileName), u"Trees.plib");
  EXPECT_FALSE(e.GetNextLibraryPath(buffer, 8, &data));
}

}  // namespace
