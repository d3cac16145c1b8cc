#include "nkt/unicode_text.h"
#include "ov_test_env.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string host_path(const char* name) { return std::string(ov_test_sandbox()) + "/" + name; }
std::u16string wide_path(const char* name) { return utf8_to_utf16(host_path(name)); }

std::vector<unsigned char> bytes_of(const char* name) {
  std::ifstream in(host_path(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const char* name, const std::vector<unsigned char>& bytes) {
  std::ofstream out(host_path(name), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

const UINT kCreate = CFile::modeCreate | CFile::modeWrite;

}  // namespace

TEST(UnicodeTextFile, WritesMarkAndLinesByteExactAndReadsThemBack) {
  struct Case {
    BOOL utf8;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {FALSE, {0xFF, 0xFE, 'a', 0, 'b', 0, 'c', 0, 0x0D, 0, 0x0A, 0}},
      {TRUE, {0xEF, 0xBB, 0xBF, 'a', 'b', 'c', 0x0D, 0x0A}},
  };
  for (const Case& c : cases) {
    {
      CNKTUnicodeTextFile f(c.utf8);
      ASSERT_TRUE(f.Open(wide_path("abc.txt").c_str(), kCreate));
      EXPECT_TRUE(f.WriteString(CNKTString(u"abc")));
    }
    EXPECT_EQ(bytes_of("abc.txt"), c.bytes);

    CNKTUnicodeTextFile r(!c.utf8);  // the mark decides, not the constructor
    ASSERT_TRUE(r.Open(wide_path("abc.txt").c_str(), CFile::modeRead));
    CNKTString line;
    EXPECT_TRUE(r.ReadString(line));
    EXPECT_EQ(std::u16string(line.Wide()), u"abc");
    EXPECT_FALSE(r.ReadString(line));
    EXPECT_TRUE(line.IsEmpty());
  }
}

TEST(UnicodeTextFile, LineEndsNeedCarriageReturnBeforeLineFeed) {
  write_bytes("lines.txt", {0xFF, 0xFE, 'a', 0, 0x0A, 0, 'b', 0, 0xFE, 0xFF, 0x0D, 0, 0x0A, 0, 'c', 0});
  CNKTUnicodeTextFile f;
  ASSERT_TRUE(f.Open(wide_path("lines.txt").c_str(), CFile::modeRead));
  CNKTString line;
  EXPECT_TRUE(f.ReadString(line));
  EXPECT_EQ(std::u16string(line.Wide()), u"a\nb");  // the unit FFFE is dropped
  EXPECT_FALSE(f.ReadString(line));                 // last line without CR LF
  EXPECT_EQ(std::u16string(line.Wide()), u"c");

  write_bytes("u8.txt", {0xEF, 0xBB, 0xBF, 0xC3, 0xA9, 0x0A, 'x', 0x0D, 0x0A, 'y', 'z'});
  CNKTUnicodeTextFile u;
  ASSERT_TRUE(u.Open(wide_path("u8.txt").c_str(), CFile::modeRead));
  EXPECT_TRUE(u.ReadAll(line));
  EXPECT_EQ(std::u16string(line.Wide()), u"\u00e9\nx\r\nyz");
}

// Lines longer than what is read at a time, and ends that fall across such a read: each line whole,
// and the file standing right after the line read (the next bytes are the next line's).
TEST(UnicodeTextFile, LongLinesAndTheFilePositionAfterEachLine) {
  const std::string first(5000, 'a'), second = std::string(3000, 'b') + "\r" + std::string(1200, 'c');
  for (BOOL utf8 : {TRUE, FALSE}) {
    std::vector<unsigned char> bytes = utf8 ? std::vector<unsigned char>{0xEF, 0xBB, 0xBF}
                                            : std::vector<unsigned char>{0xFF, 0xFE};
    std::vector<ULONGLONG> ends;
    for (const std::string& text : {first, second, std::string("d")}) {
      for (char ch : text + (text == "d" ? "" : "\r\n")) {
        bytes.push_back(static_cast<unsigned char>(ch));
        if (!utf8) bytes.push_back(0);
      }
      ends.push_back(bytes.size());
    }
    write_bytes("long.txt", bytes);
    CNKTUnicodeTextFile f;
    ASSERT_TRUE(f.Open(wide_path("long.txt").c_str(), CFile::modeRead));
    CNKTString line;
    EXPECT_TRUE(f.ReadString(line));
    EXPECT_EQ(utf16_to_utf8(line.Wide()), first);
    EXPECT_EQ(f.GetPosition(), ends[0]);
    EXPECT_TRUE(f.ReadString(line));
    EXPECT_EQ(utf16_to_utf8(line.Wide()), std::string(3000, 'b') + std::string(1200, 'c'));  // a lone CR is dropped
    EXPECT_EQ(f.GetPosition(), ends[1]);
    EXPECT_FALSE(f.ReadString(line));
    EXPECT_EQ(std::u16string(line.Wide()), u"d");
    EXPECT_EQ(f.GetPosition(), ends[2]);
  }
}

TEST(UnicodeTextFile, FilesWithoutMarkAreNotText) {
  write_bytes("plain.txt", {'a', 'b', 0x0D, 0x0A});
  CNKTUnicodeTextFile f;
  EXPECT_FALSE(f.Open(wide_path("plain.txt").c_str(), CFile::modeRead));
  f.Close();

  // Opened as a plain file at position 0: the line reader looks for the mark itself.
  CNKTUnicodeTextFile g(wide_path("plain.txt").c_str(), CFile::modeRead, TRUE);
  g.SeekToBegin();
  CNKTString line(u"old");
  EXPECT_FALSE(g.ReadString(line));
  EXPECT_TRUE(line.IsEmpty());
}

TEST(UnicodeTextFile, MissingFileIsRetriedThenReported) {
  ovw::clock_set_test_mode(true);
  const uint64_t before = ovw::clock_now_ms();
  CNKTUnicodeTextFile f;
  CFileException error;
  EXPECT_FALSE(f.Open(wide_path("missing.txt").c_str(), CFile::modeRead, &error));
  EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
  const uint64_t waited = ovw::clock_now_ms() - before;
  EXPECT_GE(waited, 100u * 95u);  // 100 attempts, 95 to 105 ms apart
  EXPECT_LE(waited, 100u * 105u);
}

TEST(UnicodeTextFile, ShortLengthLeavesOnlyTheMark) {
  {
    CNKTUnicodeTextFile f(TRUE);
    ASSERT_TRUE(f.Open(wide_path("cut.txt").c_str(), kCreate));
    f.WriteString(CNKTString(u"some text"));
    f.SeekToBegin();
    f.SetLength(1);
    f.WriteString(CNKTString(u"z"));
  }
  EXPECT_EQ(bytes_of("cut.txt"), (std::vector<unsigned char>{0xEF, 0xBB, 0xBF, 'z', 0x0D, 0x0A}));
}

TEST(UnicodeTextFile, Utf8LineWithBrokenSurrogateIsRefused) {
  CNKTUnicodeTextFile f(TRUE);
  ASSERT_TRUE(f.Open(wide_path("broken.txt").c_str(), kCreate));
  EXPECT_FALSE(f.WriteString(CNKTString(u"a\xD800")));
  EXPECT_EQ(f.GetLength(), 3u);
  bool refused = false;
  try {
    f.SetFilePath(nullptr);
  } catch (CInvalidArgException* e) {
    refused = true;
    e->Delete();
  }
  EXPECT_TRUE(refused);
}

// Opening an existing file to add to it keeps what it holds: its mark is read, not written over it.
TEST(UnicodeTextFile, CreateWithoutTruncationKeepsTheContent) {
  struct Case {
    BOOL utf8;
    UINT access;
    std::vector<unsigned char> before, after;
  } cases[] = {
      {FALSE, CFile::modeReadWrite, {0xFF, 0xFE, 'a', 0, 0x0D, 0, 0x0A, 0},
       {0xFF, 0xFE, 'a', 0, 0x0D, 0, 0x0A, 0, 'b', 0, 0x0D, 0, 0x0A, 0}},
      {TRUE, CFile::modeReadWrite, {0xEF, 0xBB, 0xBF, 'a', 0x0D, 0x0A}, {0xEF, 0xBB, 0xBF, 'a', 0x0D, 0x0A, 'b', 0x0D, 0x0A}},
      {TRUE, CFile::modeWrite, {0xEF, 0xBB, 0xBF, 'a', 0x0D, 0x0A}, {0xEF, 0xBB, 0xBF, 'a', 0x0D, 0x0A, 'b', 0x0D, 0x0A}},
      // The file's own mark decides, not the encoding the caller expected: its bytes stay.
      {FALSE, CFile::modeReadWrite, {0xEF, 0xBB, 0xBF, 'a', 0x0D, 0x0A}, {0xEF, 0xBB, 0xBF, 'a', 0x0D, 0x0A, 'b', 0x0D, 0x0A}},
      {TRUE, CFile::modeReadWrite, {0xFF, 0xFE, 'a', 0, 0x0D, 0, 0x0A, 0},
       {0xFF, 0xFE, 'a', 0, 0x0D, 0, 0x0A, 0, 'b', 0, 0x0D, 0, 0x0A, 0}},
  };
  for (const Case& c : cases) {
    write_bytes("kept.txt", c.before);
    {
      CNKTUnicodeTextFile f(c.utf8);
      ASSERT_TRUE(f.Open(wide_path("kept.txt").c_str(), CFile::modeCreate | CFile::modeNoTruncate | c.access));
      f.SeekToEnd();
      EXPECT_TRUE(f.WriteString(CNKTString(u"b")));
    }
    EXPECT_EQ(bytes_of("kept.txt"), c.after);
  }
  // A new or empty file still gets its mark.
  CNKTUnicodeTextFile n(TRUE);
  ASSERT_TRUE(n.Open(wide_path("new.txt").c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
  n.Close();
  EXPECT_EQ(bytes_of("new.txt"), (std::vector<unsigned char>{0xEF, 0xBB, 0xBF}));
}

// A file that another open holds exclusively is busy: the text file tries for its ten seconds and
// reports the sharing violation; once released it opens at once.
TEST(UnicodeTextFile, BusyFileIsRetriedThenReported) {
  write_bytes("busy.txt", {0xFF, 0xFE, 'a', 0});
  HANDLE holder = CreateFileW(wide_path("busy.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  ovw::clock_set_test_mode(true);
  const uint64_t before = ovw::clock_now_ms();
  CNKTUnicodeTextFile f;
  CFileException error;
  EXPECT_FALSE(f.Open(wide_path("busy.txt").c_str(), CFile::modeRead, &error));
  EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
  EXPECT_GE(ovw::clock_now_ms() - before, 100u * 95u);
  CloseHandle(holder);
  CNKTUnicodeTextFile g;
  EXPECT_TRUE(g.Open(wide_path("busy.txt").c_str(), CFile::modeRead));
}
