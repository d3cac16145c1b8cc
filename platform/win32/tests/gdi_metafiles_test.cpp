// Metafiles read from disk: valid files keep their bytes, damaged ones are refused before a handle
// exists, and handles are checked for their kind and for being deleted.
#include <windows.h>
#include <win32/metafile_play.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the lowest byte first whatever the host's byte order; the caller keeps at + 4 within the
// vector.
void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
void put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

// A header record and an end record.
Bytes small_emf() {
  // 108 bytes of header and 20 of end record. Fields not set below stay zero, which the reader
  // accepts, and the damage cases count on these exact sizes.
  Bytes b(128, 0);
  put32(b, 0, EMR_HEADER);
  put32(b, 4, 108);
  // left and top take the first 8 bytes of the frame.
  put32(b, offsetof(ENHMETAHEADER, rclFrame) + 8, 2540);  // right, in hundredths of a millimetre
  put32(b, offsetof(ENHMETAHEADER, dSignature), ENHMETA_SIGNATURE);
  put32(b, offsetof(ENHMETAHEADER, nVersion), 0x10000);
  put32(b, offsetof(ENHMETAHEADER, nBytes), 128);
  put32(b, offsetof(ENHMETAHEADER, nRecords), 2);
  put32(b, 108, EMR_EOF);
  put32(b, 112, 20);
  // The end record repeats its size in its last four bytes, at 108 + 16 = 124.
  put32(b, 124, 20);
  return b;
}

// The header, one record (SetBkMode) and the end record.
Bytes small_wmf() {
  // 18 bytes of header, 8 of SetBkMode and 6 of end record. Sizes inside this format count 16-bit
  // words, so the total stored is 32 / 2 = 16 and the header's is 9.
  Bytes b(18 + 8 + 6, 0);
  put16(b, 0, DISKMETAFILE);
  put16(b, 2, 9);
  put16(b, 4, 0x300);
  put32(b, 6, uint32_t(b.size() / 2));
  // The largest record, in words.
  put32(b, 12, 4);
  put32(b, 18, 4);
  put16(b, 22, 0x0102);
  put16(b, 24, 1);
  // Three words are the size and the function; the function stays 0, which marks the end.
  put32(b, 26, 3);
  return b;
}

