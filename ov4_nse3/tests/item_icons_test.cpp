// The icons the shell shows for the namespace's items: positions in the installation's resource
// file chosen by object and content type, asked through the folders as the shell asks.
#include "ExtractIcon.h"
#include "Settings.h"
#include "ShellFolder.h"
#include "nse_libraries.h"

#include <win32/gdi.h>
#include <win32/paths.h>
#include <win32/user.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Both functions are plain lookups, so they are checked without a folder or a resource file. The
// content type picks the column of an ordinary row: OT_LEAF gives 111 for plants and 109 for
// materials. Object types 16, 21 and 23 have positions of their own: 23 gives 13 even with
// LT_NONE, where a root folder gives 0.
TEST(ItemIconTable, RowsByObjectTypeColumnsByContentTypeAndTheLightsOwnRow) {
  struct Case {
    MYOBJECTTYPE object;
    MYLIBRARYTYPE content;
    int index;
  };
  const Case cases[] = {
      {OT_ROOTFOLDER, LT_PLANTS, 3},  {OT_LIBRARY, LT_PLANTS, 19},   {OT_FOLDER, LT_PLANTS, 19},
      {OT_LEAF, LT_PLANTS, 111},      {OT_LEAF, LT_MATERIALS, 109},  {OT_LIBRARY, LT_LIGHTS, 22},
      {OT_ROOTFOLDER, LT_IMAGES, 140}, {OT_LEAF, LT_IMAGES, 0},      {OT_LEAF, LT_CONTENT, 5},
      {OT_NONE, LT_MATERIALS, 4},     {MYOBJECTTYPE(3), LT_LIGHTS, 5}, {OT_LEAF, LT_ROOTFILE2, 14},
      {OT_LEAF, MYLIBRARYTYPE(3), 0}, {OT_ROOTFOLDER, LT_NONE, 0},
      {MYOBJECTTYPE(16), LT_LIGHTS, 10}, {MYOBJECTTYPE(21), LT_LIGHTS, 7}, {MYOBJECTTYPE(23), LT_NONE, 13},
  };
  for (const Case& c : cases) EXPECT_EQ(NseIconIndex(c.object, c.content), c.index) << c.object << "/" << c.content;
  // The place in the array is the content type's number, so type 4 must give 4 and type 5 must
  // give 2. Types 2, 3, 8 and 9 give 0.
  const int privateIndex[10] = {1, 3, 0, 0, 4, 2, 5, 6, 0, 0};
  for (int content = 0; content < 10; ++content)
    EXPECT_EQ(NsePrivateIconIndex(MYLIBRARYTYPE(content)), privateIndex[content]) << content;
  EXPECT_EQ(NsePrivateIconIndex(LT_NONE), 0);
}

class ItemIcons : public ::testing::Test {
 protected:
  // The libraries and strings must be on disk before LoadStringTable runs. The junction folder is
  // made last, once the string table, the toolkit and the resource file are in place.
  void SetUp() override {
    nse_test::write_fixture_libraries();
    nse_test::write_library(u"C:\\Listed\\Trees.plib", {u"English Oak"});
    nse_test::write_namespace_strings();
    theApp.ReadLanguageID();
    ASSERT_TRUE(theApp.LoadStringTable());
    theApp.CreateToolkit();
    // One test of this fixture deletes the file, so each set-up puts it back. Overwriting lets the
    // copy succeed when an earlier one is still there.
    std::filesystem::copy_file(std::string(OV4NSE_INSTALL_ROOT) + "/OV4Resources.dll", ov_test::host("Orvista/OV4Resources.dll"),
                               std::filesystem::copy_options::overwrite_existing);
    junction = nse_test::junction_folder();
  }
  void TearDown() override {
    junction->Release();
    theApp.DeleteToolkit();
    theApp.ForgetPidlStem();
  }

  // The icon location the folder's icon object gives for one child, with the flags asked.
  int index_of(IShellFolder* folder, LPCITEMIDLIST child, UINT flags = GIL_FORSHELL, std::string* file = nullptr) {
    IExtractIconA* icon = nullptr;
    if (FAILED(folder->GetUIObjectOf(nullptr, 1, &child, IID_IExtractIconA, nullptr, reinterpret_cast<void**>(&icon))))
      return -1;
    char location[MAX_PATH] = {};
    int index = -1;
    // Starting at 0xFF shows that GetIconLocation itself cleared the flags; with a start of 0 the
    // check would pass even if nothing were written.
    UINT outFlags = 0xFF;
    EXPECT_EQ(icon->GetIconLocation(flags, location, MAX_PATH, &index, &outFlags), S_OK);
    EXPECT_EQ(outFlags, 0u);
    // S_FALSE tells the shell to load the icon itself from the file and index just given.
    EXPECT_EQ(icon->Extract(location, UINT(index), nullptr, nullptr, 0), S_FALSE);
    if (file) *file = location;
    icon->Release();
    return index;
  }
  // Gives a list relative to the junction, or null when the name does not parse; the caller frees
  // it with ILFree. The text is copied because ParseDisplayName takes a writable string.
  LPITEMIDLIST parse(const std::u16string& path) {
    std::u16string text = path;
    LPITEMIDLIST list = nullptr;
    junction->ParseDisplayName(nullptr, nullptr, text.data(), nullptr, &list, nullptr);
    return list;
  }

  CMyShellFolder* junction = nullptr;
};

