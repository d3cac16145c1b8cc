// The namespace's item records: their bytes, the tests of foreign items, texts, paths and order.
#include "PidlMgr.h"
#include "Settings.h"
#include "nse_install.h"
#include "ov4_nse3.h"
#include "ov_test_programs.h"

#include <nkt/registry.h>

#include <gtest/gtest.h>
#include <win32/winnls.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// Turns a buffer into a string, so that EXPECT_EQ compares the characters and not the addresses.
std::u16string w(const WCHAR* s) { return s; }

WIN32_FIND_DATAW find_data(DWORD sizeLow = 0, DWORD attributes = FILE_ATTRIBUTE_NORMAL, DWORD timeLow = 0,
                           DWORD timeHigh = 0) {
  WIN32_FIND_DATAW fd{};
  fd.nFileSizeLow = sizeLow;
  fd.dwFileAttributes = attributes;
  fd.ftLastWriteTime = {timeLow, timeHigh};
  return fd;
}

// An item-ID list built from items, each freed once copied in.
struct List {
  // Holds the items one after another without the closing zero, so that more can still be added
  // after a get().
  std::vector<BYTE> bytes;
  // Takes ownership of the item: its bytes are copied without the terminator and the original is
  // freed, so the caller must not use or delete it afterwards. Returning the list lets calls be
  // chained in path order.
  List& add(LPITEMIDLIST item) {
    const UINT cb = ov4item::cb_of(item);
    bytes.insert(bytes.end(), reinterpret_cast<BYTE*>(item), reinterpret_cast<BYTE*>(item) + cb);
    CoTaskMemFree(item);
    return *this;
  }
  // Ends a copy of the items with the two zero bytes that close an item-ID list. The pointer
  // belongs to this object: it must not be freed, and it stays good only until the next get() or
  // the end of the List.
  LPITEMIDLIST get() {
    terminated = bytes;
    terminated.push_back(0);
    terminated.push_back(0);
    return reinterpret_cast<LPITEMIDLIST>(terminated.data());
  }
  std::vector<BYTE> terminated;
};

// Writes the item with the two bytes that follow it, so the file is a complete one-item list. The
// item must therefore still have its terminator behind it.
void save_item(LPCITEMIDLIST item, const std::string& name) {
  const UINT cb = ov4item::cb_of(item);
  const auto* b = reinterpret_cast<const unsigned char*>(item);
  ov_test::save(ov_test::sandbox("items/" + name), std::vector<unsigned char>(b, b + cb + 2));
}

class ItemIds : public ::testing::Test {
 protected:
  // The install root and the English strings have to exist before the language is read and the
  // table loaded, as the type texts and root names come from that table.
  void SetUp() override {
    nse_test::set_root();
    nse_test::write_english();
    theApp.ReadLanguageID();
    ASSERT_TRUE(theApp.LoadStringTable());
  }
  CPidlMgr m;
  // Materials\Stone\Granite\Grey: a library of 52144 bytes written at one time, its folder and entry.
  const WIN32_FIND_DATAW library = find_data(52144, FILE_ATTRIBUTE_ARCHIVE, 0x5A5A0000, 0x01D5A000);
  // Keeps the library's size and time and changes only the attributes, to 1. An entry made from it
  // carries the library's time, yet GetDateModified finds no date for it in
  // PathsLibrariesAndDates.
  WIN32_FIND_DATAW inside() const {
    WIN32_FIND_DATAW fd = library;
    fd.dwFileAttributes = 1;
    return fd;
  }
  // These four makers give one new item each, built without a parent. The caller must pass it to
  // List::add or m.Delete, or it leaks.
  LPITEMIDLIST root() { return m.createItem(nullptr, u"Materials", PT_FOLDER, find_data(), LT_MATERIALS, OT_ROOTFOLDER); }
  LPITEMIDLIST stone() { return m.createItem(nullptr, u"Stone", PT_FOLDER, library, LT_MATERIALS, OT_LIBRARY); }
  LPITEMIDLIST granite() { return m.createItem(nullptr, u"Granite", PT_FOLDER, inside(), LT_MATERIALS, OT_FOLDER); }
  LPITEMIDLIST grey() { return m.createItem(nullptr, u"Grey", PT_FILE, inside(), LT_MATERIALS, OT_LEAF); }
};

}  // namespace

