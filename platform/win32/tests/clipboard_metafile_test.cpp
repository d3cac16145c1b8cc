// Enhanced metafiles on the clipboard (held by handle, owned by the clipboard until emptied) and
// copied to a file named in the ANSI code page.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Null for the file name keeps the recording in memory. Closing the DC yields the handle, and the
// caller then owns it until it is deleted or the clipboard accepts it. Different end points give
// different bytes, so two pictures can be told apart.
HENHMETAFILE line_metafile(int to) {
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, to, to);
  return CloseEnhMetaFile(dc);
}

// The first call, with no buffer, only returns the size; the second fills the vector. A deleted
// handle gives size 0, hence an empty vector and no second call.
std::vector<uint8_t> bits_of(HENHMETAFILE emf) {
  std::vector<uint8_t> b(GetEnhMetaFileBits(emf, 0, nullptr));
  if (!b.empty()) GetEnhMetaFileBits(emf, UINT(b.size()), b.data());
  return b;
}

}  // namespace

TEST(ClipboardMetafile, ClipboardOwnsTheMetafileUntilItIsReplacedOrEmptied) {
  HENHMETAFILE first = line_metafile(10), second = line_metafile(20);
  const std::vector<uint8_t> second_bits = bits_of(second);
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(SetClipboardData(CF_ENHMETAFILE, first), first);
  EXPECT_EQ(SetClipboardData(CF_ENHMETAFILE, second), second);
  // A size of 0 is how a dead handle shows. The test must not delete either metafile itself, since
  // both were accepted by the clipboard.
  EXPECT_EQ(GetEnhMetaFileBits(first, 0, nullptr), 0u) << "the replaced metafile was deleted";
  ASSERT_TRUE(CloseClipboard());

  EXPECT_TRUE(IsClipboardFormatAvailable(CF_ENHMETAFILE));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT)) << "no text is made from a picture";
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(GetClipboardData(CF_ENHMETAFILE), second);
  EXPECT_EQ(bits_of(second), second_bits);
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(GetEnhMetaFileBits(second, 0, nullptr), 0u) << "emptying deletes the held metafile";
  EXPECT_EQ(GetClipboardData(CF_ENHMETAFILE), nullptr);
  ASSERT_TRUE(CloseClipboard());
}

TEST(ClipboardMetafile, CopyWritesTheSameBytesToAnAnsiNamedFileAndStandsAlone) {
  // CopyEnhMetaFileA does not create folders, so the folder is made on the host first;
  // parent_path() drops the "x".
  std::filesystem::create_directories(std::filesystem::path(ovw_host_path(u"C:\\pictures\\x")).parent_path());
  HENHMETAFILE emf = line_metafile(30);
  const std::vector<uint8_t> bits = bits_of(emf);
  // "café.emf" in the ANSI code page (Windows-1252).
  HENHMETAFILE copy = CopyEnhMetaFileA(emf, "C:\\pictures\\caf\xe9.emf");
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, emf);
  // Deleting the source before reading the copy shows that the copy has its own data.
  DeleteEnhMetaFile(emf);
  EXPECT_EQ(bits_of(copy), bits) << "the copy outlives its source";
  // Byte 0xE9 must have become U+00E9 for this host name to exist.
  std::ifstream in(ovw_host_path(u"C:\\pictures\\caf\u00e9.emf"), std::ios::binary);
  ASSERT_TRUE(in.good());
  EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), bits);
  DeleteEnhMetaFile(copy);

  HENHMETAFILE source = line_metafile(5);
  HENHMETAFILE memory = CopyEnhMetaFileA(source, nullptr);
  EXPECT_NE(memory, nullptr) << "without a name the copy stays in memory";
  DeleteEnhMetaFile(memory);
  DeleteEnhMetaFile(source);
}

TEST(ClipboardMetafile, CopyRefusesAStaleHandleAndAFileItCannotWrite) {
  HENHMETAFILE emf = line_metafile(3);
  EXPECT_EQ(CopyEnhMetaFileA(emf, "C:\\no such folder\\x\\y.emf"), nullptr);
  DeleteEnhMetaFile(emf);
  // The handle is stale on purpose, and the null name rules out the file as the reason for the
  // refusal.
  EXPECT_EQ(CopyEnhMetaFileA(emf, nullptr), nullptr);
}