// Every call overwrites the same file, so a caller must load it before writing the next one. The
// returned name is a literal and stays valid.
LPCWSTR write_file(const Bytes& b) {
  static const char16_t* const name = u"C:\\pictures\\test.mf";
  std::string host = ovw_host_path(name);
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  std::ofstream(host, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  return name;
}

TEST(GdiMetafiles, EnhancedMetafileKeepsItsHeaderAndBytes) {
  Bytes file = small_emf();
  Bytes with_tail = file;
  with_tail.insert(with_tail.end(), {1, 2, 3, 4});  // past the size the header gives: not part of it
  HENHMETAFILE emf = GetEnhMetaFileW(write_file(with_tail));
  ASSERT_TRUE(emf);

  ENHMETAHEADER head{};
  // Size 0 with no buffer asks how many bytes the header needs.
  EXPECT_EQ(sizeof head, GetEnhMetaFileHeader(emf, 0, nullptr));
  EXPECT_EQ(sizeof head, GetEnhMetaFileHeader(emf, sizeof head, &head));
  EXPECT_EQ(2540, head.rclFrame.right);
  EXPECT_EQ(2u, head.nRecords);
  EXPECT_EQ(128u, head.nBytes);

  ASSERT_EQ(128u, GetEnhMetaFileBits(emf, 0, nullptr));
  Bytes bits(128);
  EXPECT_EQ(0u, GetEnhMetaFileBits(emf, 127, bits.data())) << "a short buffer gets nothing";
  EXPECT_EQ(128u, GetEnhMetaFileBits(emf, 128, bits.data()));
  // Equal to the file without its four extra bytes.
  EXPECT_EQ(file, bits);
  EXPECT_TRUE(DeleteEnhMetaFile(emf));
}

TEST(GdiMetafiles, WindowsMetafileKeepsItsBytes) {
  Bytes file = small_wmf();
  HMETAFILE mf = GetMetaFileW(write_file(file));
  ASSERT_TRUE(mf);
  // The answer is in bytes, although the header inside counts words.
  ASSERT_EQ(file.size(), GetMetaFileBitsEx(mf, 0, nullptr));
  Bytes bits(file.size());
  EXPECT_EQ(file.size(), GetMetaFileBitsEx(mf, UINT(bits.size()), bits.data()));
  EXPECT_EQ(file, bits);
  EXPECT_TRUE(DeleteMetaFile(mf));
}

TEST(GdiMetafiles, DamagedFilesAreRefused) {
  struct Case {
    const char* what;
    bool enhanced;
    std::function<void(Bytes&)> damage;
  };
  // Each entry breaks one rule of a valid file. A record of 24 bytes at 108 ends at 132, past 128.
  // A description of 8 characters at 100 ends at 116, past the 108-byte header. For the Windows
  // kind, 17 words are 34 bytes in a file of 32, 4 words end inside the header, and 0x80000000
  // words doubled to bytes wrap to 0 in 32 bits.
  const Case cases[] = {
      {"cut inside the header", true, [](Bytes& b) { b.resize(60); }},
      {"cut inside the records", true, [](Bytes& b) { b.resize(120); }},
      {"wrong signature", true, [](Bytes& b) { put32(b, offsetof(ENHMETAHEADER, dSignature), 0x20464D45); }},
      {"not a header record", true, [](Bytes& b) { put32(b, 0, 2); }},
      {"header larger than the file", true, [](Bytes& b) { put32(b, 4, 4096); }},
      {"total larger than the file", true, [](Bytes& b) { put32(b, offsetof(ENHMETAHEADER, nBytes), 132); }},
      {"record of size zero", true, [](Bytes& b) { put32(b, 112, 0); }},
      {"record past the end", true, [](Bytes& b) { put32(b, 112, 24); }},
      {"description past the header", true,
       [](Bytes& b) { put32(b, offsetof(ENHMETAHEADER, nDescription), 8), put32(b, offsetof(ENHMETAHEADER, offDescription), 100); }},
      {"cut inside the header", false, [](Bytes& b) { b.resize(10); }},
      {"cut inside the records", false, [](Bytes& b) { b.resize(28); }},
      {"unknown type", false, [](Bytes& b) { put16(b, 0, 3); }},
      {"wrong header size", false, [](Bytes& b) { put16(b, 2, 10); }},
      {"size larger than the file", false, [](Bytes& b) { put32(b, 6, 17); }},
      {"size inside the header", false, [](Bytes& b) { put32(b, 6, 4); }},
      {"record of size zero", false, [](Bytes& b) { put32(b, 18, 0); }},
      {"record past the end", false, [](Bytes& b) { put32(b, 18, 0x80000000u); }},
  };
  for (const Case& c : cases) {
    Bytes b = c.enhanced ? small_emf() : small_wmf();
    c.damage(b);
    LPCWSTR name = write_file(b);
    // Without this a code left by an earlier case could pass for this one's.
    SetLastError(0);
    bool refused = c.enhanced ? GetEnhMetaFileW(name) == nullptr : GetMetaFileW(name) == nullptr;
    EXPECT_TRUE(refused) << c.what << (c.enhanced ? " (enhanced)" : " (Windows)");
    EXPECT_EQ(DWORD(ERROR_INVALID_DATA), GetLastError()) << c.what;
  }
  // A missing file reports another error than a damaged one, so callers can tell them apart.
  EXPECT_EQ(nullptr, GetEnhMetaFileW(u"C:\\pictures\\missing.emf"));
  EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
  EXPECT_EQ(nullptr, GetMetaFileW(u"C:\\pictures\\missing.wmf"));
  EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
}

TEST(GdiMetafiles, DeletedAndMismatchedHandlesAreRefused) {
  HENHMETAFILE emf = GetEnhMetaFileW(write_file(small_emf()));
  ASSERT_TRUE(emf);
  // This overwrites the file the first handle was loaded from, yet that handle must go on working.
  HMETAFILE mf = GetMetaFileW(write_file(small_wmf()));
  ASSERT_TRUE(mf);
  // Each kind is refused by the other's calls.
  auto emf_as_wmf = reinterpret_cast<HMETAFILE>(emf);
  auto wmf_as_emf = reinterpret_cast<HENHMETAFILE>(mf);
  EXPECT_EQ(0u, GetMetaFileBitsEx(emf_as_wmf, 0, nullptr));
  EXPECT_FALSE(DeleteMetaFile(emf_as_wmf));
  EXPECT_EQ(0u, GetEnhMetaFileHeader(wmf_as_emf, 0, nullptr));
  EXPECT_FALSE(DeleteEnhMetaFile(wmf_as_emf));

  // Success here also shows that the mismatched deletes above left both metafiles alive.
  EXPECT_TRUE(DeleteEnhMetaFile(emf));
  EXPECT_TRUE(DeleteMetaFile(mf));
  ENHMETAHEADER head{};
  SetLastError(0);
  EXPECT_EQ(0u, GetEnhMetaFileHeader(emf, sizeof head, &head));
  EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
  EXPECT_EQ(0u, GetEnhMetaFileBits(emf, 0, nullptr));
  EXPECT_EQ(0u, GetMetaFileBitsEx(mf, 0, nullptr));
  // A second delete is refused and does not touch anything again.
  EXPECT_FALSE(DeleteEnhMetaFile(emf));
  EXPECT_FALSE(DeleteMetaFile(mf));
}

}  // namespace

