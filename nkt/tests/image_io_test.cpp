/*
 * Checks the Targa and BMP readers and writers byte by byte, and also through the ImageMagick
 * programs identify and convert, so that a mistake shared by a reader and its writer still shows.
 * Pictures start as small DIB sections with known pixels, go through a writer into the sandbox
 * folder, and are compared as raw bytes, as seen by the outside programs, or as read back. Bad
 * input is made by changing or cutting the bytes of a good file. The tests reuse fixed file names
 * in the sandbox, so each writes its file before reading it.
 */
#include "nkt/image_io.h"
#include "ov_image_limits.h"

#include "ov_test_files.h"
#include "ov_test_programs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using ov_test::load;
using ov_test::sandbox;
using ov_test::save;

using Bytes = std::vector<unsigned char>;

// Runs a program (no shell) and returns what it printed, or "failed" when it did not exit with 0.
std::string run_capture(const std::vector<std::string>& args) {
  int status = 0;
  const std::string out = ov_test_exec(args, &status);
  return status == 0 ? out : "failed";
}

// The library's readers and writers take this Windows path, while load, save and the outside
// programs take the host path from sandbox; both name the same file.
CNKTString win(const char* name) { return CNKTString(ovw_windows_path(sandbox(name)).c_str()); }
// The last byte is widened before the shift because a plain byte becomes a signed int, where 128
// or more shifted by 24 would reach the sign bit.
DWORD le32(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | DWORD(b[at + 3]) << 24; }

// A bottom-up DIB section; rows are given from the bottom, each pixel as blue, green, red (, alpha).
struct Dib {
  HBITMAP bm = nullptr;
  BYTE* bits = nullptr;
  Dib(int w, int h, int depth, const Bytes& rowsFromBottom = {}) {
    // Room for a full colour table, which an indexed depth reads.
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    auto* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
    // A positive height makes the section bottom-up, so the first row in memory is the lowest one
    // of the picture.
    bmi->bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, WORD(depth), BI_RGB, 0, 0, 0, 0, 0};
    HDC dc = CreateCompatibleDC(nullptr);
    void* p = nullptr;
    bm = CreateDIBSection(dc, bmi, DIB_RGB_COLORS, &p, nullptr, 0);
    DeleteDC(dc);
    bits = static_cast<BYTE*>(p);
    // px is the bytes of pixels in a row and stride the same rounded up to four bytes: two pixels
    // at 24 bits give 6 and (48 + 31) / 32 * 4 = 8.
    const size_t px = size_t(depth / 8) * size_t(w), stride = (size_t(depth) * size_t(w) + 31) / 32 * 4;
    // Only whole rows present in the input are copied. Input rows are packed, without padding, so
    // source and target advance by different steps; with no input the bits stay as created.
    for (size_t y = 0; bits && y < size_t(h) && (y + 1) * px <= rowsFromBottom.size(); ++y)
      std::memcpy(bits + y * stride, rowsFromBottom.data() + y * px, px);
  }
  ~Dib() {
    if (bm) DeleteObject(bm);
  }
};

// Rows of a DIB section as stored, from the bottom.
Bytes dib_bytes(HBITMAP bm) {
  DIBSECTION ds{};
  // GetObjectW fills a whole DIBSECTION only for a DIB section. For a device bitmap it returns the
  // smaller size of a BITMAP, and the result here is empty.
  if (!bm || GetObjectW(bm, sizeof ds, &ds) != int(sizeof ds) || !ds.dsBm.bmBits) return {};
  const BYTE* p = static_cast<const BYTE*>(ds.dsBm.bmBits);
  // bmWidthBytes includes the padding, so comparing two results compares the padding bytes as
  // well.
  return Bytes(p, p + size_t(ds.dsBm.bmWidthBytes) * size_t(ds.dsBm.bmHeight));
}

struct ConstantAlpha : INKTBitmapAlphaCallback {
  float value;
  explicit ConstantAlpha(float v) : value(v) {}
  float GetAlpha(int, int) override { return value; }
};

