// The location combo box: the path of the current folder below the desktop with its indentation,
// the choice of an entry, the drop-down's further folders without repeats, the desktop order and
// the icons the items' extractors give.
#include <shellsupport/OV4ShellNavigatorComboBox.h>

#include <gtest/gtest.h>
#include <win32/files.h>
#include <win32/gdi.h>
#include <win32/shell_extract.h>
#include <win32/paths.h>
#include <win32/shell.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Each test gets a popup parent window with a location combo box inside it, plus an item list
// parsed from a folder that the fixture creates. The tests act on the box through its own calls or
// through the notifications its parent would receive, then read the entries back and compare text,
// indentation and item list. Because the entries carry raw item lists, folders are compared by
// content and not by pointer. The icon test replaces the real shell folder with a stub whose
// answers it controls.
constexpr UINT kComboId = 4100;

struct Entry {
  std::u16string text;
  int indent;
  const ITEMIDLIST* data;
};

// The text is copied out of the buffer, but the item list pointer is taken as it stands. An Entry
// owns no list, so don't free it, and don't use it after the box has changed its entries.
std::vector<Entry> entries(const COV4ShellNavigatorComboBox& combo) {
  std::vector<Entry> out;
  for (int i = 0; i < combo.GetCount(); ++i) {
    WCHAR text[MAX_PATH] = {};
    COMBOBOXEXITEMW item{};
    item.mask = CBEIF_TEXT | CBEIF_INDENT | CBEIF_LPARAM;
    item.iItem = i;
    item.pszText = text;
    item.cchTextMax = MAX_PATH;
    EXPECT_TRUE(combo.GetItem(&item));
    out.push_back({text, item.iIndent, reinterpret_cast<const ITEMIDLIST*>(item.lParam)});
  }
  return out;
}

// Compares the lists byte for byte over their full size. A null on either side gives false, even
// when both are null, so the desktop entry with its null data never matches anything.
bool same_list(const ITEMIDLIST* a, const ITEMIDLIST* b) {
  return a && b && ILGetSize(a) == ILGetSize(b) && std::memcmp(a, b, ILGetSize(a)) == 0;
}

// Returns null when the desktop folder or the parse fails, since the list starts as null.
// Otherwise the caller owns the list and releases it with ILFree. The path is copied first because
// ParseDisplayName takes a writable buffer.
ITEMIDLIST* parse(const char16_t* path) {
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop))) return nullptr;
  std::u16string text = path;
  ITEMIDLIST* list = nullptr;
  desktop->ParseDisplayName(nullptr, nullptr, text.data(), nullptr, &list, nullptr);
  desktop->Release();
  return list;
}

struct LocationCombo : ::testing::Test {
  CWnd parent;
  COV4ShellNavigatorComboBox combo;
  ITEMIDLIST* plans = nullptr;
  void SetUp() override {
    for (const char16_t* dir : {u"C:\\Locate", u"C:\\Locate\\Plans", u"C:\\Locate\\Plans\\Tower", u"C:\\Locate\\Other"})
      CreateDirectoryW(dir, nullptr);
    // Gives the second drive, D:, some content; the drop-down test expects that drive in its list.
    std::filesystem::create_directories(ovw_host_path(u"D:\\Sheets"));
    plans = parse(u"C:\\Locate\\Plans");  // the drive, Locate, Plans
    ASSERT_NE(plans, nullptr);
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), u"Location", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
    ASSERT_TRUE(combo.Create(CRect(10, 10, 300, 250), &parent, kComboId));
  }
  // The child window goes before its parent. ILFree accepts null, so this also works when SetUp
  // stopped at the parse.
  void TearDown() override {
    combo.DestroyWindow();
    parent.DestroyWindow();
    ILFree(plans);
  }
  // Packs the control id into the low word and the notification code into the high word, as a
  // combo box does when it reports to its parent. SendMessage returns only after the message is
  // handled, so a test can check the result at once.
  void notify(UINT code) {
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(kComboId, code), reinterpret_cast<LPARAM>(combo.m_hWnd));
  }
};

TEST_F(LocationCombo, WithoutAFolderOnlyTheDesktopIsListedAndSelected) {
  auto listed = entries(combo);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].indent, 0);
  EXPECT_EQ(listed[0].data, nullptr);
  EXPECT_EQ(combo.GetCurSel(), 0);
  EXPECT_EQ(combo.GetCurrentFolder(), nullptr);
}

