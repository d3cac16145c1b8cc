// The context menu of namespace items and folder backgrounds: the menus each kind of item gets,
// and their commands carried out on library files read back (clipboard, favourites, renaming
// through the view, deleting, opening, inserting into the CAD host's drawing, editing and saving
// back).
#include "ContextMenu.h"
#include "DataObject.h"
#include "MyOv3Toolkit.h"
#include "NseHelpers.h"
#include "Settings.h"
#include "ShellFolder.h"
#include "nse_libraries.h"
#include "ov_test_programs.h"
#include "ov_test_window.h"

#include <ov3objects/material.h>
#include <ov3objects/plant.h>

#include <nkt/file_utils.h>

#include <win32/keyboard.h>
#include <win32/messagebox.h>
#include <win32/modules.h>
#include <win32/ole2.h>
#include <win32/shellapi.h>
#include <win32/user.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

// Joins a relative path onto the install tree in Windows form, since the toolkit's Init is given
// Windows paths for its support and bin folders.
std::u16string tree(const char16_t* sub) { return ovw_windows_path(OV3_INSTALL_TREE) + u"\\" + sub; }

// The shell window's browser: its active view is the folder's view; what it browses to is kept.
struct Browser final : IShellBrowser, ICommDlgBrowser {
  // Borrowed from the test that sets it: QueryActiveShellView lends out references of its own, but
  // the test must keep the view alive while it is set here.
  IShellView* view = nullptr;
  // Decides whether QueryInterface admits to ICommDlgBrowser, which is how this browser passes for
  // one inside a common file dialog.
  bool commonDialog = false;
  std::vector<std::u16string> browsed;
  // The out pointer is cleared before the test of the interface, so a refused request leaves null
  // behind, as COM requires.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (iid != IID_ICommDlgBrowser || !commonDialog) return E_NOINTERFACE;
    *object = static_cast<ICommDlgBrowser*>(this);
    return S_OK;
  }
  // The browser lives on a test's stack, so the counts are constants and a Release from the code
  // under test can't destroy it.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  // Keeps the target as text, because the list belongs to the caller and need not outlive the
  // call.
  HRESULT BrowseObject(LPCITEMIDLIST list, UINT) override {
    CPidlMgr pidls;
    WCHAR path[MAX_PATH] = {};
    pidls.getPidlPath(list, path, MAX_PATH, FALSE);
    browsed.push_back(path);
    return S_OK;
  }
  // The view is handed out with a reference for the caller to release. Without a view the answer
  // is E_FAIL and the out pointer is null.
  HRESULT QueryActiveShellView(IShellView** active) override {
    *active = view;
    if (view) view->AddRef();
    return view ? S_OK : E_FAIL;
  }
  HRESULT OnDefaultCommand(IShellView*) override { return E_NOTIMPL; }
  HRESULT OnStateChange(IShellView*, ULONG) override { return E_NOTIMPL; }
  HRESULT IncludeObject(IShellView*, LPCITEMIDLIST) override { return S_OK; }
};

// Points at a Browser on the running test's stack, or is null when a test wants a window without a
// browser. TearDown resets it, so a later window isn't answered with a finished test's object.
Browser* g_browser = nullptr;
// Paths received through the insert message, in order of arrival. It is global because the window
// procedure has no access to the fixture, and SetUp empties it.
std::vector<std::u16string> g_inserted;

