// The helpers the extension's parts share: error boxes, the selection of a shell window, display
// names, help topics and the choice of a save location.
#include "MyOv3Toolkit.h"
#include "NseHelpers.h"
#include "Settings.h"
#include "nse_install.h"
#include "ov4_nse3.h"

#include <gtest/gtest.h>
#include <ov_test_window.h>
#include <win32/htmlhelp.h>
#include <win32/messagebox.h>
#include <win32/paths.h>
#include <win32/shobjidl.h>

#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns a null pointer into an empty string, so a missing text fails a comparison instead of
// crashing the test.
std::u16string w(const WCHAR* s) { return s ? s : u""; }
// Cuts each UTF-16 unit to one char, which keeps ASCII only. That is enough for the failure
// messages it is used in.
std::string narrow_of(const std::u16string& s) { return std::string(s.begin(), s.end()); }

void load_strings() {
  nse_test::set_root();
  // Ids 0 and 1 name the content folders that show up in the save locations below; 120 to 123 are
  // message box texts. The table has to be on disk before LoadStringTable reads it.
  nse_test::write_strings(1033, {{0, u"Materials"}, {1, u"Plants"}, {120, u"Save"}, {121, u"Not in a library"}, {122, u"Read-only"}, {123, u"A root"}});
  theApp.ReadLanguageID();
  // A failed ASSERT returns from this helper only; the calling test carries on without its
  // strings.
  ASSERT_TRUE(theApp.LoadStringTable());
}

// Gives the absolute item list of a path, which the caller frees with ILFree. The tests create
// their folders first, because parsing needs them to exist.
LPITEMIDLIST parse(const char16_t* path) {
  IShellFolder* desktop = nullptr;
  SHGetDesktopFolder(&desktop);
  // ParseDisplayName takes a writable string, so the literal is copied first.
  std::u16string text = path;
  LPITEMIDLIST list = nullptr;
  desktop->ParseDisplayName(nullptr, nullptr, text.data(), nullptr, &list, nullptr);
  desktop->Release();
  return list;
}

// A "Shell IDList Array" block: the count, the offsets, then the parent and the items.
std::vector<BYTE> id_list_array(LPCITEMIDLIST parent, const std::vector<LPCITEMIDLIST>& items) {
  const UINT count = UINT(items.size());
  // One word for the count, one for the parent's offset and one for each item's offset. With one
  // item that is 3 * 4 = 12 bytes, so the parent's list starts at byte 12.
  std::vector<BYTE> block((count + 2) * sizeof(UINT), 0);
  std::memcpy(block.data(), &count, sizeof count);
  std::vector<LPCITEMIDLIST> lists = {parent};
  lists.insert(lists.end(), items.begin(), items.end());
  for (size_t i = 0; i < lists.size(); ++i) {
    // The list about to be appended starts at the present end of the block, so the offset is taken
    // before the insert. The insert can move the buffer, which is why data() is asked for again on
    // each pass.
    const UINT offset = UINT(block.size());
    std::memcpy(block.data() + (i + 1) * sizeof(UINT), &offset, sizeof offset);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(lists[i]);
    // ILGetSize counts the two-byte terminator too, so each list in the block is complete by
    // itself.
    block.insert(block.end(), bytes, bytes + ILGetSize(lists[i]));
  }
  return block;
}

