// The library control's changes on library files read back by the core: unique names, copies and
// moves with their naming rules, read-only libraries, deletes and their notifications.
#include "LibraryControl.h"
#include "MyOv3Toolkit.h"
#include "ShellFolder.h"
#include "Settings.h"
#include "nse_libraries.h"

#include <ov3objects/library.h>
#include <ov3objects/material.h>
#include <ov3objects/toolkit.h>

#include <win32/files.h>
#include <win32/messagebox.h>
#include <win32/paths.h>

#include <gtest/gtest.h>

#include <fstream>

namespace {

// The joined result is a Windows path, since that is the form the toolkit's Init gets in SetUp.
std::u16string tree(const char16_t* sub) { return ovw_windows_path(OV3_INSTALL_TREE) + u"\\" + sub; }

// The standard stream knows nothing of drive letters, so the Windows path is turned into the
// host's first. A file that cannot be opened gives an empty vector, not an error.
std::vector<char> bytes_of(const std::u16string& windowsPath) {
  std::ifstream in(ovw_host_path(windowsPath), std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// Rock.mlib (Granite\Grey, Granite\Red) and the empty Copies.mlib, both in the listed folder only;
// the toolkit's core is started so that materials load and save through it.
class LibraryControl : public ::testing::Test {
 protected:
  // The order matters: the library files and string files must exist before the string table
  // loads, and the core must be started before materials can be saved. A failed ASSERT leaves
  // SetUp early, yet TearDown still runs, so the members may be null there.
  void SetUp() override {
    // Opening with CREATE_ALWAYS, as write_library does, is refused by Windows for a read-only
    // file, so the attribute goes first.
    SetFileAttributesW(u"C:\\Listed\\Rock.mlib", FILE_ATTRIBUTE_NORMAL);  // a file an earlier test left read-only
    nse_test::write_fixture_libraries();
    nse_test::write_library(u"C:\\Listed\\Copies.mlib", {});
    // The key ends in a backslash and so is a folder. Granite therefore holds the empty folder
    // Polished beside its two materials, and the lists expected below name it first.
    nse_test::write_library(u"C:\\Listed\\Rock.mlib", {u"Granite\\Polished\\"});
    nse_test::write_namespace_strings();
    // Each refusal has a text of its own, so the text of a box alone tells which check raised it.
    nse_test::write_strings(1033, {{0, u"Materials"}, {10, u"New Material"}, {13, u"New Folder"}, {14, u"New Library"},
                                   {18, u"Copy of"}, {120, u"Library"}, {124, u"Read-only: no transfer"},
                                   {125, u"Read-only: no delete"}, {126, u"Read-only: no create"},
                                   {127, u"Cannot move onto itself"}, {70000, u"Orvista"}});
    theApp.ReadLanguageID();
    ASSERT_TRUE(theApp.LoadStringTable());
    theApp.CreateToolkit();
    ASSERT_EQ(1, theApp.GetToolkit()->Init(tree(u"common\\support").c_str(), tree(u"common\\bin").c_str(), nullptr));
    // These saves go through the started core and name the library without path or extension,
    // unlike write_library above. A result above zero counts as saved.
    for (const WCHAR* key : {u"Granite\\Grey", u"Granite\\Red"}) {
      COv3Material material;
      ASSERT_GT(material.Save(key, u"Rock", nullptr), 0);
    }
    // The setting is kept in the registry and one test turns it on, so each test starts from a
    // known 0.
    SetUserDWORDValue(u"AddFolderNamesOnCopy", 0);
    junction = nse_test::junction_folder();
    control = std::make_unique<CLibraryControl>(junction);
    // The logs are cleared last, so that a test sees only the boxes and notices of its own calls.
    ovw::msgbox_clear();
    ovw::change_notices_clear();
  }
  // The control was built on the junction and goes before the junction's reference is given back;
  // the toolkit goes after both.
  void TearDown() override {
    control.reset();
    if (junction) junction->Release();
    theApp.DeleteToolkit();
    theApp.ForgetPidlStem();
  }
  // An absolute list of a path below the junction; a missing last name makes an entry item.
  LPITEMIDLIST list(const std::u16string& path) {
    // ParseDisplayName takes a writable string, so it gets a copy.
    std::u16string text = path;
    LPITEMIDLIST relative = nullptr;
    if (FAILED(junction->ParseDisplayName(nullptr, nullptr, text.data(), nullptr, &relative, nullptr))) {
      // When Materials\Copies\Grey does not parse, the split at index 16 gives the parent
      // Materials\Copies, resolved by the same method, and the name Grey, which becomes a material
      // leaf. The caller frees the list returned.
      const size_t slash = path.rfind(u'\\');
      LPITEMIDLIST parent = list(path.substr(0, slash));
      CPidlMgr pidls;
      WIN32_FIND_DATAW none{};
      LPITEMIDLIST item = pidls.createItem(parent, path.substr(slash + 1).c_str(), PT_FILE, none, LT_MATERIALS, OT_LEAF);
      LPITEMIDLIST joined = ILCombine(parent, item);
      ILFree(item);
      ILFree(parent);
      return joined;
    }
    // The parsed list is relative to the junction, while the control is handed absolute ones, so
    // the junction's own list goes in front.
    LPITEMIDLIST absolute = ILCombine(junction->GetPidl(), relative);
    ILFree(relative);
    return absolute;
  }
  std::vector<std::u16string> texts(const std::u16string& path) {
    IShellFolder* folder = nse_test::bind_path(junction, path);
    if (!folder) return {u"<none>"};
    auto found = nse_test::children(folder, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);
    folder->Release();
    return found;
  }
  std::vector<std::u16string> boxes() {
    std::vector<std::u16string> texts;
    for (const auto& box : ovw::msgbox_log()) texts.push_back(box.text);
    return texts;
  }
  CMyShellFolder* junction = nullptr;
  std::unique_ptr<CLibraryControl> control;
};

using Texts = std::vector<std::u16string>;

}  // namespace

TEST_F(LibraryControl, CopiesTakeUniqueNamesAndFolderNamesWhenAsked) {
  LPITEMIDLIST grey = list(u"Materials\\Rock\\Granite\\Grey");
  LPITEMIDLIST target = list(u"Materials\\Copies\\Grey");
  // The target list was built while Copies was still empty and is used again unchanged. The second
  // transfer finds Grey taken and must choose Grey (1) itself.
  EXPECT_EQ(control->TransferItem(grey, target, kTransferKeepSource), S_OK);
  EXPECT_EQ(control->TransferItem(grey, target, kTransferKeepSource), S_OK);
  EXPECT_EQ(texts(u"Materials\\Copies"), (Texts{u"Grey", u"Grey (1)"}));
  // With the setting on, the name is made of the library, the folders and the material, joined by
  // commas: Rock, Granite and Grey give Rock,Granite,Grey.
  SetUserDWORDValue(u"AddFolderNamesOnCopy", 1);
  EXPECT_EQ(control->TransferItem(grey, target, kTransferKeepSource), S_OK);
  EXPECT_EQ(texts(u"Materials\\Copies"), (Texts{u"Grey", u"Grey (1)", u"Rock,Granite,Grey"}));
  SetUserDWORDValue(u"AddFolderNamesOnCopy", 0);
  // Onto itself: a copy of it beside it; a move onto itself is refused.
  EXPECT_EQ(control->TransferItem(grey, grey, kTransferKeepSource), S_OK);
  EXPECT_EQ(texts(u"Materials\\Rock\\Granite"), (Texts{u"Polished", u"Copy of Grey", u"Grey", u"Red"}));
  EXPECT_EQ(control->TransferItem(grey, grey, 0), E_FAIL);
  // One box in the whole log also shows that none of the copies before it raised a message.
  EXPECT_EQ(boxes(), Texts{u"Cannot move onto itself"});
  ILFree(grey);
  ILFree(target);
}

TEST_F(LibraryControl, MovesAndRenamesAnnounceWhatChanged) {
  LPITEMIDLIST red = list(u"Materials\\Rock\\Granite\\Red");
  LPITEMIDLIST renamed = list(u"Materials\\Rock\\Granite\\Crimson");
  EXPECT_EQ(control->TransferItem(red, renamed, kTransferRename), S_OK);
  EXPECT_EQ(texts(u"Materials\\Rock\\Granite"), (Texts{u"Polished", u"Crimson", u"Grey"}));
  // Only the kinds of the notices are compared, in the order they were sent; the item lists they
  // carry are not checked.
  std::vector<LONG> events;
  for (const auto& notice : ovw::change_notices()) events.push_back(notice.event);
  // No delete of the old name: the shell hears of the two folders' updates only.
  EXPECT_EQ(events, (std::vector<LONG>{SHCNE_UPDATEDIR, SHCNE_UPDATEDIR, SHCNE_UPDATEDIR}));
  // A whole folder moves with its branch.
  LPITEMIDLIST granite = list(u"Materials\\Rock\\Granite");
  IShellFolder* copies = nse_test::bind_path(junction, u"Materials\\Copies");
  WIN32_FIND_DATAW none{};
  CPidlMgr pidls;
  LPITEMIDLIST copiesList = list(u"Materials\\Copies");
  // The item is built by hand because list() turns a missing name into a material leaf, and a
  // moved folder needs a folder item as its target.
  LPITEMIDLIST item = pidls.createItem(copiesList, u"Granite", PT_FOLDER, none, LT_MATERIALS, OT_FOLDER);
  LPITEMIDLIST target = ILCombine(copiesList, item);
  EXPECT_EQ(control->TransferItem(granite, target, 0), S_OK);
  EXPECT_EQ(texts(u"Materials\\Copies\\Granite"), (Texts{u"Polished", u"Crimson", u"Grey"}));
  EXPECT_EQ(texts(u"Materials\\Rock"), Texts{});
  copies->Release();
  for (LPITEMIDLIST p : {red, renamed, granite, copiesList, item, target}) ILFree(p);
}

TEST_F(LibraryControl, NewFoldersTakeTheFirstFreeCounterUpTo199) {
  LPITEMIDLIST rock = list(u"Materials\\Rock");
  // The 2 asks for a folder. The first takes the plain name, the second finds it in use and gets
  // (1).
  EXPECT_EQ(control->CreateItem(rock, 2), S_OK);
  EXPECT_EQ(control->CreateItem(rock, 2), S_OK);
  EXPECT_EQ(texts(u"Materials\\Rock"), (Texts{u"Granite", u"New Folder", u"New Folder (1)"}));
  COv3MaterialLibrary library;
  library.SetName(u"C:\\Listed\\Rock.mlib");
  // The loop fills (2) to (199) directly in the library. With the plain name and (1) made above,
  // all 200 names are taken, so the next request must fail.
  for (int n = 2; n <= 199; ++n)
    library.AddFolder((std::u16string(CLibraryControl::AddCounterToName(n, u"New Folder").Wide()) + u"\\").c_str());
  EXPECT_EQ(control->CreateItem(rock, 2), E_FAIL);
  EXPECT_EQ(control->CreateItem(rock, 3), E_FAIL);  // no such kind
  ILFree(rock);
}

TEST_F(LibraryControl, ReadOnlyLibrariesRefuseEveryChange) {
  SetFileAttributesW(u"C:\\Listed\\Rock.mlib", FILE_ATTRIBUTE_READONLY);
  const std::vector<char> before = bytes_of(u"C:\\Listed\\Rock.mlib");
  LPITEMIDLIST grey = list(u"Materials\\Rock\\Granite\\Grey"), rock = list(u"Materials\\Rock");
  LPITEMIDLIST target = list(u"Materials\\Copies\\Grey");
  // Copies is writable, so the refusal comes from the source: without the keep flag the transfer
  // would have to remove Grey from the read-only Rock.
  EXPECT_EQ(control->TransferItem(grey, target, 0), E_FAIL);
  EXPECT_EQ(control->DeleteItem(grey, 0), E_FAIL);
  EXPECT_EQ(control->CreateItem(rock, 2), E_FAIL);
  EXPECT_EQ(boxes(), (Texts{u"Read-only: no transfer", u"Read-only: no delete", u"Read-only: no create"}));
  // Comparing the whole content, not just the listing, also catches a write that leaves the
  // visible names alone.
  EXPECT_EQ(bytes_of(u"C:\\Listed\\Rock.mlib"), before);
  EXPECT_TRUE(ovw::change_notices().empty());
  for (LPITEMIDLIST p : {grey, rock, target}) ILFree(p);
}

TEST_F(LibraryControl, DeletedFoldersGoWithTheirBranchAndTheFileShrinksOnlyWhenCompressed) {
  const size_t size = bytes_of(u"C:\\Listed\\Rock.mlib").size();
  LPITEMIDLIST granite = list(u"Materials\\Rock\\Granite");
  EXPECT_EQ(control->DeleteItem(granite, 0), S_OK);
  EXPECT_EQ(texts(u"Materials\\Rock"), Texts{});
  // The delete alone leaves the file as long as it was, although the branch is gone from the
  // listing.
  EXPECT_EQ(bytes_of(u"C:\\Listed\\Rock.mlib").size(), size);
  std::vector<LONG> events;
  for (const auto& notice : ovw::change_notices()) events.push_back(notice.event);
  EXPECT_EQ(events, (std::vector<LONG>{SHCNE_RMDIR, SHCNE_UPDATEDIR}));
  // The list still names the deleted folder, so the control has to notice for itself that nothing
  // is there.
  EXPECT_EQ(control->DeleteItem(granite, 0), E_FAIL);  // gone already
  ILFree(granite);
}

TEST_F(LibraryControl, ADeletedLibraryFileGoesAndIsAnnounced) {
  LPITEMIDLIST copies = list(u"Materials\\Copies");
  EXPECT_EQ(control->DeleteItem(copies, 0), S_OK);
  // Deleting a library item removes the file itself, whereas deleting a folder inside one leaves
  // the file in place. Both are announced with the same pair of notices.
  EXPECT_EQ(GetFileAttributesW(u"C:\\Listed\\Copies.mlib"), INVALID_FILE_ATTRIBUTES);
  std::vector<LONG> events;
  for (const auto& notice : ovw::change_notices()) events.push_back(notice.event);
  EXPECT_EQ(events, (std::vector<LONG>{SHCNE_RMDIR, SHCNE_UPDATEDIR}));
  ILFree(copies);
}
