// Reading the namespace's lists, and the lists and library files the namespace answers through the
// shell.
#include <shellsupport/OV4SSLibraryEnumerator.h>
#include <shellsupport/OV4SSPidlMgr.h>
#include <shellsupport/OV4ShellUtilities.h>

#include "shell_namespace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ss_test::item;
using ss_test::list;

namespace {

std::u16string s(const CString& text) { return std::u16string(static_cast<const WCHAR*>(text)); }

}  // namespace

// The library and the path inside it, from lists as the extension makes them (behind the junction's
// own items): every form of the name and path gives the same text, and a failure leaves a string
// argument as it was.
TEST(ItemReaders, LibraryNameAndPathByTheirTable) {
  // The items go one level deeper each time, and the cases below take longer and longer runs of
  // them.
  const auto root = item("Plants", PT_FOLDER, LT_PLANTS, OT_ROOTFOLDER);
  const auto library = item("Oak Trees", PT_FOLDER, LT_PLANTS, OT_LIBRARY);
  const auto folder = item("Tall", PT_FOLDER, LT_PLANTS, OT_FOLDER);
  const auto leaf = item("Red Oak", PT_FILE, LT_PLANTS, OT_LEAF);
  // A path that ends at a folder keeps a closing backslash, and one that ends at a leaf has none:
  // "Tall\" against "Tall\Red Oak". A library alone succeeds with an empty path, whereas a list
  // that stops at the root, or has no namespace items, fails.
  struct Case {
    LPITEMIDLIST list;
    BOOL ok;
    std::u16string library, path;
  } cases[] = {
      {list({root}, true), FALSE, u"", u""},
      {list({root, library}, true), TRUE, u"Oak Trees", u""},
      {list({root, library, folder}, true), TRUE, u"Oak Trees", u"Tall\\"},
      {list({root, library, folder, leaf}, true), TRUE, u"Oak Trees", u"Tall\\Red Oak"},
      {list({}, true), FALSE, u"", u""},
  };
  for (Case& c : cases) {
    // Filled beforehand so that a success has to overwrite them. After a failure only the CString
    // arguments are checked for their old text, not these buffers.
    WCHAR name[MAX_PATH] = u"unchanged", path[MAX_PATH] = u"unchanged";
    EXPECT_EQ(COV4SSPidlMgr::GetLibraryName(c.list, name), c.ok);
    EXPECT_EQ(COV4SSPidlMgr::GetLibraryPath(c.list, path), c.ok);
    CString nameString(u"kept"), pathString(u"kept");
    EXPECT_EQ(COV4SSPidlMgr::GetLibraryName(c.list, nameString), c.ok);
    EXPECT_EQ(COV4SSPidlMgr::GetLibraryPath(c.list, pathString), c.ok);
    if (c.ok) {
      EXPECT_EQ(std::u16string(name), c.library);
      EXPECT_EQ(std::u16string(path), c.path);
      EXPECT_EQ(s(nameString), c.library);
      EXPECT_EQ(s(pathString), c.path);
    } else {
      EXPECT_EQ(s(nameString), u"kept");
      EXPECT_EQ(s(pathString), u"kept");
    }
    // The forms that return the text have no status to report; a failure shows as an empty string,
    // which is what the failing rows hold.
    EXPECT_EQ(s(COV4SSPidlMgr::GetLibraryName(c.list)), c.library);
    EXPECT_EQ(s(COV4SSPidlMgr::GetLibraryPath(c.list)), c.path);
    COV4SSPidlMgr::Delete(c.list);
  }
}

