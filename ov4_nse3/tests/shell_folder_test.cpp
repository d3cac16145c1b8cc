// The namespace's folders as a shell host uses them: listing the junction, root folders and library
// contents, parsing paths back to items, attributes, names and details columns.
#include "EnumIDList.h"
#include "ShellFolder.h"
#include "Settings.h"
#include "nse_libraries.h"

#include <win32/kernel.h>
#include <win32/oleauto.h>
#include <win32/shlwapi.h>
#include <win32/system_version.h>

#include <gtest/gtest.h>

namespace {

using Texts = std::vector<std::u16string>;

// Drives the junction folder and the folders below it through their COM interfaces, over libraries
// written afresh for each test. A test parses a path with the junction, binds a folder or takes
// the last item of the list, and compares the answers with expected texts, result codes and
// attribute bits. SetUp writes libraries and strings before theApp reads its language and string
// table, and makes the junction last. Lists and interfaces are released by the test that got them;
// a last item points into its list and must not outlive it.
class NamespaceFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    nse_test::write_fixture_libraries();
    nse_test::write_library(u"C:\\Listed\\Lamps.llib", {u"Desk"});
    nse_test::write_namespace_strings();
    theApp.ReadLanguageID();
    ASSERT_TRUE(theApp.LoadStringTable());
    theApp.CreateToolkit();
    // Two tests switch this to 1 partway to see another parsing name, so each test has to start
    // from 0.
    SetUserDWORDValue(u"IEISupport", 0);
    SetUserDWORDValue(u"HideEnglishStrings", 0);
    junction = nse_test::junction_folder();
  }
  void TearDown() override {
    // theApp outlives the test, so its toolkit and stem are dropped here and the next SetUp starts
    // anew.
    junction->Release();
    theApp.DeleteToolkit();
    theApp.ForgetPidlStem();
  }
  // An item list below the junction, parsed by it (the caller frees it).
  LPITEMIDLIST parse(const std::u16string& path, HRESULT* result = nullptr, ULONG* eaten = nullptr,
                     IBindCtx* context = nullptr, ULONG* attributes = nullptr) {
    // ParseDisplayName takes a writable buffer, so the path is copied first.
    std::u16string text = path;
    // Starts as null, so a parse that fails without making a list gives the null that the failure
    // checks expect.
    LPITEMIDLIST list = nullptr;
    const HRESULT hr = junction->ParseDisplayName(nullptr, context, text.data(), eaten, &list, attributes);
    if (result) *result = hr;
    return list;
  }
  // Asks the folder for a name and turns whichever form the STRRET has into text; StrRetToBufW
  // also frees a string allocated for it. A failure becomes the text "<failed>", so tables of
  // cases can expect it like a name.
  std::u16string name_of(IShellFolder* folder, LPCITEMIDLIST item, DWORD flags) {
    STRRET name{};
    if (FAILED(folder->GetDisplayNameOf(item, flags, &name))) return u"<failed>";
    WCHAR buffer[MAX_PATH * 2];
    StrRetToBufW(&name, item, buffer, MAX_PATH * 2);
    return buffer;
  }
  CMyShellFolder* junction = nullptr;
};

}  // namespace

TEST_F(NamespaceFolders, TheJunctionListsItsRootFoldersAndFiles) {
  // The order is the namespace's own and not that of the string numbers: Images, string 23, stands
  // before Objects, string 4.
  const Texts roots = {u"Materials", u"Plants", u"Lights", u"RPC Content", u"Images", u"Objects", u"Favorites"};
  EXPECT_EQ(nse_test::children(junction, SHCONTF_FOLDERS), roots);
  Texts all = roots;
  all.insert(all.end(), {u"Read Me", u"Web Site"});
  EXPECT_EQ(nse_test::children(junction, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS), all);
  // Read Me and Web Site are listed when both flags are set, but asking for non-folders alone
  // gives an empty list here.
  EXPECT_EQ(nse_test::children(junction, SHCONTF_NONFOLDERS), Texts{});
}

