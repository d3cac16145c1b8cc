/*
 * Draws into small bitmaps through memory DCs, then compares the pixels read back with the bytes a
 * DIB should hold, or with colours worked out by hand. The tests cover DIB sections, block
 * transfers and stretches, the life of selected bitmaps, and copies between DIB rows and device
 * bitmaps. Two rules run through them: rows are padded to a multiple of four bytes, and a positive
 * height stores the bottom row first. Bitmaps and brushes are selected out of their DC before they
 * are deleted, since a selected object is still in use.
 */
#include "gdi_canvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

struct DibCase {
  const char* name;
  WORD bpp;
  DWORD compression;
  // In the order red, green, blue; copied behind the header only for BI_BITFIELDS.
  DWORD masks[3];
  bool topDown;
  // Five pixels rounded up to a multiple of four bytes: 5 becomes 8 at 8 bits, 10 becomes 12 at
  // 16, 15 becomes 16 at 24, and 20 stays 20 at 32.
  int stride;                     // for a width of 5
  // Bytes in memory order, low byte first: 555 red is 0x7C00 and so stored as 00 7C. At 8 bits the
  // byte is an index into the colour table.
  std::vector<uint8_t> red, blue; // how the pixel is stored
};

// An 8-bit DIB gets this table: 0 white, 1 red, 2 blue, 3 green, 4 black.
struct Info8 {
  BITMAPINFOHEADER h;
  // Lies directly behind the header, where GDI looks for either the three channel masks or the
  // colour table, with room for all 256 entries.
  DWORD extra[256];
};

// A plain (BI_RGB) description of a DIB: negative heights run top-down.
BITMAPINFO dib_info(LONG width, LONG height, WORD bit_count) {
  // Zeroing the structure also sets biCompression to BI_RGB, which is 0.
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = bit_count;
  return bi;
}

TEST(GdiDibSection, EveryDepthAndOrientationPlacesPixelsInPaddedRows) {
  const std::vector<DibCase> cases = {
      {"8 bottom-up", 8, BI_RGB, {}, false, 8, {1}, {2}},
      {"8 top-down", 8, BI_RGB, {}, true, 8, {1}, {2}},
      {"16 555", 16, BI_RGB, {}, false, 12, {0x00, 0x7C}, {0x1F, 0x00}},
      {"16 565 top-down", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, true, 12, {0x00, 0xF8}, {0x1F, 0x00}},
      {"24 bottom-up", 24, BI_RGB, {}, false, 16, {0, 0, 0xFF}, {0xFF, 0, 0}},
      {"24 top-down", 24, BI_RGB, {}, true, 16, {0, 0, 0xFF}, {0xFF, 0, 0}},
      {"32 bottom-up", 32, BI_RGB, {}, false, 20, {0, 0, 0xFF, 0}, {0xFF, 0, 0, 0}},
      {"32 top-down", 32, BI_RGB, {}, true, 20, {0, 0, 0xFF, 0}, {0xFF, 0, 0, 0}},
  };
  const int W = 5, H = 3;
  for (const DibCase& c : cases) {
    SCOPED_TRACE(c.name);
    Info8 info{};
    info.h.biSize = sizeof(BITMAPINFOHEADER);
    info.h.biWidth = W;
    info.h.biHeight = c.topDown ? -H : H;
    info.h.biPlanes = 1;
    info.h.biBitCount = c.bpp;
    info.h.biCompression = c.compression;
    if (c.compression == BI_BITFIELDS) std::memcpy(info.extra, c.masks, sizeof c.masks);
    if (c.bpp == 8) {
      // RGBQUAD runs blue, green, red, so {0, 0, 255, 0} is red.
      const RGBQUAD table[5] = {{255, 255, 255, 0}, {0, 0, 255, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 0, 0}};
      std::memcpy(info.extra, table, sizeof table);
      // A count of 0 would mean a full table of 256 entries.
      info.h.biClrUsed = 5;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    void* raw = nullptr;
    HBITMAP bm = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &raw, nullptr, 0);
    ASSERT_TRUE(bm);
    ASSERT_TRUE(raw);
    auto* bits = static_cast<uint8_t*>(raw);
    DIBSECTION ds{};
    // Asking with the size of DIBSECTION rather than BITMAP returns the whole description, and the
    // result is the number of bytes filled in.
    ASSERT_EQ(GetObjectW(bm, sizeof ds, &ds), int(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmWidthBytes, c.stride);
    EXPECT_EQ(ds.dsBm.bmBits, raw);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, c.bpp);
    HGDIOBJ old = SelectObject(dc, bm);

    // Row 0 of a bottom-up DIB is the bottom of the picture.
    auto rowOf = [&](int y) { return bits + (c.topDown ? y : H - 1 - y) * c.stride; };
    const int bytes = c.bpp / 8;
    // The last pixel of the top row. At 24 bits bottom-up that row is stored third, at byte 32,
    // and the pixel takes bytes 44 to 46.
    SetPixel(dc, 4, 0, RGB(255, 0, 0));
    SetPixel(dc, 0, 2, RGB(0, 0, 255));
    EXPECT_EQ(std::vector<uint8_t>(rowOf(0) + 4 * bytes, rowOf(0) + 5 * bytes), c.red);
    EXPECT_EQ(std::vector<uint8_t>(rowOf(2), rowOf(2) + bytes), c.blue);
    EXPECT_EQ(GetPixel(dc, 4, 0), RGB(255, 0, 0));

    // Pixels written straight into the bits are what the DC shows.
    std::memcpy(rowOf(1) + bytes, c.blue.data(), size_t(bytes));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 255));

    // Filling the whole DC leaves the row padding alone.
    RECT all{0, 0, W, H};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // At 8 bits black is stored as index 4, so a fill running past the fifth pixel would show in
    // bytes 5 to 7. At 32 bits there is no padding and the inner loop does not run.
    for (int y = 0; y < H; ++y)
      for (int b = W * bytes; b < c.stride; ++b) EXPECT_EQ(bits[y * c.stride + b], 0) << "row " << y;
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0, 0, 0));

    // The bits stay where they are for the bitmap's whole life.
    HBITMAP other = CreateCompatibleBitmap(dc, 8, 8);
    // Selecting another bitmap and coming back must not move the bits, because callers keep the
    // raw pointer.
    SelectObject(dc, other);
    SelectObject(dc, bm);
    GetObjectW(bm, sizeof ds, &ds);
    EXPECT_EQ(ds.dsBm.bmBits, raw);
    SelectObject(dc, old);
    DeleteObject(other);
    EXPECT_TRUE(DeleteObject(bm));
    DeleteDC(dc);
  }
}