// Bottom row red, green; top row blue, white.
const Bytes kTwoByTwo = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};

// The pixel as a viewer shows it: the file's orientation applied.
std::string pixel(const std::string& path, int x, int y) {
  const std::string at = "p{" + std::to_string(x) + "," + std::to_string(y) + "}";
  // A channel in an fx expression runs from 0 to 1, hence the factor 255. The answer is in the
  // order red, green, blue, the reverse of the stored bytes: blue comes back as "0,0,255".
  return run_capture({"convert", path, "-auto-orient", "-format",
                      "%[fx:int(255*" + at + ".r)],%[fx:int(255*" + at + ".g)],%[fx:int(255*" + at + ".b)]", "info:"});
}

}  // namespace

TEST(NKTImageFiles, TwoByTwoTargaAndBmpAsOthersReadThem) {
  Dib src(2, 2, 24, kTwoByTwo);
  ASSERT_NE(src.bm, nullptr);
  CNKTTargaImageWriter tga(src.bm, nullptr);
  CNKT_BMPImageWriter bmp(src.bm, nullptr);
  // A depth of -1 keeps the bitmap's own depth, here 24 bits.
  ASSERT_TRUE(tga.Write(win("t.tga"), -1));
  ASSERT_TRUE(bmp.Write(win("t.bmp"), 24));

  const Bytes t = load(sandbox("t.tga"));
  // 18 header bytes and four pixels of 3 bytes.
  ASSERT_EQ(t.size(), 30u);
  // Byte 2 is the type, 2 for uncompressed true colour; width and height start at bytes 12 and 14,
  // the depth is byte 16, and the zero in byte 17 puts the origin at the lower left.
  EXPECT_EQ(Bytes(t.begin(), t.begin() + 18), (Bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0}));
  EXPECT_EQ(Bytes(t.begin() + 18, t.end()), kTwoByTwo);  // the lower-left pixel first, no padding

  const Bytes b = load(sandbox("t.bmp"));
  // The pixels start at 58, four zero bytes after the 14 + 40 bytes of headers, and two padded
  // rows of 8 bytes bring the size to 74.
  ASSERT_EQ(b.size(), 74u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(le32(b, 2), 74u);
  EXPECT_EQ(le32(b, 10), 58u);
  EXPECT_EQ(le32(b, 14), 40u);
  EXPECT_EQ(le32(b, 34), 16u);
  EXPECT_EQ(le32(b, 38), 2808u);
  EXPECT_EQ(le32(b, 54), 0u);
  EXPECT_EQ(Bytes(b.begin() + 58, b.end()), (Bytes{0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0}));

  for (const char* name : {"t.tga", "t.bmp"}) {
    EXPECT_EQ(run_capture({"identify", "-format", "%w %h", sandbox(name)}), "2 2") << name;
    EXPECT_EQ(pixel(sandbox(name), 0, 0), "0,0,255") << name;  // top left: blue
    EXPECT_EQ(pixel(sandbox(name), 0, 1), "255,0,0") << name;  // bottom left: red
  }

  CNKTTargaImageReader tgaIn(win("t.tga"));
  CNKT_BMPImageReader bmpIn(win("t.bmp"));
  // The casts give both list elements one type, which a braced list in a range-for needs.
  for (CNKTImageReader* reader : {static_cast<CNKTImageReader*>(&tgaIn), static_cast<CNKTImageReader*>(&bmpIn)}) {
    HBITMAP back = reader->Read();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(dib_bytes(back), dib_bytes(src.bm));
    DeleteObject(back);
  }
}