TEST_F(NamespaceFolders, RootFoldersListTheirLibrariesOnceAndLightsStartWithThePrimitives) {
  IShellFolder* materials = nse_test::bind_path(junction, u"Materials");
  ASSERT_NE(materials, nullptr);
  // Stone.mlib lies in both library folders but is listed once; Hidden.mlib appears when hidden
  // items are asked for.
  EXPECT_EQ(nse_test::children(materials, SHCONTF_FOLDERS), (Texts{u"Stone", u"Wood"}));
  // The internal folder comes before the listed one.
  EXPECT_EQ(nse_test::children(materials, SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN), (Texts{u"Stone", u"Hidden", u"Wood"}));
  // Libraries count as folders, so a root holding nothing else has no non-folders.
  EXPECT_EQ(nse_test::children(materials, SHCONTF_NONFOLDERS), Texts{});
  materials->Release();

  IShellFolder* lights = nse_test::bind_path(junction, u"Lights");
  ASSERT_NE(lights, nullptr);
  // The eight primitives are strings 500 to 507; Lamps, from the listed .llib file, follows them.
  EXPECT_EQ(nse_test::children(lights, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS),
            (Texts{u"Point", u"Spot", u"Linear", u"Area", u"Sky Portal", u"IES", u"Sun", u"Ambient", u"Lamps"}));
  lights->Release();

  // The roots of the file system's content list nothing of their own.
  LPITEMIDLIST objects = parse(u"Objects");
  auto* enumerator = new CMyEnumIDList();
  // The enumerator is given an absolute list, while parse returns one relative to the junction.
  // ILCombine makes a new list, so both are freed.
  LPITEMIDLIST absolute = ILCombine(junction->GetPidl(), objects);
  EXPECT_EQ(enumerator->Init(static_cast<IShellFolder2*>(junction), absolute, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, 0), S_OK);
  EXPECT_EQ(enumerator->GetItemCount(), 0);
  enumerator->Release();
  ILFree(absolute);
  ILFree(objects);
}

TEST_F(NamespaceFolders, LibraryContentsComeFromTheFirstCopyWithChildren) {
  IShellFolder* stone = nse_test::bind_path(junction, u"Materials\\Stone");
  ASSERT_NE(stone, nullptr);
  // The user's Stone.mlib is found first but is empty, so these come from C:\Listed. Five written
  // paths give three children, because the three below Granite fold into one folder.
  EXPECT_EQ(nse_test::children(stone, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS), (Texts{u"Granite", u"Marble", u"Slate"}));
  EXPECT_EQ(nse_test::children(stone, SHCONTF_NONFOLDERS), Texts{u"Slate"});
  IShellFolder* granite = nse_test::bind_path(stone, u"Granite");
  ASSERT_NE(granite, nullptr);
  // Polished was written last of the three but comes first: the subfolder is listed before the
  // entries.
  EXPECT_EQ(nse_test::children(granite, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS), (Texts{u"Polished", u"Grey", u"Red"}));
  granite->Release();

  // The cursor hands out copies; Skip and Next tell where it stands.
  IEnumIDList* items = nullptr;
  ASSERT_EQ(stone->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &items), S_OK);
  LPITEMIDLIST got[3] = {};
  ULONG fetched = 0;
  // Without a place for the count, more than one item cannot be asked for. The refused call leaves
  // the cursor at the start, as the following Skip and Next show.
  EXPECT_EQ(items->Next(2, got, nullptr), E_INVALIDARG);
  EXPECT_EQ(items->Skip(2), S_OK);
  // Skip passed Granite and Marble, so one of the two items asked for is left: Slate, with S_FALSE
  // and a count of 1.
  EXPECT_EQ(items->Next(2, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 1u);
  EXPECT_EQ(ov4item::wide_text_of(got[0]), u"Slate");
  // At the end this enumerator answers E_FAIL, not S_FALSE, so loops over it should run while the
  // result is S_OK.
  EXPECT_EQ(items->Next(1, got + 1, &fetched), E_FAIL);
  EXPECT_EQ(items->Reset(), S_OK);
  // There are exactly three items, and a Skip that lands on the end already gives S_FALSE; Skip(2)
  // from the same place gave S_OK.
  EXPECT_EQ(items->Skip(3), S_FALSE);
  IEnumIDList* copy = nullptr;
  EXPECT_EQ(items->Clone(&copy), E_NOTIMPL);
  ILFree(got[0]);
  items->Release();
  stone->Release();
}