LRESULT CALLBACK cabinet_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Browser has two interface bases, so the pointer is first converted to IShellBrowser and only
  // then turned into an integer. Casting the Browser pointer directly would rely on the order of
  // the bases. The pointer goes out without a reference added.
  if (message == WM_GETISHELLBROWSER) return reinterpret_cast<LRESULT>(g_browser ? static_cast<IShellBrowser*>(g_browser) : nullptr);
  // The CAD host's frame reads the entry while the send lasts.
  if (message == RegisterWindowMessageW(u"HVX.Orvista4.InsertObject")) {
    // The message carries the item list's address in wParam. Its path is worked out and stored
    // before returning, because the sender may free the list as soon as the send ends.
    CPidlMgr pidls;
    WCHAR path[MAX_PATH] = {};
    pidls.getPidlPath(reinterpret_cast<LPCITEMIDLIST>(wParam), path, MAX_PATH, FALSE);
    g_inserted.push_back(path);
    return 1;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// A clipboard's data without a preferred effect: the namespace's blocks only.
struct WithoutEffect final : IDataObject {
  // Borrowed without a reference, so the wrapped object has to be released after the clipboard has
  // let go of this wrapper.
  IDataObject* inner;
  explicit WithoutEffect(IDataObject* data) : inner(data) {}
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    // The drop effect is refused as an unknown format, while other requests go to the wrapped
    // object. The paste therefore finds the item blocks but no hint whether to move or copy.
    if (format->cfFormat == g_cfPreferredDropEffect) return DV_E_FORMATETC;
    return inner->GetData(format, medium);
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
};

// Where the user saves an edited entry: the first place is taken, or the dialog is cancelled.
struct SavePlaces {
  std::vector<std::pair<std::u16string, std::u16string>> shown;  // folder, file name
  // Answers still to be given, taken from the front. An empty list makes the next dialog count as
  // cancelled.
  std::vector<std::u16string> places;
};
// Set by a test to its local SavePlaces before the dialog maker is installed. PlaceDialog uses it
// without a null test, so the maker is taken out before this is cleared.
SavePlaces* g_places = nullptr;
class PlaceDialog final : public INseContentSaveDialog {
 public:
  // Records the proposal even when the dialog is then cancelled, so a test can check what was
  // offered in both cases.
  BOOL Show(CWnd*, const WCHAR* folder, const WCHAR* fileName) override {
    g_places->shown.emplace_back(folder, fileName);
    return !g_places->places.empty();
  }
  // May be called only after Show has returned TRUE, since front() needs an element. The place is
  // taken before the erase, which destroys the string it is read from.
  CNKTString GetLocation() override {
    CNKTString place = g_places->places.front().c_str();
    g_places->places.erase(g_places->places.begin());
    return place;
  }
};
// Has the signature SetNseContentSaveDialogMaker expects. Each call gives a new dialog, and the
// state that lasts between dialogs is in g_places.
std::unique_ptr<INseContentSaveDialog> make_place_dialog() { return std::make_unique<PlaceDialog>(); }

// Rock.mlib (Granite\Grey, Granite\Red, real materials) and the empty Copies.mlib in the listed
// folder, with the fixture's other libraries; the toolkit's core is started.
class ContextMenu : public ::testing::Test {
 protected:
  // The order matters: libraries and strings are on disk before the language is read and the
  // string table loaded, and the toolkit is started before the materials are saved through it. The
  // junction is bound last, when its contents exist.
  void SetUp() override {
    nse_test::write_fixture_libraries();
    nse_test::write_library(u"C:\\Listed\\Copies.mlib", {});
    nse_test::write_library(u"C:\\Listed\\Rock.mlib", {});
    nse_test::write_library(u"C:\\Listed\\Trees.plib", {u"Oaks\\English Oak"});
    // The tests compare menu texts with GetNSEString of these same ids, so an id missing here
    // would make a comparison meaningless. 32772 to 32779 appear in menus of folders, and 42768
    // and 42769 are the formats for deleting one item and several.
    nse_test::write_strings(
        1033, {{0, u"Materials"}, {1, u"Plants"}, {2, u"Lights"}, {6, u"Read Me"}, {9, u"Delete"}, {19, u"Shortcut to"},
               {30, u"Material Folder"}, {40, u"Material Library"}, {50, u"Material Group"}, {60, u"Material"},
               {500, u"Point"}, {501, u"Spot"}, {18, u"Copy of"}, {32770, u"Open"}, {32771, u"Explore"}, {32772, u"Cut"},
               {32773, u"Copy"}, {32774, u"Paste"}, {32775, u"Add to Favorites"}, {32776, u"Rename"},
               {32777, u"Delete"}, {32778, u"Compress"}, {32779, u"Properties"}, {32780, u"Edit"}, {32781, u"Cut"},
               {32782, u"Copy"}, {32783, u"Paste"}, {32784, u"Add to Favorites"}, {32785, u"Rename"},
               {32786, u"Delete"}, {32791, u"Library"}, {32792, u"Folder"}, {32793, u"Material"},
               {42768, u"Delete '%s'?"}, {42769, u"Delete these %d items?"}, {42772, u"Cuts the item"},
               {42794, u"Insert Material"}, {42795, u"Insert"}, {42806, u"New"}, {70000, u"Orvista"}});
    theApp.ReadLanguageID();
    ASSERT_TRUE(theApp.LoadStringTable());
    theApp.CreateToolkit();
    ASSERT_EQ(1, theApp.GetToolkit()->Init(tree(u"common\\support").c_str(), tree(u"common\\bin").c_str(), nullptr));
    // Rock is written empty above and filled here through the toolkit's own Save, so its two
    // entries are real material records that the editor can open and that take up room in the
    // file.
    for (const WCHAR* key : {u"Granite\\Grey", u"Granite\\Red"}) {
      COv3Material material;
      ASSERT_GT(material.Save(key, u"Rock", nullptr), 0);
    }
    SetUserDWORDValue(u"IEISupport", 0);
    // With folder names left off, a pasted entry keeps its bare name: Granite\Red arrives in
    // Copies as Red, which the clipboard test relies on.
    SetUserDWORDValue(u"AddFolderNamesOnCopy", 0);
    junction = nse_test::junction_folder();
    // The recorders are shared by the whole program. They are emptied so that exact counts, such
    // as two message boxes or one key event, refer to the running test alone.
    ovw::msgbox_clear();
    ovw::change_notices_clear();
    ovw::shell_requests_clear();
    ovw::key_events_clear();
    g_inserted.clear();
  }
  void TearDown() override {
    // The clipboard lets go of its data object first, while the junction and the toolkit are still
    // there for whatever that release sets off.
    OleSetClipboard(nullptr);
    junction->Release();
    theApp.DeleteToolkit();
    theApp.ForgetPidlStem();
    g_browser = nullptr;
  }
  CMyShellFolder* folder(const std::u16string& path) {
    // The cast goes through IShellFolder2 so that the pointer is adjusted from that base to the
    // whole object. The caller owns the reference, and a path that can't be bound shows up as
    // null, which several tests assert against.
    return static_cast<CMyShellFolder*>(static_cast<IShellFolder2*>(nse_test::bind_path(junction, path)));
  }
  // The menu of children of a folder by their texts (none: the folder's background).
  IContextMenu3* menu_of(CMyShellFolder* from, std::initializer_list<const WCHAR*> names) {
    std::vector<LPITEMIDLIST> items;
    for (const WCHAR* name : names) {
      // ParseDisplayName takes a writable buffer, so the constant name is copied first.
      std::u16string text = name;
      LPITEMIDLIST item = nullptr;
      EXPECT_EQ(from->ParseDisplayName(nullptr, nullptr, text.data(), nullptr, &item, nullptr), S_OK) << text.size();
      items.push_back(item);
    }
    // Stays null if the folder refuses to make a menu, so a caller can test the result.
    IContextMenu3* menu = nullptr;
    if (items.empty())
      from->CreateViewObject(from->GetOwnerWindow(), IID_IContextMenu3, reinterpret_cast<void**>(&menu));
    else
      from->GetUIObjectOf(nullptr, UINT(items.size()), const_cast<LPCITEMIDLIST*>(items.data()), IID_IContextMenu3, nullptr,
                          reinterpret_cast<void**>(&menu));
    // The lists were needed for making the menu and are freed whether or not that worked; ILFree
    // accepts null.
    for (LPITEMIDLIST item : items) ILFree(item);
    return menu;
  }
  // Runs the command at an offset (or a verb text) with the invoking window.
  static HRESULT invoke(IContextMenu* menu, UINT_PTR offset, HWND window = nullptr) {
    // The verb field holds either a small number or a string's address, told apart by the high
    // word being zero. So invoke(menu, 3) means the item with id 103 when the first id is 100,
    // while the address of "CUT" is read as a verb's text.
    CMINVOKECOMMANDINFO info{sizeof info, 0, window, reinterpret_cast<LPCSTR>(offset), nullptr, nullptr, SW_SHOWNORMAL,
                             0, nullptr};
    return menu->InvokeCommand(&info);
  }
  // A menu's items from first id 100: (id, text, state) in order; separators as id 0.
  struct Item {
    // GetMenuItemID gives 0 for a separator and 0xFFFFFFFF for an item that opens a submenu, so
    // ids can be compared for commands alone.
    UINT id;
    std::u16string text;
    // For an item with a submenu the high byte holds its number of entries, so tests mask out the
    // flag they want instead of comparing the whole value.
    UINT state;
  };
  static std::vector<Item> items_of(HMENU menu) {
    std::vector<Item> items;
    // Items are read by position because separators have no id to be found by.
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      WCHAR text[128] = {};
      GetMenuStringW(menu, UINT(i), text, 128, MF_BYPOSITION);
      items.push_back({GetMenuItemID(menu, i), text, GetMenuState(menu, UINT(i), MF_BYPOSITION)});
    }
    return items;
  }
  // Binds the folder anew for each reading, so the result shows what is there after the command.
  // The names are sorted to make comparisons independent of enumeration order. A folder that can't
  // be bound gives an empty list, just like an empty folder.
  std::vector<std::u16string> names(const std::u16string& path) {
    CMyShellFolder* f = folder(path);
    std::vector<std::u16string> found = f ? nse_test::children(f, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS) : std::vector<std::u16string>{};
    if (f) f->Release();
    std::sort(found.begin(), found.end());
    return found;
  }
  CMyShellFolder* junction = nullptr;
};