// The bytes other modules read: checked by an outside reader against dumps made by hand.
TEST_F(ItemIds, ItemsReadBackFieldByFieldByAnOutsideReader) {
  // The folder must be there before save_item writes into it, and the reader is later given the
  // whole folder.
  std::filesystem::create_directories(ov_test::sandbox("items"));
  struct Made {
    LPITEMIDLIST item;
    const char* name;
  } made[] = {{m.createItem(nullptr, u"A", PT_FILE, find_data(), LT_PLANTS, OT_LEAF), "file_A.bin"},
              {root(), "root.bin"},
              {stone(), "library.bin"},
              {granite(), "folder.bin"},
              {grey(), "entry.bin"},
              {m.createItem(nullptr, u"Spot", PT_FILE, find_data(), LT_LIGHTS, MYOBJECTTYPE(OT_FIRST_PRIMITIVE_LIGHT + 3)),
               "light.bin"}};
  for (const Made& i : made) {
    ASSERT_NE(i.item, nullptr) << i.name;
    EXPECT_TRUE(m.IsOV4Pidl(i.item)) << i.name;
    save_item(i.item, i.name);
    m.Delete(i.item);
  }
  int status = -1;
  const std::string said = ov_test_exec({"/usr/bin/python3", std::string(OV_TEST_DATA_DIR) + "/read_items.py", ov_test::sandbox("items")}, &status);
  // The reader's exit status is the verdict on the layout; its output is shown when it fails.
  EXPECT_EQ(status, 0) << said;
}

// A root item reserves room for the find record's names; the room stays zero.
TEST_F(ItemIds, RootKindReservesRoomForTheFindNames) {
  WIN32_FIND_DATAW named = find_data();
  lstrcpyW(named.cFileName, u"Libraries");
  lstrcpyW(named.cAlternateFileName, u"LIBRAR~1");
  LPITEMIDLIST item = m.createItem(nullptr, u"A", PT_ROOT, named, LT_MATERIALS, OT_ROOTFOLDER);
  ASSERT_NE(item, nullptr);
  // The sum is 82 bytes. Its last two terms match the find names counted in characters with their
  // terminators: "Libraries" is 9 + 1 = 10 and "LIBRAR~1" is 8 + 1 = 9.
  EXPECT_EQ(ov4item::cb_of(item), 58u + 1 + 4 + 10 + 9);
  WCHAR text[MAX_PATH];
  EXPECT_TRUE(m.getItemText(item, text, MAX_PATH, FALSE));
  EXPECT_EQ(w(text), u"A");
  m.Delete(item);
}