TEST(ItemReaders, SignatureTypesAndTheNamespacePart) {
  // Only the leading part that the flag asks for, with no namespace item behind it, so the
  // signature test must refuse it.
  LPITEMIDLIST foreign = list({}, true);
  LPITEMIDLIST one = list({item("Lights", PT_FOLDER, LT_LIGHTS, OT_ROOTFOLDER)});
  // A primitive light has no enumerator used here; its object type is the plain number 17, cast.
  // It counts as a leaf or primitive light, while the root folder in the list before does not.
  LPITEMIDLIST spot = list({item("Lights", PT_FOLDER, LT_LIGHTS, OT_ROOTFOLDER), item("Spot", PT_FILE, LT_LIGHTS, tagMYOBJECTTYPE(17))}, true);
  EXPECT_FALSE(COV4SSPidlMgr::IsOV4Pidl(foreign));
  EXPECT_FALSE(COV4SSPidlMgr::IsOV4Pidl(nullptr));
  EXPECT_TRUE(COV4SSPidlMgr::IsOV4Pidl(one));
  EXPECT_EQ(COV4SSPidlMgr::GetLibraryType(one), LT_LIGHTS);
  EXPECT_EQ(COV4SSPidlMgr::GetObjectType(one), OT_ROOTFOLDER);
  // A null list answers 5 rather than failing, so a caller cannot take the result as proof that
  // there was a list.
  EXPECT_EQ(COV4SSPidlMgr::GetObjectType(nullptr), 5);
  EXPECT_TRUE(COV4SSPidlMgr::IsLeafOrPrimitiveLightSource(spot));
  EXPECT_FALSE(COV4SSPidlMgr::IsLeafOrPrimitiveLightSource(one));
  // The result points into the list itself, at its second item, and is no copy; it must not be
  // deleted and is valid only as long as the list.
  EXPECT_EQ(COV4SSPidlMgr::GetPointerToOV4Root(spot), COV4SSPidlMgr::NextItem(spot));
  EXPECT_EQ(COV4SSPidlMgr::GetPointerToOV4Root(foreign), nullptr);
  // One leading item plus "Lights" and "Spot" makes three.
  EXPECT_EQ(COV4SSPidlMgr::NumberOfItems(spot), 3u);
  EXPECT_EQ(COV4SSPidlMgr::NumberOfItems(nullptr), 0u);
  EXPECT_EQ(COV4SSPidlMgr::SizeInBytes(nullptr), 0u);
  EXPECT_EQ(s(COV4SSPidlMgr::GetPidlPath(COV4SSPidlMgr::GetPointerToOV4Root(spot))), u"Lights\\Spot");
  // Truncating drops the last item. A list of one item has no parent left and gives null; the list
  // of three gives a new one of two.
  EXPECT_EQ(COV4SSPidlMgr::Truncate(one), nullptr);
  LPITEMIDLIST parent = COV4SSPidlMgr::Truncate(spot);
  EXPECT_EQ(COV4SSPidlMgr::NumberOfItems(parent), 2u);
  // The index counts from zero, so 2 is the third item, "Spot".
  LPITEMIDLIST last = COV4SSPidlMgr::GetSingleItem(spot, 2);
  EXPECT_EQ(COV4SSPidlMgr::GetObjectType(last), 17);
  // The truncated list and the single item are lists of their own, deleted apart from the one they
  // were made from.
  for (LPITEMIDLIST l : {foreign, one, spot, parent, last}) COV4SSPidlMgr::Delete(l);
  COV4SSPidlMgr::Delete(nullptr);
}

// Stages the namespace and its library files anew before each test, so the exact file lists
// expected below hold.
class StagedNamespace : public ::testing::Test {
 protected:
  void SetUp() override {
    ss_test::stage_namespace();
    ss_test::stage_libraries();
  }

  // Reads from the cursor to the end and leaves it there; another walk needs a successful Reset
  // first.
  static std::vector<std::u16string> walk(COV4SSLibraryEnumerator& e) {
    std::vector<std::u16string> paths;
    CString path;
    while (e.GetNextPath(path)) paths.push_back(s(path));
    return paths;
  }
};