// Makes this test program answer for the CAD host's module.
void inside_cad_host() {
  char self[1024] = {};
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::u16string name = ansi_to_utf16(self);
  // Keeps what follows the last slash of either kind: /build/context_menu_test becomes
  // context_menu_test.exe. Without a slash, npos + 1 wraps to 0 and the whole name is kept.
  name = name.substr(name.find_last_of(u"\\/") + 1) + u".exe";
  ovw::module_add_alias(u"acad.exe", name.c_str());
}

}  // namespace

// Checks the result code and the number of items for each kind, then looks closely at one
// library's menu. Ids are the first id, 100, plus a command's offset. The menus with items start
// at offset 1, hence id 101.
TEST_F(ContextMenu, EachKindOfItemGetsItsMenu) {
  CMyShellFolder* materials = folder(u"Materials");
  CMyShellFolder* granite = folder(u"Materials\\Rock\\Granite");
  CMyShellFolder* lights = folder(u"Lights");
  ASSERT_TRUE(materials && granite && lights);
  struct Case {
    const char* what;
    CMyShellFolder* from;
    std::initializer_list<const WCHAR*> names;
    USHORT code;  // the result's code: the last offset used + 1
    size_t items;  // with separators
  };
  // Code 11 means offsets up to 10, so ids 101 to 110, and the other three of the 13 items are
  // separators. An entry's code 8 ends at offset 7, leaving offset 8 for the insert item inside
  // the CAD host. Code 0 goes with an empty menu.
  const Case cases[] = {
      {"library", materials, {u"Rock"}, 11, 13},
      {"root folder", junction, {u"Materials"}, 11, 13},
      {"root file", junction, {u"Read Me"}, 0, 0},
      {"entry outside the CAD host", granite, {u"Grey"}, 8, 10},
      {"primitive light outside the CAD host", lights, {u"Point"}, 0, 0},
  };
  for (const Case& c : cases) {
    IContextMenu3* menu = menu_of(c.from, c.names);
    ASSERT_NE(menu, nullptr) << c.what;
    HMENU shown = CreatePopupMenu();
    const HRESULT hr = menu->QueryContextMenu(shown, 0, 100, 200, CMF_NORMAL);
    EXPECT_EQ(hr, MAKE_HRESULT(0, 0, c.code)) << c.what;
    const std::vector<Item> items = items_of(shown);
    EXPECT_EQ(items.size(), c.items) << c.what;
    // The kinds without a menu are skipped here, as there is no first item to look at.
    if (!items.empty()) {
      EXPECT_EQ(items[0].id, 101u) << c.what;
      EXPECT_TRUE(items[0].state & MF_DEFAULT) << c.what;
    }
    DestroyMenu(shown);
    menu->Release();
  }
  // The folder menu's texts and ids, and its help texts.
  IContextMenu3* menu = menu_of(materials, {u"Rock"});
  HMENU shown = CreatePopupMenu();
  menu->QueryContextMenu(shown, 0, 100, 200, CMF_NORMAL);
  const std::vector<Item> items = items_of(shown);
  // Cut has offset 3 and also sits at position 3: positions count the separator before it, while
  // ids start one higher than positions.
  EXPECT_EQ(items[3].text, theApp.GetNSEString(32772));
  EXPECT_EQ(items[3].id, 103u);
  EXPECT_EQ(items[12].id, 110u);
  WCHAR help[64] = {};
  // GetCommandString takes the offset 3, not the menu id 103.
  EXPECT_EQ(menu->GetCommandString(3, GCS_HELPTEXTW, nullptr, reinterpret_cast<LPSTR>(help), 64), S_OK);
  EXPECT_EQ(std::u16string(help), theApp.GetNSEString(42772));
  // The buffer is filled beforehand so that a call which succeeds without writing can be told from
  // one that wrote a text. The help text replaces it; the verb query below leaves it as it was.
  char ansi[64] = "untouched";
  EXPECT_EQ(menu->GetCommandString(3, GCS_HELPTEXTA, nullptr, ansi, 64), S_OK);
  EXPECT_EQ(ansi_to_utf16(ansi), theApp.GetNSEString(42772));
  lstrcpyA(ansi, "untouched");
  EXPECT_EQ(menu->GetCommandString(3, GCS_VERBA, nullptr, ansi, 64), S_OK);
  EXPECT_STREQ(ansi, "untouched");
  EXPECT_EQ(invoke(menu, 10), E_FAIL) << "the last command does nothing";
  EXPECT_EQ(menu->HandleMenuMsg(0, 0, 0), E_NOTIMPL);
  DestroyMenu(shown);
  menu->Release();
  for (CMyShellFolder* f : {materials, granite, lights}) f->Release();
}