TEST_F(NamespaceFolders, FiltersAndDamagedLibraries) {
  LPITEMIDLIST stone = parse(u"Materials\\Stone");
  ASSERT_NE(stone, nullptr);
  LPITEMIDLIST absolute = ILCombine(junction->GetPidl(), stone);
  struct Case {
    const WCHAR* filter;
    DWORD flags;
    Texts found;
  };
  // The filter ignores case but does not override the flags: "slate" finds nothing among folders,
  // because Slate is an entry. A filter without a match still lets Init succeed, with an empty
  // list.
  const Case cases[] = {{u"slate", SHCONTF_FOLDERS, {}},
                        {u"slate", SHCONTF_NONFOLDERS, {u"Slate"}},
                        {u"GRANITE", SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, {u"Granite"}},
                        {u"Basalt", SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, {}}};
  for (const Case& c : cases) {
    auto* enumerator = new CMyEnumIDList();
    EXPECT_EQ(enumerator->Init(static_cast<IShellFolder2*>(junction), absolute, c.flags, c.filter), S_OK);
    Texts found;
    LPITEMIDLIST item = nullptr;
    while (enumerator->Next(1, &item, nullptr) == S_OK) {
      found.push_back(ov4item::wide_text_of(item));
      ILFree(item);
    }
    EXPECT_EQ(found, c.found) << std::string(CNKTString(c.filter).Ansi());
    enumerator->Release();
  }
  // A library file that is no library: the walk stops with E_FAIL.
  nse_test::write_utf16("User Libraries/Stone.mlib", u"not a library at all");
  auto* enumerator = new CMyEnumIDList();
  // The damaged file is the user's copy, which is looked at first. Unlike an empty copy, it does
  // not pass the search on to the intact one in C:\Listed, and no items are kept.
  EXPECT_EQ(enumerator->Init(static_cast<IShellFolder2*>(junction), absolute, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, 0), E_FAIL);
  EXPECT_EQ(enumerator->GetItemCount(), 0);
  enumerator->Release();
  auto* orphan = new CMyEnumIDList();
  // Without a folder Init refuses the work; the object still has the reference from new, so the
  // test releases it.
  EXPECT_EQ(orphan->Init(nullptr, absolute, SHCONTF_FOLDERS, 0), E_NOTIMPL);
  orphan->Release();
  ILFree(absolute);
  ILFree(stone);
}

TEST_F(NamespaceFolders, PathsParseToItemsAndNewNamesToEntriesOnce) {
  HRESULT hr = E_FAIL;
  ULONG eaten = 0;
  // The trailing backslash is accepted and makes no item of its own: four names give four items.
  // The count eaten is 9 + 5 + 7 + 4 = 25, less one, which is 24.
  LPITEMIDLIST grey = parse(u"Materials\\Stone\\Granite\\Grey\\", &hr, &eaten);
  ASSERT_EQ(hr, S_OK);
  CPidlMgr pidls;
  EXPECT_EQ(pidls.GetPidlLength(grey), 4u);
  EXPECT_EQ(pidls.GetObjectType(ov4item::last_of(grey)), OT_LEAF);
  EXPECT_EQ(eaten, 24u);  // the segments without their separators, less the trailing one
  ILFree(grey);
  // The result tells where parsing failed: an unknown name directly below the junction is "file
  // not found", while one further down, or an empty first segment, is E_FAIL.
  EXPECT_EQ(parse(u"Basalt", &hr), nullptr);
  EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(parse(u"Materials\\Stone\\Basalt", &hr), nullptr);  // a folder below that fails
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_EQ(parse(u"\\Materials", &hr), nullptr);
  EXPECT_EQ(hr, E_FAIL);

  // A save dialog parses a new name with STGM_CREATE: it gets an entry, and the next parsing name
  // (of any folder) names the placeholder file, once.
  IBindCtx* context = nullptr;
  ASSERT_EQ(CreateBindCtx(0, &context), S_OK);
  // The third field is the access mode, which carries STGM_CREATE. Without such a context an
  // unknown name like Basalt fails, as above.
  BIND_OPTS options{sizeof(BIND_OPTS), 0, STGM_CREATE, 0};
  context->SetBindOptions(&options);
  LPITEMIDLIST made = parse(u"New Brick", &hr, &eaten, context);
  ASSERT_EQ(hr, S_OK);
  EXPECT_EQ(ov4item::wide_text_of(made), u"New Brick");
  EXPECT_EQ(pidls.GetObjectType(made), OT_LEAF);
  EXPECT_EQ(eaten, 9u);
  context->Release();
  WCHAR temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // The temporary path ends with a backslash; it is stripped so that joining the file name adds
  // just one.
  std::u16string folder = temp;
  while (folder.back() == u'\\') folder.pop_back();
  EXPECT_EQ(name_of(junction, made, SHGDN_FORPARSING), folder + u"\\nse_iei.not");
  // The name within the folder stays the one typed; the parsing name alone leads to the
  // placeholder file.
  EXPECT_EQ(name_of(junction, made, SHGDN_INFOLDER), u"New Brick");
  SetUserDWORDValue(u"IEISupport", 1);
  EXPECT_EQ(name_of(junction, made, SHGDN_FORPARSING), folder + u"\\nse_iei.ov4");
  ILFree(made);
}

