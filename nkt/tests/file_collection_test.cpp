/*
 * Checks a collection of file paths that is filled from folder scans, drop blocks or single files
 * and read back through one internal iterator. New entries go in front, so a walk returns the last
 * added first; the expected orders, the choice between equal write times and the duplicate that
 * survives all rest on this. With the query on, an entry's data comes from the file system or from
 * a record the caller passes; with it off and no record, the data stays zero.
 */
#include "nkt/file_collection.h"

#include "ov_test_env.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A folder of files in the sandbox, named both ways.
struct Folder {
  // The same folder in two spellings: host is for the standard library calls that create the
  // files, win is for the collection under test.
  std::string host;
  CNKTString win;
  explicit Folder(const char* name) : host(std::string(ov_test_sandbox()) + "/" + name) {
    fs::create_directories(host);
    win = ovw_windows_path(host).c_str();
  }
  void add(const std::string& rel, size_t bytes = 1) {
    fs::create_directories(fs::path(host + "/" + rel).parent_path());
    std::ofstream(host + "/" + rel, std::ios::binary) << std::string(bytes, 'x');
  }
  CNKTString path(const char16_t* rel) const {
    CNKTString p = win;
    p += u"\\";
    p += rel;
    return p;
  }
};

// Resets the iterator first, so it can be called repeatedly on one collection, and leaves the
// iteration at its end.
std::vector<CNKTString> walk(CNKTFileCollection& c) {
  std::vector<CNKTString> out;
  c.ResetIterator();
  CNKTString p;
  while (c.GetNext(p)) out.push_back(p);
  return out;
}

// A drop block as a file drop carries it: header, names, empty name.
std::vector<char> drop_block(const std::vector<std::u16string>& names, bool wide) {
  std::vector<char> block(sizeof(DROPFILES), 0);
  DROPFILES header{};
  header.pFiles = sizeof(DROPFILES);
  header.fWide = wide;
  std::memcpy(block.data(), &header, sizeof header);
  for (const auto& n : names) {
    if (wide) {
      const char* p = reinterpret_cast<const char*>(n.c_str());
      // The extra unit copies the terminator of the name. In the narrow form each character is
      // simply cut to a byte, which suits the plain ASCII names used here.
      block.insert(block.end(), p, p + (n.size() + 1) * sizeof(char16_t));
    } else {
      for (char16_t c : n) block.push_back(char(c));
      block.push_back(0);
    }
  }
  // The empty name that ends the list is a single terminator: two bytes in the wide form, one in
  // the narrow form.
  block.insert(block.end(), wide ? 2 : 1, 0);
  return block;
}

}  // namespace

TEST(NKTFileCollection, FolderScanNewestFirstWithOrWithoutTrailingBackslash) {
  Folder f("scan");
  for (const char* n : {"a.bmp", "b.bmp", "c.txt"}) f.add(n);
  CNKTString withSlash = f.win;
  withSlash += u"\\";
  // Both spellings must give the same paths, so a trailing backslash may not be doubled when names
  // are joined to the folder.
  for (const CNKTString* folder : {&f.win, &withSlash}) {
    CNKTFileCollection c(*folder, u"*.bmp", TRUE, FALSE);
    ASSERT_EQ(c.GetCount(), 2);
    auto paths = walk(c);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_STREQ(paths[0].Ansi(), f.path(u"b.bmp").Ansi());
    EXPECT_STREQ(paths[1].Ansi(), f.path(u"a.bmp").Ansi());
    // After the last entry the iteration stays over until it is reset.
    CNKTString p = u"unchanged";
    EXPECT_FALSE(c.GetNext(p));
    EXPECT_TRUE(p.IsEmpty());
    EXPECT_TRUE(c.GetNextPath().IsEmpty());
  }
}