// The alias has to be in place before the menus are queried. The first part varies folder and
// number of items, the second sends the insert message, and the third repeats the query with a
// browser that claims to be a file dialog.
TEST_F(ContextMenu, TheInsertItemNeedsOneEntryInTheCadHostOutsideAFileDialog) {
  inside_cad_host();
  Browser browser;
  g_browser = &browser;
  HWND cabinet = ov_test_owner_window(u"NseMenuCabinet", cabinet_proc, WS_OVERLAPPEDWINDOW, 200, 100);
  CMyShellFolder* granite = folder(u"Materials\\Rock\\Granite");
  CMyShellFolder* lights = folder(u"Lights");
  ASSERT_TRUE(granite && lights);
  // Returns the insert item's text, or an empty string when there is none. In an entry's menu it
  // is id 108, one past the last id outside the CAD host; in the Lights folder it is the first
  // item, id 101.
  auto insert_text = [&](CMyShellFolder* from, std::initializer_list<const WCHAR*> names) {
    IContextMenu3* menu = menu_of(from, names);
    HMENU shown = CreatePopupMenu();
    menu->QueryContextMenu(shown, 0, 100, 200, CMF_NORMAL);
    std::u16string text;
    for (const Item& item : items_of(shown))
      if (item.id == 108u || (from == lights && item.id == 101u)) text = item.text;
    DestroyMenu(shown);
    menu->Release();
    return text;
  };
  EXPECT_EQ(insert_text(granite, {u"Grey"}), theApp.GetNSEString(42794));
  EXPECT_EQ(insert_text(granite, {u"Grey", u"Red"}), u"");
  EXPECT_EQ(insert_text(lights, {u"Spot"}), theApp.GetNSEString(42795));

  // Inserting hands the entry's absolute list to the invoking window's top-level window.
  HWND child = CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 0, 0, 10, 10, cabinet, nullptr, nullptr, nullptr);
  IContextMenu3* menu = menu_of(granite, {u"Grey"});
  HMENU shown = CreatePopupMenu();
  // Offsets are given out by QueryContextMenu, so it comes before an invoke by number.
  menu->QueryContextMenu(shown, 0, 100, 200, CMF_NORMAL);
  EXPECT_EQ(invoke(menu, 8, child), S_OK);
  EXPECT_EQ(g_inserted, std::vector<std::u16string>{u"Materials\\Rock\\Granite\\Grey"});
  // Without an invoking window there is no top-level window to send to, and the command reports
  // failure.
  EXPECT_EQ(invoke(menu, 8, nullptr), E_FAIL);
  DestroyMenu(shown);
  menu->Release();

  // Shown in a common file dialog: no insert item.
  browser.commonDialog = true;
  CMyShellFolder* inDialog = folder(u"Materials\\Rock\\Granite");
  IShellView* view = nullptr;
  ASSERT_EQ(inDialog->CreateViewObject(cabinet, IID_IShellView, reinterpret_cast<void**>(&view)), S_OK);
  EXPECT_TRUE(inDialog->IsInCommonDialog());
  EXPECT_EQ(insert_text(inDialog, {u"Grey"}), u"");
  view->Release();
  inDialog->Release();
  granite->Release();
  lights->Release();
  DestroyWindow(cabinet);
}