// The browser, view and selection of a shell window, as one object.
struct TestBrowser final : IShellBrowser, IShellView, IDataObject {
  // The raw block that GetData hands out; a test replaces it between calls to change what is
  // selected.
  std::vector<BYTE> selection;
  bool hasView = true;
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The counts are fixed and Release deletes nothing, because the object lives on the test's
  // stack. One override serves the IUnknown of all three interfaces.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  // What the helper does not use.
  HRESULT BrowseObject(LPCITEMIDLIST, UINT) override { return E_NOTIMPL; }
  HRESULT GetWindow(HWND*) override { return E_NOTIMPL; }
  HRESULT Refresh() override { return E_NOTIMPL; }
  HRESULT SelectItem(LPCITEMIDLIST, UINT) override { return E_NOTIMPL; }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  // Hands out this same object as the view, or fails with a null view when hasView is off.
  HRESULT QueryActiveShellView(IShellView** view) override {
    *view = hasView ? static_cast<IShellView*>(this) : nullptr;
    return hasView ? S_OK : E_FAIL;
  }
  HRESULT GetItemObject(UINT what, REFIID iid, void** object) override {
    // Only the selection, and only as a data object, is answered; a request for other items of the
    // view gets an error.
    if (what != SVGIO_SELECTION || iid != IID_IDataObject) return E_NOINTERFACE;
    *object = static_cast<IDataObject*>(this);
    return S_OK;
  }
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    // Registering a format name again gives the same id, so the comparison works without sharing a
    // constant. The medium is tested as a bit, since a caller may accept several kinds.
    if (format->cfFormat != RegisterClipboardFormatW(CFSTR_SHELLIDLIST) || !(format->tymed & TYMED_HGLOBAL)) return DV_E_FORMATETC;
    medium->tymed = TYMED_HGLOBAL;
    // A new block for each call, because the receiver frees it. Movable memory has to be locked to
    // get an address to copy to.
    medium->hGlobal = GlobalAlloc(GMEM_MOVEABLE, selection.size());
    std::memcpy(GlobalLock(medium->hGlobal), selection.data(), selection.size());
    GlobalUnlock(medium->hGlobal);
    // With no release object, ReleaseStgMedium frees the global memory itself.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
};

// Not owned: it points to a local of the running test, which sets it back to null before that
// local goes away.
TestBrowser* g_browser = nullptr;

LRESULT CALLBACK cabinet_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The cast to IShellBrowser comes first because the object has several bases at different
  // addresses. The receiver takes the plain number for an IShellBrowser pointer, so it must be the
  // address of that base.
  if (message == WM_GETISHELLBROWSER) return reinterpret_cast<LRESULT>(g_browser ? static_cast<IShellBrowser*>(g_browser) : nullptr);
  return DefWindowProcW(window, message, wParam, lParam);
}

// Lets item lists be compared by the path they stand for rather than byte by byte.
std::u16string parsing_name(LPCITEMIDLIST list) { return DisplayNameOfPidl(list, SHGDN_FORPARSING).Wide(); }

}  // namespace

TEST(NseHelpers, ErrorBoxesTakeTheirTextsFromTheStringTable) {
  load_strings();
  ovw::msgbox_clear();
  // The caption's id comes before the text's id.
  DisplayError(nullptr, 120, 121);
  const auto boxes = ovw::msgbox_log();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"Save");
  EXPECT_EQ(boxes[0].text, u"Not in a library");
  // Only the icon bits are compared, so the box's buttons are left open.
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, UINT(MB_ICONERROR));
}