TEST(GdiDibSection, RejectsDescriptionsItCannotHonour) {
  BITMAPINFO bi = dib_info(4, 4, 24);
  // Starts as a non-null dummy, so that finding null afterwards proves the failed call cleared it;
  // it is set again after each case.
  void* bits = reinterpret_cast<void*>(1);
  struct Bad { const char* what; std::function<void(BITMAPINFO&)> change; };
  const Bad bad[] = {
      {"zero width", [](BITMAPINFO& b) { b.bmiHeader.biWidth = 0; }},
      {"zero height", [](BITMAPINFO& b) { b.bmiHeader.biHeight = 0; }},
      {"4 bits", [](BITMAPINFO& b) { b.bmiHeader.biBitCount = 4; }},
      {"run-length", [](BITMAPINFO& b) { b.bmiHeader.biBitCount = 8; b.bmiHeader.biCompression = BI_RLE8; }},
      {"huge", [](BITMAPINFO& b) { b.bmiHeader.biWidth = 100000; b.bmiHeader.biHeight = 100000; }},
  };
  for (const Bad& b : bad) {
    // Each case spoils a fresh copy of a valid description, so one fault at a time is tested. The
    // huge one would need 300000 bytes a row, 30 billion in all, more than 32 bits can count.
    BITMAPINFO x = bi;
    b.change(x);
    EXPECT_EQ(CreateDIBSection(nullptr, &x, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr) << b.what;
    EXPECT_EQ(bits, nullptr) << b.what;
    bits = reinterpret_cast<void*>(1);
  }
  EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, reinterpret_cast<HANDLE>(8), 0), nullptr)
      << "sections over file mappings";
}

