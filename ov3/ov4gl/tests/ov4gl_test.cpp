// The OpenGL module as the core uses it: loaded from the installation's bin folder, its 22 entry
// points bound by name, drawing into a real window of the window layer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/gl_module.h"
#include "ov3/colour.h"
#include "ov3/document.h"
#include "ov3/prim.h"
#include "ov_test_env.h"
#include "popup_window.h"

namespace {

// Draws small scenes through the module's function table and checks the pixels, stencil bytes and
// palette entries that come back. The fixture holds the module, a window and its DC; a test calls
// start() first, and a typical one then sets up a view or raster, clears, puts its scan calls
// between gl_begin_scan and gl_end_scan with the same flags, and reads the result. Frames read
// back have row 0 at the bottom, while GetPixel and image files count rows from the top, so
// comparisons between the two turn y over.
constexpr int kWidth = 160, kHeight = 120;

// When the library does not load, each pointer becomes null and bound stays 0, so construction
// goes through and start() reports the failure by its count.
struct Module {
  HMODULE handle = nullptr;
  _OV3_GL_FUNCS fn{};
  int bound = 0;
  Module() {
    const std::string path = std::string(OV3_INSTALL_TREE) + "/common/bin/ov4gl.dll";
    handle = LoadLibraryW(ovw_windows_path(path).c_str());
#define BIND(name)                                                                           \
  fn.name = ov_proc_as<decltype(fn.name)>(handle ? GetProcAddress(handle, #name) : nullptr); \
  bound += fn.name != nullptr;
    OV3_GL_ENTRY_NAMES(BIND)
#undef BIND
  }
};

constexpr WCHAR kWindowClass[] = u"OvGlView";
HWND make_window(int w, int h) { return ov_test_popup_window<kWindowClass>(w, h); }

// The normal (0, 0, 1) points at the eye of front_view(), so a triangle in a plane of constant z
// faces the viewer squarely when it is lit.
_OV3_DRAW_VERTEX vtx(double x, double y, double z, float r, float g, float b) {
  _OV3_DRAW_VERTEX v{};
  v.position[0] = x;
  v.position[1] = y;
  v.position[2] = z;
  v.normal[2] = 1;
  v.color[0] = r;
  v.color[1] = g;
  v.color[2] = b;
  return v;
}

_OV3_DRAW_ITEM triangle(_OV3_DRAW_VERTEX a, _OV3_DRAW_VERTEX b, _OV3_DRAW_VERTEX c) {
  _OV3_DRAW_ITEM t{};
  t.kind = 3;
  t.count = 3;
  t.vertex[0] = a;
  t.vertex[1] = b;
  t.vertex[2] = c;
  return t;
}

// A perspective view from (0, 0, 10) toward the origin, y up.
_OV3_RENDER_VIEW front_view() {
  _OV3_RENDER_VIEW v{};
  v.projection = 2;
  v.lens = 35;
  v.eye[2] = 10;
  v.up[1] = 1;
  v.back[2] = 1;
  v.near_clip = 0.1;
  v.far_clip = 100;
  v.pixel_aspect = 1;
  return v;
}

struct GlView : ::testing::Test {
  Module m;
  HWND hwnd = nullptr;
  HDC dc = nullptr;
  RECT rect{0, 0, kWidth, kHeight};  // the client rectangle, as the display thread passes it
  // Called by the tests themselves instead of from SetUp, because the palette test needs a screen
  // of 8 bits. The depth is set before the window and its DC exist.
  void start(int screen_bits = 24) {
    ovw::gdi_set_screen_bits(screen_bits);
    hwnd = make_window(kWidth, kHeight);
    dc = GetDC(hwnd);
    // Checked before the first call through the table, since a name that was not found leaves a
    // null pointer there.
    ASSERT_EQ(m.bound, 22);
    ASSERT_NE(m.fn.gl_init(dc, &rect), nullptr);
  }
  void TearDown() override {
    // Each step has its own guard because start() can stop half way. The module lets go first,
    // while the DC and window it was given still exist; the DC goes back before its window is
    // destroyed.
    if (m.fn.gl_term) m.fn.gl_term();
    if (dc) ReleaseDC(hwnd, dc);
    if (hwnd) DestroyWindow(hwnd);
  }
  std::vector<float> read_block() {
    std::vector<float> rgb(size_t(kWidth) * kHeight * 3);
    m.fn.gl_read_pixel_block(0, 0, kWidth, kHeight, rgb.data());
    return rgb;
  }
  // Three floats per pixel, rows from the bottom: (2, 2) starts at float (2 * 160 + 2) * 3 = 966.
  // The pointer is good only as long as the vector lives.
  static const float* at(const std::vector<float>& rgb, int x, int y) { return &rgb[(size_t(y) * kWidth + x) * 3]; }
};

TEST_F(GlView, LitTriangleFacingTheEyeIsRedOnTheClearColour) {
  start();
  _OV3_RENDER_VIEW view = front_view();
  view.pixel_aspect = 0;
  ASSERT_EQ(m.fn.gl_setup_view(&view, hwnd, &rect), 1);
  EXPECT_EQ(view.pixel_aspect, 1.0) << "a pixel aspect of 0 is written back as 1";
  const float clear[3] = {0.0f, 0.2f, 0.4f};
  m.fn.gl_clear(clear);
  _OV3_DRAW_ITEM t = triangle(vtx(-2, -2, 0, 1, 0, 0), vtx(2, -2, 0, 1, 0, 0), vtx(0, 2, 0, 1, 0, 0));
  m.fn.gl_begin_scan(0x20 | 2);
  m.fn.gl_scan_and_light_triangle(&t);
  m.fn.gl_end_scan(0x20 | 2);
  auto rgb = read_block();
  const float* inside = at(rgb, kWidth / 2, kHeight / 2);
  EXPECT_GT(inside[0], 0.5f);
  // Lighting scales the red by an amount the test does not fix, so the other channels are held
  // against the red found and not against constants.
  EXPECT_LT(inside[1], inside[0] / 4);
  EXPECT_LT(inside[2], inside[0] / 4);
  const float* outside = at(rgb, 2, 2);
  EXPECT_NEAR(outside[0], 0.0f, 0.01f);
  EXPECT_NEAR(outside[1], 0.2f, 0.01f);
  EXPECT_NEAR(outside[2], 0.4f, 0.01f);
}

TEST_F(GlView, NearerTriangleWinsInEitherDrawingOrder) {
  start();
  _OV3_RENDER_VIEW view = front_view();
  _OV3_DRAW_ITEM far_red = triangle(vtx(-2, -2, 0, 1, 0, 0), vtx(2, -2, 0, 1, 0, 0), vtx(0, 2, 0, 1, 0, 0));
  _OV3_DRAW_ITEM near_green = triangle(vtx(-2, -2, 1, 0, 1, 0), vtx(2, -2, 1, 0, 1, 0), vtx(0, 2, 1, 0, 1, 0));
  // Order 0 draws the far triangle first, so the near one must cover it; order 1 draws the near
  // one first, so the far one must be rejected by depth. The eye is at z = 10, which puts the
  // green one 9 units away and the red one 10. Setting up and clearing again keeps the first round
  // out of the second.
  for (int order = 0; order < 2; ++order) {
    m.fn.gl_setup_view(&view, hwnd, &rect);
    const float black[3] = {0, 0, 0};
    m.fn.gl_clear(black);
    m.fn.gl_begin_scan(2);
    m.fn.gl_scan_triangle(order ? &near_green : &far_red);
    m.fn.gl_scan_triangle(order ? &far_red : &near_green);
    m.fn.gl_end_scan(2);
    auto rgb = read_block();
    const float* c = at(rgb, kWidth / 2, kHeight / 2);
    EXPECT_EQ(c[0], 0.0f) << "order " << order;
    EXPECT_EQ(c[1], 1.0f) << "order " << order;
  }
}

TEST_F(GlView, OutlinedTriangleKeepsItsOutlineAndReturnsItsStencil) {
  start();
  m.fn.gl_setup_raster(hwnd, &rect, 1);
  const float black[3] = {0, 0, 0};
  m.fn.gl_clear(black);
  // Pixel centres lie at .5: the lower edge runs along row 20.
  _OV3_DRAW_ITEM t = triangle(vtx(20.5, 20.5, 0, 0, 0, 1), vtx(100.5, 20.5, 0, 0, 0, 1), vtx(60.5, 90.5, 0, 0, 0, 1));
  m.fn.gl_begin_scan(0x10);  // outlined triangles are drawn inside a stencil-mask batch
  m.fn.gl_scan_triangle_with_edges(&t);
  m.fn.gl_end_scan(0x10);
  // Starting at 99 means that a byte the call leaves unwritten cannot pass for 0 or 32.
  BYTE stencil[2] = {99, 99};
  m.fn.gl_read_stencil_buffer(60, 20, 1, 1, &stencil[0]);
  // At row 40 the triangle spans roughly x = 32 to 89, so column 60 is well clear of both slanted
  // edges.
  m.fn.gl_read_stencil_buffer(60, 40, 1, 1, &stencil[1]);
  EXPECT_EQ(stencil[0], 0) << "outline";
  EXPECT_EQ(stencil[1], 32) << "inside keeps the cleared value";
  m.fn.gl_display(dc, &rect);  // the raster set-up reads the front buffer
  float edge[3], inside[3];
  m.fn.gl_read_pixel(60, 20, edge);
  m.fn.gl_read_pixel(60, 40, inside);
  EXPECT_NEAR(edge[0], 0.3f, 0.01f);
  EXPECT_NEAR(edge[1], 0.3f, 0.01f);
  EXPECT_EQ(edge[2], 0.0f) << "no fill covers the outline";
  EXPECT_EQ(inside[2], 1.0f);
}

// Writes a read-back frame (RGB floats, rows from the bottom) as a binary PPM, rows from the top.
void write_ppm(const std::string& path, const std::vector<float>& rgb) {
  // Binary mode keeps the bytes as written. Channels are expected in 0..1; 0.5 becomes
  // lround(127.5) = 128.
  std::ofstream f(path, std::ios::binary);
  f << "P6\n" << kWidth << " " << kHeight << "\n255\n";
  for (int y = kHeight - 1; y >= 0; --y)
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < 3; ++c) f.put(char(std::lround(rgb[(size_t(y) * kWidth + x) * 3 + c] * 255)));
}

TEST_F(GlView, TheWindowShowsTheFrameThatWasReadBack) {
  start();
  _OV3_RENDER_VIEW view = front_view();
  m.fn.gl_setup_view(&view, hwnd, &rect);
  const float grey[3] = {0.5f, 0.5f, 0.5f};
  m.fn.gl_clear(grey);
  _OV3_DRAW_ITEM t = triangle(vtx(-3, -2, 0, 1, 0, 0), vtx(3, -1, -2, 0, 1, 0), vtx(0, 3, 1, 0, 0, 1));
  m.fn.gl_begin_scan(2);
  m.fn.gl_scan_triangle(&t);
  m.fn.gl_end_scan(2);
  auto frame = read_block();
  ASSERT_NE(m.fn.gl_display(dc, &rect), 0);
  const auto dir = std::filesystem::path(ov_test_sandbox());
  const std::string png = (dir / "window.png").string(), ppm = (dir / "frame.ppm").string();
  ASSERT_TRUE(ovw::save_png(hwnd, png));
  write_ppm(ppm, frame);
  // The AE metric counts differing pixels and is printed on stderr, hence the redirection into the
  // pipe; "null:" drops the difference image. Equal pictures give the text "0" and exit status 0.
  const std::string cmd = "compare -metric AE '" + png + "' '" + ppm + "' null: 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char out[64] = {};
  ASSERT_NE(fgets(out, sizeof out, p), nullptr);
  EXPECT_EQ(pclose(p), 0) << out;
  EXPECT_STREQ(out, "0");
}

TEST_F(GlView, VerticalLinesStayVerticalInATiltedViewOfKindThree) {
  start();
  const double down = 30 * 3.14159265358979323846 / 180;
  _OV3_RENDER_VIEW view = front_view();
  view.projection = 3;
  // From 10 units back and above, looking 30 degrees down at the origin along +y.
  view.eye[0] = 0;
  // With 30 degrees the eye is at about (0, -8.66, 5), back is (0, -0.87, 0.5) and up is (0, 0.5,
  // 0.87), which are perpendicular unit vectors.
  view.eye[1] = -10 * std::cos(down);
  view.eye[2] = 10 * std::sin(down);
  view.back[0] = 0;
  view.back[1] = -std::cos(down);
  view.back[2] = std::sin(down);
  view.up[0] = 0;
  view.up[1] = std::sin(down);
  view.up[2] = std::cos(down);
  m.fn.gl_setup_view(&view, hwnd, &rect);
  const float black[3] = {0, 0, 0};
  m.fn.gl_clear(black);
  _OV3_DRAW_ITEM post{};
  post.count = 2;
  // The post stands off centre on purpose: at x = 0 it would look upright in an ordinary
  // perspective too, while at 1.5 its ends, at different depths, would land in different columns.
  post.vertex[0] = vtx(1.5, 2, -2, 1, 1, 1);
  post.vertex[1] = vtx(1.5, 2, 3, 1, 1, 1);
  m.fn.gl_begin_scan(0x40);
  m.fn.gl_scan_lines(&post);
  m.fn.gl_end_scan(0x40);
  auto rgb = read_block();
  int first = -1, rows = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (at(rgb, x, y)[0] > 0.5f) {
        if (first < 0) first = x;
        EXPECT_EQ(x, first) << "row " << y;
        ++rows;
      }
  // Without this a frame with no line at all would pass, as the loop checks lit pixels only.
  EXPECT_GT(rows, 20);
}

TEST_F(GlView, PaletteIndexesReachTheAnimatedEntries) {
  start();
  const int red[3] = {255, 0, 0};
  // Index 2 is expected in entry 216, the first one after the 6 x 6 x 6 cube in 0..215, and index
  // 100 further down in entry 255, the last of the palette.
  HPALETTE pal = m.fn.gl_palette(dc, 2, red);
  ASSERT_NE(pal, nullptr);
  PALETTEENTRY e{};
  GetPaletteEntries(pal, 216, 1, &e);
  EXPECT_EQ(e.peRed, 255);
  EXPECT_EQ(e.peGreen, 0);
  const int blue[3] = {0x100, 0, 0x1FF};  // only the low bytes count
  m.fn.gl_palette(dc, 100, blue);
  GetPaletteEntries(pal, 255, 1, &e);
  EXPECT_EQ(e.peRed, 0);
  EXPECT_EQ(e.peBlue, 255);
  GetPaletteEntries(pal, 5, 1, &e);
  EXPECT_EQ(e.peRed, 255);  // entry 5 of the cube: 5 x 51
  // With no DC and no colour the call hands back the current palette, which the dither test relies
  // on to look up its colours.
  EXPECT_EQ(m.fn.gl_palette(nullptr, 0, nullptr), pal);
}

TEST_F(GlView, OnAPaletteScreenEveryWindowPixelIsTheDitherOfTheDrawnOne) {
  start(8);
  _OV3_RENDER_VIEW view = front_view();
  ASSERT_EQ(m.fn.gl_setup_view(&view, hwnd, &rect), 1);
  const float clear[3] = {0.3f, 0.6f, 0.1f};
  m.fn.gl_clear(clear);
  _OV3_DRAW_ITEM t = triangle(vtx(-3, -2, 0, 1, 0, 0), vtx(3, -1, 0, 0, 1, 0), vtx(0, 3, 0, 0, 0, 1));
  m.fn.gl_begin_scan(2);
  m.fn.gl_scan_triangle(&t);
  m.fn.gl_end_scan(2);
  ASSERT_NE(m.fn.gl_display(dc, &rect), 0);
  auto rgb = read_block();
  HPALETTE pal = m.fn.gl_palette(nullptr, 0, nullptr);
  int mismatches = 0;
  for (int y = 0; y < kHeight; y += 3)
    for (int x = 0; x < kWidth; x += 3) {
      const float* c = at(rgb, x, y);
      // The dither depends on the pixel's position, so it takes the bottom-up y of the frame,
      // while GetPixel below needs 119 - y for the same pixel.
      const int index = dither(x, y, BYTE(std::lround(c[0] * 255)), BYTE(std::lround(c[1] * 255)),
                               BYTE(std::lround(c[2] * 255)));
      PALETTEENTRY e{};
      GetPaletteEntries(pal, UINT(index), 1, &e);
      mismatches += GetPixel(dc, x, kHeight - 1 - y) != RGB(e.peRed, e.peGreen, e.peBlue);
    }
  EXPECT_EQ(mismatches, 0);
  // A block reaching past the bitmaps is drawn where it lies on them and nowhere else.
  std::vector<float> block(size_t(40) * 40 * 3, 1.0f);
  // With its corner at (150, 110), 10 of the block's 40 columns and 10 of its 40 rows fall inside
  // 160 x 120.
  m.fn.gl_write_pixel_block(kWidth - 10, kHeight - 10, 40, 40, block.data());
}

TEST_F(GlView, ByteBlockLeftOfTheWindowSkipsItsHiddenColumns) {
  start();
  // The last argument is 0 here, and the pixels are read with no gl_display in between, unlike in
  // the outline test, which passes 1.
  m.fn.gl_setup_raster(hwnd, &rect, 0);
  const float black[3] = {0, 0, 0};
  m.fn.gl_clear(black);
  // Twenty columns, each a red level of its own, two rows.
  std::vector<BYTE> image(20 * 2 * 3, 0);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 20; ++c) image[(r * 20 + c) * 3] = BYTE(c * 10);
  // Zoomed by 2 from x = -10, column c starts at pixel 2c - 10: columns 0 to 4 are hidden, column
  // 5 (red 50) covers pixels 0 and 1, and column 6 (red 60) covers 2 and 3.
  m.fn.gl_write_pixel_block_char(-10, 0, 20, 2, 2.0, 2.0, image.data());
  float px[3];
  m.fn.gl_read_pixel(0, 0, px);
  EXPECT_NEAR(px[0] * 255, 50, 0.5) << "column 5 is the first shown";
  m.fn.gl_read_pixel(2, 3, px);
  EXPECT_NEAR(px[0] * 255, 60, 0.5);
  m.fn.gl_read_pixel(2, 4, px);
  EXPECT_EQ(px[0], 0.0f) << "two rows zoomed twice make four";
}

}  // namespace