TEST(NseHelpers, TheSelectionOfAShellWindowIsItsOneItem) {
  CreateDirectoryW(u"C:\\Work", nullptr);
  CreateDirectoryW(u"C:\\Work\\Stone", nullptr);
  CreateDirectoryW(u"C:\\Work\\Brick", nullptr);
  LPITEMIDLIST parent = parse(u"C:\\Work");
  LPITEMIDLIST stone = parse(u"C:\\Work\\Stone"), brick = parse(u"C:\\Work\\Brick");
  // These point to the last item inside stone and brick, relative to the parent as the array needs
  // them. They are valid only until those lists are freed.
  LPCITEMIDLIST stoneItem = ILFindLastID(stone), brickItem = ILFindLastID(brick);
  HWND cabinet = ov_test_owner_window(u"NseTestCabinet", cabinet_proc, WS_OVERLAPPEDWINDOW, 200, 100);
  TestBrowser browser;
  EXPECT_EQ(GetSelectedPidl(cabinet), nullptr);  // no browser answers
  g_browser = &browser;
  struct Case {
    std::vector<LPCITEMIDLIST> items;
    // Null where no list is expected: two selected items and an empty selection both give nothing.
    const char16_t* selected;
  } cases[] = {{{stoneItem}, u"C:\\Work\\Stone"}, {{stoneItem, brickItem}, nullptr}, {{}, nullptr}};
  for (const Case& c : cases) {
    browser.selection = id_list_array(parent, c.items);
    LPITEMIDLIST selected = GetSelectedPidl(cabinet);
    if (!c.selected) {
      EXPECT_EQ(selected, nullptr) << c.items.size();
      continue;
    }
    ASSERT_NE(selected, nullptr);
    // The array holds only the parent and a relative item, so a full path here shows that the two
    // were joined.
    EXPECT_EQ(parsing_name(selected), c.selected);
    // The returned list belongs to the caller.
    ILFree(selected);
  }
  browser.hasView = false;
  EXPECT_EQ(GetSelectedPidl(cabinet), nullptr);
  // Cleared while the window still exists, so messages sent during its destruction find no
  // browser.
  g_browser = nullptr;
  DestroyWindow(cabinet);
  EXPECT_EQ(GetSelectedPidl(cabinet), nullptr);  // no window
  for (LPITEMIDLIST l : {parent, stone, brick}) ILFree(l);
}

// The block comes from the view: nothing outside it is read.
TEST(NseHelpers, AnIdListArrayIsReadOnlyInsideItsBlock) {
  CreateDirectoryW(u"C:\\Work", nullptr);
  LPITEMIDLIST parent = parse(u"C:\\Work"), drive = parse(u"C:\\");
  const std::vector<BYTE> good = id_list_array(drive, {ILFindLastID(parent)});
  // The unchanged block must be read successfully first; otherwise a null for the changed blocks
  // below would prove nothing.
  LPITEMIDLIST read = NseSingleItemOfIdListArray(good.data(), good.size());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(parsing_name(read), u"C:\\Work");
  ILFree(read);
  // Past the 12-byte header and the drive's list lies the item's own list, which opens with its
  // two-byte size.
  const UINT itemOffset = 12 + ILGetSize(drive);
  struct Case {
    const char* what;
    // A byte position in the block: 4 is the parent's offset word, 8 the item's.
    size_t offsetAt;  // where a changed word goes, or a cut
    // An offset of 0xFFFFFFF0 tests for wrap-around: adding 16 to it in 32 bits gives 0, which a
    // check on the sum alone would take as inside the block.
    UINT value;
    // Bytes taken off the end; when not zero, offsetAt and value are ignored. A cut of 2 removes
    // the last terminator, and good.size() - 12 leaves only the three header words.
    size_t cut;
  } cases[] = {{"parent offset past the end", 4, UINT(good.size()), 0},
               {"item offset near the end", 8, UINT(good.size() - 1), 0},
               {"item offset far past the end", 8, 0xFFFFFFF0u, 0},
               {"item size past the end", itemOffset, 0xFFFF, 0},
               {"no terminator", 0, 0, 2},
               {"header only", 0, 0, good.size() - 12}};
  for (const Case& c : cases) {
    std::vector<BYTE> block = good;
    // An item's size field is two bytes wide, the offsets four. Writing four at itemOffset would
    // also overwrite the start of the item's data.
    if (c.cut) block.resize(block.size() - c.cut);
    else if (c.offsetAt == itemOffset) std::memcpy(block.data() + c.offsetAt, &c.value, 2);
    else std::memcpy(block.data() + c.offsetAt, &c.value, 4);
    EXPECT_EQ(NseSingleItemOfIdListArray(block.data(), block.size()), nullptr) << c.what;
  }
  ILFree(parent);
  ILFree(drive);
}

