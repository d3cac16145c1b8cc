// The mapping between Windows paths and host paths, and the folder calls that rest on it.
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/paths.h"
#include "win32/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/statvfs.h>

namespace fs = std::filesystem;

namespace {

std::string drives() { return ovw_drives_root(); }

void touch(const std::string& hostPath) {
  fs::create_directories(fs::path(hostPath).parent_path());
  std::ofstream(hostPath) << "x";
}

TEST(PathMapping, WindowsPathsMapToHostPaths) {
  struct Case {
    std::u16string windows;
    std::string host;  // "" = refused; a leading '/' is a host path, else relative to the drives root
  } cases[] = {
      {u"C:\\Orvista\\ov3.uni", "C/Orvista/ov3.uni"},
      {u"c:/Orvista/./sub/../ov3.uni", "C/Orvista/ov3.uni"},
      {u"d:\\", "D"},
      {u"C:\\..\\..\\up", "C/up"},                 // never above the drive's root
      {u"C:\\a\\\\b\\", "C/a/b"},
      {u"\\usr\\share\\x.txt", "/usr/share/x.txt"},  // rooted without a drive: the host's own path
      {u"\\\\server\\share\\x", ""},
      {u"\\\\?\\C:\\x", ""},
      {u"1:\\x", ""},
      {u"", ""},
  };
  for (const auto& c : cases) {
    std::string expected = c.host.empty() || c.host[0] == '/' ? c.host : drives() + "/" + c.host;
    EXPECT_EQ(ovw_host_path(c.windows), expected) << std::string(c.windows.begin(), c.windows.end());
  }
}

TEST(PathMapping, HostPathsMapBackToWindowsPaths) {
  EXPECT_EQ(ovw_windows_path(drives() + "/C/Orvista/x.mlib"), u"C:\\Orvista\\x.mlib");
  EXPECT_EQ(ovw_windows_path(drives() + "/C"), u"C:\\");
  EXPECT_EQ(ovw_windows_path(drives() + "/C/a/../b/"), u"C:\\b");
  EXPECT_EQ(ovw_windows_path("/usr/share/x.txt"), u"\\usr\\share\\x.txt");
  EXPECT_EQ(ovw_windows_path(drives() + "/notadrive/x"), ovw_windows_path(drives()) + u"\\notadrive\\x");
  // Every Windows path comes back as itself through the host.
  for (std::u16string w : {u"C:\\Orvista\\Languages", u"Z:\\", u"\\tmp\\a b"})
    EXPECT_EQ(ovw_windows_path(ovw_host_path(w)), w);
}

TEST(PathMapping, ExistingNamesMatchWithoutRegardToCaseNewOnesKeepTheirCase) {
  touch(drives() + "/C/Program Files/Halvek/ov3.UNI");
  EXPECT_EQ(ovw_host_path(u"c:\\PROGRAM FILES\\halvek\\OV3.uni"), drives() + "/C/Program Files/Halvek/ov3.UNI");
  // The folders that exist are matched; the new name keeps the case it is given.
  EXPECT_EQ(ovw_host_path(u"C:\\program files\\HALVEK\\New\\Lib.MLIB"),
            drives() + "/C/Program Files/Halvek/New/Lib.MLIB");
  // Where two names differ only in case, the exact one wins.
  touch(drives() + "/C/Program Files/Halvek/OV3.UNI");
  EXPECT_EQ(ovw_host_path(u"C:\\Program Files\\Halvek\\OV3.UNI"), drives() + "/C/Program Files/Halvek/OV3.UNI");
  EXPECT_EQ(ovw_host_path(u"C:\\Program Files\\Halvek\\ov3.UNI"), drives() + "/C/Program Files/Halvek/ov3.UNI");

  HANDLE h = CreateFileW(u"C:\\PROGRAM FILES\\HALVEK\\OV3.uni", GENERIC_READ, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
}

TEST(PathMapping, RelativePathsFollowTheCurrentDirectory) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Work", nullptr));
  ASSERT_TRUE(SetCurrentDirectoryW(u"c:\\work"));
  WCHAR buf[MAX_PATH];
  ASSERT_EQ(GetCurrentDirectoryW(MAX_PATH, buf), 7u);
  EXPECT_EQ(std::u16string(buf), u"C:\\Work");
  // Too small a buffer: the size needed, terminator included.
  EXPECT_EQ(GetCurrentDirectoryW(7, buf), 8u);

  EXPECT_EQ(ovw_host_path(u"sub\\f.txt"), drives() + "/C/Work/sub/f.txt");
  EXPECT_EQ(ovw_host_path(u"C:f.txt"), drives() + "/C/Work/f.txt");  // drive-relative, same drive
  EXPECT_EQ(ovw_host_path(u"D:f.txt"), drives() + "/D/f.txt");       // another drive: from its root

  struct Case {
    std::u16string in, full, filePart;
  } cases[] = {
      {u"..\\x.txt", u"C:\\x.txt", u"x.txt"},
      {u"a\\.\\b\\", u"C:\\Work\\a\\b\\", u""},
      {u"d:/q/r", u"D:\\q\\r", u"r"},
      {u"\\tmp\\..\\etc", u"\\etc", u"etc"},
  };
  for (const auto& c : cases) {
    LPWSTR part = nullptr;
    DWORD n = GetFullPathNameW(c.in.c_str(), MAX_PATH, buf, &part);
    ASSERT_EQ(n, c.full.size());
    EXPECT_EQ(std::u16string(buf), c.full);
    EXPECT_EQ(part ? std::u16string(part) : std::u16string(), c.filePart);
  }
  EXPECT_EQ(GetFullPathNameW(u"..\\x.txt", 3, buf, nullptr), 9u);
  EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\Missing"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST(PathMapping, TempFolderAndTempFileNames) {
  WCHAR dir[MAX_PATH];
  DWORD n = GetTempPathW(MAX_PATH, dir);
  ASSERT_GT(n, 1u);
  EXPECT_EQ(dir[n - 1], u'\\');
  EXPECT_EQ(GetFileAttributesW(dir), DWORD(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetTempPathW(n, dir), n + 1);

  WCHAR a[MAX_PATH], b[MAX_PATH];
  UINT ua = GetTempFileNameW(dir, u"ovtex", 0, a);
  UINT ub = GetTempFileNameW(dir, u"ovtex", 0, b);
  ASSERT_NE(ua, 0u);
  ASSERT_NE(ub, 0u);
  EXPECT_NE(std::u16string(a), std::u16string(b));
  EXPECT_TRUE(ovw_file_exists(a));
  EXPECT_TRUE(ovw_file_exists(b));
  // "<dir><first three of the prefix><number in hex>.tmp"
  WCHAR expected[MAX_PATH];
  u16snprintf(expected, MAX_PATH, u"%sovt%X.tmp", dir, ua);
  EXPECT_EQ(std::u16string(a), std::u16string(expected));
  // A given number only forms the name.
  ASSERT_EQ(GetTempFileNameW(u"C:\\Work", u"ab", 0x1A2B, a), 0x1A2Bu);
  EXPECT_EQ(std::u16string(a), u"C:\\Work\\ab1A2B.tmp");
  EXPECT_FALSE(ovw_file_exists(a));
  EXPECT_EQ(GetTempFileNameW(u"C:\\NoSuchFolder", u"ab", 0, a), 0u);
}

// The space of the file system under a folder, as the host reports it for the folder's host path.
TEST(PathMapping, DiskFreeSpaceOfTheFoldersFileSystem) {
  WCHAR dir[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, dir), 1u);
  ULARGE_INTEGER available{}, total{}, free{};
  ASSERT_TRUE(GetDiskFreeSpaceExW(dir, &available, &total, &free));
  struct statvfs fs;
  ASSERT_EQ(statvfs(ovw_host_path(dir).c_str(), &fs), 0);
  EXPECT_EQ(total.QuadPart, ULONGLONG(fs.f_blocks) * fs.f_frsize);
  EXPECT_GT(available.QuadPart, 0u);
  EXPECT_LE(available.QuadPart, free.QuadPart);
  EXPECT_LE(free.QuadPart, total.QuadPart);
  EXPECT_TRUE(GetDiskFreeSpaceExW(dir, nullptr, nullptr, &free));
  EXPECT_FALSE(GetDiskFreeSpaceExW(u"C:\NoSuchFolder", &available, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST(PathMapping, SearchPathFindsFilesInTheGivenFolders) {
  touch(drives() + "/C/Support/Plants.PLIB");
  touch(drives() + "/D/Lib/Other.txt");
  WCHAR buf[MAX_PATH];
  LPWSTR part = nullptr;
  DWORD n = SearchPathW(u"D:\\Lib;C:\\support", u"plants", u".plib", MAX_PATH, buf, &part);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(std::u16string(buf), u"C:\\Support\\Plants.PLIB");  // as the file is named on disk
  EXPECT_EQ(std::u16string(part), u"Plants.PLIB");
  EXPECT_GT(SearchPathW(u"D:\\Lib;C:\\support", u"other.txt", u".plib", MAX_PATH, buf, nullptr), 0u);
  EXPECT_EQ(std::u16string(buf), u"D:\\Lib\\Other.txt");
  EXPECT_EQ(SearchPathW(u"D:\\Lib", u"plants.plib", nullptr, MAX_PATH, buf, nullptr), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

}  // namespace