// Goes down from a root folder to a library and to a folder inside one. New libraries can be made
// only in the first, new folders and entries only in the other two.
TEST_F(ContextMenu, TheBackgroundMenuOffersNewContentWhereItCanBeMade) {
  HWND cabinet = ov_test_owner_window(u"NseMenuCabinet", cabinet_proc, WS_OVERLAPPEDWINDOW, 200, 100);
  struct Case {
    const char16_t* path;
    UINT library, folder, entry;  // grayed states
  };
  for (const Case& c : {Case{u"Materials", 0, MF_GRAYED, MF_GRAYED}, Case{u"Materials\\Rock", MF_GRAYED, 0, 0},
                        Case{u"Materials\\Rock\\Granite", MF_GRAYED, 0, 0}}) {
    CMyShellFolder* at = folder(c.path);
    ASSERT_NE(at, nullptr);
    IContextMenu3* menu = menu_of(at, {});
    HMENU shown = CreatePopupMenu();
    // The same menu object fails here and succeeds once the folder has a view, so the view is
    // looked for when the menu is queried and not when it is made.
    EXPECT_EQ(menu->QueryContextMenu(shown, 0, 100, 200, 0), E_FAIL) << "no view yet";
    IShellView* view = nullptr;
    ASSERT_EQ(at->CreateViewObject(cabinet, IID_IShellView, reinterpret_cast<void**>(&view)), S_OK);
    EXPECT_EQ(menu->QueryContextMenu(shown, 0, 100, 200, 0), MAKE_HRESULT(0, 0, 103));
    const std::vector<Item> items = items_of(shown);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].text, theApp.GetNSEString(42806));
    // Position 0 is the new library, 2 the new folder and 3 the new entry. Masking with MF_GRAYED
    // leaves either 0 or MF_GRAYED, which is what the table holds.
    const std::vector<Item> popup = items_of(GetSubMenu(shown, 1));
    ASSERT_EQ(popup.size(), 4u);
    EXPECT_EQ(popup[0].id, 101u);
    EXPECT_EQ(popup[0].state & MF_GRAYED, c.library) << utf16_to_utf8(c.path);
    EXPECT_EQ(popup[2].state & MF_GRAYED, c.folder) << utf16_to_utf8(c.path);
    EXPECT_EQ(popup[3].state & MF_GRAYED, c.entry) << utf16_to_utf8(c.path);
    // DestroyMenu also destroys attached submenus, so the popup is detached first and the menu
    // object can still dispose of it.
    RemoveMenu(shown, 1, MF_BYPOSITION);  // the popup stays the menu object's
    DestroyMenu(shown);
    menu->Release();
    view->Release();
    at->Release();
  }
  // The junction's background adds nothing.
  IShellView* view = nullptr;
  // The junction gets a view as well, so its empty menu can't be mistaken for the failure without
  // a view.
  junction->CreateViewObject(cabinet, IID_IShellView, reinterpret_cast<void**>(&view));
  IContextMenu3* menu = menu_of(junction, {});
  HMENU shown = CreatePopupMenu();
  EXPECT_EQ(menu->QueryContextMenu(shown, 0, 100, 200, 0), MAKE_HRESULT(0, 0, 101));
  EXPECT_EQ(GetMenuItemCount(shown), 0);
  DestroyMenu(shown);
  menu->Release();
  view->Release();
  DestroyWindow(cabinet);
}

// Runs background commands by offset and through the view's callback, then reads back the library,
// the stored view mode and the requests made to the shell.
TEST_F(ContextMenu, NewContentAndViewModesFromTheBackground) {
  HWND cabinet = ov_test_owner_window(u"NseMenuCabinet", cabinet_proc, WS_OVERLAPPEDWINDOW, 200, 100);
  CMyShellFolder* rock = folder(u"Materials\\Rock");
  IShellView* view = nullptr;
  ASSERT_EQ(rock->CreateViewObject(cabinet, IID_IShellView, reinterpret_cast<void**>(&view)), S_OK);
  IContextMenu3* menu = menu_of(rock, {});
  HMENU shown = CreatePopupMenu();
  menu->QueryContextMenu(shown, 0, 100, 200, 0);
  EXPECT_EQ(invoke(menu, 2, cabinet), S_OK);  // a new folder
  // Granite was there already, so two names mean one new folder. Its name isn't checked.
  EXPECT_EQ(names(u"Materials\\Rock").size(), 2u);
  // Offsets past the menu reach the view modes: the mode is kept and the folder opened again.
  EXPECT_EQ(invoke(menu, 4, cabinet), S_OK);
  // The default of 0 differs from the modes expected here, 1 and then 5, so a setting that wasn't
  // stored fails the test.
  EXPECT_EQ(GetUserDWORDValue(u"ViewMode", 0), 1u);
  const auto requests = ovw::shell_requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].operation, u"open");
  EXPECT_EQ(requests[0].className, u"folder");
  // Comparing sizes shows that the request carried an item list as long as the folder's own,
  // without depending on a path text.
  EXPECT_EQ(requests[0].idList.size(), ILGetSize(rock->GetPidl()));
  // The view's callback: an invoked command without an id is the background's offset 0, mode 5.
  EXPECT_EQ(ovw::shell_view_callback(view, SFVM_INVOKECOMMAND, 0, 0), E_NOTIMPL);
  EXPECT_EQ(GetUserDWORDValue(u"ViewMode", 0), 5u);
  DWORD zone = 0;
  EXPECT_EQ(ovw::shell_view_callback(view, SFVM_GETZONE, 0, reinterpret_cast<LPARAM>(&zone)), S_OK);
  EXPECT_EQ(zone, 2u);
  EXPECT_EQ(ovw::shell_view_callback(view, SFVM_COLUMNCLICK, 0, 0), S_FALSE);
  RemoveMenu(shown, 1, MF_BYPOSITION);
  DestroyMenu(shown);
  menu->Release();
  view->Release();
  rock->Release();
  DestroyWindow(cabinet);
}