namespace {

// A Windows metafile built record by record (parameters as 16-bit words), ended by the end record.
struct WmfBuilder {
  std::vector<uint16_t> words;
  // Size first, in words and low word first, counting itself (2), the function (1) and the
  // parameters. Going through int16_t keeps the low 16 bits, so negative coordinates and values
  // such as 0xFF00 both arrive whole.
  void record(uint16_t function, std::initializer_list<int> parameters) {
    const uint32_t size = uint32_t(3 + parameters.size());
    words.push_back(uint16_t(size)), words.push_back(uint16_t(size >> 16)), words.push_back(function);
    for (int p : parameters) words.push_back(uint16_t(int16_t(p)));
  }
  // Adds the end record itself, so it is called once, after the last record. The object count and
  // largest record size in the header stay zero.
  Bytes bytes() {
    record(0, {});
    Bytes b(18 + words.size() * 2, 0);
    put16(b, 0, MEMORYMETAFILE);
    put16(b, 2, 9);
    put16(b, 4, 0x300);
    put32(b, 6, uint32_t(b.size() / 2));
    for (size_t i = 0; i < words.size(); ++i) put16(b, 18 + 2 * i, words[i]);
    return b;
  }
};

}  // namespace

#include "gdi_canvas.h"

TEST(GdiMetafiles, AWindowsMetafileMadeFromBytesPlaysItsLinesShapesAndFills) {
  WmfBuilder w;
  w.record(0x020B, {0, 0});                 // window origin
  w.record(0x020C, {20, 20});               // window extent: 20 x 20 units
  // Objects take slots in the order they are made: the brush is 0 and the pen 1, and the select
  // and delete records use those numbers. A colour is split into two words, low one first.
  w.record(0x02FC, {BS_SOLID, 0x00FF, 0x0000, 0});  // red brush (COLORREF 0x0000FF)
  w.record(0x02FA, {PS_SOLID, 1, 0, 0xFF00, 0x0000});  // green pen: style, width (x, y), COLORREF
  w.record(0x012D, {0});                    // select the brush
  w.record(0x012D, {1});                    // select the pen
  w.record(0x041B, {10, 10, 2, 2});         // rectangle: bottom, right, top, left
  w.record(0x0214, {15, 0});                // move to (0, 15)
  w.record(0x0213, {15, 19});               // line to (19, 15)
  w.record(0x0325, {2, 18, 0, 18, 19});     // polyline (18, 0) - (18, 19)
  w.record(0x0102, {1});                    // a record the player passes over
  w.record(0x01F0, {0});                    // delete the brush
  const Bytes bytes = w.bytes();
  HMETAFILE mf = SetMetaFileBitsEx(UINT(bytes.size()), bytes.data());
  ASSERT_TRUE(mf);
  Canvas canvas(40, 40);
  SetMapMode(canvas.dc, MM_ANISOTROPIC);
  // The recording sets a window extent of 20 and the caller a viewport of 40, so a unit is 2
  // pixels; this needs the anisotropic mode set above.
  SetViewportExtEx(canvas.dc, 40, 40, nullptr);
  EXPECT_TRUE(PlayMetaFile(canvas.dc, mf));
  // The rectangle from 2 to 10 units covers pixels 4 to 20, so 12 is inside it and 4 on its edge.
  EXPECT_EQ(canvas.at(12, 12), RGB(255, 0, 0));   // inside the rectangle, at twice the size
  EXPECT_EQ(canvas.at(4, 12), RGB(0, 255, 0));    // its left edge in the pen
  EXPECT_EQ(canvas.at(20, 30), RGB(0, 255, 0));   // the line at y = 15 units
  EXPECT_EQ(canvas.at(36, 5), RGB(0, 255, 0));    // the polyline at x = 18 units
  // Right of the rectangle, left of the polyline and above the line, so still background.
  EXPECT_EQ(canvas.at(30, 5), RGB(255, 255, 255));
  // The DC keeps its own pen and mapping.
  EXPECT_EQ(GetMapMode(canvas.dc), MM_ANISOTROPIC);
  EXPECT_TRUE(DeleteMetaFile(mf));

  Bytes cut = bytes;
  // The header still states the full length, so the shorter buffer no longer matches it.
  cut.resize(cut.size() - 4);
  EXPECT_EQ(SetMetaFileBitsEx(UINT(cut.size()), cut.data()), nullptr);
  EXPECT_EQ(SetMetaFileBitsEx(0, bytes.data()), nullptr);
  EXPECT_FALSE(PlayMetaFile(canvas.dc, nullptr));
}