TEST(NKTImageFiles, DepthAndAlpha) {
  // At 24 bits the same bytes read as the pixels 10, 20, 30 and 40, 50, 60, and the last two go
  // unused.
  const Bytes bgra = {10, 20, 30, 40, 50, 60, 70, 80};  // one row of two pixels
  struct Case {
    int bitmapDepth, writeDepth;
    float alpha;  // < 0: no callback
    int fileDepth;
    Bytes pixels;
  } cases[] = {
      {32, -1, 0.5f, 32, {10, 20, 30, 127, 50, 60, 70, 127}},
      {24, 32, -1, 32, {10, 20, 30, 255, 40, 50, 60, 255}},
      {32, -1, -1, 32, {10, 20, 30, 40, 50, 60, 70, 80}},
      {32, 24, 0.5f, 24, {10, 20, 30, 50, 60, 70}},
      {32, 32, 1.0f, 32, {10, 20, 30, 255, 50, 60, 70, 255}},
  };
  // A callback's alpha replaces the stored one: 0.5 * 255 = 127.5 is cut to 127, where the bitmap
  // held 40 and 80. Without a callback a 32-bit source keeps its alpha and a 24-bit one gets 255.
  // Writing 24 bits drops alpha even when there is a callback.
  for (const Case& c : cases) {
    Dib src(2, 1, c.bitmapDepth, bgra);
    ConstantAlpha alpha(c.alpha);
    CNKTTargaImageWriter writer(src.bm, c.alpha < 0 ? nullptr : &alpha);
    ASSERT_TRUE(writer.Write(win("a.tga"), c.writeDepth));
    const Bytes t = load(sandbox("a.tga"));
    ASSERT_EQ(t.size(), 18 + c.pixels.size()) << c.bitmapDepth << " " << c.writeDepth;
    EXPECT_EQ(t[16], c.fileDepth);
    EXPECT_EQ(Bytes(t.begin() + 18, t.end()), c.pixels) << c.bitmapDepth << " " << c.writeDepth << " " << c.alpha;
  }
}

TEST(NKTImageFiles, WritesThatCannotBeMade) {
  Dib good(2, 2, 24, kTwoByTwo);
  Dib eight(2, 2, 8);
  CNKTTargaImageWriter badDepth(good.bm, nullptr);
  EXPECT_FALSE(badDepth.Write(win("depth16.tga"), 16));
  // A refused depth must not leave even an empty file behind.
  EXPECT_FALSE(std::ifstream(sandbox("depth16.tga")).good());
  CNKT_BMPImageWriter palette(eight.bm, nullptr);
  EXPECT_FALSE(palette.Write(win("eight.bmp"), -1));
  CNKT_BMPImageWriter none(nullptr, nullptr);
  EXPECT_FALSE(none.Write(win("none.bmp"), 24));
  CNKT_BMPImageWriter noFolder(good.bm, nullptr);
  EXPECT_FALSE(noFolder.Write(win("missing/x.bmp"), 24));
  // Rows are numbered from the bottom starting at 0, so 2 is past the end of a picture two rows
  // high, and row 1 is the top row, blue and white.
  EXPECT_EQ(badDepth.GetRow(2), nullptr);
  BYTE* row = badDepth.GetRow(1);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(Bytes(row, row + 6), Bytes(kTwoByTwo.begin() + 6, kTwoByTwo.end()));
  // The row is a new array that belongs to the caller.
  delete[] row;
}

TEST(NKTImageFiles, TargaReaderRefusesWhatItCannotRead) {
  Bytes good = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0};
  good.insert(good.end(), kTwoByTwo.begin(), kTwoByTwo.end());
  // Each case changes one header field of a file that is otherwise readable, so a refusal can be
  // put down to that field.
  struct { size_t at; unsigned char value; const char* what; } refused[] = {
      {2, 10, "run-length encoded"}, {1, 1, "colour map"}, {5, 1, "colour-map length"},
      {16, 16, "16 bits"},           {12, 0, "no width"},  {0, 4, "image id"},
  };
  for (auto& c : refused) {
    Bytes b = good;
    b[c.at] = c.value;
    if (c.at == 12) b[13] = 0;
    save(sandbox("bad.tga"), b);
    HBITMAP bm = CNKTTargaImageReader(win("bad.tga")).Read();
    EXPECT_EQ(bm, nullptr) << c.what;
    if (bm) DeleteObject(bm);
  }
  EXPECT_EQ(CNKTTargaImageReader(win("absent.tga")).Read(), nullptr);
  // One byte less than the 18-byte header.
  save(sandbox("short.tga"), Bytes(good.begin(), good.begin() + 17));
  EXPECT_EQ(CNKTTargaImageReader(win("short.tga")).Read(), nullptr);
}