TEST_F(ContextMenu, CutMovesCopyCopiesAndAClipboardWithoutEffectCopies) {
  CMyShellFolder* granite = folder(u"Materials\\Rock\\Granite");
  CMyShellFolder* materials = folder(u"Materials");
  ASSERT_TRUE(granite && materials);
  // Pastes onto the library Copies as an item of Materials, with a fresh menu for each paste.
  // Offset 5 is Paste in a library's menu; in an entry's menu the same offset is Add to Favorites.
  auto paste_onto_copies = [&] {
    IContextMenu3* onto = menu_of(materials, {u"Copies"});
    HMENU shown = CreatePopupMenu();
    onto->QueryContextMenu(shown, 0, 100, 200, 0);
    const HRESULT hr = invoke(onto, 5);
    DestroyMenu(shown);
    onto->Release();
    return hr;
  };
  IContextMenu3* menu = menu_of(granite, {u"Red"});
  // A verb given as text needs no QueryContextMenu beforehand, unlike the offsets used elsewhere
  // in this test.
  EXPECT_EQ(invoke(menu, reinterpret_cast<UINT_PTR>("CUT")), S_OK);
  EXPECT_EQ(paste_onto_copies(), S_OK);
  menu->Release();
  EXPECT_EQ(names(u"Materials\\Copies"), std::vector<std::u16string>{u"Red"});
  // Red has gone from its source, so the cut became a move, and Grey beside it was left alone.
  EXPECT_EQ(names(u"Materials\\Rock\\Granite"), std::vector<std::u16string>{u"Grey"});

  menu = menu_of(granite, {u"Grey"});
  HMENU shown = CreatePopupMenu();
  menu->QueryContextMenu(shown, 0, 100, 200, 0);
  EXPECT_EQ(invoke(menu, 3), S_OK);  // copy
  OleFlushClipboard();                // the effect stays on the clipboard without the object
  EXPECT_EQ(paste_onto_copies(), S_OK);
  EXPECT_EQ(names(u"Materials\\Copies"), (std::vector<std::u16string>{u"Grey", u"Red"}));
  EXPECT_EQ(names(u"Materials\\Rock\\Granite"), std::vector<std::u16string>{u"Grey"});
  DestroyMenu(shown);
  menu->Release();

  // An entry put on the clipboard by another program, with no preferred effect: copied.
  CMyShellFolder* copies = folder(u"Materials\\Copies");
  IDataObject* data = nullptr;
  std::u16string grey = u"Grey";
  LPITEMIDLIST item = nullptr;
  copies->ParseDisplayName(nullptr, nullptr, grey.data(), nullptr, &item, nullptr);
  // The wrapped data comes from the entry just pasted into Copies, so this third paste goes from
  // one library to another again.
  LPCITEMIDLIST items[] = {item};
  copies->GetUIObjectOf(nullptr, 1, items, IID_IDataObject, nullptr, reinterpret_cast<void**>(&data));
  ILFree(item);
  WithoutEffect foreign(data);
  ASSERT_EQ(OleSetClipboard(&foreign), S_OK);
  IContextMenu3* onto = menu_of(materials, {u"Rock"});
  shown = CreatePopupMenu();
  onto->QueryContextMenu(shown, 0, 100, 200, 0);
  EXPECT_EQ(invoke(onto, 5), S_OK);
  DestroyMenu(shown);
  onto->Release();
  EXPECT_EQ(names(u"Materials\\Rock"), (std::vector<std::u16string>{u"Granite", u"Grey"}));
  // The source still has Grey, which tells a copy from a move; the target alone would look the
  // same in both cases.
  EXPECT_EQ(names(u"Materials\\Copies"), (std::vector<std::u16string>{u"Grey", u"Red"}));
  // The clipboard is emptied while the wrapper on this stack frame still exists, and the wrapped
  // object is released after that. TearDown would be too late for both.
  OleSetClipboard(nullptr);
  data->Release();
  copies->Release();
  granite->Release();
  materials->Release();
}

// Makes a favourite from an entry and reads the link in two ways: through the shell's link object
// and with a separate program.
TEST_F(ContextMenu, FavouritesAreLinksAnOutsideReaderReads) {
  const std::u16string favourites = nse_test::favorites_folder();
  CMyShellFolder* granite = folder(u"Materials\\Rock\\Granite");
  IContextMenu3* menu = menu_of(granite, {u"Grey"});
  HMENU shown = CreatePopupMenu();
  menu->QueryContextMenu(shown, 0, 100, 200, 0);
  EXPECT_EQ(invoke(menu, 5), S_OK);
  // String 19 is the prefix, so the file is named "Shortcut to Grey.lnk".
  const std::u16string path = favourites + u"\\" + theApp.GetNSEString(19) + u" Grey.lnk";
  ASSERT_TRUE(std::filesystem::exists(ovw_host_path(path)));
  IShellLinkW* link = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, reinterpret_cast<void**>(&link)), S_OK);
  IPersistFile* file = nullptr;
  // Loading through IPersistFile takes the link from disk, so the checks that follow concern the
  // written file.
  link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  ASSERT_EQ(file->Load(path.c_str(), STGM_READ), S_OK);
  LPITEMIDLIST target = nullptr;
  ASSERT_EQ(link->GetIDList(&target), S_OK);
  CPidlMgr pidls;
  WCHAR text[MAX_PATH] = {};
  pidls.getPidlPath(target, text, MAX_PATH, FALSE);
  EXPECT_EQ(std::u16string(text), u"Materials\\Rock\\Granite\\Grey");
  link->GetDescription(text, MAX_PATH);
  EXPECT_EQ(std::u16string(text), theApp.GetNSEString(60));
  // GetIDList hands its list over to the caller, who has to free it.
  ILFree(target);
  file->Release();
  link->Release();
  int status = -1;
  // The program's output is kept and shown if its exit status isn't 0.
  const std::string said = ov_test_exec({"lnkinfo", ovw_host_path(path)}, &status);
  EXPECT_EQ(status, 0) << said;
  DestroyMenu(shown);
  menu->Release();
  granite->Release();
}

