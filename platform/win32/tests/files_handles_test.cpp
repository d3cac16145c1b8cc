// File handles and operations on files and folders by name.
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Gives the tests a way to the host's files that bypasses the file functions under test.
std::string host(const std::u16string& w) { return ovw_host_path(w); }

// Makes missing folders and replaces old content. The stream is a temporary, so the file is
// written and closed when the statement ends.
void put(const std::u16string& w, const std::string& bytes) {
  fs::create_directories(fs::path(host(w)).parent_path());
  std::ofstream(host(w), std::ios::binary) << bytes;
}

// A missing file also reads as an empty string, so existence has to be checked separately where it
// matters.
std::string get(const std::u16string& w) {
  std::ifstream in(host(w), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Each disposition runs once without the file and once with "old" in it. The last error matters on
// success too: CREATE_ALWAYS and OPEN_ALWAYS open an existing file but report
// ERROR_ALREADY_EXISTS, which is how a caller learns that it was there.
TEST(FileHandles, CreationDispositions) {
  struct Case {
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD lastError;
    const char* contentAfter;  // null: no file
  } cases[] = {
      {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << (c.exists ? " existing" : " new"));
    const std::u16string name = u"C:\\Disp\\f.dat";
    // Every case starts from an empty folder, so nothing carries over from the case before.
    fs::remove_all(host(u"C:\\Disp"));
    fs::create_directories(host(u"C:\\Disp"));
    if (c.exists) put(name, "old");
    // A value that no case expects: ERROR_SUCCESS below therefore means that the open itself
    // cleared the last error.
    SetLastError(12345);
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition, 0, nullptr);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    // Has to be read before CloseHandle, which may change it.
    EXPECT_EQ(GetLastError(), c.lastError);
    if (h != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(h));
    }
    EXPECT_EQ(fs::exists(host(name)), c.contentAfter != nullptr);
    if (c.contentAfter) {
      EXPECT_EQ(get(name), c.contentAfter);
    }
  }
  // CREATE_ALWAYS creates the file but not the folder it should lie in.
  EXPECT_EQ(CreateFileW(u"C:\\NoFolder\\f.dat", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(CreateFileW(u"\\\\server\\share\\f.dat", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
}

TEST(FileHandles, ReadWriteSeekAndSize) {
  HANDLE h = CreateFileW(u"C:\\rw.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
  EXPECT_EQ(n, 10u);

  // The moves build on each other, starting at 10 after the write: 0, then 4, then 10 - 3 = 7,
  // then 5. Moving by -6 from 5 would give -1 and is refused, the next move goes to 2, and method
  // 7 does not exist, so the pointer ends at 2.
  struct Seek {
    LONG distance;
    DWORD method;
    DWORD expected;  // INVALID_SET_FILE_POINTER: refused, position kept
  } seeks[] = {
      {0, FILE_BEGIN, 0}, {4, FILE_CURRENT, 4}, {-3, FILE_END, 7}, {-2, FILE_CURRENT, 5},
      {-6, FILE_CURRENT, INVALID_SET_FILE_POINTER}, {2, FILE_BEGIN, 2}, {1, 7, INVALID_SET_FILE_POINTER},
  };
  DWORD where = 0;
  for (const auto& s : seeks) {
    DWORD r = SetFilePointer(h, s.distance, nullptr, s.method);
    EXPECT_EQ(r, s.expected) << s.distance << " from " << s.method;
    // Remembers the last accepted position, which a refused move must leave in place.
    if (r != INVALID_SET_FILE_POINTER) where = r;
  }
  // A move by zero from the current position only reports it.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), where);
  char buf[16] = {};
  ASSERT_TRUE(ReadFile(h, buf, 3, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "234");

  // Past 4 GB only through the high part; the file stays sparse.
  LONG high = 1;
  // The target is 4 GB + 16: the return value carries the low half, 16, and high the upper half,
  // 1.
  EXPECT_EQ(SetFilePointer(h, 16, &high, FILE_BEGIN), 16u);
  EXPECT_EQ(high, 1);
  // With a high part, 0xFFFFFFFF can be a valid low half, so the last error is what tells success
  // from failure.
  EXPECT_EQ(GetLastError(), DWORD(NO_ERROR));
  LARGE_INTEGER pos{}, moved{};
  pos.QuadPart = -2;
  ASSERT_TRUE(SetFilePointerEx(h, pos, &moved, FILE_END));
  // Moving the pointer far past the end did not lengthen the file: it still has 10 bytes, and 10 -
  // 2 = 8.
  EXPECT_EQ(moved.QuadPart, 8);

  // Reading at the end succeeds with nothing read; SetEndOfFile cuts at the pointer.
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  // Sixteen bytes were asked for and only the two left, at 8 and 9, are delivered; n holds the
  // real count.
  EXPECT_EQ(std::string(buf, n), "89");
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(n, 0u);
  SetFilePointer(h, 6, nullptr, FILE_BEGIN);
  ASSERT_TRUE(SetEndOfFile(h));
  // Starts at 7 so that the zero expected below must have been written by the call.
  DWORD sizeHigh = 7;
  EXPECT_EQ(GetFileSize(h, &sizeHigh), 6u);
  EXPECT_EQ(sizeHigh, 0u);
  LARGE_INTEGER size{};
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, 6);
  EXPECT_TRUE(FlushFileBuffers(h));

  // An OVERLAPPED names the offset of a synchronous read.
  OVERLAPPED ov{};
  ov.Offset = 1;
  ASSERT_TRUE(ReadFile(h, buf, 2, &n, &ov));
  // Bytes 1 and 2 of the file, wherever the pointer stood before.
  EXPECT_EQ(std::string(buf, n), "12");
  ASSERT_TRUE(CloseHandle(h));
  EXPECT_EQ(get(u"C:\\rw.bin"), "012345");

  // Access is what the handle was opened for; a closed handle is refused.
  h = CreateFileW(u"C:\\rw.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(SetEndOfFile(h));
  ASSERT_TRUE(CloseHandle(h));
  // The closed handle is used on purpose; nothing is opened in between that could take over its
  // value.
  EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE);
}

TEST(FileHandles, DeleteOnCloseRemovesTheFileWhenTheHandleCloses) {
  HANDLE h = CreateFileW(u"C:\\scratch.tmp", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE,
                         nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The name stays visible while the handle is open; only the close removes the file.
  EXPECT_TRUE(ovw_file_exists(u"C:\\scratch.tmp"));
  ASSERT_TRUE(CloseHandle(h));
  EXPECT_FALSE(ovw_file_exists(u"C:\\scratch.tmp"));
}

TEST(FileHandles, TimesAndAttributes) {
  put(u"C:\\t.txt", "hello");
  HANDLE h = CreateFileW(u"C:\\t.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // 2009-06-15 12:00:00 UTC, with a fraction the host keeps to the 100 ns.
  const FILETIME written{0x2C0E1A35u, 0x01C9EDC5u};
  // The nulls leave the creation and access times alone.
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &written));
  FILETIME c{}, a{}, w{};
  ASSERT_TRUE(GetFileTime(h, &c, &a, &w));
  EXPECT_EQ(w.dwLowDateTime, written.dwLowDateTime);
  EXPECT_EQ(w.dwHighDateTime, written.dwHighDateTime);
  ASSERT_TRUE(CloseHandle(h));

  WIN32_FILE_ATTRIBUTE_DATA d{};
  // Asked by name in another case, after the close, so the time must have reached the file itself.
  ASSERT_TRUE(GetFileAttributesExW(u"C:\\T.TXT", GetFileExInfoStandard, &d));
  EXPECT_EQ(d.nFileSizeLow, 5u);
  EXPECT_EQ(d.dwFileAttributes, DWORD(FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(d.ftLastWriteTime.dwLowDateTime, written.dwLowDateTime);

  // READONLY is the host's write bit, and it is honoured whoever runs the process.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\t.txt", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesW(u"C:\\t.txt"), DWORD(FILE_ATTRIBUTE_READONLY));
  // The attribute has to stop every route to a change: opening for writing, deleting, and the C
  // runtime's _waccess and _wfopen. Mode 2 asks for writing, mode 6 for reading and writing.
  EXPECT_EQ(CreateFileW(u"C:\\t.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(DeleteFileW(u"C:\\t.txt"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(_waccess(u"C:\\t.txt", 2), -1);
  EXPECT_EQ(_wfopen(u"C:\\t.txt", u"ab"), nullptr);
  // Has to be cleared first, or the delete below would be refused as well.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\t.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(_waccess(u"C:\\t.txt", 6), 0);
  EXPECT_TRUE(DeleteFileW(u"C:\\t.txt"));

  EXPECT_EQ(GetFileAttributesW(u"C:\\"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesW(u"C:\\t.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  // With the folder missing too, the error names the path and not the file.
  EXPECT_EQ(GetFileAttributesW(u"C:\\gone\\t.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST(FileHandles, CopyMoveAndDelete) {
  put(u"C:\\src.txt", "source");
  put(u"C:\\dst.txt", "target");
  // TRUE forbids replacing an existing target.
  EXPECT_FALSE(CopyFileW(u"C:\\src.txt", u"C:\\dst.txt", TRUE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
  EXPECT_EQ(get(u"C:\\dst.txt"), "target");
  ASSERT_TRUE(CopyFileW(u"C:\\SRC.TXT", u"C:\\dst.txt", FALSE));
  EXPECT_EQ(get(u"C:\\dst.txt"), "source");
  // A copy onto itself (here under another case) must not empty the file.
  EXPECT_FALSE(CopyFileW(u"C:\\src.txt", u"C:\\Src.Txt", FALSE));
  EXPECT_EQ(get(u"C:\\src.txt"), "source");
  EXPECT_FALSE(CopyFileW(u"C:\\missing.txt", u"C:\\x.txt", FALSE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

  // The copy above left "source" in both files; different content is needed again to see which one
  // survives the moves.
  put(u"C:\\dst.txt", "target");
  EXPECT_FALSE(MoveFileW(u"C:\\src.txt", u"C:\\dst.txt"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  ASSERT_TRUE(MoveFileExW(u"C:\\src.txt", u"C:\\DST.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(ovw_file_exists(u"C:\\src.txt"));
  // The replaced file takes the name as the caller wrote it.
  EXPECT_TRUE(fs::exists(ovw_drives_root() + "/C/DST.txt"));
  // The host tells the two spellings apart, so both checks together show that one file is left,
  // under the new spelling.
  EXPECT_FALSE(fs::exists(ovw_drives_root() + "/C/dst.txt"));
  EXPECT_EQ(get(u"C:\\dst.txt"), "source");
  // A rename that changes only the case.
  ASSERT_TRUE(MoveFileW(u"C:\\dst.txt", u"C:\\Dst.Txt"));
  EXPECT_TRUE(fs::exists(ovw_drives_root() + "/C/Dst.Txt"));
  EXPECT_FALSE(fs::exists(ovw_drives_root() + "/C/DST.txt"));
  // A folder moves with its content.
  put(u"C:\\Folder\\inner.txt", "in");
  // The folder was made as "Folder" and is found here in lower case.
  ASSERT_TRUE(MoveFileW(u"C:\\folder", u"C:\\Moved"));
  EXPECT_EQ(get(u"C:\\Moved\\inner.txt"), "in");

  EXPECT_EQ(_wrename(u"C:\\Dst.Txt", u"C:\\Moved\\inner.txt"), -1);  // an existing target is refused
  EXPECT_EQ(get(u"C:\\Moved\\inner.txt"), "in");
  EXPECT_EQ(_wrename(u"C:\\Dst.Txt", u"C:\\Moved\\renamed.txt"), 0);
  EXPECT_EQ(_wremove(u"C:\\Moved\\renamed.txt"), 0);
  // The file is already gone, so the second removal fails and sets errno.
  EXPECT_EQ(_wremove(u"C:\\Moved\\renamed.txt"), -1);
  EXPECT_EQ(errno, ENOENT);
  // DeleteFileW does not take folders, not even to report them as missing.
  EXPECT_FALSE(DeleteFileW(u"C:\\Moved"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

// A copy carries the original's last write time, to the 100 ns, as installers comparing times
// rely on.
TEST(FileHandles, CopyKeepsTheLastWriteTime) {
  put(u"C:\\old.bin", "old");
  HANDLE h = CreateFileW(u"C:\\old.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  const FILETIME written{0x2C0E1A35u, 0x01C9EDC5u};  // 2009-06-15 12:00:00 UTC and a fraction
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &written));
  ASSERT_TRUE(CloseHandle(h));
  // The target exists already, is longer and has a newer time, so the copy must replace both its 8
  // bytes and its time.
  put(u"C:\\copy.bin", "replaced");
  ASSERT_TRUE(CopyFileW(u"C:\\old.bin", u"C:\\copy.bin", FALSE));
  WIN32_FILE_ATTRIBUTE_DATA d{};
  ASSERT_TRUE(GetFileAttributesExW(u"C:\\copy.bin", GetFileExInfoStandard, &d));
  EXPECT_EQ(d.ftLastWriteTime.dwLowDateTime, written.dwLowDateTime);
  EXPECT_EQ(d.ftLastWriteTime.dwHighDateTime, written.dwHighDateTime);
  EXPECT_EQ(get(u"C:\\copy.bin"), "old");
}

TEST(FileHandles, Folders) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Lib", nullptr));
  // The same folder under another case counts as existing.
  EXPECT_FALSE(CreateDirectoryW(u"C:\\LIB", nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  // Only the last folder of a path is created; its parent has to exist.
  EXPECT_FALSE(CreateDirectoryW(u"C:\\No\\Lib", nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  put(u"C:\\Lib\\a.mlib", "x");
  // A folder has to be empty to be removed; the file inside is deleted further down, before the
  // second try.
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\Lib"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DIR_NOT_EMPTY));
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\Lib\\a.mlib"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
  ASSERT_TRUE(DeleteFileW(u"C:\\lib\\A.MLIB"));
  EXPECT_TRUE(RemoveDirectoryW(u"C:\\lib"));
  EXPECT_FALSE(ovw_file_exists(u"C:\\Lib"));
  // A folder opens as a file only for its times, and only when asked to.
  EXPECT_EQ(CreateFileW(u"C:\\", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  HANDLE h = CreateFileW(u"C:\\", GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME w{};
  EXPECT_TRUE(GetFileTime(h, nullptr, nullptr, &w));
  // w started as zero, so a nonzero high half shows that a time was filled in.
  EXPECT_NE(w.dwHighDateTime, 0u);
  CloseHandle(h);
}

}  // namespace

// Two opens of one file must allow each other's access; a refused open leaves the file untouched.
TEST(FileHandles, ShareModesRefuseConflictingOpens) {
  const std::u16string path = u"C:\\share\\held.txt";
  constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE, RW = GENERIC_READ | GENERIC_WRITE;
  constexpr DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SRW = FILE_SHARE_READ | FILE_SHARE_WRITE;
  // An open succeeds when each side's access is covered by the other side's share mode. In {W, SR,
  // R, SR} the first handle shares the reading the second wants, but the second does not share the
  // writing the first already has, so it is refused.
  struct Case {
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool opens;
  } cases[] = {
      {R, 0, R, SRW, false},    // exclusive holder
      {R, SR, R, SRW, true},    // readers sharing reading
      {R, SR, W, SRW, false},   // the holder denies writing
      {W, SR, R, SRW, true},
      {W, SR, R, SR, false},    // the newcomer must allow the holder's writing
      {W, SRW, R, SRW, true},
      {RW, SRW, RW, SRW, true},
      {R, SR, R, SR, true},
      {0, 0, RW, 0, true},      // an open for attributes only holds nothing
  };
  for (const Case& c : cases) {
    // Written through the host, so each round starts with the same content and no handle of its
    // own.
    put(path, "content");
    HANDLE first = CreateFileW(path.c_str(), c.firstAccess, c.firstShare, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    HANDLE second = CreateFileW(path.c_str(), c.secondAccess, c.secondShare, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.opens) << c.firstAccess << " " << c.firstShare << " / "
                                                        << c.secondAccess << " " << c.secondShare;
    if (second != INVALID_HANDLE_VALUE) {
      CloseHandle(second);
    } else {
      EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    }
    // Closed in every round, since a holder left open would decide the next case.
    CloseHandle(first);
  }
  // A refused truncating open does not cut the held file; after the close the open succeeds.
  HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // The newcomer shares reading and writing, so the refusal comes from the holder's share mode of
  // 0. CREATE_ALWAYS would empty the file, which is why sharing has to be checked before anything
  // is cut.
  EXPECT_EQ(CreateFileW(path.c_str(), GENERIC_WRITE, SRW, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(get(path), "content");
  CloseHandle(held);
  HANDLE later = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  EXPECT_NE(later, INVALID_HANDLE_VALUE);
  CloseHandle(later);
  // The same disposition now goes through and empties the file.
  EXPECT_EQ(get(path), "");
}