TEST(NKTImageFiles, TargaReaderIgnoresOriginAndRefusesSizesTheFileCannotHold) {
  // 0x20 in the last header byte declares a top-left origin.
  Bytes topOrigin = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0x20};
  topOrigin.insert(topOrigin.end(), kTwoByTwo.begin(), kTwoByTwo.end());
  save(sandbox("top.tga"), topOrigin);
  Dib expected(2, 2, 24, kTwoByTwo);
  HBITMAP bm = CNKTTargaImageReader(win("top.tga")).Read();
  ASSERT_NE(bm, nullptr);
  EXPECT_EQ(dib_bytes(bm), dib_bytes(expected.bm));  // read as rows from the bottom all the same
  DeleteObject(bm);

  // Pixels the file does not hold are not made up: a cut file, and a header claiming 23000 x 23000
  // from 300 bytes, are refused before any section is made.
  save(sandbox("cut.tga"), Bytes(topOrigin.begin(), topOrigin.begin() + 18 + 4));
  EXPECT_EQ(CNKTTargaImageReader(win("cut.tga")).Read(), nullptr);
  Bytes claim = topOrigin;
  // 23000 is 89 * 256 + 216, so the low bytes become 216 and the high bytes 89, for width and
  // height alike.
  claim[12] = claim[14] = BYTE(23000 & 0xFF);
  claim[13] = claim[15] = BYTE(23000 >> 8);
  claim.resize(300);
  save(sandbox("claim.tga"), claim);
  EXPECT_EQ(CNKTTargaImageReader(win("claim.tga")).Read(), nullptr);
}

// The one bound on pictures read from files: a header within it that the file backs is read, one
// beyond it is refused however long the file.
TEST(NKTImageFiles, ReadersShareTheBoundOnPictureSizes) {
  // 16384 x 8192 is 134217728 pixels, and a single row more is already refused.
  EXPECT_TRUE(ov_image_size_allowed(16384, 8192));
  EXPECT_FALSE(ov_image_size_allowed(16384, 8193));
  EXPECT_FALSE(ov_image_size_allowed(23000, 23000));
  EXPECT_FALSE(ov_image_size_allowed(int64_t(1) << 32, 1));
  EXPECT_FALSE(ov_image_size_allowed(0, 5));
  // A BMP of 16385 x 8192 one-bit pixels: 16.8 MB of rows, all present, but past the bound.
  Dib src(2, 2, 24, kTwoByTwo);
  ASSERT_TRUE(CNKT_BMPImageWriter(src.bm, nullptr).Write(win("wide.bmp"), 24));
  Bytes bmp = load(sandbox("wide.bmp"));
  // A one-bit row takes (16385 + 31) / 32 * 4 = 2052 bytes; at 16384 pixels it takes 2048.
  const uint32_t width = 16385, height = 8192, stride = (width + 31) / 32 * 4;
  for (int i = 0; i < 4; ++i) bmp[18 + i] = BYTE(width >> (8 * i)), bmp[22 + i] = BYTE(height >> (8 * i));
  bmp[28] = 1;  // bits a pixel
  // Two colour-table entries of 4 bytes follow the headers, so the pixels start at 62. The zero
  // written at 46 is the count of colours used, which means the full table for the depth.
  const uint32_t offset = 14 + 40 + 8;
  for (int i = 0; i < 4; ++i) bmp[10 + i] = BYTE(offset >> (8 * i)), bmp[46 + i] = 0;
  // Cutting the file to 62 bytes first drops the old pixels, so that the later resize fills the
  // rows with zeros.
  bmp.resize(offset, 0);
  bmp[54 + 4] = bmp[54 + 5] = bmp[54 + 6] = 255;  // white as the second colour
  bmp.resize(offset + size_t(stride) * height, 0);
  save(sandbox("wide.bmp"), bmp);
  EXPECT_EQ(CNKT_BMPImageReader(win("wide.bmp")).Read(), nullptr);
  // One pixel less wide is within the bound and reads.
  const uint32_t narrower = 16384;
  // Height and data stay as they were, so the file is now longer than its rows need, and it must
  // still be read.
  for (int i = 0; i < 4; ++i) bmp[18 + i] = BYTE(narrower >> (8 * i));
  save(sandbox("wide.bmp"), bmp);
  HBITMAP bm = CNKT_BMPImageReader(win("wide.bmp")).Read();
  EXPECT_NE(bm, nullptr);
  if (bm) DeleteObject(bm);
}

