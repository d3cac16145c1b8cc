// Paths taken apart, and the content namespace's item-ID lists made, read and compared.
#include <browser2/FileMgr.h>
#include <browser2/PidlMgr.h>
#include <gtest/gtest.h>
#include <win32/winnls.h>

#include "ov4_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// A copy as a string, so that EXPECT_EQ compares the characters and not the two pointers.
std::u16string w(const WCHAR* s) { return s; }

// What each getter answers for one path. The cases fix the separator rule: a slash divides only
// where the path has no backslash, so "C:\dir/file.txt" has the name "dir/file.txt" and the folder
// "C:\".
struct PathCase {
  const char16_t* path;
  const char16_t* name;
  // Without a separator the 8-bit name fails, though the wide one still gives the whole path:
  // "name.ext" has a wide name and no narrow one. A path ending in a separator succeeds with an
  // empty name.
  const char* narrowName;  // null: the 8-bit form fails
  const char16_t* ext;     // null: none
  const char16_t* folder;
  bool hasFolder;
  // One level up from a file is its folder; from a path that already ends in a separator it is the
  // parent, "C:\dir\" giving "C:\".
  const char16_t* up;
  const char16_t* base;
};

}  // namespace

TEST(FileMgr, PathsTakenApart) {
  const PathCase cases[] = {
      {u"C:\\dir\\file.txt", u"file.txt", "file.txt", u"txt", u"C:\\dir\\", true, u"C:\\dir\\", u"file"},
      {u"C:/dir/file", u"file", "file", nullptr, u"C:/dir/", true, u"C:/dir/", u"file"},
      {u"C:\\dir/file.txt", u"dir/file.txt", "dir/file.txt", u"txt", u"C:\\", true, u"C:\\", u"dir/file"},
      {u"name.ext", u"name.ext", nullptr, u"ext", u"", false, u"", u"name"},
      {u"C:\\dir\\", u"", "", nullptr, u"C:\\dir\\", true, u"C:\\", u""},
      {u"", u"", nullptr, nullptr, u"", false, u"", u""},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(std::string(CNKTString(c.path).Ansi()));
    CFileMgr f(c.path);
    // The marker shows whether a failing call wrote to the buffer.
    WCHAR out[MAX_PATH] = u"untouched";
    char narrow[MAX_PATH] = "untouched";
    EXPECT_TRUE(f.GetFileName(out));
    EXPECT_EQ(w(out), c.name);
    EXPECT_EQ(f.GetFileName(narrow) != FALSE, c.narrowName != nullptr);
    EXPECT_EQ(std::string(narrow), c.narrowName ? c.narrowName : "untouched");
    // The buffer holds the name by now, so the marker is put back before the call that may leave
    // it alone.
    lstrcpyW(out, u"untouched");
    EXPECT_EQ(f.GetFileExtension(out) != FALSE, c.ext != nullptr);
    EXPECT_EQ(w(out), c.ext ? c.ext : u"untouched");
    // Unlike the extension, a missing folder is also stored: the call answers FALSE and the buffer
    // becomes empty.
    EXPECT_EQ(f.GetPathOnly(out) != FALSE, c.hasFolder);
    EXPECT_EQ(w(out), c.folder);
    f.UpOneLevel(out);
    EXPECT_EQ(w(out), c.up);
    EXPECT_TRUE(f.GetJustFileName(out));
    EXPECT_EQ(w(out), c.base);
    // Here the 8-bit form succeeds for every case, also those where the 8-bit GetFileName fails.
    EXPECT_TRUE(f.GetJustFileName(narrow));
    EXPECT_EQ(std::string(narrow), CNKTString(c.base).Ansi());
  }
}

// A path beyond 259 characters is cut to them; the 8-bit forms are the ANSI code page's.
TEST(FileMgr, LongPathsAreCutAndNarrowFormsConvert) {
  // 3 + 400 + 4 = 407 characters, so the cut to 259 falls among the a's and takes ".txt" with it.
  const std::u16string longPath = u"C:\\" + std::u16string(400, u'a') + u".txt";
  CFileMgr f(longPath.c_str());
  char full[MAX_PATH];
  EXPECT_TRUE(f.GetFullPath(full));
  EXPECT_EQ(strlen(full), size_t(MAX_PATH - 1));
  WCHAR ext[MAX_PATH] = u"none";
  EXPECT_FALSE(f.GetFileExtension(ext));  // the extension was cut away
  // An 8-bit path is widened on the way in: byte FC becomes U+00FC in the wide name, and byte E9
  // comes back unchanged in the 8-bit folder.
  f.SetPath("C:\\caf\xE9\\men\xFC.txt");
  WCHAR name[MAX_PATH];
  f.GetFileName(name);
  EXPECT_EQ(w(name), u"men\u00FC.txt");
  char folder[MAX_PATH];
  EXPECT_TRUE(f.GetPathOnly(folder));
  EXPECT_STREQ(folder, "C:\\caf\xE9\\");
}