// Items handed over by other processes: only the exact signature with texts inside the item counts.
TEST_F(ItemIds, ForeignAndDamagedItemsAreNoItemsOfTheNamespace) {
  LPITEMIDLIST made = grey();
  const UINT cb = ov4item::cb_of(made);
  auto* grey_bytes = reinterpret_cast<BYTE*>(made);
  // Offsets include the two-byte size field, hence the leading 2: the text's length is at 2 + 44 =
  // 46 and the type word's at 2 + 48 = 50. The wrapping lengths catch a check that adds before it
  // compares: 52 + 0xFFFFFFF0 comes to 36 in 32 bits and would seem to fit.
  struct Case {
    const char* what;
    UINT offset;  // from the item's start
    DWORD value;
    UINT width;
  } cases[] = {{"a unit at offset 8 of the data", 2 + 8, u'!', 2},
               {"a text longer than the item", 2 + 44, 40, 4},
               {"a type word past the item", 2 + 48, 9, 4},
               {"a text length that wraps", 2 + 44, 0xFFFFFFF0u, 4},
               {"a type-word length that wraps", 2 + 48, 0xFFFFFFFFu, 4}};
  for (const Case& c : cases) {
    // Each case damages a fresh copy, terminator included, so one case's damage cannot reach the
    // next.
    std::vector<BYTE> bytes(grey_bytes, grey_bytes + cb + 2);
    std::memcpy(bytes.data() + c.offset, &c.value, c.width);
    auto* item = reinterpret_cast<LPITEMIDLIST>(bytes.data());
    EXPECT_FALSE(m.IsOV4Pidl(item)) << c.what;
    WCHAR text[MAX_PATH] = u"x";
    m.getItemText(item, text, MAX_PATH, FALSE);
    // The first case breaks only the signature and leaves the text's length alone, so its text is
    // not checked. With a bad length the "x" put in beforehand must be cleared.
    if (c.offset != 2 + 8) EXPECT_EQ(w(text), u"") << c.what;
    EXPECT_EQ(m.GetPointerToRoot(item), nullptr) << c.what;
  }
  // The same item cut short at every length is read without leaving it (the sanitizers watch); it
  // stays whole while its text and type word fit, the padding being no part of the record.
  for (UINT shorter = 3; shorter < cb; ++shorter) {
    // The buffer is exactly the cut item and its terminator, so a read past the end leaves the
    // allocation and is caught.
    std::vector<BYTE> bytes(shorter + 2, 0);
    std::memcpy(bytes.data(), grey_bytes, shorter);
    // The size field is rewritten to match the cut, otherwise the item would still claim its full
    // length.
    const USHORT size = USHORT(shorter);
    std::memcpy(bytes.data(), &size, 2);
    auto* item = reinterpret_cast<LPITEMIDLIST>(bytes.data());
    WCHAR text[MAX_PATH];
    // The limit is 63: 2 for the size field, 52 for the fixed part, 5 for "Grey" with its
    // terminator and 4 for the type word. A cut to 62 bytes is refused and one to 63 is accepted.
    EXPECT_EQ(m.IsOV4Pidl(item), shorter >= 2 + 52 + 5 + 4) << shorter;
    // The answers do not matter here; the calls are made to show that reading a cut item stays
    // inside it.
    m.getItemText(item, text, MAX_PATH, TRUE);
    m.getPidlPath(item, text, MAX_PATH, TRUE);
    m.GetDateModified(item, text, MAX_PATH);
  }
  m.Delete(made);
}

TEST_F(ItemIds, NullAndEmptyListsAnswerTheirDefaults) {
  BYTE empty[2] = {0, 0};
  auto* none = reinterpret_cast<LPITEMIDLIST>(empty);
  EXPECT_EQ(m.getType(none), MYPIDLTYPE(4));
  EXPECT_EQ(m.getType(nullptr), MYPIDLTYPE(4));
  EXPECT_EQ(m.GetObjectType(nullptr), OT_NONE);
  EXPECT_EQ(m.GetObjectType(none), OT_NONE);
  EXPECT_EQ(m.GetDataPointer(none), nullptr);
  EXPECT_EQ(m.Truncate(nullptr), nullptr);
  EXPECT_EQ(m.GetSimplePidl(none, 0), nullptr);
  WCHAR out[8];
  EXPECT_FALSE(m.getItemText(nullptr, out, 8, FALSE));
  EXPECT_FALSE(m.getPidlPath(nullptr, out, 8, FALSE));
  // An empty list is a valid list with an empty path, so this succeeds where a null list fails.
  EXPECT_TRUE(m.getPidlPath(none, out, 8, FALSE));
  EXPECT_EQ(w(out), u"");
}