TEST_F(LocationCombo, AFolderThreeLevelsDownListsItsPathIndentedWithTheDeepestSelected) {
  combo.SetCurrentFolder(plans);
  ASSERT_NE(combo.GetCurrentFolder(), plans);  // a copy of its own
  EXPECT_TRUE(same_list(combo.GetCurrentFolder(), plans));
  auto listed = entries(combo);
  ASSERT_EQ(listed.size(), 4u);
  // Position and depth agree along a single path: desktop 0, drive 1, Locate 2, Plans 3.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(listed[size_t(i)].indent, i);
  EXPECT_EQ(listed[2].text, u"Locate");
  EXPECT_EQ(listed[3].text, u"Plans");
  EXPECT_TRUE(same_list(listed[3].data, plans));
  EXPECT_EQ(combo.GetCurSel(), 3);

  // Picking the middle folder makes it the current folder.
  combo.SetCurSel(2);
  // SetCurSel from code raises no CBN_SELCHANGE, so the test sends the one a user's choice would
  // cause.
  notify(CBN_SELCHANGE);
  ITEMIDLIST* locate = parse(u"C:\\Locate");
  EXPECT_TRUE(same_list(combo.GetCurrentFolder(), locate));
  ILFree(locate);

  // Setting no folder lists the desktop alone again.
  combo.SetCurrentFolder(nullptr);
  EXPECT_EQ(combo.GetCount(), 1);
}

TEST_F(LocationCombo, DroppingDownAddsFoldersWithoutRepeatingThePath) {
  combo.SetCurrentFolder(plans);
  notify(CBN_DROPDOWN);
  auto listed = entries(combo);
  ASSERT_GE(listed.size(), 4u);
  EXPECT_EQ(listed[0].indent, 0);
  int plansSeen = 0;
  for (size_t i = 1; i < listed.size(); ++i) {
    // Going deeper is allowed one level at a time, going back up by any number: D: at 1 after
    // Plans at 3 passes, while 3 straight after 1 would fail.
    EXPECT_LE(listed[i].indent, listed[i - 1].indent + 1) << i;  // every entry under its parent
    EXPECT_GE(listed[i].indent, 1);
    plansSeen += same_list(listed[i].data, plans);
    for (size_t j = 1; j < i; ++j) EXPECT_FALSE(same_list(listed[i].data, listed[j].data)) << i << " repeats " << j;
  }
  EXPECT_EQ(plansSeen, 1);
  // The desktop lists the drives: a second drive follows the first one's path, at the first level.
  using Shown = std::vector<std::pair<std::u16string, int>>;
  Shown shown;
  for (size_t i = 1; i < listed.size(); ++i) shown.emplace_back(listed[i].text, listed[i].indent);
  // Tower and Other exist on disk but must not appear: dropping down adds neither the subfolders
  // of the current folder nor its siblings.
  const Shown want{{u"C:", 1}, {u"Locate", 2}, {u"Plans", 3}, {u"D:", 1}};
  EXPECT_EQ(shown, want);
}

TEST_F(LocationCombo, DesktopItemsOrderByTheirParsingNames) {
  WCHAR documents[MAX_PATH] = {};
  // The documents folder depends on the user's profile, so its path is asked for at run time.
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, documents), S_OK);
  const struct {
    const char16_t* name;
    int code;
  } cases[] = {
      {documents, 1},
      {u"::{450D8FBA-AD25-11D0-98A8-0800361B1103}", 1},
      {u"::{20d04fe0-3aea-1069-a2d8-08002b30309d}", 2},
      {u"::{208D2C60-3AEA-1069-A2D7-08002B30309D}", 3},
      {u"::{645FF040-5081-101B-9F08-00AA002F954E}", 4},
      {u"::{871C5380-42A0-1069-A2EA-08002B30309D}", 5},
      {u"::{21EC2020-3AEA-1069-A2DD-08002B30309D}", 6},
      {u"C:\\Locate", 20},
      {u"", 20},
  };
  for (const auto& c : cases) EXPECT_EQ(combo.GetCodeFromCLSID(c.name), c.code);
}

