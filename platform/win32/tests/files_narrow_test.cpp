// The narrow (ANSI code page) searches and access test, and links as searches report them.
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/paths.h"
#include "win32/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

TEST(NarrowFiles, SearchAccessAndLinks) {
  const std::string dir = ovw_drives_root() + "/C/Narrow";
  fs::create_directories(dir + "/Folder");
  std::ofstream(dir + "/caf\xC3\xA9.pep") << "x";  // "café" on the host, one 1252 byte in the ANSI name
  // The link points to a folder, so a search should report it as a directory and a reparse point
  // at once, while the folder itself carries no reparse flag.
  fs::create_directory_symlink(dir + "/Folder", dir + "/Linked");

  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA("C:\\Narrow\\*.*", &entry);
  ASSERT_NE(INVALID_HANDLE_VALUE, search);
  std::vector<std::string> names;
  std::vector<DWORD> attributes;
  do {
    names.push_back(entry.cFileName);
    attributes.push_back(entry.dwFileAttributes);
  } while (FindNextFileA(search, &entry));
  // Read straight after the loop, before FindClose or another call can replace the last error.
  EXPECT_EQ(DWORD(ERROR_NO_MORE_FILES), GetLastError());
  FindClose(search);
  // The order ignores case: "caf\xE9.pep" comes before "Folder", though a plain byte sort would
  // put the capitals first. The indexes 3 and 4 used below rest on this order.
  ASSERT_EQ((std::vector<std::string>{".", "..", "caf\xE9.pep", "Folder", "Linked"}), names);
  EXPECT_EQ(0u, attributes[3] & FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT,
            attributes[4] & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));

  EXPECT_EQ(0, _access("C:\\Narrow\\caf\xE9.pep", 0));
  // A trailing backslash on an existing folder is accepted.
  EXPECT_EQ(0, _access("C:\\Narrow\\Folder\\", 0));
  EXPECT_EQ(-1, _access("C:\\Narrow\\absent", 0));
  EXPECT_EQ(INVALID_HANDLE_VALUE, FindFirstFileA("C:\\Narrow\\absent\\*.*", &entry));
}