TEST(NseHelpers, HelpTopicsOpenInTheLanguagesHelpFileOrTheEnglishOne) {
  CNKTRegistry().WriteString(HKEY_LOCAL_MACHINE, u"Software\\Halvek\\Orvista\\Version 4.0\\Paths", u"ROOT", u"C:\\Orvista4");
  // French is chosen while no help file exists; the files are then added one at a time to show
  // which one is picked.
  nse_test::set_language(u"1036");
  theApp.ReadLanguageID();
  EXPECT_FALSE(OpenHelpTopic(u"Lights/idh_light_point"));  // no help file at all
  EXPECT_TRUE(ovw::html_help_log().empty());
  std::filesystem::create_directories(ov_test::host("Orvista4/Help"));
  // Only the file's presence counts here, so one byte will do. With just the 1033 file there,
  // language 1036 falls back to it.
  ov_test::save(ov_test::host("Orvista4/Help/OV4_1033.chm"), {0});
  EXPECT_TRUE(OpenHelpTopic(u"Lights/idh_light_point"));
  EXPECT_TRUE(OpenHelpTopic(u""));
  ov_test::save(ov_test::host("Orvista4/Help/OV4_1036.chm"), {0});
  // A null topic leads to the welcome page, now in the 1036 file since that exists.
  EXPECT_TRUE(OpenHelpTopic(nullptr));
  // The toolkit host's help ids: the system's table, and any other id is the toolkit's own.
  theApp.CreateToolkit();
  // The three Help calls add two entries to the log, after the three from OpenHelpTopic.
  EXPECT_EQ(theApp.GetToolkit()->Help(2200), 1);
  theApp.GetToolkit()->Help(102);
  theApp.GetToolkit()->Help(105);
  theApp.DeleteToolkit();
  std::vector<std::u16string> files;
  for (const auto& call : ovw::html_help_log()) {
    EXPECT_EQ(call.command, UINT(HH_DISPLAY_TOPIC));
    files.push_back(call.file);
  }
  // In call order: the folder and language make the file name, and the topic follows "::/" with
  // ".htm" added.
  EXPECT_EQ(files, (std::vector<std::u16string>{u"C:\\Orvista4\\Help\\OV4_1033.chm::/Lights/idh_light_point.htm",
                                                u"C:\\Orvista4\\Help\\OV4_1033.chm::/idh_welcome.htm",
                                                u"C:\\Orvista4\\Help\\OV4_1036.chm::/idh_welcome.htm",
                                                u"C:\\Orvista4\\Help\\OV4_1036.chm::/Managers/idh_manager_rpcs.htm",
                                                u"C:\\Orvista4\\Help\\OV4_1036.chm::/idh_welcome.htm"}));
}

namespace {

// A save dialog answering from a list of chosen places, noting what it was shown and the
// parsing-name setting while its place is read.
struct SaveScript {
  // Used up from the front, one for each GetLocation call.
  std::vector<std::u16string> places;  // an empty place cancels
  // Folder and file name of each showing, cancelled ones included.
  std::vector<std::pair<std::u16string, std::u16string>> shown;
  // One value for each place read, so a cancelled showing adds none.
  std::vector<DWORD> hideWhileRead;
};
// Must point to a live script before a scripted dialog is shown; the dialogs use it without a
// check.
SaveScript* g_script = nullptr;

class ScriptedSaveDialog final : public INseContentSaveDialog {
 public:
  BOOL Show(CWnd*, const WCHAR* folder, const WCHAR* fileName) override {
    // Noted before the answer is decided, so that the showing which ends in a cancel is recorded
    // too.
    g_script->shown.emplace_back(folder, fileName);
    // The place is only looked at here; GetLocation removes it. A cancelling entry therefore stays
    // in front.
    if (g_script->places.empty() || g_script->places.front().empty()) return FALSE;
    return TRUE;
  }
  CNKTString GetLocation() override {
    // Starts at a number that is neither on nor off, so a read that leaves it alone cannot pass
    // for a setting.
    DWORD hide = 99;
    CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, kNseSettingsKey, u"HideEnglishStrings", hide);
    g_script->hideWhileRead.push_back(hide);
    CNKTString place = g_script->places.front().c_str();
    // Moves the script on, so the next showing answers with the next place.
    g_script->places.erase(g_script->places.begin());
    return place;
  }
};