// A folder counts as existing just as a file does.
TEST(FileMgr, FileExistsForFilesAndFolders) {
  ov4test::write_text(u"C:\\data\\a.txt", "x");
  EXPECT_TRUE(CFileMgr(u"C:\\data\\a.txt").FileExists());
  EXPECT_TRUE(CFileMgr(u"C:\\data").FileExists());
  EXPECT_FALSE(CFileMgr(u"C:\\data\\b.txt").FileExists());
}

namespace {

// The time defaults to zero, which GetDateModified takes as no time. Both names stay empty, so an
// item made from this data has none to keep.
WIN32_FIND_DATAW find_data(DWORD low = 0, DWORD high = 0) {
  WIN32_FIND_DATAW fd{};
  fd.nFileSizeLow = 1234;
  fd.nFileSizeHigh = 1;
  fd.dwFileAttributes = 0x20;
  fd.ftLastWriteTime.dwLowDateTime = low;
  fd.ftLastWriteTime.dwHighDateTime = high;
  return fd;
}

// A list of the items, each made by createItem, in one allocation.
struct List {
  std::vector<BYTE> bytes;
  // Takes over the item and frees it. Only the cb bytes its leading size names are copied, without
  // the terminator behind them; otherwise the list would end after its first item.
  void add(LPITEMIDLIST item) {
    USHORT cb = 0;
    memcpy(&cb, item, 2);
    bytes.insert(bytes.end(), reinterpret_cast<BYTE*>(item), reinterpret_cast<BYTE*>(item) + cb);
    CoTaskMemFree(item);
  }
  // Adds the two zero bytes that end the list, so it comes after the last add: an item added later
  // would lie behind the terminator. The pointer is into the vector, so it must not be passed to
  // Delete and lasts only while the vector is unchanged.
  LPITEMIDLIST get() {
    bytes.resize(bytes.size() + 2, 0);
    return reinterpret_cast<LPITEMIDLIST>(bytes.data());
  }
};

// The offset counts from behind the two size bytes, which puts the fields off a four-byte
// boundary; hence memcpy and not a cast.
DWORD dword_at(LPCITEMIDLIST item, int offset) {
  DWORD v = 0;
  memcpy(&v, reinterpret_cast<const BYTE*>(item) + 2 + offset, 4);
  return v;
}

}  // namespace

// A file item "A": the layout byte for byte.
TEST(PidlMgr, CreateItemLayout) {
  CPidlMgr m;
  const WIN32_FIND_DATAW fd = find_data(0x11223344, 0x01D00000);
  LPITEMIDLIST item = m.createItem(nullptr, u"A", PT_FILE, fd, LT_PLANTS, OT_LEAF);
  ASSERT_NE(item, nullptr);
  const BYTE* b = reinterpret_cast<const BYTE*>(item);
  // 2 size bytes + 52 of fields + 2 for "A" and its zero + 4 for "File" make 60, and 3 spare bytes
  // make 63.
  EXPECT_EQ(b[0] | b[1] << 8, 63);
  const char16_t sig[5] = {u'*', u'Q', u'X', u'*', 0};
  EXPECT_EQ(memcmp(b + 2, sig, 10), 0);
  EXPECT_EQ(dword_at(item, 12), 2u);   // kind
  EXPECT_EQ(dword_at(item, 16), 5u);   // library
  EXPECT_EQ(dword_at(item, 20), 4u);   // object
  EXPECT_EQ(dword_at(item, 24), 1u);   // size, high
  EXPECT_EQ(dword_at(item, 28), 1234u);
  EXPECT_EQ(dword_at(item, 32), 0x20u);
  EXPECT_EQ(dword_at(item, 36), 0x11223344u);
  EXPECT_EQ(dword_at(item, 40), 0x01D00000u);
  EXPECT_EQ(dword_at(item, 44), 2u);   // text length with its zero
  EXPECT_EQ(dword_at(item, 48), 4u);   // "File"
  EXPECT_EQ(memcmp(b + 54, "A\0File", 6), 0);
  // Bytes 60 to 62 still belong to the item and the terminator is at 63 and 64. The check runs on
  // to 68, so createItem has to allocate and clear at least 69 bytes.
  for (int i = 60; i < 69; ++i) EXPECT_EQ(b[i], 0) << i;  // slack and the terminator
  EXPECT_TRUE(m.IsOV4Pidl(item));
  EXPECT_EQ(m.GetPidlLength(item), 1u);
  m.Delete(item);
  // A root item keeps room for the find data's names.
  WIN32_FIND_DATAW named = find_data();
  lstrcpyW(named.cFileName, u"Libraries");
  lstrcpyW(named.cAlternateFileName, u"LIBRAR~1");
  item = m.createItem(nullptr, u"A", PT_ROOT, named, LT_MATERIALS, OT_ROOTFOLDER);
  // "Libraries" takes 9 + 1 bytes and "LIBRAR~1" 8 + 1, one byte a character although the find
  // data is wide. The sum, 82, fits the low size byte read here.
  EXPECT_EQ(reinterpret_cast<const BYTE*>(item)[0], 63 - 4 + 4 + 10 + 9);
  m.Delete(item);
}