TEST(NKTFileCollection, RecursiveScanEntersSubFoldersOnly) {
  Folder f("tree");
  f.add("x.tga");
  f.add("sub/y.tga");
  f.add("sub/deeper/z.tga");
  CNKTFileCollection flat(f.win, u"*.tga", TRUE, FALSE);
  EXPECT_EQ(flat.GetCount(), 1);
  // The filter applies to files only: "sub" does not match *.tga but is still entered. Files are
  // added as z, y, x, since "deeper" comes before y.tga and "sub" before x.tga, and the walk
  // returns them in reverse.
  CNKTFileCollection deep(f.win, u"*.tga", TRUE, TRUE);
  auto paths = walk(deep);
  ASSERT_EQ(paths.size(), 3u);
  // Sub-folders sort before the file here, so their files were added first.
  EXPECT_STREQ(paths[0].Ansi(), f.path(u"x.tga").Ansi());
  EXPECT_STREQ(paths[1].Ansi(), f.path(u"sub\\y.tga").Ansi());
  EXPECT_STREQ(paths[2].Ansi(), f.path(u"sub\\deeper\\z.tga").Ansi());
}

TEST(NKTFileCollection, MissingOrEmptyFolderAddsNothing) {
  CNKTFileCollection c(TRUE);
  EXPECT_FALSE(c.AddFolder(u"C:\\no such folder", u"*", TRUE));
  EXPECT_FALSE(c.AddFolder(u"", u"*", TRUE));
  EXPECT_FALSE(c.AddFolder(nullptr, u"*", TRUE));
  EXPECT_EQ(c.GetCount(), 0);
  CNKTString p;
  EXPECT_FALSE(c.GetOldestFile(p));
}

TEST(NKTFileCollection, DropBlocksWideAndAnsi) {
  for (bool wide : {true, false}) {
    auto block = drop_block({u"C:\\p1.bmp", u"C:\\p2.bmp"}, wide);
    // The query is off, so the paths in the block need not exist on disk.
    CNKTFileCollection c(reinterpret_cast<const DROPFILES*>(block.data()), FALSE);
    auto paths = walk(c);
    ASSERT_EQ(paths.size(), 2u) << wide;
    EXPECT_STREQ(paths[0].Ansi(), "C:\\p2.bmp");
    EXPECT_STREQ(paths[1].Ansi(), "C:\\p1.bmp");
  }
  CNKTFileCollection none(static_cast<const DROPFILES*>(nullptr), FALSE);
  EXPECT_EQ(none.GetCount(), 0);
}

TEST(NKTFileCollection, QueryFileData) {
  Folder f("query");
  f.add("old.bmp", 1048576);
  f.add("new.bmp", 1048576);
  CNKTFileCollection queried(TRUE);
  EXPECT_TRUE(queried.AddFile(f.path(u"old.bmp"), nullptr));
  EXPECT_TRUE(queried.AddFile(f.path(u"new.bmp"), nullptr));
  // With the query on, a file that cannot be found is refused and leaves the count as it was.
  EXPECT_FALSE(queried.AddFile(f.path(u"missing.bmp"), nullptr));
  EXPECT_EQ(queried.GetCount(), 2);
  EXPECT_EQ(queried.GetTotalSize(), 2u * 1048576u);
  EXPECT_FLOAT_EQ(queried.GetTotalSizeMB(), 2.0f);
  // The same name from another folder is a duplicate; the newest stays.
  Folder g("query2");
  // The name differs only in case from old.bmp, so the comparison ignores case. The entry from the
  // first folder goes, and new.bmp keeps its place behind the later one.
  g.add("OLD.bmp");
  EXPECT_TRUE(queried.AddFile(g.path(u"OLD.bmp"), nullptr));
  EXPECT_TRUE(queried.RemoveDuplicates());
  auto paths = walk(queried);
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_STREQ(paths[0].Ansi(), g.path(u"OLD.bmp").Ansi());
  EXPECT_STREQ(paths[1].Ansi(), f.path(u"new.bmp").Ansi());

  // Without the query nothing is looked up: every entry has zero data.
  CNKTFileCollection blind(FALSE);
  for (const char16_t* n : {u"C:\\x\\one", u"C:\\y\\two", u"C:\\z\\three"}) EXPECT_TRUE(blind.AddFile(n, nullptr));
  EXPECT_EQ(blind.GetTotalSize(), 0u);
  CNKTString oldest;
  EXPECT_TRUE(blind.GetOldestFile(oldest));
  EXPECT_STREQ(oldest.Ansi(), "C:\\z\\three");
  // The three names differ, yet one entry is left: duplicates are judged by the stored file data,
  // which is equally blank for all three, and not by the path.
  blind.RemoveDuplicates();
  ASSERT_EQ(blind.GetCount(), 1);
  EXPECT_STREQ(walk(blind)[0].Ansi(), "C:\\z\\three");
}