// Dialogs keep no state of their own, so a new one can carry on the script where the last one
// stopped.
std::unique_ptr<INseContentSaveDialog> make_scripted() { return std::make_unique<ScriptedSaveDialog>(); }

}  // namespace

// Where the namespace's folder does not know a place, the user is told and asked again; cancelling
// ends the choice.
TEST(NseHelpers, SaveLocationsOutsideTheNamespaceAreAskedAgain) {
  load_strings();
  // The path gives both the folder to start in, Granite, and a file name whose angle brackets are
  // not allowed in file names.
  WCHAR library[MAX_PATH] = u"Stone", path[MAX_PATH] = u"Granite\\Grey<1>";
  EXPECT_FALSE(GetSavedLocation(nullptr, 0, library, path));  // the save dialog cancelled
  ovw::msgbox_clear();
  SaveScript script;
  // The first place is a plain folder and is refused; the second entry ends the loop.
  script.places = {u"C:\\Work", u""};
  g_script = &script;
  SetNseContentSaveDialogMaker(&make_scripted);
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, kNseSettingsKey, u"HideEnglishStrings", 1);
  EXPECT_FALSE(GetSavedLocation(nullptr, 0, library, path));
  // Built from the junction, the name of content kind 0 (string 0), the library and the folder
  // part of the path.
  const std::u16string folder =
      u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{C60E5934-92E5-4480-BC05-B1DA38AFDF49}\\Materials\\Stone\\Granite";
  EXPECT_EQ(script.shown, (std::vector<std::pair<std::u16string, std::u16string>>{{folder, u""}, {folder, u""}}));
  // One reading for two showings. The setting was 1, is 0 while the place is read, and is back at
  // 1 afterwards.
  EXPECT_EQ(script.hideWhileRead, std::vector<DWORD>{0});
  DWORD hide = 0;
  CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, kNseSettingsKey, u"HideEnglishStrings", hide);
  EXPECT_EQ(hide, 1u);
  std::vector<std::u16string> errors;
  for (const auto& box : ovw::msgbox_log()) errors.push_back(box.text);
  EXPECT_EQ(errors, std::vector<std::u16string>{u"Not in a library"});
  EXPECT_EQ(w(library), u"Stone");  // untouched
  // A plain file name is offered; without "HideEnglishStrings" the value is not left behind.
  CNKTRegistry().DeleteValue(HKEY_CURRENT_USER, kNseSettingsKey, u"HideEnglishStrings");
  // Assigned to the same object, so g_script still points to the right script.
  script = SaveScript{{u""}, {}, {}};
  lstrcpyW(path, u"Grey");
  lstrcpyW(library, u"");
  // Content kind 5 opens the Plants folder, which is string 1: the kind is not itself the string
  // id.
  EXPECT_FALSE(GetSavedLocation(nullptr, 5, library, path));
  ASSERT_EQ(script.shown.size(), 1u);
  EXPECT_EQ(script.shown[0].second, u"Grey");
  EXPECT_EQ(script.shown[0].first, u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{C60E5934-92E5-4480-BC05-B1DA38AFDF49}\\Plants");
  // The value must be absent again, not written back as 0.
  EXPECT_FALSE(CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, kNseSettingsKey, u"HideEnglishStrings", hide));
  SetNseContentSaveDialogMaker(nullptr);
  g_script = nullptr;
}