TEST(GdiBitBlt, RasterOperationsCombineSourcePatternAndDestination) {
  // The channels mix set and clear bits so that the operations give different results: SRCPAINT
  // yields E5, 7A, FF and SRCAND yields 80, 10, 00 for red, green, blue.
  const COLORREF S = RGB(0xC0, 0x30, 0x0F), D = RGB(0xA5, 0x5A, 0xF0), P = RGB(0x3C, 0x99, 0x66);
  // The function takes pattern, source and destination in that order and works bit by bit, so the
  // channel order inside a COLORREF does not matter.
  struct Op { const char* name; DWORD rop; std::function<uint32_t(uint32_t, uint32_t, uint32_t)> f; };
  const Op ops[] = {
      {"SRCCOPY", SRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return s; }},
      {"SRCPAINT", SRCPAINT, [](uint32_t, uint32_t s, uint32_t d) { return s | d; }},
      {"SRCAND", SRCAND, [](uint32_t, uint32_t s, uint32_t d) { return s & d; }},
      {"SRCINVERT", SRCINVERT, [](uint32_t, uint32_t s, uint32_t d) { return s ^ d; }},
      {"PATCOPY", PATCOPY, [](uint32_t p, uint32_t, uint32_t) { return p; }},
      {"BLACKNESS", BLACKNESS, [](uint32_t, uint32_t, uint32_t) { return 0u; }},
      {"WHITENESS", WHITENESS, [](uint32_t, uint32_t, uint32_t) { return 0xFFFFFFu; }},
      {"DSTINVERT", DSTINVERT, [](uint32_t, uint32_t, uint32_t d) { return ~d; }},
      {"MERGECOPY", MERGECOPY, [](uint32_t p, uint32_t s, uint32_t) { return p & s; }},
  };
  for (const Op& op : ops) {
    Canvas src(4, 4, S), dst(6, 6, D);
    HBRUSH brush = CreateSolidBrush(P);
    HGDIOBJ oldBrush = SelectObject(dst.dc, brush);
    ASSERT_TRUE(BitBlt(dst.dc, 1, 1, 4, 4, src.dc, 0, 0, op.rop)) << op.name;
    // The mask drops the top byte, which is no colour and which the ~ of DSTINVERT would set.
    COLORREF want = op.f(P, S, D) & 0xFFFFFF;
    // The block covers pixels 1 to 4 both ways, so (4, 4) is its last pixel while 0 and 5 lie just
    // outside.
    EXPECT_EQ(dst.at(2, 2), want) << op.name;
    EXPECT_EQ(dst.at(4, 4), want) << op.name;
    EXPECT_EQ(dst.at(0, 0), D) << op.name << ": outside the block";
    EXPECT_EQ(dst.at(5, 5), D) << op.name << ": outside the block";
    SelectObject(dst.dc, oldBrush);
    DeleteObject(brush);
  }
}

TEST(GdiBitBlt, OverlappingCopyWithinOneSurfaceReadsTheOriginal) {
  Canvas c(6, 1);
  for (int x = 0; x < 6; ++x) SetPixel(c.dc, x, 0, RGB(x * 40, 0, 0));
  // Source and destination overlap by four pixels. Copying from left to right in place would smear
  // pixel 0 along the whole row.
  BitBlt(c.dc, 1, 0, 5, 1, c.dc, 0, 0, SRCCOPY);
  for (int x = 1; x < 6; ++x) EXPECT_EQ(c.at(x, 0), RGB((x - 1) * 40, 0, 0)) << x;
}