TEST_F(NamespaceFolders, AttributesOrderAndDisplayNames) {
  LPITEMIDLIST materials = parse(u"Materials"), stone = parse(u"Materials\\Stone"), slate = parse(u"Materials\\Stone\\Slate");
  IShellFolder* root = nse_test::bind_path(junction, u"Materials");
  IShellFolder* library = nse_test::bind_path(junction, u"Materials\\Stone");
  // Clones of the last items are lists of their own, so they can be freed along with the others at
  // the end.
  LPITEMIDLIST stoneItem = ILClone(ov4item::last_of(stone)), slateItem = ILClone(ov4item::last_of(slate));
  auto attributes = [](IShellFolder* folder, LPCITEMIDLIST item) {
    // GetAttributesOf reads the value as the mask of attributes wanted and clears what does not
    // apply, so all bits are set to ask for everything.
    SFGAOF value = 0xFFFFFFFF;
    folder->GetAttributesOf(1, &item, &value);
    return value;
  };
  EXPECT_EQ(attributes(junction, materials), 0xF8000107u);  // no rename, no delete; has subfolders
  // Differs from a root folder by 0x30, SFGAO_CANRENAME and SFGAO_CANDELETE: a library can be
  // renamed and deleted.
  EXPECT_EQ(attributes(root, stoneItem), 0xF8000137u);
  // An entry keeps the copy, move, link, rename and delete bits and SFGAO_FILESYSTEM, but loses
  // the folder bits and the drop target bit 0x100.
  EXPECT_EQ(attributes(library, slateItem), 0x40000037u);
  SFGAOF none = 0xFFFFFFFF;
  // With no items the folder answers for itself, and the null array is not an error; with a count
  // of 1 it is.
  EXPECT_EQ(junction->GetAttributesOf(0, nullptr, &none), S_OK);
  EXPECT_EQ(none, 0xF8000137u);
  EXPECT_EQ(junction->GetAttributesOf(1, nullptr, nullptr), E_INVALIDARG);

  // Fewer items sort first whatever their texts.
  LPITEMIDLIST granite = parse(u"Materials\\Stone\\Granite");
  // CompareIDs returns a signed 16-bit order in the code part of its HRESULT, so the cast to short
  // is needed: 0xFFFF would otherwise read as 65535 instead of -1. Slate and Granite both have
  // three items, and Slate comes after.
  EXPECT_EQ(short(HRESULT_CODE(junction->CompareIDs(0, slate, granite))), 1);
  EXPECT_EQ(short(HRESULT_CODE(junction->CompareIDs(0, stone, granite))), -1);
  EXPECT_EQ(short(HRESULT_CODE(junction->CompareIDs(0, granite, granite))), 0);

  // The item passed is Slate alone; the library folder puts its own path from the junction before
  // it.
  EXPECT_EQ(name_of(library, slateItem, SHGDN_NORMAL), u"Materials\\Stone\\Slate");
  EXPECT_EQ(name_of(library, slateItem, SHGDN_INFOLDER), u"Slate");
  // A null item asks for the name of the folder itself.
  EXPECT_EQ(name_of(junction, nullptr, SHGDN_NORMAL), u"Orvista Libraries");
  EXPECT_EQ(name_of(junction, nullptr, SHGDN_FORPARSING), kJunctionPath);
  for (LPITEMIDLIST p : {materials, stone, slate, stoneItem, slateItem, granite}) ILFree(p);
  root->Release();
  library->Release();
}