// One granite folder goes through renaming, deleting and compressing, so the steps depend on each
// other: the rename gives Basalt, the delete removes Basalt and Red, and compressing then finds
// room to win back.
TEST_F(ContextMenu, RenameStartsTheViewsEditAndDeleteAsksFirst) {
  Browser browser;
  g_browser = &browser;
  HWND cabinet = ov_test_owner_window(u"NseMenuCabinet", cabinet_proc, WS_OVERLAPPEDWINDOW, 200, 100);
  CMyShellFolder* granite = folder(u"Materials\\Rock\\Granite");
  IShellView* view = nullptr;
  ASSERT_EQ(granite->CreateViewObject(cabinet, IID_IShellView, reinterpret_cast<void**>(&view)), S_OK);
  // Rename reaches the view through the browser's QueryActiveShellView, so the view has to be
  // entered here first.
  browser.view = view;
  CPidlMgr pidls;
  // The label edit applies to the view's selection, so the item is selected beforehand, as it
  // would be by a user.
  for (LPCITEMIDLIST item : ovw::shell_view_items(view))
    if (ov4item::wide_text_of(item) == u"Grey") view->SelectItem(item, SVSI_SELECT);
  IContextMenu3* menu = menu_of(granite, {u"Grey"});
  EXPECT_EQ(invoke(menu, reinterpret_cast<UINT_PTR>("rename")), S_OK);
  // The command itself doesn't rename. It sends one key press that puts the view into label
  // editing, and the new name is stored when that edit ends.
  ASSERT_EQ(ovw::key_events().size(), 1u);
  EXPECT_EQ(ovw::key_events()[0].virtualKey, 0x71);
  EXPECT_EQ(ovw::key_events()[0].scanCode, 0xBC);
  EXPECT_EQ(ovw::key_events()[0].flags, 0u);
  ASSERT_NE(ovw::shell_view_editing(view), nullptr);
  EXPECT_EQ(ov4item::wide_text_of(ovw::shell_view_editing(view)), u"Grey");
  EXPECT_EQ(ovw::shell_view_end_edit(view, u"Basalt"), S_OK);
  EXPECT_EQ(names(u"Materials\\Rock\\Granite"), (std::vector<std::u16string>{u"Basalt", u"Red"}));
  menu->Release();
  // Opening goes through the browser, in the same window.
  CMyShellFolder* rock = folder(u"Materials\\Rock");
  IShellView* rockView = nullptr;
  // Opening needs a folder that has a browser, and it gets one through a view whose parent is the
  // cabinet.
  rock->CreateViewObject(cabinet, IID_IShellView, reinterpret_cast<void**>(&rockView));
  menu = menu_of(rock, {u"Granite"});
  HMENU shown = CreatePopupMenu();
  menu->QueryContextMenu(shown, 0, 100, 200, 0);
  EXPECT_EQ(invoke(menu, 1, cabinet), S_OK);
  EXPECT_EQ(browser.browsed, std::vector<std::u16string>{u"Materials\\Rock\\Granite"});
  DestroyMenu(shown);
  menu->Release();
  rockView->Release();
  rock->Release();

  // Delete asks; No deletes nothing, Yes deletes each item in turn.
  menu = menu_of(granite, {u"Basalt", u"Red"});
  shown = CreatePopupMenu();
  menu->QueryContextMenu(shown, 0, 100, 200, 0);
  // Answers are queued before the command, because the message box is shown and answered inside
  // the invoke. Answering No still returns S_OK: a declined delete isn't a failure.
  ovw::msgbox_push_answer(IDNO);
  EXPECT_EQ(invoke(menu, 7, cabinet), S_OK);
  EXPECT_EQ(names(u"Materials\\Rock\\Granite").size(), 2u);
  ovw::msgbox_push_answer(IDYES);
  EXPECT_EQ(invoke(menu, 7, cabinet), S_OK);
  EXPECT_TRUE(names(u"Materials\\Rock\\Granite").empty());
  const auto boxes = ovw::msgbox_log();
  ASSERT_EQ(boxes.size(), 2u);
  // With two items the counting format is used and %d becomes 2; a single item is named instead,
  // as with Wood below.
  EXPECT_EQ(boxes[0].text, u"Delete these 2 items?");
  EXPECT_EQ(boxes[0].caption, theApp.GetNSEString(9));
  DestroyMenu(shown);
  menu->Release();
  // The deleted entries' records stay in the file until the library is compressed.
  CMyShellFolder* materials = folder(u"Materials");
  const auto size = [] { return std::filesystem::file_size(ovw_host_path(u"C:\\Listed\\Rock.mlib")); };
  // Measured after the delete, so the smaller size afterwards is due to compressing alone.
  const auto before = size();
  menu = menu_of(materials, {u"Rock"});
  shown = CreatePopupMenu();
  menu->QueryContextMenu(shown, 0, 100, 200, 0);
  EXPECT_EQ(invoke(menu, 9, cabinet), S_OK);
  EXPECT_LT(size(), before);
  DestroyMenu(shown);
  menu->Release();
  menu = menu_of(materials, {u"Wood"});
  ovw::msgbox_push_answer(IDYES);
  invoke(menu, reinterpret_cast<UINT_PTR>("Delete"));
  EXPECT_EQ(ovw::msgbox_log().back().text, u"Delete 'Wood'?");
  EXPECT_EQ(invoke(menu, reinterpret_cast<UINT_PTR>("properties")), E_FAIL);
  menu->Release();
  materials->Release();
  // Without a browser there is no view to rename in.
  g_browser = nullptr;
  // A newly bound folder is used, since granite was given its view while the browser was still
  // there.
  CMyShellFolder* plain = folder(u"Materials\\Rock");
  menu = menu_of(plain, {u"Granite"});
  EXPECT_EQ(invoke(menu, reinterpret_cast<UINT_PTR>("rename")), E_FAIL);
  menu->Release();
  plain->Release();
  view->Release();
  granite->Release();
  DestroyWindow(cabinet);
}

