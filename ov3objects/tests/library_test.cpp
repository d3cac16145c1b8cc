// The library cursor over plant libraries the core writes: the walk, its ends, deletions, added
// folders, backups and packing, and damaged files.
#include "ov3objects/library.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ov3/library_file.h"
#include "ov3/plant.h"
#include "ov_test_files.h"
#include "win32/text.h"

namespace {

const WCHAR* kPath = u"C:\\walk.plib";

// Adds a record holding the standard tree (so packing keeps it) at the time stamp given.
void add_tree(HANDLE file, const WCHAR* key, DWORD stamp) {
  const FILETIME time = {stamp, 7};
  ov_file_set_filetime(&time);
  _OV3_PLANT* plant = pl_standard_tree_template();
  EXPECT_NE(0u, ov_plantfile_add_record(file, key, plant));
  free_plant(plant);
  ov_file_set_filetime(nullptr);
}

// A plant library with records and folders in a known order, one folder and one record deleted.
struct Walk : ::testing::Test {
  COv3PlantLibrary library;
  void SetUp() override {
    DeleteFileW(u"C:\\absent.plib");
    library.SetName(kPath);
    ASSERT_EQ(1, library.Create(1));
    HANDLE file = ov_plantfile_open(kPath, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    add_tree(file, u"Oak", 11);
    add_tree(file, u"Ash", 12);
    add_tree(file, u"Elm", 13);
    add_tree(file, u"Firs\\Spruce", 14);
    add_tree(file, u"Firs\\Larch", 15);
    add_tree(file, u"Gone\\Yew", 16);
    ASSERT_NE(0u, ov_file_insert_record(file, u"Palms\\", nullptr, nullptr));
    CloseHandle(file);
    ASSERT_EQ(1, library.DeleteEntry(u"Elm"));
    ASSERT_EQ(1, library.DeleteEntry(u"Gone\\"));
  }

  // Every key a depth-first walk meets, folders before records, in the order of the file's lists.
  std::vector<std::u16string> walk() {
    std::vector<std::u16string> keys;
    EXPECT_GT(library.PointerSeek(u""), 0);
    visit(keys);
    return keys;
  }
  void visit(std::vector<std::u16string>& keys) {
    WCHAR key[OV3_LIBRARY_MAX_KEY + 1];
    if (library.PointerFirstChildBranch() == 1) {
      do {
        library.PointerKey(key);
        keys.push_back(key);
        visit(keys);
      } while (library.PointerNext() == 1);
      EXPECT_EQ(1, library.PointerParent());
    }
    if (library.PointerFirstChildLeaf() == 1) {
      do {
        library.PointerKey(key);
        keys.push_back(key);
      } while (library.PointerNext() == 1);
      EXPECT_EQ(1, library.PointerParent());
    }
  }
};

TEST_F(Walk, ListsLiveKeysInFileOrderWithoutDeletedEntries) {
  const std::vector<std::u16string> expected = {u"Firs\\", u"Firs\\Larch", u"Firs\\Spruce", u"Palms\\",
                                                u"Ash",    u"Oak"};
  EXPECT_EQ(expected, walk());
}

TEST_F(Walk, RootNamesKindsAndTimes) {
  WCHAR text[OV3_LIBRARY_MAX_KEY + 1] = u"x";
  EXPECT_EQ(OV3_LIBENTRY_NONE, library.PointerEntryType());
  ASSERT_GT(library.PointerSeek(u""), 0);
  EXPECT_EQ(OV3_LIBENTRY_ROOT, library.PointerEntryType());
  library.PointerEntryName(text);
  EXPECT_EQ(std::u16string(), text);
  FILETIME time = {1, 1};
  EXPECT_EQ(0, library.PointerLastModified(&time));
  EXPECT_EQ(0u, time.dwLowDateTime);
  EXPECT_EQ(0, library.PointerNext());
  EXPECT_EQ(0, library.PointerParent());

  ASSERT_GT(library.PointerSeek(u"firs\\larch"), 0);  // case does not matter
  EXPECT_EQ(OV3_LIBENTRY_RECORD, library.PointerEntryType());
  library.PointerEntryName(text);
  EXPECT_EQ(std::u16string(u"firs\\larch").substr(5), text);
  ASSERT_EQ(1, library.PointerLastModified(&time));
  EXPECT_EQ(15u, time.dwLowDateTime);
  EXPECT_EQ(7u, time.dwHighDateTime);
  EXPECT_EQ(0, library.PointerFirstChildLeaf());
  EXPECT_EQ(0, library.PointerFirstChildBranch());

  ASSERT_GT(library.PointerSeek(u"Firs\\"), 0);
  EXPECT_EQ(OV3_LIBENTRY_FOLDER, library.PointerEntryType());
  library.PointerEntryName(text);
  EXPECT_EQ(std::u16string(u"Firs"), text);

  // A key that is not there leaves no current entry.
  EXPECT_EQ(0, library.PointerSeek(u"Elm"));
  EXPECT_EQ(OV3_LIBENTRY_NONE, library.PointerEntryType());
  library.PointerKey(text);
  EXPECT_EQ(std::u16string(), text);
  EXPECT_EQ(0, library.PointerNext());
}

TEST_F(Walk, NextAtTheEndKeepsKeyAndPosition) {
  const int at = library.PointerSeek(u"Oak");
  ASSERT_GT(at, 0);
  EXPECT_EQ(0, library.PointerNext());
  WCHAR key[OV3_LIBRARY_MAX_KEY + 1];
  library.PointerKey(key);
  EXPECT_EQ(std::u16string(u"Oak"), key);
  EXPECT_EQ(OV3_LIBENTRY_RECORD, library.PointerEntryType());
  EXPECT_EQ(at, library.PointerSeek(u"Oak"));

  // A current record deleted behind the cursor's back: the next move finds it gone.
  ASSERT_GT(library.PointerSeek(u"Ash"), 0);
  ASSERT_EQ(1, library.DeleteEntry(u"Ash"));
  EXPECT_EQ(0, library.PointerNext());
  library.PointerKey(key);
  EXPECT_EQ(std::u16string(), key);
}

TEST_F(Walk, FoldersAreAddedWithTheirParentsOnlyFromFolderKeys) {
  library.SetName(u"C:\\absent.plib");
  EXPECT_EQ(0, library.AddFolder(u"New"));  // refused before the file is opened
  EXPECT_EQ(OV3_LIBRARY_CANNOT_OPEN, library.AddFolder(u"New\\"));
  library.SetName(kPath);
  EXPECT_EQ(0, library.AddFolder(u""));
  EXPECT_EQ(0, library.AddFolder(nullptr));
  EXPECT_EQ(1, library.AddFolder(u"Hedges\\Box\\"));
  EXPECT_GT(library.PointerSeek(u"Hedges\\Box\\"), 0);
  EXPECT_EQ(0, library.DeleteEntry(u""));
  EXPECT_EQ(0, library.DeleteEntry(u"Nothing"));
}

TEST_F(Walk, MissingFilesAnswerCannotOpen) {
  COv3PlantLibrary missing;
  missing.SetName(u"C:\\absent.plib");
  EXPECT_EQ(OV3_LIBRARY_CANNOT_OPEN, missing.PointerSeek(u""));
  EXPECT_EQ(OV3_LIBRARY_CANNOT_OPEN, missing.Version());
  EXPECT_EQ(OV3_LIBRARY_CANNOT_OPEN, missing.DeleteEntry(u"Oak"));
  EXPECT_EQ(4, library.Version());
  WCHAR name[MAX_PATH];
  missing.Name(name);
  EXPECT_EQ(std::u16string(u"C:\\absent.plib"), name);
  // Create without overwrite refuses a file that is there.
  EXPECT_EQ(0, library.Create(0));
  EXPECT_EQ(1, missing.Create(0));
  EXPECT_EQ(0, missing.Create(0));
  EXPECT_EQ(1, missing.Create(1));
}

TEST_F(Walk, KeysBeyondTheLimitAreRefused) {
  const std::u16string longest(OV3_LIBRARY_MAX_KEY, u'a');
  const std::u16string beyond(OV3_LIBRARY_MAX_KEY + 1, u'a');
  EXPECT_EQ(0, library.PointerSeek(beyond.c_str()));
  EXPECT_EQ(0, library.DeleteEntry(beyond.c_str()));
  EXPECT_EQ(0, library.AddFolder((beyond + u"\\").c_str()));
  EXPECT_EQ(1, library.AddFolder((longest.substr(1) + u"\\").c_str()));
  // A folder whose key is exactly as long as the cursor keeps is listed; its children would not fit.
  ASSERT_GT(library.PointerSeek(u""), 0);
  ASSERT_EQ(1, library.PointerFirstChildBranch());
  WCHAR key[OV3_LIBRARY_MAX_KEY + 1];
  library.PointerKey(key);
  EXPECT_EQ(longest.substr(1) + u"\\", key);
}

std::string bytes_of(const std::string& host) {
  std::ifstream in(host, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(Walk, BackupCopiesTheFileAndCompressPacksAfterIt) {
  const std::string before = bytes_of(ov_test::host("walk.plib"));
  EXPECT_EQ(1, library.Backup(nullptr));
  EXPECT_EQ(before, bytes_of(ov_test::host("walk.plib000")));
  EXPECT_EQ(1, library.Backup(u".bak"));
  EXPECT_EQ(before, bytes_of(ov_test::host("walk.plib.bak")));

  ASSERT_EQ(1, library.AddFolder(u"Later\\"));
  const std::string grown = bytes_of(ov_test::host("walk.plib"));
  EXPECT_EQ(1, library.Compress(reinterpret_cast<HWND>(INVALID_HANDLE_VALUE)));
  EXPECT_EQ(grown, bytes_of(ov_test::host("walk.plib000")));
  const std::string packed = bytes_of(ov_test::host("walk.plib"));
  EXPECT_LT(packed.size(), grown.size());
  // The pack keeps the live records only.
  EXPECT_GT(library.PointerSeek(u"Firs\\Spruce"), 0);
  EXPECT_EQ(0, library.PointerSeek(u"Elm"));
}

// Damaged files: links out of the file, a sibling chain that loops and a name too long for a key.
TEST_F(Walk, DamagedChainsEndTheWalk) {
  const DWORD oak = DWORD(library.PointerSeek(u"Oak"));
  const DWORD ash = DWORD(library.PointerSeek(u"Ash"));
  const std::string host = ov_test::host("walk.plib");
  auto poke = [&](DWORD at, DWORD value) {
    std::fstream f(host, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(at);
    const char b[4] = {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
    f.write(b, 4);
  };
  // Oak's next link back to Ash: the chain loops.
  poke(oak, ash);
  ASSERT_GT(library.PointerSeek(u"Oak"), 0);
  EXPECT_EQ(0, library.PointerNext());
  poke(oak, oak);
  ASSERT_GT(library.PointerSeek(u"Oak"), 0);
  EXPECT_EQ(0, library.PointerNext());
  // Oak's next link past the end of the file.
  poke(oak, 0x7ffffff0);
  ASSERT_GT(library.PointerSeek(u"Oak"), 0);
  EXPECT_EQ(0, library.PointerNext());
  // Ash's name length claims more than the file holds.
  DWORD name_at = 0;
  {
    std::ifstream f(host, std::ios::binary);
    f.seekg(ash + 8);
    unsigned char b[4];
    f.read(reinterpret_cast<char*>(b), 4);
    name_at = b[0] | b[1] << 8 | b[2] << 16 | DWORD(b[3]) << 24;
  }
  poke(name_at + 4, 0x7ffffff0);
  ASSERT_GT(library.PointerSeek(u""), 0);
  EXPECT_EQ(0, library.PointerFirstChildLeaf());
  EXPECT_EQ(1, library.PointerFirstChildBranch());
}

}  // namespace
