// The metafile DC: what is drawn on it is kept as records that an outside converter reads, and that
// play back exactly as the same drawing made directly; a damaged picture plays nothing.
#include "gdi_canvas.h"

#include "ov_test_programs.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Pens of three styles and widths, solid, hatched and hollow brushes, a stock pen, both fill
// modes, and every figure the DC records.
void draw_scene(HDC dc) {
  // The same calls must come out on every run, because the tests compare this scene drawn directly
  // with its recording; anything varying here would break that.
  HPEN wide = CreatePen(PS_SOLID, 3, RGB(200, 0, 0));
  HPEN dashed = CreatePen(PS_DASH, 1, RGB(0, 0, 160));
  HBRUSH green = CreateSolidBrush(RGB(0, 150, 0));
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(90, 60, 0));
  // The DC's own pen and brush are kept so that they can go back at the end, leaving the four
  // objects unselected when they are deleted.
  HGDIOBJ oldPen = SelectObject(dc, wide);
  HGDIOBJ oldBrush = SelectObject(dc, green);
  Rectangle(dc, 4, 4, 30, 22);
  SelectObject(dc, dashed);
  SelectObject(dc, hatch);
  Ellipse(dc, 34, 2, 70, 30);
  const POINT star[] = {{20, 34}, {28, 58}, {8, 43}, {32, 43}, {12, 58}};
  // Under WINDING the star's centre is filled, under ALTERNATE it is not, so a fill mode lost from
  // the recording changes pixels.
  SetPolyFillMode(dc, WINDING);
  Polygon(dc, star, 5);
  SetPolyFillMode(dc, ALTERNATE);
  SelectObject(dc, wide);
  Polygon(dc, star, 5);  // the same star again, its centre left open
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  SelectObject(dc, GetStockObject(BLACK_PEN));
  Rectangle(dc, 40, 36, 66, 60);
  const POINT zigzag[] = {{2, 64}, {12, 74}, {22, 64}, {32, 74}};
  Polyline(dc, zigzag, 4);
  SelectObject(dc, wide);  // selected again: its slot is reused, not made twice
  MoveToEx(dc, 40, 66, nullptr);
  LineTo(dc, 70, 76);
  // Starts where the previous line ended, at (70, 76), so it depends on LineTo moving the current
  // position.
  LineTo(dc, 70, 66);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(wide);
  DeleteObject(dashed);
  DeleteObject(green);
  DeleteObject(hatch);
}

// Runs draw on a new metafile DC and returns the closed metafile, which the caller deletes, or
// null if no DC was made. A null file keeps the picture in memory. The description is two texts
// split by a null; the literal's own terminator supplies the final second null.
HENHMETAFILE record(LPCWSTR file, const RECT* frame, const std::function<void(HDC)>& draw) {
  std::filesystem::create_directories(std::filesystem::path(ovw_host_path(u"C:\\pictures\\x")).parent_path());
  HDC dc = CreateEnhMetaFileW(nullptr, file, frame, u"Orvista\0Test picture\0");
  if (!dc) return nullptr;
  draw(dc);
  return CloseEnhMetaFile(dc);
}

// The header starts zeroed, so a failed call gives zeros to compare and not stray memory.
ENHMETAHEADER header_of(HENHMETAFILE emf) {
  ENHMETAHEADER h{};
  GetEnhMetaFileHeader(emf, sizeof h, &h);
  return h;
}

// The rectangle of the recorded bounds, right and bottom outside it, where the picture plays 1:1.
RECT bounds_rect(HENHMETAFILE emf) {
  ENHMETAHEADER h = header_of(emf);
  return RECT{h.rclBounds.left, h.rclBounds.top, h.rclBounds.right + 1, h.rclBounds.bottom + 1};
}

// The first call, without a buffer, returns the size; the second fills a vector of just that size.
Bytes bits_of(HENHMETAFILE emf) {
  Bytes b(GetEnhMetaFileBits(emf, 0, nullptr));
  GetEnhMetaFileBits(emf, UINT(b.size()), b.data());
  return b;
}

