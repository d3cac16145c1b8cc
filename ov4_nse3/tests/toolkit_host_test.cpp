// The extension's toolkit host: library and file lookup through the user's folder lists and the
// caches, the recursion limit, the enumerator's lists, and the scale of the toolkit's document.
#include "LibraryEnumerator.h"
#include "MyOv3Toolkit.h"
#include "PidlMgr.h"
#include "Settings.h"
#include "nse_install.h"
#include "ov4_nse3.h"

#include <nkt/registry.h>

#include <gtest/gtest.h>
#include <win32/clock.h>
#include <win32/files.h>
#include <win32/modules.h>
#include <win32/paths.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

std::u16string w(const WCHAR* s) { return s; }

// Writes a one-byte file, making its folders first. Names are relative to the test's drive C, so
// "User Libraries/Stone.mlib" is what the host under test finds as C:\User Libraries\Stone.mlib.
void touch(const std::string& name) {
  std::filesystem::create_directories(std::filesystem::path(ov_test::host(name)).parent_path());
  ov_test::save(ov_test::host(name), {'x'});
}

// This and set_machine write the same key name under different roots, current user and local
// machine. The tests depend on the difference: which root holds a list decides whether it is the
// user's own or the machine's.
void set_user(const WCHAR* name, const WCHAR* value) {
  CNKTRegistry().WriteString(HKEY_CURRENT_USER, kNsePathsKey, name, value);
}
void set_machine(const WCHAR* name, const WCHAR* value) {
  CNKTRegistry().WriteString(HKEY_LOCAL_MACHINE, kNsePathsKey, name, value);
}

// Libraries in the user's folder and in a listed folder; Stone.mlib in both.
class ToolkitHost : public ::testing::Test {
 protected:
  void SetUp() override {
    ovw::clock_set_test_mode(true);
    nse_test::set_root();
    set_machine(u"UserLibraries", u"C:\\User Libraries");
    // The empty entries and the blanks before C:\Listed are deliberate input: the tests expect
    // both C:\Listed and C:\More to be searched all the same.
    set_machine(u"LIBRARY", u";  C:\\Listed;;C:\\More");
    touch("User Libraries/Stone.mlib");
    touch("User Libraries/Trees.plib");
    touch("Listed/Stone.mlib");
    touch("Listed/Wood.mlib");
    // The upper-case extension makes the lookup of "Metal.mlib" and the pattern "*.mlib" prove
    // that case is ignored, while the path returned keeps the spelling on disk.
    touch("More/Metal.MLIB");
    touch("More/Lamps.llib");
    host = std::make_unique<CMyOv3Toolkit>();
  }
  // Made once the machine's lists exist, as the module starts on an installed machine.
  std::unique_ptr<CMyOv3Toolkit> host;
};

}  // namespace

TEST_F(ToolkitHost, LibrariesAreFoundOnceByNameAndRememberedForTwoMinutes) {
  WCHAR path[MAX_PATH];
  ASSERT_TRUE(host->Ov4FindLibraryFile(u"stone.MLIB", path));
  EXPECT_EQ(w(path), u"C:\\User Libraries\\Stone.mlib");  // the user's folder comes first
  ASSERT_TRUE(host->Ov4FindLibraryFile(u"Stone.mlib", path));
  // Two lookups of one library, spelled differently, cost a single walk of the folders, so the
  // remembered entry is found without regard to case.
  EXPECT_EQ(host->GetLibraryWalkCount(), 1);
  ASSERT_TRUE(host->Ov4FindLibraryFile(u"Metal.mlib", path));
  EXPECT_EQ(w(path), u"C:\\More\\Metal.MLIB");
  EXPECT_FALSE(host->Ov4FindLibraryFile(u"Glass.mlib", path));
  EXPECT_FALSE(host->Ov4FindLibraryFile(u"Stone.txt", path));
  // Metal, Glass and Stone.txt together add two walks to the first one, so the count is 3 and not
  // 4: one of these three lookups must be answered without walking.
  EXPECT_EQ(host->GetLibraryWalkCount(), 3);

  // A library found as a file of a pattern is remembered too.
  COv3FileList all;
  EXPECT_TRUE(host->FindLibraryFiles(u"*.mlib", &all));
  std::vector<std::u16string> listed;
  for (const WCHAR* p = all.FirstItem(); p; p = all.NextItem()) listed.push_back(p);
  std::sort(listed.begin(), listed.end());  // the toolkit's list keeps its own order
  // C:\Listed\Stone.mlib is missing from the expected list: a pattern search gives each library
  // name once, from the first folder that holds it.
  EXPECT_EQ(listed, (std::vector<std::u16string>{u"C:\\Listed\\Wood.mlib", u"C:\\More\\Metal.MLIB",
                                                 u"C:\\User Libraries\\Stone.mlib"}));
  // Wood.mlib has not been asked for by its own name yet. If the count stays here after the next
  // search, the answer can only come from what the pattern search remembered.
  const int walks = host->GetLibraryWalkCount();
  COv3FileList one;
  EXPECT_TRUE(host->FindLibraryFiles(u"Wood.mlib", &one));
  EXPECT_EQ(host->GetLibraryWalkCount(), walks);

  // Past two minutes the next library search starts with empty caches.
  ovw::clock_advance(120001);
  COv3FileList none;
  EXPECT_FALSE(host->FindLibraryFiles(u"Glass.mlib", &none));
  ASSERT_TRUE(host->Ov4FindLibraryFile(u"Stone.mlib", path));
  // One walk is for Glass and one for Stone. Stone was remembered before the clock moved, so its
  // new walk shows that the old entries are gone.
  EXPECT_EQ(host->GetLibraryWalkCount(), walks + 2);
}