TEST(NKTImageFiles, BmpReaderRefusesTruncatedOrForeignFiles) {
  Dib src(2, 2, 24, kTwoByTwo);
  ASSERT_TRUE(CNKT_BMPImageWriter(src.bm, nullptr).Write(win("ok.bmp"), 32));
  const Bytes ok = load(sandbox("ok.bmp"));
  HBITMAP bm = CNKT_BMPImageReader(win("ok.bmp")).Read();
  ASSERT_NE(bm, nullptr);
  BITMAP info{};
  GetObjectW(bm, sizeof info, &info);
  EXPECT_EQ(info.bmBitsPixel, 32);
  DeleteObject(bm);

  struct { Bytes bytes; const char* what; } refused[] = {
      {Bytes(ok.begin(), ok.end() - 1), "pixels cut short"},
      {Bytes(ok.begin(), ok.begin() + 30), "header cut short"},
      {Bytes{'P', '6', '\n'}, "not a bitmap"},
  };
  for (auto& c : refused) {
    save(sandbox("bad.bmp"), c.bytes);
    HBITMAP got = CNKT_BMPImageReader(win("bad.bmp")).Read();
    EXPECT_EQ(got, nullptr) << c.what;
    if (got) DeleteObject(got);
  }
  Bytes huge = ok;
  // 255 rows of 8 bytes would need 2040 bytes, and the file has 16.
  huge[22] = 0xFF;  // a height of 255 rows the file does not hold
  save(sandbox("huge.bmp"), huge);
  EXPECT_EQ(CNKT_BMPImageReader(win("huge.bmp")).Read(), nullptr);
}

TEST(NKTImageFiles, DeviceBitmapRowsComeThroughTheDC) {
  HDC screen = GetDC(nullptr);
  HBITMAP bm = CreateCompatibleBitmap(screen, 2, 2);
  ReleaseDC(nullptr, screen);
  ASSERT_NE(bm, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  // SetPixel counts y from the top, so y 1 is the row that comes first in the file.
  SetPixel(dc, 0, 1, RGB(255, 0, 0));  // bottom left
  SetPixel(dc, 1, 1, RGB(0, 255, 0));
  SetPixel(dc, 0, 0, RGB(0, 0, 255));
  SetPixel(dc, 1, 0, RGB(255, 255, 255));
  // The bitmap is taken out of this DC before the writer uses it, since a bitmap can be selected
  // into only one DC at a time.
  SelectObject(dc, old);
  DeleteDC(dc);
  ASSERT_TRUE(CNKTTargaImageWriter(bm, nullptr).Write(win("device.tga"), 24));
  DeleteObject(bm);
  const Bytes t = load(sandbox("device.tga"));
  ASSERT_EQ(t.size(), 30u);
  EXPECT_EQ(Bytes(t.begin() + 18, t.end()), kTwoByTwo);
}