// Copied with memcpy because a byte offset need not be aligned for a 32-bit read. The caller keeps
// at + 4 within the vector.
uint32_t get32(const Bytes& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
// Overwrites in place, so record offsets and the file's length stay as they were.
void put32(Bytes& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Offset of the n-th record of a type (n from 0), or 0.
size_t find_record(const Bytes& b, uint32_t type, int n = 0) {
  // The header's own size, at byte 4, leads to the first record after it, and each record's size
  // leads to the next. The count n drops only on a matching type, so n = 1 finds the second match.
  // Offset 0 is the header, so it cannot be mistaken for a found record.
  for (size_t at = get32(b, 4); at + 8 <= b.size(); at += get32(b, at + 4))
    if (get32(b, at) == type && n-- == 0) return at;
  return 0;
}

bool same_pixels(const Canvas& a, const Canvas& b) {
  // The sizes are compared first, which keeps memcmp inside both buffers; four bytes a pixel are
  // compared, the top byte included.
  return a.w == b.w && a.h == b.h && std::memcmp(a.px, b.px, size_t(a.w) * size_t(a.h) * 4) == 0;
}

TEST(GdiMetafileDc, PlayedPictureEqualsTheDrawingMadeDirectly) {
  Canvas direct(80, 80);
  draw_scene(direct.dc);

  HENHMETAFILE emf = record(nullptr, nullptr, draw_scene);
  ASSERT_TRUE(emf);
  ENHMETAHEADER h = header_of(emf);
  // The zigzag and the ellipse at the left and top; the wide pen one pixel past the line's ends.
  EXPECT_EQ(2, h.rclBounds.left);
  EXPECT_EQ(2, h.rclBounds.top);
  EXPECT_EQ(71, h.rclBounds.right);
  EXPECT_EQ(77, h.rclBounds.bottom);
  // Slot 0 is the metafile itself. The stock pen and brush of the scene take no slot.
  EXPECT_EQ(5u, h.nHandles) << "the metafile and four objects, the wide pen once";

  Canvas played(80, 80);
  // The target gets a pen and a fill mode that differ from what the scene leaves behind, so a
  // player that did not restore them would be noticed.
  HPEN mine = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
  SelectObject(played.dc, mine);
  SetPolyFillMode(played.dc, WINDING);
  RECT at = bounds_rect(emf);
  ASSERT_TRUE(PlayEnhMetaFile(played.dc, emf, &at));
  EXPECT_TRUE(same_pixels(direct, played)) << "direct:\n" << direct.map(RGB(200, 0, 0)) << "played:\n"
                                           << played.map(RGB(200, 0, 0));
  EXPECT_EQ(mine, GetCurrentObject(played.dc, OBJ_PEN)) << "the target keeps its own pen";
  // SetPolyFillMode returns the mode it replaces, which is the one left after playing.
  EXPECT_EQ(WINDING, SetPolyFillMode(played.dc, ALTERNATE)) << "and its fill mode";
  // Takes the pen out of the DC so that it can be deleted.
  SelectObject(played.dc, GetStockObject(BLACK_PEN));
  DeleteObject(mine);
  DeleteEnhMetaFile(emf);
}

TEST(GdiMetafileDc, PictureStretchesOntoTheRectangleThroughTheTargetsOrigin) {
  // A 20 x 10 filled box recorded; played into a 40 x 40 rectangle it covers that rectangle.
  HENHMETAFILE emf = record(nullptr, nullptr, [](HDC dc) {
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    // Right and bottom are exclusive, so the bounds are columns 10 to 29 and rows 10 to 19; played
    // below, they grow twice in width and four times in height.
    Rectangle(dc, 10, 10, 30, 20);
  });
  ASSERT_TRUE(emf);
  Canvas c(60, 60);
  SetWindowOrgEx(c.dc, -5, -5, nullptr);  // logical (0, 0) is device (5, 5)
  RECT to{0, 0, 40, 40};
  ASSERT_TRUE(PlayEnhMetaFile(c.dc, emf, &to));
  EXPECT_EQ(40 * 40, c.count(RGB(0, 0, 0)));
  EXPECT_EQ(RGB(0, 0, 0), c.at(5, 5));
  // The last covered pixel is 5 + 39 = 44 both ways; 45 is already outside.
  EXPECT_EQ(RGB(0, 0, 0), c.at(44, 44));
  EXPECT_EQ(RGB(255, 255, 255), c.at(45, 44));
  DeleteEnhMetaFile(emf);
}

TEST(GdiMetafileDc, RecordedMappingAndTheTargetsMappingBothApply) {
  // Logical units of a tenth of a pixel; a saved and restored state leaves the mapping as it was.
  HENHMETAFILE emf = record(nullptr, nullptr, [](HDC dc) {
    // Set before the extents, which MM_TEXT would ignore; 200 units then become 200 * 10 / 100 =
    // 20 pixels.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 100, 100, nullptr);
    SetViewportExtEx(dc, 10, 10, nullptr);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, 0, 0, 200, 100);  // device 0..20 x 0..10
    const int saved = SaveDC(dc);
    // If the restore were not played back, the next box would be white and 100 pixels up and to
    // the left, off the picture.
    SetWindowOrgEx(dc, 1000, 1000, nullptr);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    RestoreDC(dc, saved);
    Rectangle(dc, 300, 0, 400, 100);  // device 30..40 x 0..10, black again
  });
  ASSERT_TRUE(emf);
  EXPECT_EQ(0, header_of(emf).rclBounds.left);
  EXPECT_EQ(39, header_of(emf).rclBounds.right);
  EXPECT_EQ(9, header_of(emf).rclBounds.bottom);

  // The target doubles its logical units, as a picture fitted into a larger button is.
  Canvas c(90, 30);
  SetMapMode(c.dc, MM_ANISOTROPIC);
  SetWindowExtEx(c.dc, 40, 10, nullptr);
  SetViewportExtEx(c.dc, 80, 20, nullptr);
  // The bounds are 40 x 10 pixels, so the picture fits this rectangle one to one and only the
  // target's mapping doubles it. The boxes land on columns 0 to 39 and 60 to 79, 20 rows high,
  // with a white gap between.
  RECT to{0, 0, 40, 10};
  ASSERT_TRUE(PlayEnhMetaFile(c.dc, emf, &to));
  EXPECT_EQ(40 * 20 + 20 * 20, c.count(RGB(0, 0, 0))) << c.map(RGB(0, 0, 0));
  EXPECT_EQ(RGB(0, 0, 0), c.at(39, 19));
  EXPECT_EQ(RGB(255, 255, 255), c.at(40, 0));
  EXPECT_EQ(RGB(0, 0, 0), c.at(60, 0));
  EXPECT_EQ(RGB(0, 0, 0), c.at(79, 19));
  EXPECT_EQ(MM_ANISOTROPIC, GetMapMode(c.dc)) << "the target's mapping stays";
  DeleteEnhMetaFile(emf);
}

TEST(GdiMetafileDc, FileIsReadByTheOutsideConverter) {
  const std::u16string name = u"C:\\pictures\\scene.emf";
  const RECT frame{0, 0, 2117, 2117};  // about 80 pixels square in hundredths of a millimetre
  HENHMETAFILE emf = record(reinterpret_cast<LPCWSTR>(name.c_str()), &frame, draw_scene);
  ASSERT_TRUE(emf);
  const std::string host = ovw_host_path(name.c_str());
  std::ifstream in(host, std::ios::binary);
  const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The file has to be complete once CloseEnhMetaFile has returned, as it is read while the handle
  // is still open.
  EXPECT_EQ(bits_of(emf), file) << "the file holds the metafile's bytes";

  HENHMETAFILE loaded = GetEnhMetaFileW(reinterpret_cast<LPCWSTR>(name.c_str()));
  ASSERT_TRUE(loaded) << "the stand-in's own reader accepts it";
  ENHMETAHEADER h = header_of(loaded);
  // The frame passed in is stored as given, not worked out from the bounds.
  EXPECT_EQ(2117, h.rclFrame.right);
  EXPECT_EQ(22u, h.nDescription) << "two texts with their nulls and the final null";
  // offDescription counts bytes from the start of the file. The string stops at the first null, so
  // only the first text is compared.
  EXPECT_EQ(std::u16string(u"Orvista"), std::u16string(reinterpret_cast<const char16_t*>(file.data() + h.offDescription)));

  const std::string svg = host + ".svg";
  int status = -1;
  // The program's output is kept for the failure message; its exit code arrives in status.
  const std::string said = ov_test_exec({"emf2svg-conv", "-i", host, "-o", svg}, &status);
  ASSERT_EQ(0, status) << said;
  // The comma runs xmllint first, drops its output and then yields the status it has just set.
  ASSERT_EQ(0, (ov_test_exec({"xmllint", "--noout", svg}, &status), status)) << "well-formed SVG";
  std::ifstream s(svg);
  const std::string text{std::istreambuf_iterator<char>(s), std::istreambuf_iterator<char>()};
  auto count = [&](const std::string& what) {
    int n = 0;
    // Moves on one character after each hit, so overlapping matches would count too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(2, count("<rect ")) << text;
  // Centre and radii of the box (34, 2) to (70, 30): (34 + 70) / 2 = 52 and (70 - 34) / 2 = 18
  // across, 16 and 14 down.
  EXPECT_EQ(1, count("<ellipse cx=\"52.0000\" cy=\"16.0000\" rx=\"18.0000\" ry=\"14.0000\"")) << text;
  EXPECT_EQ(2, count("M 20.0000,34.0000 L 28.0000,58.0000 L 8.0000,43.0000 L 32.0000,43.0000 L 12.0000,58.0000 Z"))
      << "both stars, closed: " << text;
  EXPECT_EQ(1, count("M 2.0000,64.0000 L 12.0000,74.0000 L 22.0000,64.0000 L 32.0000,74.0000 ")) << "the open zigzag";
  EXPECT_EQ(1, count("M 40.0000,66.0000 L 70.0000,76.0000 ")) << "the line from the moved-to point";
  // Only the first box uses the green brush; 150 is 0x96.
  EXPECT_EQ(1, count("fill=\"#009600\"")) << "the solid brush";
  EXPECT_EQ(4, count("stroke=\"#C80000\"")) << "the wide pen on the box, the second star and two lines";
  DeleteEnhMetaFile(loaded);
  DeleteEnhMetaFile(emf);
}

TEST(GdiMetafileDc, RecordsThatDoNotFitPlayNothing) {
  HENHMETAFILE good = record(nullptr, nullptr, draw_scene);
  ASSERT_TRUE(good);
  const Bytes clean = bits_of(good);
  const RECT at = bounds_rect(good);
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
  };
  // Each case changes one field and leaves the record sizes alone, so the file still loads and the
  // player has to notice. The zigzag holds 4 points, so 5 is one too many. 0x20000000 points of 8
  // bytes are 2^32 bytes, which is 0 in 32-bit arithmetic. A line record is 16 bytes where a
  // rectangle needs 24. With 5 handles the last slot is 4.
  const Case cases[] = {
      {"polyline with more points than it holds", [](Bytes& b) { put32(b, find_record(b, EMR_POLYLINE) + 24, 5); }},
      {"polygon count near the top of the range",
       [](Bytes& b) { put32(b, find_record(b, EMR_POLYGON) + 24, 0x20000000u); }},
      {"line end too short for a rectangle", [](Bytes& b) { put32(b, find_record(b, EMR_LINETO), EMR_RECTANGLE); }},
      {"selection of a slot past the handle count", [](Bytes& b) { put32(b, find_record(b, EMR_SELECTOBJECT) + 8, 5); }},
      {"pen made in slot 0, the metafile's own", [](Bytes& b) { put32(b, find_record(b, EMR_CREATEPEN) + 8, 0); }},
      {"no reference device", [](Bytes& b) { put32(b, offsetof(ENHMETAHEADER, szlMillimeters), 0); }},
  };
  const std::u16string name = u"C:\\pictures\\damaged.emf";
  for (const Case& c : cases) {
    // A fresh copy each time, so damage from one case does not reach the next.
    Bytes b = clean;
    c.damage(b);
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the file is opened below.
    std::ofstream(ovw_host_path(name.c_str()), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    HENHMETAFILE emf = GetEnhMetaFileW(reinterpret_cast<LPCWSTR>(name.c_str()));
    ASSERT_TRUE(emf) << c.what << ": the file's structure is whole";
    Canvas canvas(80, 80);
    // Cleared so that the code checked afterwards comes from this call.
    SetLastError(0);
    EXPECT_FALSE(PlayEnhMetaFile(canvas.dc, emf, &at)) << c.what;
    EXPECT_EQ(DWORD(ERROR_INVALID_DATA), GetLastError()) << c.what;
    // Boxes and an ellipse precede the damaged polyline, so a blank canvas shows that the records
    // are checked before the first one is drawn.
    EXPECT_EQ(80 * 80, canvas.count(RGB(255, 255, 255))) << c.what << ": nothing drawn";
    DeleteEnhMetaFile(emf);
  }
  DeleteEnhMetaFile(good);
}

TEST(GdiMetafileDc, DcEndsWithItsMetafile) {
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(dc);
  HBITMAP pattern = CreateBitmap(8, 8, 1, 1, nullptr);
  HBRUSH patterned = CreatePatternBrush(pattern);
  // A refused selection returns null and takes no slot, which is why the closed metafile counts
  // one handle.
  EXPECT_EQ(nullptr, SelectObject(dc, patterned)) << "a pattern is not recorded, so it is refused";
  EXPECT_EQ(nullptr, SelectObject(dc, pattern));
  HENHMETAFILE empty = CloseEnhMetaFile(dc);
  ASSERT_TRUE(empty);
  // Closing ends the DC, so the old value is refused both here and by GetCurrentObject.
  EXPECT_EQ(nullptr, CloseEnhMetaFile(dc)) << "closed once";
  EXPECT_EQ(nullptr, GetCurrentObject(dc, OBJ_PEN)) << "the DC is gone";
  ENHMETAHEADER h = header_of(empty);
  EXPECT_EQ(2u, h.nRecords) << "header and end";
  EXPECT_EQ(1u, h.nHandles);
  Canvas c(10, 10);
  RECT r{0, 0, 10, 10};
  EXPECT_TRUE(PlayEnhMetaFile(c.dc, empty, &r)) << "an empty picture plays, drawing nothing";
  EXPECT_EQ(100, c.count(RGB(255, 255, 255)));
  EXPECT_EQ(nullptr, CloseEnhMetaFile(c.dc)) << "an ordinary DC is no metafile";
  // The target rectangle is required, even for a picture that draws nothing.
  EXPECT_FALSE(PlayEnhMetaFile(c.dc, empty, nullptr));
  DeleteObject(patterned);
  DeleteObject(pattern);
  DeleteEnhMetaFile(empty);
}

}  // namespace