TEST_F(NamespaceFolders, DetailsColumns) {
  IShellFolder* root = nse_test::bind_path(junction, u"Materials");
  IShellFolder* library = nse_test::bind_path(junction, u"Materials\\Stone");
  IShellFolder2* details = nullptr;
  ASSERT_EQ(library->QueryInterface(IID_IShellFolder2, reinterpret_cast<void**>(&details)), S_OK);
  IShellFolder2* rootDetails = nullptr;
  ASSERT_EQ(root->QueryInterface(IID_IShellFolder2, reinterpret_cast<void**>(&rootDetails)), S_OK);
  SHELLDETAILS heading{};
  // A null item asks for the column's heading; with an item the same call gives that item's value.
  ASSERT_EQ(details->GetDetailsOf(nullptr, 0, &heading), S_OK);
  EXPECT_EQ(heading.str.uType, UINT(STRRET_CSTR));
  EXPECT_STREQ(heading.str.cStr, "Name");
  EXPECT_EQ(heading.cxChar, 20);
  EXPECT_EQ(details->GetDetailsOf(nullptr, 4, &heading), E_NOTIMPL);  // no fifth column in a material library
  EXPECT_EQ(details->GetDetailsOf(nullptr, 5, &heading), E_NOTIMPL);
  // Columns count from 0, so Location, the fifth, is column 4. The root folder has it, as its
  // libraries can lie in different folders.
  ASSERT_EQ(rootDetails->GetDetailsOf(nullptr, 4, &heading), S_OK);
  EXPECT_STREQ(heading.str.cStr, "Location");

  LPITEMIDLIST stone = parse(u"Materials\\Stone");
  LPCITEMIDLIST stoneItem = ov4item::last_of(stone);
  SHELLDETAILS value{};
  ASSERT_EQ(rootDetails->GetDetailsOf(stoneItem, 4, &value), S_OK);
  // The location is the user's copy, the first one found, even though the contents of Stone are
  // read from the listed one.
  EXPECT_STREQ(value.str.cStr, "C:\\User Libraries\\Stone.mlib");
  ASSERT_EQ(rootDetails->GetDetailsOf(stoneItem, 2, &value), S_OK);
  EXPECT_STREQ(value.str.cStr, "Material Library");

  // This is the shell's storage property set, in which property 4 is the item's type, matching
  // column 2.
  const GUID storage = {0xB725F130, 0x47EF, 0x101A, {0xA5, 0xF1, 0x02, 0x60, 0x8C, 0x9E, 0xEB, 0xAC}};
  SHCOLUMNID property{};
  ASSERT_EQ(rootDetails->MapColumnToSCID(2, &property), S_OK);
  EXPECT_TRUE(property.fmtid == storage);
  EXPECT_EQ(property.pid, 4u);
  EXPECT_EQ(rootDetails->MapColumnToSCID(5, &property), E_NOTIMPL);
  VARIANT text;
  VariantInit(&text);
  // The property got from column 2 leads back to the same text as that column, now as a BSTR that
  // VariantClear frees.
  ASSERT_EQ(rootDetails->GetDetailsEx(stoneItem, &property, &text), S_OK);
  EXPECT_EQ(std::u16string(text.bstrVal), u"Material Library");
  VariantClear(&text);
  // A property unknown within the storage set is refused.
  property.pid = 99;
  EXPECT_EQ(rootDetails->GetDetailsEx(stoneItem, &property, &text), E_NOTIMPL);
  property.fmtid = IID_IUnknown;
  ASSERT_EQ(rootDetails->GetDetailsEx(stoneItem, &property, &text), S_OK);  // any other set: the name
  EXPECT_EQ(std::u16string(text.bstrVal), u"Stone");
  VariantClear(&text);
  EXPECT_EQ(rootDetails->GetDetailsEx(nullptr, &property, &text), E_FAIL);
  SHCOLSTATEF state = 0;
  rootDetails->GetDefaultColumnState(3, &state);
  // Column 3 is Modified, so the view is told to treat it as a date.
  EXPECT_EQ(state, DWORD(SHCOLSTATE_TYPE_DATE | SHCOLSTATE_ONBYDEFAULT));
  IShellDetails* older = nullptr;
  ASSERT_EQ(root->QueryInterface(IID_IShellDetails, reinterpret_cast<void**>(&older)), S_OK);
  // S_FALSE leaves the sorting to the view.
  EXPECT_EQ(older->ColumnClick(0), S_FALSE);
  older->Release();
  IShellIcon* icons = nullptr;
  ASSERT_EQ(root->QueryInterface(IID_IShellIcon, reinterpret_cast<void**>(&icons)), S_OK);
  int index = 0;
  EXPECT_EQ(icons->GetIconOf(stoneItem, 0, &index), E_NOTIMPL);  // the item's icon object answers
  icons->Release();
  // Associations: an object that knows nothing of the item's type.
  IQueryAssociations* associations = nullptr;
  ASSERT_EQ(root->GetUIObjectOf(nullptr, 1, &stoneItem, IID_IQueryAssociations, nullptr,
                                reinterpret_cast<void**>(&associations)),
            S_OK);
  WCHAR answer[16];
  DWORD chars = 16;
  EXPECT_EQ(associations->GetString(0, 1, nullptr, answer, &chars), E_NOTIMPL);
  EXPECT_EQ(associations->Init(0, u".mlib", nullptr, nullptr), E_NOTIMPL);
  // A count of 0 shows that the test held the last reference and the folder keeps none.
  EXPECT_EQ(associations->Release(), 0u);
  ILFree(stone);
  details->Release();
  rootDetails->Release();
  root->Release();
  library->Release();
}