TEST_F(ToolkitHost, FilesAreFoundInTheSearchFoldersAndRemembered) {
  // The list is written after SetUp made the host, so the search folders have to be read at lookup
  // time and not in the constructor.
  set_user(u"SEARCH", u"C:\\Maps;C:\\Other");
  touch("Other/deep/brick.jpg");
  touch("Orvista/Libraries/sand.jpg");
  WCHAR path[MAX_PATH];
  // C:\Maps is first in the list but has no brick.jpg yet, and C:\Other holds it one folder down,
  // so the search must pass over the first folder and descend into the second.
  ASSERT_TRUE(host->OV4FindFile(u"brick.jpg", path));
  EXPECT_EQ(w(path), u"C:\\Other\\deep\\brick.jpg");
  // The folder of sand.jpg is not in the SEARCH value set above; the file is found there anyway.
  ASSERT_TRUE(host->FindFile(u"sand.jpg", path));
  EXPECT_EQ(w(path), u"C:\\Orvista\\Libraries\\sand.jpg");
  // The remembered path answers while it exists, even once a nearer folder holds the name.
  touch("Maps/brick.jpg");
  ASSERT_TRUE(host->FindFile(u"brick.jpg", path));
  EXPECT_EQ(w(path), u"C:\\Other\\deep\\brick.jpg");
  ovw::clock_advance(120001);
  COv3FileList list;
  // Called for its side effect, so its result is ignored: the library search is what drops the
  // expired entries. The FindFile after it then walks again and meets the copy in C:\Maps first.
  host->FindLibraryFiles(u"Stone.mlib", &list);
  ASSERT_TRUE(host->FindFile(u"brick.jpg", path));
  EXPECT_EQ(w(path), u"C:\\Maps\\brick.jpg");
  EXPECT_FALSE(host->FindFile(u"missing.jpg", path));
  // Only the last message is compared, so no other lookup may come between the failing FindFile
  // and this line.
  const auto said = ovw::debug_output();
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.back(), u"\nFind Files failed - missing.jpg\n");
}

TEST_F(ToolkitHost, RecursionStopsTwentyLevelsDownWhateverTheSetting) {
  std::string deep = "Tree";
  // The path grows by one folder a round, down to Tree/d1/.../d21. Files are put only at levels 20
  // and 21, one on each side of the limit.
  for (int level = 1; level <= 21; ++level) {
    deep += "/d" + std::to_string(level);
    if (level >= 20) touch(deep + "/level" + std::to_string(level) + ".txt");
  }
  touch("Tree/d1/d2/level2.txt");
  WCHAR path[MAX_PATH];
  EXPECT_TRUE(host->RecurseDirectory(u"C:\\Tree", u"level2.txt", path));  // default depth 10
  // With the default depth of 10, level 2 is in reach and level 20 is not. After the setting is
  // raised to 50, level 20 is found but level 21 still is not, so the setting is capped at 20.
  EXPECT_FALSE(host->RecurseDirectory(u"C:\\Tree", u"level20.txt", path));
  SetUserDWORDValue(u"MaxRecursiveSearchDepth", 50);
  EXPECT_TRUE(host->RecurseDirectory(u"C:\\Tree", u"level20.txt", path));
  EXPECT_FALSE(host->RecurseDirectory(u"C:\\Tree", u"level21.txt", path));
  // A null folder is answered with false, not dereferenced.
  EXPECT_FALSE(host->RecurseDirectory(nullptr, u"level2.txt", path));
}