// A shell item, then root, library, folder and entry.
TEST(PidlMgr, PathsLibrariesAndFields) {
  // The string table that getItemStorageType reads below: the entry's "Plant" is text 61.
  ov4test::AppObject app({{61, u"Plant"}, {50, u"Folder"}});
  CPidlMgr m;
  List l;
  // A foreign item of six bytes, its size included, without the signature. It makes IsOV4Pidl
  // refuse the list, and GetPointerToRoot has to step over it.
  const BYTE shellItem[] = {6, 0, 0x1F, 0x50, 0x40, 0xF0};
  l.bytes.assign(shellItem, shellItem + 6);
  l.add(m.createItem(nullptr, u"Content", PT_ROOT, find_data(), LT_NONE, OT_ROOTFOLDER));
  l.add(m.createItem(nullptr, u"Trees", PT_FOLDER, find_data(), LT_PLANTS, tagMYOBJECTTYPE(1)));
  l.add(m.createItem(nullptr, u"Oaks", PT_FOLDER, find_data(), LT_PLANTS, tagMYOBJECTTYPE(2)));
  l.add(m.createItem(nullptr, u"Red oak", PT_FILE, find_data(0x5A5A0000, 0x01D5A000), LT_PLANTS, OT_LEAF));
  LPITEMIDLIST list = l.get();
  EXPECT_FALSE(m.IsOV4Pidl(list));
  LPITEMIDLIST root = m.GetPointerToRoot(list);
  ASSERT_EQ(reinterpret_cast<BYTE*>(root), reinterpret_cast<BYTE*>(list) + 6);
  WCHAR path[MAX_PATH], library[MAX_PATH];
  EXPECT_TRUE(m.getPidlPath(list, path, MAX_PATH));
  EXPECT_EQ(w(path), u"Content\\Trees\\Oaks\\Red oak");
  ASSERT_TRUE(m.GetLibraryNameAndPath(list, library, path));
  EXPECT_EQ(w(library), u"Trees");
  EXPECT_EQ(w(path), u"Oaks\\Red oak");
  // The length counts the shell item too, though the path above leaves it out.
  EXPECT_EQ(m.GetPidlLength(list), 5u);
  EXPECT_EQ(m.getType(list), PT_FILE);
  EXPECT_TRUE(m.IsLeafOrPrimLight(list));
  EXPECT_FALSE(m.IsFolder(list));
  // The library type is that of the item pointed at, here the root's LT_NONE, while getType above
  // answered for the last item of the list.
  EXPECT_EQ(m.GetLibraryType(root), LT_NONE);

  // The folder above the entry: its inner path ends in a separator.
  LPITEMIDLIST folder = m.Truncate(list);
  ASSERT_TRUE(m.GetLibraryNameAndPath(folder, library, path));
  EXPECT_EQ(w(path), u"Oaks\\");
  EXPECT_TRUE(m.IsFolder(folder));
  EXPECT_EQ(m.GetPidlLength(folder), 4u);

  // One item of the list, its fields and storage-type text.
  LPITEMIDLIST entry = m.GetSimplePidl(list, 4);
  WCHAR text[MAX_PATH];
  EXPECT_TRUE(m.getItemText(entry, text, MAX_PATH));
  EXPECT_EQ(w(text), u"Red oak");
  EXPECT_TRUE(m.getItemText(entry, text, 3));
  // Three characters fill the buffer of three, so the text is compared by length and no closing
  // zero is relied on.
  EXPECT_EQ(std::u16string(text, 3), u"Red");
  EXPECT_TRUE(m.getItemStorageType(entry, text, MAX_PATH));
  EXPECT_EQ(w(text), u"Plant");
  EXPECT_TRUE(m.GetDateModified(entry, text, MAX_PATH));
  FILETIME ft{0x5A5A0000, 0x01D5A000}, local{};
  SYSTEMTIME st{};
  // The expected text goes through the same local-time conversion, so the test holds in any time
  // zone.
  FileTimeToLocalFileTime(&ft, &local);
  FileTimeToSystemTime(&local, &st);
  WCHAR date[64], time[64];
  GetDateFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, date, 64);
  GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, time, 64);
  EXPECT_EQ(w(text), w(date) + u" " + w(time));
  LPITEMIDLIST folderItem = m.GetSimplePidl(list, 3);
  EXPECT_FALSE(m.GetDateModified(folderItem, text, MAX_PATH));  // no time
  // The failing call empties the buffer, which still held the entry's date.
  EXPECT_EQ(w(text), u"");
  LPITEMIDLIST terminator = m.GetSimplePidl(list, 5);  // the terminator: an empty list
  EXPECT_EQ(m.GetPidlLength(terminator), 0u);
  m.Delete(terminator);
  // One past the terminator there is nothing to copy, so the answer is null and not an empty list.
  EXPECT_EQ(m.GetSimplePidl(list, 6), nullptr);
  for (LPITEMIDLIST p : {folder, entry, folderItem}) m.Delete(p);

  // The whole path is cut at the buffer.
  EXPECT_TRUE(m.getPidlPath(list, path, 10));
  // Nine characters and the zero fill the ten.
  EXPECT_EQ(w(path), u"Content\\T");
}