TEST_F(ContextMenu, SavingBackAsksWhereAndAnnouncesOnlyWhatWasSaved) {
  ASSERT_TRUE(nse_test::register_test_namespace());
  SavePlaces places;
  g_places = &places;
  SetNseContentSaveDialogMaker(&make_place_dialog);
  // The save methods belong to the concrete class and not to IContextMenu3, hence the cast. The
  // deleter calls Release, because the object is reference counted and must not be deleted
  // directly.
  auto menu = std::unique_ptr<CMyContextMenu, void (*)(CMyContextMenu*)>(
      static_cast<CMyContextMenu*>(menu_of(junction, {u"Materials"})), [](CMyContextMenu* m) { m->Release(); });
  // The folder the dialog should propose. The key Granite\Grey is split at its last backslash: the
  // first part extends the library's path and the rest becomes the file name.
  const std::u16string stone = std::u16string(kJunctionPath) + u"\\Materials\\Rock\\Granite";
  // Cancelled: nothing saved, nothing announced.
  COv3Material material;
  material.SetName(u"Grey");
  // No place is queued, so Show answers FALSE and the save ends there.
  EXPECT_FALSE(menu->SaveMaterialToLibrary(&material, nullptr, u"Rock", u"Granite\\Grey"));
  ASSERT_EQ(places.shown.size(), 1u);
  EXPECT_EQ(places.shown[0], std::make_pair(stone, std::u16string(u"Grey")));
  EXPECT_TRUE(ovw::change_notices().empty());
  // Saved where the user chose: an update, then a create of the entry.
  places.places = {u"Materials\\Copies\\Polished"};
  // Without a library there is no path to propose, so the dialog starts at the Materials root. The
  // entry is stored as Polished, the last part of the chosen path, although the material is called
  // Grey.
  EXPECT_TRUE(menu->SaveMaterialToLibrary(&material, nullptr, nullptr, nullptr));
  EXPECT_EQ(places.shown[1].second, u"Grey") << "the material's own name without a library";
  EXPECT_EQ(places.shown[1].first, std::u16string(kJunctionPath) + u"\\Materials");
  EXPECT_EQ(names(u"Materials\\Copies"), std::vector<std::u16string>{u"Polished"});
  auto notices = ovw::change_notices();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].event, SHCNE_UPDATEITEM);
  EXPECT_EQ(notices[1].event, SHCNE_CREATE);
  // A plant whose save fails (it has no record to save) answers FALSE and announces nothing.
  ovw::change_notices_clear();
  COv3PlantDef plant;
  // This call and the one that succeeds below use the same plant and the same arguments; they
  // differ in the chosen place, here a library named Nowhere and there Trees.
  places.places = {u"Plants\\Nowhere\\Holm Oak.x"};
  EXPECT_FALSE(menu->SavePlantToLibrary(&plant, nullptr, u"Trees", u"Oaks\\Holm Oak"));
  EXPECT_TRUE(ovw::change_notices().empty());
  // Saved: an update and no create.
  places.places = {u"Plants\\Trees\\Oaks\\Holm Oak.x"};
  EXPECT_TRUE(menu->SavePlantToLibrary(&plant, nullptr, u"Trees", u"Oaks\\Holm Oak"));
  // The chosen name Holm Oak.x is stored as Holm Oak, so the ending is dropped.
  EXPECT_EQ(names(u"Plants\\Trees\\Oaks"), (std::vector<std::u16string>{u"English Oak", u"Holm Oak"}));
  notices = ovw::change_notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].event, SHCNE_UPDATEITEM);
  // The maker is removed before g_places is cleared, and both before the local SavePlaces goes out
  // of scope.
  SetNseContentSaveDialogMaker(nullptr);
  g_places = nullptr;
}

TEST_F(ContextMenu, AnEditedEntryIsSavedBackOnlyWhenTheEditorIsConfirmed) {
  ASSERT_TRUE(nse_test::register_test_namespace());
  SavePlaces places;
  g_places = &places;
  SetNseContentSaveDialogMaker(&make_place_dialog);
  CMyShellFolder* granite = folder(u"Materials\\Rock\\Granite");
  IContextMenu3* menu = menu_of(granite, {u"Grey"});
  HMENU shown = CreatePopupMenu();
  menu->QueryContextMenu(shown, 0, 100, 200, 0);
  // Cancelled: no question where to save.
  ovw::script_clear();
  // The click is queued first, because the editor runs inside the invoke and the test gets control
  // back only after it has closed.
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(invoke(menu, 1), E_FAIL);
  EXPECT_TRUE(places.shown.empty());
  // Confirmed: the question comes with the entry's library and name.
  ovw::script_click(IDOK);
  // No place is queued, so the save dialog counts as cancelled, yet the command succeeds: its
  // result follows the editor's answer and not whether anything was stored.
  EXPECT_EQ(invoke(menu, 1), S_OK);
  ASSERT_EQ(places.shown.size(), 1u);
  EXPECT_EQ(places.shown[0], std::make_pair(std::u16string(kJunctionPath) + u"\\Materials\\Rock\\Granite", std::u16string(u"Grey")));
  // A read-only library is not offered.
  SetFileAttributesW(u"C:\\Listed\\Rock.mlib", FILE_ATTRIBUTE_READONLY);
  ovw::script_click(IDOK);
  EXPECT_EQ(invoke(menu, 1), S_OK);
  ASSERT_EQ(places.shown.size(), 2u);
  // The proposed folder no longer leads into Rock, while the entry's name is still offered.
  EXPECT_EQ(places.shown[1].first.find(u"\\Rock"), std::u16string::npos) << utf16_to_utf8(places.shown[1].first);
  EXPECT_EQ(places.shown[1].second, u"Grey");
  // Made writable again so that the next SetUp can write the library file anew.
  SetFileAttributesW(u"C:\\Listed\\Rock.mlib", FILE_ATTRIBUTE_NORMAL);
  ovw::script_clear();
  DestroyMenu(shown);
  menu->Release();
  granite->Release();
  SetNseContentSaveDialogMaker(nullptr);
  g_places = nullptr;
}
