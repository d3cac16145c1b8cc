// FindFirstFileW / FindNextFileW with the platform's wildcard rules.
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Keeps the low byte of each character, which is enough for the ASCII names used here.
std::string narrow(const WCHAR* s) {
  std::string out;
  for (; *s; ++s) out += char(*s);
  return out;
}

// The names a search lists, in order, or {"error <code>"} when it fails.
std::vector<std::string> find_all(const std::u16string& search) {
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW(search.c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return {"error " + std::to_string(GetLastError())};
  std::vector<std::string> names;
  // FindFirstFileW has already delivered the first entry, so the name is stored before the next
  // one is asked for.
  do names.push_back(narrow(d.cFileName));
  while (FindNextFileW(h, &d));
  // Shows that the loop stopped at the end of the list and not on another failure; read before
  // FindClose can change the last error.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(h));
  return names;
}

// Makes the same small folder before each test, through host paths and not the functions under
// test. Each file contains its own name, so its size is the length of that name: 5 for "B.TXT".
class FindFiles : public testing::Test {
 protected:
  void SetUp() override {
    std::string dir = ovw_drives_root() + "/C/Lib";
    fs::create_directories(dir + "/Sub");
    for (const char* n : {"a.txt", "B.TXT", "noext", "ab", "a.b.c", "abc.tx", "readme.txt.bak"})
      std::ofstream(dir + "/" + n) << n;
  }
};

// The lists are compared in order, which ignores case: "a.txt" comes before "B.TXT" and "Sub"
// last. "*.*" also finds names without a dot, and "*.TX" finds "abc.tx" but not "a.txt", because
// an extension has to match whole.
TEST_F(FindFiles, WildcardsFollowThePlatform) {
  struct Case {
    std::u16string pattern;
    std::vector<std::string> names;
  } cases[] = {
      {u"*", {".", "..", "a.b.c", "a.txt", "ab", "abc.tx", "B.TXT", "noext", "readme.txt.bak", "Sub"}},
      {u"*.*", {".", "..", "a.b.c", "a.txt", "ab", "abc.tx", "B.TXT", "noext", "readme.txt.bak", "Sub"}},
      {u"*.txt", {"a.txt", "B.TXT"}},
      {u"*.TX", {"abc.tx"}},
      {u"*.", {".", "..", "ab", "noext", "Sub"}},  // names without an extension
      {u"a?", {"ab"}},
      {u"a?.txt", {"a.txt"}},                       // '?' may match nothing before a dot
      {u"?.txt", {"a.txt", "B.TXT"}},
      {u"A.B.C", {"a.b.c"}},
      {u"a*.c", {"a.b.c"}},
      {u"*.txt*", {"a.txt", "B.TXT", "readme.txt.bak"}},
      {u"sub", {"Sub"}},
      {u"zzz*", {"error 2"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(find_all(u"C:\\Lib\\" + c.pattern), c.names) << narrow(c.pattern.c_str());
  // A missing folder gives error 3, while a folder without a match gives error 2.
  EXPECT_EQ(find_all(u"C:\\NoSuchFolder\\*"), std::vector<std::string>{"error 3"});
}

TEST_F(FindFiles, EntriesCarrySizeAttributesAndNoDotsAtARoot) {
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW(u"c:\\lib\\b.txt", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The name comes back as stored, not as the search spelled it.
  EXPECT_EQ(narrow(d.cFileName), "B.TXT");
  EXPECT_EQ(d.nFileSizeLow, 5u);
  EXPECT_EQ(d.dwFileAttributes, DWORD(FILE_ATTRIBUTE_NORMAL));
  EXPECT_FALSE(FindNextFileW(h, &d));
  EXPECT_TRUE(FindClose(h));
  // The first close ended the search, so the same handle is now refused.
  EXPECT_FALSE(FindClose(h));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(FindNextFileW(h, &d));

  h = FindFirstFileW(u"C:\\Lib\\Sub", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(d.dwFileAttributes, DWORD(FILE_ATTRIBUTE_DIRECTORY));
  FindClose(h);

  // A drive's root lists its folders but no "." or "..".
  std::vector<std::string> root = find_all(u"C:\\*");
  // Looks for single names because other tests in the same process may leave entries in this root.
  EXPECT_NE(std::find(root.begin(), root.end(), "Lib"), root.end());
  EXPECT_EQ(std::find(root.begin(), root.end(), "."), root.end());
  EXPECT_EQ(std::find(root.begin(), root.end(), ".."), root.end());
  // Without a folder the search looks in the current directory.
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\Lib\\Sub"));
  // The folder is empty, yet below a root the two dot entries are still listed.
  EXPECT_EQ(find_all(u"*"), (std::vector<std::string>{".", ".."}));
}

}  // namespace

namespace {

TEST(FindFilesLinks, SymbolicLinksAreReparsePoints) {
  std::string dir = ovw_drives_root() + "/C/Links";
  fs::create_directories(dir + "/real");
  // Made on the host, as a link to a folder, so both the folder and the reparse flag are expected.
  fs::create_directory_symlink(dir + "/real", dir + "/linked");
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW(u"C:\\Links\\linked", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(d.dwFileAttributes, DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
  FindClose(h);
  EXPECT_EQ(GetFileAttributesW(u"C:\\Links\\linked"), DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
  EXPECT_EQ(GetFileAttributesW(u"C:\\Links\\real"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
}

}  // namespace