TEST(PidlMgr, CompareSortsFoldersFirstAndListsWithoutDataLast) {
  CPidlMgr m;
  auto one = [&](const WCHAR* text, tagMYPIDLTYPE kind) {
    return m.createItem(nullptr, text, kind, find_data(), LT_PLANTS, kind == PT_FILE ? OT_LEAF : tagMYOBJECTTYPE(1));
  };
  LPITEMIDLIST folderB = one(u"b", PT_FOLDER), folderA = one(u"A", PT_FOLDER), file = one(u"a", PT_FILE);
  // A terminator alone is an empty list. It lies on the stack, so it is not among those deleted.
  BYTE emptyBytes[2] = {0, 0};
  auto empty = reinterpret_cast<LPITEMIDLIST>(emptyBytes);
  // Kind goes before text: folder "b" sorts before file "a". Null and the empty list are equal to
  // each other and come after any list with data.
  struct Case {
    LPCITEMIDLIST a, b;
    int result;
  } cases[] = {{folderA, folderB, -1}, {folderB, folderA, 1}, {folderB, file, -1}, {file, folderA, 1},
               {folderA, folderA, 0},  {file, nullptr, -1},   {nullptr, file, 1},  {nullptr, empty, 0},
               {empty, folderB, 1}};
  for (const Case& c : cases) EXPECT_EQ(m.Compare(c.a, c.b), c.result);
  for (LPITEMIDLIST p : {folderB, folderA, file}) m.Delete(p);
}

TEST(PidlMgr, NullAndEmptyListsGiveTheDefaults) {
  CPidlMgr m;
  WCHAR out[8] = u"x";
  EXPECT_EQ(m.GetDataPointer(nullptr), nullptr);
  // Without an item the kind is 4 and the object type 5, neither being a value that the items made
  // in these tests carry.
  EXPECT_EQ(m.getType(nullptr), tagMYPIDLTYPE(4));
  EXPECT_EQ(m.GetLibraryType(nullptr), LT_NONE);
  EXPECT_EQ(m.GetObjectType(nullptr), tagMYOBJECTTYPE(5));
  EXPECT_FALSE(m.getItemText(nullptr, out, 8));
  EXPECT_FALSE(m.getPidlPath(nullptr, out, 8));
  EXPECT_FALSE(m.getItemStorageType(nullptr, out, 8));
  EXPECT_EQ(m.Truncate(nullptr), nullptr);
  LPITEMIDLIST item = m.createItem(nullptr, u"Only", PT_FILE, find_data(), LT_LIGHTS, OT_LEAF);
  // Taking away the only item leaves an allocated empty list, not null, and it still has to be
  // deleted.
  LPITEMIDLIST none = m.Truncate(item);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(m.GetPidlLength(none), 0u);
  EXPECT_FALSE(m.GetLibraryNameAndPath(none, out, out));
  m.Delete(none);
  m.Delete(item);
}