// The position of an icon of the resource file, read from its colour.
int position_of(HICON icon) {
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return -1;
  DWORD pixel = 0;
  BITMAPINFO bmi{};
  // One uncompressed 32-bit pixel is asked for, so GetDIBits fills just the one DWORD, laid out as
  // 0x00RRGGBB.
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 1, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC dc = CreateCompatibleDC(nullptr);
  GetDIBits(dc, info.hbmColor, 0, 1, &pixel, &bmi, DIB_RGB_COLORS);
  DeleteDC(dc);
  // GetIconInfo makes new bitmaps that belong to its caller, so both are deleted here. The icon
  // itself stays with whoever passed it in.
  DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  // An icon counts only with red 0 and green 0x40; its blue is then the position. Position 111 is
  // 0x6F, so the pixel 0x00406F gives 111. The mask leaves out the top byte.
  return (pixel & 0xFFFF00) == 0x004000 ? int(pixel & 0xFF) : -1;
}

TEST_F(ItemIcons, PlantsShowTheirRowsAndPrimitiveLightsTheirOwn) {
  LPITEMIDLIST plantsItem = parse(u"Plants");
  EXPECT_EQ(index_of(junction, plantsItem), 3);
  ILFree(plantsItem);
  IShellFolder* plants = nse_test::bind_path(junction, u"Plants");
  ASSERT_NE(plants, nullptr);
  std::string file;
  LPITEMIDLIST trees = nullptr;
  std::u16string name = u"Trees";
  ASSERT_EQ(plants->ParseDisplayName(nullptr, nullptr, name.data(), nullptr, &trees, nullptr), S_OK);
  EXPECT_EQ(index_of(plants, trees, GIL_FORSHELL, &file), 19);
  EXPECT_EQ(file, "C:\\Orvista\\OV4Resources.dll");
  // The private flag changes the answer for the same library from 19 to 2.
  EXPECT_EQ(index_of(plants, trees, kNsePrivateIconFlag), 2);
  ILFree(trees);
  IShellFolder* library = nse_test::bind_path(plants, u"Trees");
  ASSERT_NE(library, nullptr);
  LPITEMIDLIST oak = nullptr;
  name = u"English Oak";
  ASSERT_EQ(library->ParseDisplayName(nullptr, nullptr, name.data(), nullptr, &oak, nullptr), S_OK);
  EXPECT_EQ(index_of(library, oak), 111);
  ILFree(oak);
  library->Release();
  plants->Release();

  IShellFolder* lights = nse_test::bind_path(junction, u"Lights");
  ASSERT_NE(lights, nullptr);
  IEnumIDList* items = nullptr;
  ASSERT_EQ(lights->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &items), S_OK);
  CPidlMgr pidls;
  int primitives = 0;
  // ILFree sits in the loop's step, so each item is freed after the body has used it and before
  // Next overwrites the pointer.
  for (LPITEMIDLIST item = nullptr; items->Next(1, &item, nullptr) == S_OK; ILFree(item)) {
    const MYOBJECTTYPE type = pidls.GetObjectType(item);
    if (type == MYOBJECTTYPE(21)) {
      EXPECT_EQ(index_of(lights, item), 7);
    }
    if (type == MYOBJECTTYPE(16)) {
      EXPECT_EQ(index_of(lights, item), 10);
    }
    primitives += type >= OT_FIRST_PRIMITIVE_LIGHT && type <= OT_LAST_PRIMITIVE_LIGHT;
  }
  EXPECT_EQ(primitives, 8);
  items->Release();
  lights->Release();

  // A short buffer gets as much of the file as fits; no item: index 0 and the flags untouched.
  auto* bare = new CMyExtractIcon();
  // Eight bytes hold seven characters and the terminator, so the path is cut after "C:\Orvi" and
  // the call still answers S_OK.
  char shortFile[8] = {};
  int index = -1;
  UINT outFlags = 77;
  EXPECT_EQ(bare->GetIconLocation(0, shortFile, sizeof shortFile, &index, &outFlags), S_OK);
  EXPECT_STREQ(shortFile, "C:\\Orvi");
  EXPECT_EQ(index, 0);
  EXPECT_EQ(outFlags, 77u);
  IUnknown* dispatch = nullptr;
  EXPECT_EQ(bare->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
  dispatch->Release();
  // Only the ANSI icon interface is offered; a caller asking for the wide one is refused.
  EXPECT_EQ(bare->QueryInterface(IID_IExtractIconW, reinterpret_cast<void**>(&dispatch)), E_NOINTERFACE);
  bare->Release();
}

TEST_F(ItemIcons, AnEntrysIconComesOutOfTheResourceFileByItsList) {
  LPITEMIDLIST oak = parse(u"Plants\\Trees\\English Oak");
  ASSERT_NE(oak, nullptr);
  LPITEMIDLIST junctionList = nse_test::junction_list();
  // GetIconFromPidl is given a list that starts at the desktop, while parse starts at the
  // junction, so the junction's own list goes in front.
  LPITEMIDLIST absolute = ILCombine(junctionList, oak);
  HICON icon = GetIconFromPidl(absolute);
  EXPECT_EQ(position_of(icon), 111);
  DestroyIcon(icon);
  // The resource file missing: no icon.
  std::filesystem::remove(ov_test::host("Orvista/OV4Resources.dll"));
  EXPECT_EQ(GetIconFromPidl(absolute), nullptr);
  EXPECT_EQ(GetIconFromPidl(junctionList), nullptr);
  ILFree(junctionList);
  ILFree(absolute);
  ILFree(oak);
}

}  // namespace