// A shell item (My Computer's), then the namespace: root, library, folder, entry.
TEST_F(ItemIds, PathsLibrariesAndDates) {
  List l;
  // The first two bytes are the item's own size, 6, which counts themselves; four bytes of data
  // follow. It is assigned straight into the list because it was never allocated and add would try
  // to free it.
  const BYTE shellItem[] = {6, 0, 0x1F, 0x50, 0x40, 0xF0};
  l.bytes.assign(shellItem, shellItem + 6);
  l.add(root()).add(stone()).add(granite()).add(grey());
  LPITEMIDLIST list = l.get();
  // The namespace starts right behind the six bytes of the shell item.
  EXPECT_EQ(reinterpret_cast<BYTE*>(m.GetPointerToRoot(list)), reinterpret_cast<BYTE*>(list) + 6);
  WCHAR path[MAX_PATH], library[MAX_PATH];
  EXPECT_TRUE(m.getPidlPath(list, path, MAX_PATH, FALSE));
  EXPECT_EQ(w(path), u"Materials\\Stone\\Granite\\Grey");
  // The length counts the shell item too, although the path above leaves it out.
  EXPECT_EQ(m.GetPidlLength(list), 5u);
  EXPECT_EQ(m.getType(list), PT_FILE);
  EXPECT_FALSE(m.IsFolder(list));

  struct Case {
    int items;  // of the list, from its start
    BOOL ok;
    const char16_t* library;
    const char16_t* path;
  } cases[] = {{2, FALSE, u"", u""}, {3, TRUE, u"Stone", u""}, {4, TRUE, u"Stone", u"Granite\\"}, {5, TRUE, u"Stone", u"Granite\\Grey"}};
  LPITEMIDLIST part = m.Copy(list);
  // Each turn checks the list and then cuts off its last item, so the cases are used from the
  // back: 5 items use cases[3], 2 items use cases[0]. With 2 items only the shell item and the
  // root are left, so there is no library to name.
  for (int items = 5; items >= 2; --items) {
    const Case& c = cases[items - 2];
    library[0] = path[0] = 0;
    EXPECT_EQ(m.GetLibraryNameAndPath(part, library, path), c.ok) << items;
    if (c.ok) {
      EXPECT_EQ(w(library), c.library) << items;
      // A folder's path ends in a backslash and an entry's does not, while the library itself has
      // an empty path.
      EXPECT_EQ(w(path), c.path) << items;
      EXPECT_TRUE(items == 5 || m.IsFolder(part)) << items;
    }
    // Truncate returns a new list, so the longer one is deleted before the shorter takes its
    // place.
    LPITEMIDLIST shorter = m.Truncate(part);
    m.Delete(part);
    part = shorter;
  }
  m.Delete(part);

  // Only libraries and entries have dates, and only with a time stored: the folder has one, the
  // entry's own time is unknown.
  WCHAR date[MAX_PATH];
  // Positions count from 0 with the shell item first, so 2 is the library Stone.
  LPITEMIDLIST one = m.GetSimplePidl(list, 2);
  EXPECT_TRUE(m.GetDateModified(one, date, MAX_PATH));
  // This is the time stored in the library item. The expected text goes through the local time and
  // the user's formats, so the test holds in whatever time zone and locale it runs.
  FILETIME utc{0x5A5A0000, 0x01D5A000}, local{};
  SYSTEMTIME st{};
  FileTimeToLocalFileTime(&utc, &local);
  FileTimeToSystemTime(&local, &st);
  WCHAR d[64], t[64];
  GetDateFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, d, 64);
  GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, t, 64);
  EXPECT_EQ(w(date), w(d) + u" " + w(t));
  m.Delete(one);
  // These are the root, the folder and the entry. On failure the buffer must come back empty,
  // which also clears the library's date left from above.
  for (int i : {1, 3, 4}) {
    one = m.GetSimplePidl(list, i);
    EXPECT_FALSE(m.GetDateModified(one, date, MAX_PATH)) << i;
    EXPECT_EQ(w(date), u"") << i;
    m.Delete(one);
  }
  // The list has five items, so position 5 is just past the last one.
  EXPECT_EQ(m.GetSimplePidl(list, 5), nullptr);
}