TEST_F(ToolkitHost, ReadOnlyLibraries) {
  SetFileAttributesW(u"C:\\Listed\\Wood.mlib", FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(host->IsLibraryReadOnly(u"Wood", 0));
  // The library type can be given as a number or as an extension; 0 and "mlib" both lead to
  // Wood.mlib here.
  EXPECT_TRUE(host->IsLibraryReadOnly(u"Wood", u"mlib"));
  EXPECT_FALSE(host->IsLibraryReadOnly(u"Stone", 0));
  EXPECT_FALSE(host->IsLibraryReadOnly(u"Wood", 1));   // no Wood.llib
  EXPECT_FALSE(host->IsLibraryReadOnly(u"Wood", 9));   // no library type
}

// The shell's threads and the thumbnail thread look up libraries at once.
TEST_F(ToolkitHost, TwoThreadsFindLibrariesAndFiles) {
  // Path and list are made anew in each round, so the host is the only object the two threads
  // share. Each thread calls HoseCache in rounds 0, 10, 20, 30 and 40, while the other may be in
  // the middle of a lookup.
  auto work = [&](const WCHAR* library, const WCHAR* other) {
    for (int i = 0; i < 50; ++i) {
      WCHAR path[MAX_PATH];
      EXPECT_TRUE(host->Ov4FindLibraryFile(library, path));
      COv3FileList list;
      EXPECT_TRUE(host->FindLibraryFiles(other, &list));
      if (i % 10 == 0) host->HoseCache();
    }
  };
  std::thread a(work, u"Stone.mlib", u"*.llib"), b(work, u"Trees.plib", u"Wood.mlib");
  // Both threads hold references to this test's locals and to the fixture, so they must be joined
  // before the test returns.
  a.join();
  b.join();
}

TEST(LibraryEnumerator, TheUsersListsComeFromTheMachineOnce) {
  nse_test::set_root();
  set_machine(u"UserLibraries", u"C:\\User Libraries");
  set_machine(u"DefaultLibraries", u"C:\\Defaults");
  CNKTRegistry registry;
  CNKTString value;
  {
    // Constructing the enumerator is what copies the machine's lists to the user's key.
    // InternalLibraries has no machine value, so nothing is written for it.
    COV4LibraryEnumerator e(0);
    ASSERT_TRUE(registry.ReadString(HKEY_CURRENT_USER, kNsePathsKey, u"UserLibraries", value));
    EXPECT_EQ(w(value.Wide()), u"C:\\User Libraries");
    ASSERT_TRUE(registry.ReadString(HKEY_CURRENT_USER, kNsePathsKey, u"DefaultLibraries", value));
    EXPECT_FALSE(registry.ReadString(HKEY_CURRENT_USER, kNsePathsKey, u"InternalLibraries", value));
  }
  // A user's own list stays.
  set_user(u"UserLibraries", u"D:\\Mine");
  // A second enumerator is needed because the copying happens in construction; this one finds a
  // user value already there and leaves it.
  COV4LibraryEnumerator e(0);
  ASSERT_TRUE(registry.ReadString(HKEY_CURRENT_USER, kNsePathsKey, u"UserLibraries", value));
  EXPECT_EQ(w(value.Wide()), u"D:\\Mine");
}

TEST(LibraryEnumerator, FolderListsInOrderWithoutRepeats) {
  nse_test::set_root();
  set_user(u"UserLibraries", u"C:\\A");
  // It differs from C:\A in case and in the closing backslash, and still must not appear a second
  // time.
  set_user(u"DefaultLibraries", u"c:\\a\\");  // the same folder
  set_user(u"InternalLibraries", u"C:\\Internal");
  // The expected lists below hold C:\L1 and C:\L2 but not C:\L3. One empty entry between folders
  // is skipped, while the folder behind two empty entries in a row is not returned.
  set_machine(u"LIBRARY", u"; C:\\L1;;C:\\L2;;;C:\\L3");
  set_machine(u"SEARCH", u"C:\\S1");
  COV4LibraryEnumerator e(0);
  auto folders = [&](int list) {
    std::vector<std::u16string> out;
    CNKTString folder;
    // The index runs from 0 until the first false, so the enumerator has to number its folders
    // without gaps, repeats already removed.
    for (int i = 0; e.GetCurLibPath(i, folder, list); ++i) out.push_back(folder.Wide());
    return out;
  };
  EXPECT_EQ(folders(0), (std::vector<std::u16string>{u"C:\\A", u"C:\\L1", u"C:\\L2"}));
  // Switches the InternalLibraries folder in. It takes its place after the user's other folders
  // and before the machine's LIBRARY folders.
  e.SetInternal(1);
  EXPECT_EQ(folders(0), (std::vector<std::u16string>{u"C:\\A", u"C:\\Internal", u"C:\\L1", u"C:\\L2"}));
  EXPECT_EQ(folders(1), (std::vector<std::u16string>{u"C:\\S1"}));
  CNKTString text;
  // Lists 0 and 1 are the library and search folders; 2 is out of range and gives false.
  EXPECT_FALSE(e.GetLibString(text, 2));
}

TEST(DocumentScale, TheDrawingsUnitsOrTheUsersDefault) {
  CNKTRegistry registry;
  theApp.CreateToolkit();
  COv3Doc drawing;
  // The toolkit now refers to a local of this test, so DeleteToolkit at the end must run while the
  // drawing still exists.
  theApp.GetToolkit()->SetCurrentDocument(&drawing);
  COv3Doc* document = theApp.GetToolkit()->CurrentDocument();
  theApp.SetDocumentScale();
  EXPECT_DOUBLE_EQ(document->Scale(), 1.0);  // no plug-in, no default units: metres
  // Unit code 4 has the factor 0.3048, as the UnitFactors test below also checks.
  registry.WriteDWORD(HKEY_CURRENT_USER, kOv4SettingsKey, u"DefaultUnitsType", 4);
  theApp.SetDocumentScale();
  EXPECT_DOUBLE_EQ(document->Scale(), 0.3048);
  HMODULE plugin = LoadLibraryW(ovw_windows_path(TEST_UI18).c_str());
  ASSERT_NE(plugin, nullptr);
  ASSERT_EQ(GetModuleHandleW(u"ov4_ui18.arx"), plugin);
  theApp.SetDocumentScale();
  // The default of 4 is still set, and 0.0508 is none of the factors in the UnitFactors test, so
  // the scale must come from the loaded plug-in, which takes precedence over the user's default.
  EXPECT_DOUBLE_EQ(document->Scale(), 0.0508);
  FreeLibrary(plugin);
  theApp.DeleteToolkit();
}

TEST(DocumentScale, UnitFactors) {
  struct Case {
    int code;
    double metres;
  } cases[] = {{-1, 1}, {0, 1}, {1, 0.001}, {2, 0.01}, {3, 0.0254}, {4, 0.3048}, {5, 1}, {-2, 1}};
  // Codes 1 to 4 have factors of their own; those outside, here -2, -1, 0 and 5, fall back to 1.
  // The code is printed with a failure to tell the cases apart.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(NseUnitFactor(c.code), c.metres) << c.code;
}

// A library item's file, and the order of libraries by that file's path.
TEST_F(ToolkitHost, LibraryItemsFindTheirFilesAndSortByThem) {
  // GetPathToLibrary is given no toolkit, so the application's own must exist here beside the
  // fixture's host.
  theApp.CreateToolkit();
  CPidlMgr m;
  WIN32_FIND_DATAW fd{};
  // Builds the two-level item list of a library, root folder then library, both with the same
  // type. The two parts are deleted once joined; the caller owns the joined list and deletes it.
  auto library_list = [&](const WCHAR* name, MYLIBRARYTYPE type) {
    LPITEMIDLIST root = m.createItem(nullptr, u"Materials", PT_FOLDER, fd, type, OT_ROOTFOLDER);
    LPITEMIDLIST library = m.createItem(nullptr, name, PT_FOLDER, fd, type, OT_LIBRARY);
    LPITEMIDLIST list = m.Concatenate(root, library);
    m.Delete(root);
    m.Delete(library);
    return list;
  };
  LPITEMIDLIST stone = library_list(u"Stone", LT_MATERIALS), wood = library_list(u"Wood", LT_MATERIALS),
               lamps = library_list(u"Lamps", LT_LIGHTS), glass = library_list(u"Glass", LT_MATERIALS);
  WCHAR path[MAX_PATH];
  ASSERT_TRUE(m.GetPathToLibrary(stone, path, MAX_PATH));
  EXPECT_EQ(w(path), u"C:\\User Libraries\\Stone.mlib");
  ASSERT_TRUE(m.GetPathToLibrary(lamps, path, MAX_PATH));
  EXPECT_EQ(w(path), u"C:\\More\\Lamps.llib");
  EXPECT_FALSE(m.GetPathToLibrary(glass, path, MAX_PATH));
  // The buffer still held the path of Lamps.llib, so a failed lookup must clear it and not leave
  // the earlier answer.
  EXPECT_EQ(w(path), u"");
  // Column 0 puts Stone before Wood and column 4 the other way round, so the two orders cannot be
  // confused.
  EXPECT_EQ(m.Compare(0, stone, wood), -1);
  EXPECT_EQ(m.Compare(4, stone, wood), 1);  // C:\User Libraries after C:\Listed
  EXPECT_EQ(m.Compare(4, wood, stone), -1);
  for (LPITEMIDLIST p : {stone, wood, lamps, glass}) m.Delete(p);
  theApp.DeleteToolkit();
}