TEST(NKTFileCollection, OldestFileAndSizeFromGivenData) {
  auto data = [](DWORD writeHigh, DWORD writeLow, DWORD sizeLow) {
    WIN32_FIND_DATAW d{};
    d.ftLastWriteTime = {writeLow, writeHigh};
    d.nFileSizeLow = sizeLow;
    d.nFileSizeHigh = 7;  // ignored by the totals
    return d;
  };
  CNKTFileCollection c(TRUE);
  // The high half of the time decides first: a has the smaller low half, 5 against 9, but is newer
  // because its high half is 1. The sizes add up to 0x100000011, of which the low 32 bits, 0x11,
  // remain.
  const WIN32_FIND_DATAW a = data(1, 5, 0xFFFFFFF0u), b = data(0, 9, 0x20), d = data(0, 9, 0x1);
  c.AddFile(u"C:\\a", &a);
  c.AddFile(u"C:\\b", &b);
  c.AddFile(u"C:\\d", &d);
  CNKTString oldest;
  EXPECT_TRUE(c.GetOldestFile(oldest));
  EXPECT_STREQ(oldest.Ansi(), "C:\\d");  // equal times: the one met first from the newest
  EXPECT_EQ(c.GetTotalSize(), 0x11u);   // wraps at 2^32
}

TEST(NKTFileCollection, RemoveAndBufferForms) {
  CNKTFileCollection c(FALSE);
  std::u16string longPath = u"C:\\" + std::u16string(300, u'l');
  c.AddFile(longPath.c_str(), nullptr);
  c.AddFile(u"C:\\Keep\\\u00e9t\u00e9.bmp", nullptr);
  c.AddFile(u"C:\\Gone.bmp", nullptr);
  // Paths are compared without regard to case, and a second removal finds nothing.
  EXPECT_TRUE(c.Remove(u"c:\\GONE.BMP"));
  EXPECT_FALSE(c.Remove(u"C:\\Gone.bmp"));
  EXPECT_EQ(c.GetCount(), 2);

  c.ResetIterator();
  char ansi[MAX_PATH];
  // Both buffer forms advance the same iterator: the narrow call takes the first entry and the
  // wide call the second. That path has 303 units, so it is cut to 259 and a terminator to fit
  // MAX_PATH.
  ASSERT_TRUE(c.GetNext(ansi));
  EXPECT_STREQ(ansi, "C:\\Keep\\\xe9t\xe9.bmp");  // Windows-1252
  WCHAR wide[MAX_PATH];
  ASSERT_TRUE(c.GetNext(wide));
  EXPECT_EQ(u16len(wide), size_t(MAX_PATH - 1));
  EXPECT_EQ(std::u16string(wide), longPath.substr(0, MAX_PATH - 1));
  EXPECT_FALSE(c.GetNext(wide));
  EXPECT_FALSE(c.GetNext(ansi));

  // Removing the entry the iteration stands on moves the iteration on.
  c.ResetIterator();
  // The iterator stands on this entry after the reset. Unless removal moves it on, the next read
  // would start from an entry that is gone.
  EXPECT_TRUE(c.Remove(u"C:\\Keep\\\u00e9t\u00e9.bmp"));
  CNKTString next;
  ASSERT_TRUE(c.GetNext(next));
  EXPECT_EQ(next.GetLength(), int(longPath.size()));
}