TEST_F(ItemIds, TypeTextsAndRootNamesComeFromTheStringTable) {
  // The first four items share one content type, so their different texts come from the object
  // type; the plant shows the content type's part.
  struct Case {
    LPITEMIDLIST item;
    const char16_t* type;
  } cases[] = {{root(), u"Material Folder"},
               {stone(), u"Material Library"},
               {granite(), u"Material Group"},
               {grey(), u"Material"},
               {m.createItem(nullptr, u"Oak", PT_FILE, find_data(), LT_PLANTS, OT_LEAF), u"Plant"}};
  for (const Case& c : cases) {
    WCHAR out[MAX_PATH];
    EXPECT_TRUE(m.getItemStorageType(c.item, out, MAX_PATH));
    EXPECT_EQ(w(out), c.type);
    m.Delete(c.item);
  }
  EXPECT_EQ(w(GetRootFolderName(LT_LIGHTS).Wide()), u"Lights");
  EXPECT_EQ(w(GetRootFolderName(LT_PLANTS).Wide()), u"Plants");
  // A number without a root folder of its own gives an empty name and no failure.
  EXPECT_EQ(w(GetRootFolderName(-1).Wide()), u"");
  EXPECT_EQ(w(GetRootFolderName(LT_IMAGES).Wide()), u"");
  char path[MAX_PATH];
  // Images have no root name, yet their path is still given and leads to Materials.
  EXPECT_TRUE(GetPathToContentRoot(path, LT_IMAGES));
  EXPECT_STREQ(path, "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{C60E5934-92E5-4480-BC05-B1DA38AFDF49}\\Materials");
  GetPathToContentRoot(path, LT_LIGHTS);
  EXPECT_STREQ(strrchr(path, '\\'), "\\Lights");
}

TEST_F(ItemIds, CompareSortsFoldersBeforeFilesInEveryColumn) {
  LPITEMIDLIST folderB = m.createItem(nullptr, u"b", PT_FOLDER, library, LT_MATERIALS, OT_LIBRARY);
  // The high halves of both times are equal, so the low halves decide: 0x10 is earlier than
  // 0x5A5A0000, which makes folderA the older library for column 3.
  LPITEMIDLIST folderA = m.createItem(nullptr, u"A", PT_FOLDER, find_data(1, 0, 0x10, 0x01D5A000), LT_MATERIALS, OT_LIBRARY);
  LPITEMIDLIST file = m.createItem(nullptr, u"a", PT_FILE, find_data(), LT_MATERIALS, OT_LEAF);
  BYTE emptyBytes[2] = {0, 0};
  auto* empty = reinterpret_cast<LPITEMIDLIST>(emptyBytes);
  // Folders come before files whatever the column, so even the columns that set no order between
  // two folders must keep this.
  for (LPARAM column = 0; column <= 5; ++column) {
    EXPECT_EQ(m.Compare(column, folderB, file), -1) << column;
    EXPECT_EQ(m.Compare(column, file, folderA), 1) << column;
    EXPECT_EQ(m.Compare(column, empty, file), 1) << column;
    EXPECT_EQ(m.Compare(column, file, empty), 1) << column;
  }
  EXPECT_EQ(m.Compare(0, folderA, folderB), -1);  // names without regard to case
  // The low word of 0x30000 is 0, so this compares by name and puts b after A.
  EXPECT_EQ(m.Compare(0x30000, folderB, folderA), 1);  // the high word is no column
  // The sizes differ, 52144 against 1, and the answer is still 0.
  EXPECT_EQ(m.Compare(1, folderA, folderB), 0);     // no order by size
  EXPECT_EQ(m.Compare(2, folderA, folderB), 0);     // the same Type
  EXPECT_EQ(m.Compare(3, folderA, folderB), -1);    // the older library first
  EXPECT_EQ(m.Compare(3, folderB, folderA), 1);
  for (LPITEMIDLIST p : {folderB, folderA, file}) m.Delete(p);
}

// The shell's copy of a list: its items and a few of its pieces.
TEST_F(ItemIds, PiecesOfListsAreNewListsOfTheShellAllocator) {
  List l;
  l.add(root()).add(stone());
  LPITEMIDLIST list = l.get();
  LPITEMIDLIST first = m.Truncate(list);
  // cb_of reads only the first item's size, so the cut list must be that one item and its two-byte
  // terminator.
  EXPECT_EQ(m.GetSize(first), ov4item::cb_of(list) + 2u);
  LPITEMIDLIST second = m.GetSimplePidl(list, 1);
  LPITEMIDLIST joined = m.Concatenate(first, second);
  EXPECT_EQ(m.GetSize(joined), m.GetSize(list));
  // Splitting the list and joining the halves must give back the same bytes, terminator included.
  EXPECT_EQ(std::memcmp(joined, list, m.GetSize(list)), 0);
  EXPECT_EQ(reinterpret_cast<BYTE*>(m.GetLastItem(list)), reinterpret_cast<BYTE*>(m.GetNextItem(list)));
  EXPECT_EQ(m.GetDataPointer(list), reinterpret_cast<BYTE*>(list) + 2);
  // The pieces are separate allocations and each is deleted; the source list belongs to l and is
  // not.
  for (LPITEMIDLIST p : {first, second, joined}) m.Delete(p);
}