TEST(GdiStretchBlt, ScalesMirrorsAndShrinksByTheStretchMode) {
  Canvas src(2, 2), dst(4, 4);
  const COLORREF q[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(0, 0, 0)};
  SetPixel(src.dc, 0, 0, q[0]);
  SetPixel(src.dc, 1, 0, q[1]);
  SetPixel(src.dc, 0, 1, q[2]);
  SetPixel(src.dc, 1, 1, q[3]);
  ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
  // Each source pixel becomes a 2 x 2 block: (3, 1) gives index 0 * 2 + 1, the green one.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.at(x, y), q[(y / 2) * 2 + x / 2]) << x << "," << y;
  // A negative destination width mirrors left and right.
  ASSERT_TRUE(StretchBlt(dst.dc, 3, 0, -4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
  // The left edge now shows the source's right column, while top and bottom stay as they were.
  EXPECT_EQ(dst.at(0, 0), q[1]);
  EXPECT_EQ(dst.at(3, 3), q[2]);

  // Two pixels, black and white, into one.
  Canvas bw(2, 1), one(1, 1);
  // Only the left pixel is set; the right one keeps the white the canvas starts with.
  SetPixel(bw.dc, 0, 0, RGB(0, 0, 0));
  struct Mode { int mode; COLORREF want; };
  // BLACKONWHITE combines the merged pixels with AND, so black wins; WHITEONBLACK uses OR, so
  // white wins; HALFTONE averages 0 and 255 to 127.5, here rounded up to 128.
  for (Mode m : {Mode{BLACKONWHITE, RGB(0, 0, 0)}, Mode{WHITEONBLACK, RGB(255, 255, 255)}, Mode{HALFTONE, RGB(128, 128, 128)}}) {
    SetStretchBltMode(one.dc, m.mode);
    StretchBlt(one.dc, 0, 0, 1, 1, bw.dc, 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(one.at(0, 0), m.want) << "mode " << m.mode;
  }
}

TEST(GdiBitmaps, SelectionDeletionAndSavedStates) {
  HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
  // A fresh memory DC holds a monochrome bitmap, so bitmaps made compatible with it are monochrome.
  HBITMAP mono = CreateCompatibleBitmap(a, 8, 8);
  BITMAP info{};
  ASSERT_EQ(GetObjectW(mono, sizeof info, &info), int(sizeof info));
  EXPECT_EQ(info.bmBitsPixel, 1);
  // The depth is given outright, since a bitmap compatible with this DC would be monochrome.
  HBITMAP bm = CreateBitmap(4, 4, 1, 32, nullptr);
  HGDIOBJ oldA = SelectObject(a, bm);
  EXPECT_TRUE(oldA);
  EXPECT_EQ(SelectObject(b, bm), nullptr) << "a bitmap is in one DC at a time";
  EXPECT_FALSE(DeleteObject(bm)) << "still selected";
  EXPECT_EQ(GetCurrentObject(a, OBJ_BITMAP), bm);

  int level = SaveDC(a);
  EXPECT_EQ(level, 1);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
  HGDIOBJ oldPen = SelectObject(a, pen);
  // Takes bm out of the DC after the save, so RestoreDC has to select it again and not merely
  // leave it there.
  SelectObject(a, oldA);
  SetBkColor(a, RGB(9, 9, 9));
  EXPECT_TRUE(RestoreDC(a, -1));
  EXPECT_EQ(GetCurrentObject(a, OBJ_BITMAP), bm);
  EXPECT_EQ(GetCurrentObject(a, OBJ_PEN), oldPen);
  EXPECT_EQ(GetBkColor(a), RGB(255, 255, 255));
  EXPECT_FALSE(RestoreDC(a, -1)) << "nothing saved any more";

  SelectObject(a, oldA);
  EXPECT_TRUE(DeleteObject(bm));
  EXPECT_FALSE(DeleteObject(bm)) << "stale handle";
  // The restore put the old pen back, so this one is no longer selected.
  DeleteObject(pen);
  DeleteObject(mono);
  EXPECT_TRUE(DeleteDC(a));
  EXPECT_FALSE(DeleteDC(a));
  EXPECT_EQ(GetPixel(a, 0, 0), CLR_INVALID);
  DeleteDC(b);
}

TEST(GdiDIBits, RoundTripThroughADeviceBitmapKeepsRowsInPlace) {
  HDC screen = CreateCompatibleDC(nullptr);
  Canvas ref(3, 2);
  HBITMAP bm = CreateCompatibleBitmap(ref.dc, 3, 2);  // the DIB section's format: 32 bits
  // Bottom-up 24-bit rows: row 0 (the bottom) red, row 1 (the top) blue.
  BITMAPINFO bi = dib_info(3, 2, 24);
  // Three pixels of three bytes make 9, padded to 12. Within a pixel the order is blue, green,
  // red, hence offset 2 for red and 0 for blue.
  uint8_t rows[2][12] = {};
  for (int x = 0; x < 3; ++x) { rows[0][3 * x + 2] = 255; rows[1][3 * x] = 255; }
  // The bitmap is in no DC during this call or the GetDIBits calls below, as both functions
  // require.
  EXPECT_EQ(SetDIBits(screen, bm, 0, 2, rows, &bi, DIB_RGB_COLORS), 2);
  HGDIOBJ old = SelectObject(screen, bm);
  EXPECT_EQ(GetPixel(screen, 1, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(screen, 1, 1), RGB(255, 0, 0));
  SetPixel(screen, 2, 1, RGB(0, 255, 0));
  SelectObject(screen, old);

  BITMAPINFO q{};
  q.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  // With no buffer and a bit count of 0, the call only fills in the header from the bitmap.
  ASSERT_EQ(GetDIBits(screen, bm, 0, 2, nullptr, &q, DIB_RGB_COLORS), 2);
  EXPECT_EQ(q.bmiHeader.biWidth, 3);
  EXPECT_EQ(q.bmiHeader.biHeight, 2);
  uint8_t back[2][12] = {};
  // A filler other than 0 shows that the padding bytes are written, not just left alone.
  memset(back, 0x77, sizeof back);
  ASSERT_EQ(GetDIBits(screen, bm, 0, 2, back, &bi, DIB_RGB_COLORS), 2);
  EXPECT_EQ(back[0][2], 255);                       // bottom row red
  EXPECT_EQ(back[1][0], 255);                       // top row blue
  // The third pixel starts at byte 6 and its green is the next one.
  EXPECT_EQ(back[0][7], 255) << "green at (2, 1)";  // bottom row, third pixel
  EXPECT_EQ(back[0][9], 0) << "padding is cleared";
  DeleteObject(bm);

  // A device bitmap made from DIB rows in one step.
  HBITMAP made = CreateDIBitmap(ref.dc, &bi.bmiHeader, CBM_INIT, rows, &bi, DIB_RGB_COLORS);
  ASSERT_TRUE(made);
  old = SelectObject(screen, made);
  EXPECT_EQ(GetPixel(screen, 0, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(screen, 0, 0), RGB(0, 0, 255));
  SelectObject(screen, old);
  DeleteObject(made);
  DeleteDC(screen);
}

TEST(GdiDIBits, DrawingFromABottomUpDibCountsSourceRowsFromTheBottom) {
  // A 2 x 4 bottom-up DIB whose scans 0..3 (bottom to top) have red levels 10, 20, 30, 40.
  BITMAPINFO bi = dib_info(2, 4, 32);
  uint32_t bits[4][2];
  // A 32-bit pixel reads as 0x00RRGGBB, so red sits 16 bits up.
  for (int s = 0; s < 4; ++s) bits[s][0] = bits[s][1] = uint32_t((s + 1) * 10) << 16;
  Canvas c(2, 4);
  // Source rectangle: scans 1 and 2, drawn with scan 2 on top.
  EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 2, 2, 0, 1, 2, 2, bits, &bi, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(c.at(0, 0), RGB(30, 0, 0));
  EXPECT_EQ(c.at(0, 1), RGB(20, 0, 0));
  EXPECT_EQ(c.at(0, 2), RGB(255, 255, 255));
  // The same through SetDIBitsToDevice, given only scans 1..3 of the DIB.
  Canvas d(2, 4);
  // The pointer starts at scan 1, matching the start scan of 1 and the count of 3. Scan 3 lands on
  // top with 40 and scan 1 on the third row with 20; the fourth row is outside the height and
  // stays white.
  EXPECT_EQ(SetDIBitsToDevice(d.dc, 0, 0, 2, 3, 0, 1, 1, 3, bits[1], &bi, DIB_RGB_COLORS), 3);
  EXPECT_EQ(d.at(1, 0), RGB(40, 0, 0));
  EXPECT_EQ(d.at(1, 2), RGB(20, 0, 0));
  EXPECT_EQ(d.at(1, 3), RGB(255, 255, 255));
}

}  // namespace

// Reading a 32-bit section's rows at its own depth gives the bytes as stored: the fourth byte (an
// owner's alpha) included. Converting to 24 bits drops it, as it must.
TEST(GdiBitmaps, GetDIBitsKeepsTheFourthByteOfThirtyTwoBitPixels) {
  BITMAPINFO bi = dib_info(2, 2, 32);
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP section = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_TRUE(section && bits);
  // Every pixel has a different fourth byte, so a value cleared or forced to 0xFF would be
  // noticed.
  const uint8_t stored[16] = {1, 2, 3, 0x80, 4, 5, 6, 0xFF, 7, 8, 9, 0x10, 10, 11, 12, 0};
  std::memcpy(bits, stored, sizeof stored);
  uint8_t back[16];
  std::memset(back, 0x77, sizeof back);
  ASSERT_EQ(GetDIBits(dc, section, 0, 2, back, &bi, DIB_RGB_COLORS), 2);
  EXPECT_EQ(0, std::memcmp(back, stored, sizeof stored));
  BITMAPINFO rgb = bi;
  rgb.bmiHeader.biBitCount = 24;
  // Two pixels take 6 bytes at 24 bits, padded to 8 a row.
  uint8_t colour[2][8];
  ASSERT_EQ(GetDIBits(dc, section, 0, 2, colour, &rgb, DIB_RGB_COLORS), 2);
  EXPECT_EQ(colour[0][3], 4);  // the second pixel follows the first's three bytes
  EXPECT_EQ(colour[1][5], 12);
  DeleteObject(section);
  DeleteDC(dc);
}