// A folder whose items give their icons through IExtractIconW: drawn by the extractor (no file), or
// refused.
struct IconFolder final : IShellFolder, IExtractIconW {
  bool refuse = false;
  int extracted = 0;
  // The cast matters because the two interfaces are separate bases, each with its own pointer
  // value.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = iid == IID_IExtractIconW ? static_cast<IExtractIconW*>(this) : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT ParseDisplayName(HWND, IBindCtx*, LPWSTR, ULONG*, LPITEMIDLIST*, ULONG*) override { return E_NOTIMPL; }
  HRESULT EnumObjects(HWND, SHCONTF, IEnumIDList**) override { return E_NOTIMPL; }
  HRESULT BindToObject(LPCITEMIDLIST, IBindCtx*, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT BindToStorage(LPCITEMIDLIST, IBindCtx*, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT CompareIDs(LPARAM, LPCITEMIDLIST, LPCITEMIDLIST) override { return E_NOTIMPL; }
  HRESULT CreateViewObject(HWND, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT GetAttributesOf(UINT, LPCITEMIDLIST*, SFGAOF*) override { return E_NOTIMPL; }
  HRESULT GetUIObjectOf(HWND, UINT count, LPCITEMIDLIST*, REFIID iid, UINT*, void** object) override {
    if (refuse || count != 1) return E_NOINTERFACE;
    return QueryInterface(iid, object);
  }
  HRESULT GetDisplayNameOf(LPCITEMIDLIST, DWORD, STRRET*) override { return E_NOTIMPL; }
  HRESULT SetNameOf(HWND, LPCITEMIDLIST, LPCWSTR, DWORD, LPITEMIDLIST*) override { return E_NOTIMPL; }
  // GIL_NOTFILENAME says the location names no icon file, so the caller has to get the icon
  // through Extract.
  HRESULT GetIconLocation(UINT flags, LPWSTR file, UINT size, int* index, UINT* outFlags) override {
    EXPECT_EQ(flags, UINT(GIL_FORSHELL));
    if (size) file[0] = 0;
    *index = 0;
    *outFlags = GIL_NOTFILENAME;
    return S_OK;
  }
  HRESULT Extract(LPCWSTR, UINT, HICON* large, HICON* small, UINT) override {
    ++extracted;
    std::vector<DWORD> pixels(16 * 16, 0xFF336699u);
    // One bit per pixel, 16 * 16 / 8 = 32 bytes; all zero bits leave every pixel opaque.
    std::vector<BYTE> mask(16 * 16 / 8, 0);
    ICONINFO info{TRUE, 0, 0, CreateBitmap(16, 16, 1, 1, mask.data()), CreateBitmap(16, 16, 1, 32, pixels.data())};
    *small = CreateIconIndirect(&info);
    if (large) *large = nullptr;
    // CreateIconIndirect copies both bitmaps, so they are still ours to delete. The icon itself
    // passes to the caller.
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    return S_OK;
  }
};

// Makes GetImageIndex public so the test can call it directly.
struct IconsOf : COV4ShellNavigatorComboBox {
  using COV4ShellNavigatorComboBox::GetImageIndex;
};

TEST_F(LocationCombo, IconsComeFromTheItemsExtractorIntoTheImageList) {
  IconFolder folder;
  IconsOf icons;
  ASSERT_TRUE(icons.Create(CRect(10, 40, 300, 250), &parent, kComboId + 1));
  HIMAGELIST list = icons.GetImageList();
  ASSERT_NE(list, nullptr);
  // Counted after Create, so images already in the list don't matter: starting from 5, the calls
  // return 5 and 6 and the count ends at 7.
  const int before = ImageList_GetImageCount(list);
  // Points into plans and is not a copy, so it must not be freed separately.
  const ITEMIDLIST* item = ILFindLastID(plans);
  EXPECT_EQ(icons.GetImageIndex(item, &folder), before);
  EXPECT_EQ(icons.GetImageIndex(item, &folder), before + 1);  // each asking appends the icon
  EXPECT_EQ(folder.extracted, 2);
  EXPECT_EQ(ImageList_GetImageCount(list), before + 2);
  folder.refuse = true;  // no extractor: the first image
  EXPECT_EQ(icons.GetImageIndex(item, &folder), 0);
  EXPECT_EQ(ImageList_GetImageCount(list), before + 2);
}

}  // namespace