TEST_F(NamespaceFolders, NamesAndParsingOnTheNewerSystem) {
  ovw::set_windows_version(6, 2, VER_PLATFORM_WIN32_NT);
  // theApp keeps the system version it read, so it must read it again after the change, and once
  // more when 5.1 is put back at the end.
  theApp.ReadOSCode();
  // Emptied so that the beeps counted below come from this test.
  ovw::beeps_clear();
  IShellFolder* library = nse_test::bind_path(junction, u"Materials\\Stone");
  ASSERT_NE(library, nullptr);
  LPITEMIDLIST slate = parse(u"Materials\\Stone\\Slate");
  LPCITEMIDLIST item = ov4item::last_of(slate);
  struct Case {
    DWORD flags;
    std::u16string name;
  };
  // Bit 0x8000 is SHGDN_FORPARSING and bit 1 SHGDN_INFOLDER; together they still give the short
  // name. The flags 0x0002 and 0x1000 make the call fail.
  const Case cases[] = {{0x0000, u"Materials\\Stone\\Slate"}, {0x0001, u"Slate"}, {0x4000, u"Materials\\Stone\\Slate"},
                        {0x8001, u"Slate"},                   {0x0002, u"<failed>"}, {0x1000, u"<failed>"}};
  for (const Case& c : cases) EXPECT_EQ(name_of(library, item, c.flags), c.name) << c.flags;
  // As many beeps as there are refused flags in the table.
  EXPECT_EQ(ovw::beeps().size(), 2u);
  EXPECT_EQ(ovw::beeps()[0].frequency, 768u);
  SetUserDWORDValue(u"IEISupport", 1);
  // With the setting at 1 and no name just created, the parsing name is the placeholder in the
  // product's folder, not in the temporary one.
  EXPECT_EQ(name_of(library, item, 0x8000), u"C:\\Orvista\\nse_iei.ov4");

  // Parsing without making entries; every failure is E_NOTIMPL; an entry binds to nothing.
  ULONG attributes = 0xFFFFFFFF;
  HRESULT hr = S_OK;
  LPITEMIDLIST found = parse(u"Materials\\Stone", &hr, nullptr, nullptr, &attributes);
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(attributes, 0u);
  EXPECT_EQ(parse(u"Materials\\Basalt", &hr), nullptr);
  EXPECT_EQ(hr, E_NOTIMPL);
  IShellFolder* none = nullptr;
  EXPECT_EQ(library->BindToObject(item, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&none)), E_FAIL);
  ILFree(found);
  ILFree(slate);
  library->Release();
  ovw::set_windows_version(5, 1, VER_PLATFORM_WIN32_NT);
  theApp.ReadOSCode();
}