// Names of libraries, folders and entries shown in the user's language through the dictionary.
TEST(ItemTexts, TranslatedThroughTheContentDictionaryUnlessSwitchedOff) {
  // This test has no fixture, so it sets up the root, the strings, the dictionary and the language
  // itself, all before ReadLanguageID and LoadStringTable.
  nse_test::set_root();
  nse_test::write_english();
  // The dictionary also has a word for Materials, so that a translated root name would show up in
  // the path.
  nse_test::write_dictionary(1036, {{u"Stone", u"Pierre"}, {u"Grey", u"Gris"}, {u"Materials", u"Matériaux"}});
  nse_test::set_language(u"1036");
  theApp.ReadLanguageID();
  ASSERT_TRUE(theApp.LoadStringTable());
  ASSERT_NE(theApp.GetTranslationDictionary(), nullptr);
  CPidlMgr m;
  List l;
  WIN32_FIND_DATAW fd{};
  l.add(m.createItem(nullptr, u"Materials", PT_FOLDER, fd, LT_MATERIALS, OT_ROOTFOLDER));
  l.add(m.createItem(nullptr, u"Stone", PT_FOLDER, fd, LT_MATERIALS, OT_LIBRARY));
  l.add(m.createItem(nullptr, u"Grey", PT_FILE, fd, LT_MATERIALS, OT_LEAF));
  LPITEMIDLIST list = l.get();
  WCHAR path[MAX_PATH], library[MAX_PATH];
  CNKTRegistry registry;
  const WCHAR* key = u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Settings";
  // Starting at 7 makes sure that the 1 seen later was read from the registry.
  DWORD value = 7;
  registry.DeleteValue(HKEY_CURRENT_USER, key, u"TranslateContentNames");  // read by earlier tests of the process
  EXPECT_FALSE(registry.ReadDWORD(HKEY_CURRENT_USER, key, u"TranslateContentNames", value));
  m.getPidlPath(list, path, MAX_PATH, TRUE);
  EXPECT_EQ(w(path), u"Materials\\Pierre\\Gris");  // root folder names are not content names
  // The first translated path has written the missing setting with its default, 1, which means on.
  EXPECT_TRUE(registry.ReadDWORD(HKEY_CURRENT_USER, key, u"TranslateContentNames", value));
  EXPECT_EQ(value, 1u);
  // The library's own name is what other modules look it up by.
  ASSERT_TRUE(m.GetLibraryNameAndPath(list, library, path));
  EXPECT_EQ(w(library), u"Stone");
  // The change takes effect at the next call, without loading the string table again.
  SetUserDWORDValue(u"TranslateContentNames", 0);
  m.getPidlPath(list, path, MAX_PATH, TRUE);
  EXPECT_EQ(w(path), u"Materials\\Stone\\Grey");
}

TEST(ItemTexts, FileTypesByExtension) {
  // Only the part after the last dot counts, in either case: "Stone.MLIB" is a material library,
  // "x.mlib.bak" is nothing known, and the dot in the folder "a.b" is passed over. A bare "mlib"
  // has no dot and so no type.
  struct Case {
    const char* path;
    MYLIBRARYTYPE type;
  } cases[] = {{"C:\\Libs\\Stone.MLIB", LT_MATERIALS}, {"x.llib", LT_LIGHTS}, {"x.plib", LT_PLANTS},
               {"a.b\\chair.dwg", LT_OBJECTS},        {"tree.rpc", LT_CONTENT}, {"f.lnk", LT_FAVORITES},
               {"sky.HDR", LT_IMAGES},                {"p.jpeg", LT_IMAGES},    {"p.jp2", LT_IMAGES},
               {"notes.txt", LT_NONE},                {"mlib", LT_NONE},        {"x.mlib.bak", LT_NONE}};
  for (const Case& c : cases) EXPECT_EQ(GetLibraryTypeFromFilename(c.path), c.type) << c.path;
}