// The junction's list is kept from the first root folder; a list of the held one's size is taken as
// the same list.
TEST(NseHelpers, ThePidlStemChangesOnlyForAListOfAnotherSize) {
  // Work and Wall have names of equal length, so their item lists have equal size; Work\Stone has
  // one more item and a longer list.
  CreateDirectoryW(u"C:\\Work", nullptr);
  CreateDirectoryW(u"C:\\Wall", nullptr);
  CreateDirectoryW(u"C:\\Work\\Stone", nullptr);
  LPITEMIDLIST work = parse(u"C:\\Work"), wall = parse(u"C:\\Wall"), stone = parse(u"C:\\Work\\Stone");
  theApp.SetPidlStem(nullptr);
  EXPECT_EQ(theApp.GetPidlStem(), nullptr);
  theApp.SetPidlStem(work);
  ASSERT_NE(theApp.GetPidlStem(), nullptr);
  EXPECT_NE(theApp.GetPidlStem(), work);  // a copy
  EXPECT_EQ(parsing_name(theApp.GetPidlStem()), u"C:\\Work");
  // Passing the held list back in must leave it intact.
  theApp.SetPidlStem(theApp.GetPidlStem());
  theApp.SetPidlStem(wall);  // the same size
  EXPECT_EQ(parsing_name(theApp.GetPidlStem()), u"C:\\Work");
  theApp.SetPidlStem(stone);
  EXPECT_EQ(parsing_name(theApp.GetPidlStem()), u"C:\\Work\\Stone");
  for (LPITEMIDLIST l : {work, wall, stone}) ILFree(l);
}

// Inside a library the place chosen gives the library and the path, with the file name unless an
// entry was chosen; a root folder or a read-only library is refused and asked again.
TEST(NseHelpers, ASaveLocationInsideALibraryGivesTheLibraryAndThePath) {
  load_strings();
  ASSERT_TRUE(nse_test::register_test_namespace());
  CNKTRegistry().WriteString(HKEY_LOCAL_MACHINE, kNsePathsKey, u"UserLibraries", u"C:\\User Libraries");
  std::filesystem::create_directories(ov_test::host("User Libraries"));
  ov_test::save(ov_test::host("User Libraries/Stone.mlib"), {'x'});
  ov_test::save(ov_test::host("User Libraries/Wood.mlib"), {'x'});
  // The attribute on the file is what makes Stone refuse a save in the second case.
  SetFileAttributesW(u"C:\\User Libraries\\Stone.mlib", FILE_ATTRIBUTE_READONLY);
  theApp.CreateToolkit();
  SetNseContentSaveDialogMaker(&make_scripted);
  // In the first case "Materials" is a root, so string 123 is shown; then Materials\Wood\Oak with
  // the name Grey gives Wood and Oak\Grey. In the second, read-only Stone brings up string 122,
  // and Wood itself gives just Grey. In the third, the chosen entry Old.mat replaces the name and
  // loses its extension: Oak\Old.
  struct Case {
    std::vector<std::u16string> places;
    const char16_t* library;
    const char16_t* path;
    std::vector<std::u16string> errors;
  } cases[] = {
      {{u"Materials", u"Materials\\Wood\\Oak"}, u"Wood", u"Oak\\Grey", {u"A root"}},
      {{u"Materials\\Stone\\Granite", u"Materials\\Wood"}, u"Wood", u"Grey", {u"Read-only"}},
      {{u"Materials\\Wood\\Oak\\Old.mat"}, u"Wood", u"Oak\\Old", {}},
  };
  for (const Case& c : cases) {
    ovw::msgbox_clear();
    SaveScript script;
    script.places = c.places;
    g_script = &script;
    // Both buffers are input and output, so each case starts from fresh ones; the file name Grey
    // comes from here.
    WCHAR library[MAX_PATH] = u"Stone", path[MAX_PATH] = u"Granite\\Grey";
    // The message uses the case's own list, since the script's copy has been used up by then.
    ASSERT_TRUE(GetSavedLocation(nullptr, 0, library, path)) << narrow_of(c.places.back());
    EXPECT_EQ(w(library), c.library);
    EXPECT_EQ(w(path), c.path);
    std::vector<std::u16string> errors;
    for (const auto& box : ovw::msgbox_log()) errors.push_back(box.text);
    EXPECT_EQ(errors, c.errors) << narrow_of(c.places.back());
  }
  // The maker is taken away before the script, so no scripted dialog can be made without one.
  SetNseContentSaveDialogMaker(nullptr);
  g_script = nullptr;
  theApp.DeleteToolkit();
}