// The plant libraries by their full paths, the internal one only when asked for; another type is
// refused and the list stays.
TEST_F(StagedNamespace, TheEnumeratorListsALibraryTypesFiles) {
  COV4SSLibraryEnumerator user(FALSE);
  ASSERT_TRUE(user.Reset(5));
  const std::vector<std::u16string> expected = {u"C:\\User Libraries\\Oak Trees.plib", u"C:\\User Libraries\\Shrubs.plib"};
  // Sorted before comparing, so the test does not depend on the order in which the files are
  // found.
  auto paths = walk(user);
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, expected);

  COV4SSLibraryEnumerator all;
  ASSERT_TRUE(all.Reset(5));
  paths = walk(all);
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::u16string>{u"C:\\Internal\\Secret.plib", u"C:\\User Libraries\\Oak Trees.plib",
                                                u"C:\\User Libraries\\Shrubs.plib"}));

  // The walk above used up the list. Without this rewind, the walk after the refused Reset would
  // find nothing and could not show that the list was kept.
  ASSERT_TRUE(all.Reset(5));
  EXPECT_FALSE(all.Reset(2));
  EXPECT_EQ(walk(all).size(), 3u);  // the list and its cursor as they were
  ASSERT_TRUE(all.Reset(0));
  // Eight bytes hold seven characters and the terminator, so the path is cut to "C:\User". The cut
  // path still counts as read: the next call finds no further file and fails.
  char narrow[8];
  ASSERT_TRUE(all.GetNextPath(narrow, sizeof narrow));
  EXPECT_STREQ(narrow, "C:\\User");
  EXPECT_FALSE(all.GetNextPath(narrow, sizeof narrow));
}

// Lists made from names through the shell: a library folder, the lights root's primitive light of an
// object type, and none for a type the root lacks.
TEST_F(StagedNamespace, FullyQualifiedListsAreParsedAndFound) {
  LPITEMIDLIST library = COV4SSPidlMgr::GetFullyQualifiedPidl(5, u"Oak Trees", nullptr);
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(s(COV4SSPidlMgr::GetLibraryName(library)), u"Oak Trees");
  EXPECT_EQ(s(COV4SSPidlMgr::GetLibraryPath(library)), u"");
  // The full list starts with the shell's own items, so the type is read from the pointer to the
  // namespace's part.
  EXPECT_EQ(COV4SSPidlMgr::GetLibraryType(COV4SSPidlMgr::GetPointerToOV4Root(library)), LT_PLANTS);
  // The narrow form takes an empty path as the wide one takes null: both mean the library itself.
  LPITEMIDLIST narrow = COV4SSPidlMgr::GetFullyQualifiedPidl(5, "Oak Trees", "");
  EXPECT_EQ(COV4SSPidlMgr::SizeInBytes(narrow), COV4SSPidlMgr::SizeInBytes(library));
  EXPECT_EQ(COV4SSPidlMgr::GetFullyQualifiedPidl(5, u"Birches", nullptr), nullptr);

  LPITEMIDLIST spot = COV4SSPidlMgr::GetFullyQualifiedPidl(17);
  ASSERT_NE(spot, nullptr);
  // LastItem gives a place inside the list, so only the whole list is deleted at the end.
  EXPECT_EQ(COV4SSPidlMgr::GetObjectType(COV4SSPidlMgr::LastItem(spot)), 17);
  EXPECT_TRUE(COV4SSPidlMgr::IsLeafOrPrimitiveLightSource(spot));
  EXPECT_EQ(COV4SSPidlMgr::GetFullyQualifiedPidl(24), nullptr);

  LPITEMIDLIST root = COV4SSPidlMgr::GetFullyQualifiedPidl();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(COV4SSPidlMgr::NumberOfItems(root), 2u);  // My Computer, the junction
  IShellFolder* libraries = COV4ShellUtilities::GetLibrariesFolder();
  ASSERT_NE(libraries, nullptr);
  // The folder comes with a reference that the caller has to release.
  libraries->Release();
  for (LPITEMIDLIST l : {library, narrow, spot, root}) COV4SSPidlMgr::Delete(l);
}