// Items that end before their fields, or say their text is longer than they are.
TEST(PidlMgr, TruncatedAndLyingItemsAreReadWithinTheirSize) {
  CPidlMgr m;
  LPITEMIDLIST made = m.createItem(nullptr, u"Lamp", PT_FILE, find_data(1, 1), LT_LIGHTS, OT_LEAF);
  USHORT full = 0;
  memcpy(&full, made, 2);
  // From one byte beyond the size field up to the whole item. Most calls below have no expected
  // value; they are there to be run on every size.
  for (USHORT cb = 3; cb <= full; ++cb) {
    // Each size in its own allocation of exactly that many bytes plus the terminator.
    std::vector<BYTE> bytes(cb + 2, 0);
    memcpy(bytes.data(), made, cb);
    // The copied size is still the full one, so it is replaced by the shortened one.
    memcpy(bytes.data(), &cb, 2);
    if (cb > 56) {
      const DWORD lying = 5000;  // the text length says more than the item holds
      memcpy(bytes.data() + 2 + 44, &lying, 4);
    }
    auto* list = reinterpret_cast<LPITEMIDLIST>(bytes.data());
    WCHAR out[MAX_PATH];
    m.getItemText(list, out, MAX_PATH);
    m.getPidlPath(list, out, MAX_PATH);
    m.GetLibraryNameAndPath(list, out, out);
    m.GetDateModified(list, out, MAX_PATH);
    m.IsFolder(list);
    m.IsLeafOrPrimLight(list);
    m.GetObjectType(list);
    m.getType(list);
    // The kind lies at bytes 14 to 17, so it can be read from a size of 18 on; a shorter item gets
    // the default, 4.
    if (cb < 56) EXPECT_EQ(m.getType(list), tagMYPIDLTYPE(cb >= 18 ? 2 : 4)) << cb;
  }
  m.Delete(made);
}

TEST(DateTimeFormats, TheUsersDefaultFormats) {
  // The weekday stays 0, yet "Friday" is expected: the formatting works it out from the date.
  SYSTEMTIME st{};
  st.wYear = 2009;
  st.wMonth = 10;
  st.wDay = 16;
  st.wHour = 14;
  st.wMinute = 5;
  st.wSecond = 9;
  WCHAR out[64];
  struct Case {
    bool date;
    DWORD flags;
    const char16_t* format;
    const char16_t* text;
  } cases[] = {{true, 0, nullptr, u"10/16/2009"},
               {true, DATE_LONGDATE, nullptr, u"Friday, October 16, 2009"},
               {true, 0, u"dd MMM yy 'at' ddd", u"16 Oct 09 at Fri"},
               {false, 0, nullptr, u"2:05:09 PM"},
               {false, TIME_NOSECONDS, nullptr, u"2:05 PM"},
               {false, TIME_FORCE24HOURFORMAT, nullptr, u"14:05:09"},
               {false, TIME_NOMINUTESORSECONDS | TIME_NOTIMEMARKER, nullptr, u"2"},
               {false, 0, u"HH'h'mm", u"14h05"}};
  for (const Case& c : cases) {
    const int n = c.date ? GetDateFormatW(LOCALE_USER_DEFAULT, c.flags, &st, c.format, out, 64)
                         : GetTimeFormatW(LOCALE_USER_DEFAULT, c.flags, &st, c.format, out, 64);
    EXPECT_EQ(w(out), c.text);
    // The count returned includes the closing zero.
    EXPECT_EQ(n, lstrlenW(c.text) + 1);
  }
  // With no buffer and size 0 the answer is the size needed: 10 characters of "10/16/2009" and the
  // zero. A buffer too small, or a day such as February 30, gives 0.
  EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, nullptr, 0), 11);
  EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, out, 5), 0);
  st.wMonth = 2;
  st.wDay = 30;
  EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, out, 64), 0);
}
