// Radiance pictures: the bytes the writer lays down, pictures read back from the writer, from an
// older run-length form and by OpenImageIO, and damaged files that must never be written past.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ov3/image_buffer.h"
#include "ov3/radiance.h"
#include "image/gamma.h"
#include "lit_scene.h"
#include "ov_test_files.h"
#include "win32/paths.h"
#include "outside_tools.h"

namespace {

using ov_test::sandbox;
using ov_test::load;
using ov_test::save;

using Bytes = std::vector<BYTE>;

struct BufferFree {
  void operator()(_OV3_IMAGE_BUFFER* b) const { ov_destroy_image_buffer(b); }
};
using BufferPtr = std::unique_ptr<_OV3_IMAGE_BUFFER, BufferFree>;

const char kHeader[] = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n";

std::u16string win(const std::string& host) { return ovw_windows_path(host); }

Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A packed buffer whose every row is sampled, pixel (x, y) holding colour(x, y) as surface light.
template <class Colour>
BufferPtr make_image(int width, int height, Colour colour) {
  BufferPtr image(ov_new_image_buffer(width, height, OV3_IMAGE_PACKED));
  for (int y = 0; y < height; ++y) {
    *ov_image_buffer_signature(image.get(), y) = OV3_ROW_FULL;
    for (int x = 0; x < width; ++x) {
      _OV3_PIXEL_COMPONENTS c{};
      colour(x, y, c.surface);
      ov_pack_internal_pixel(image.get(), &c, ov_image_buffer_pixel(image.get(), x, y));
    }
  }
  return image;
}

void colour_at(_OV3_IMAGE_BUFFER* image, int x, int y, float* rgb) {
  _OV3_PIXEL_COMPONENTS c{};
  ov_unpack_internal_pixel(image, ov_image_buffer_pixel_ex(image, x, y, nullptr), &c, 1);
  for (int i = 0; i < 3; ++i) rgb[i] = c.surface[i] + c.background[i];
}

// A picture with runs, literals, short runs and values far above 1.
void hdr_colour(int x, int y, float* rgb) {
  const bool flat = (x / 5 + y) % 3 == 0;
  rgb[0] = flat ? 2.5f : 0.01f * float(x * x + y);
  rgb[1] = flat ? 2.5f : float(std::pow(1.3, (x + 2 * y) % 40)) * 0.05f;
  rgb[2] = float((x * 7 + y * 13) % 11) / 4.0f;
}

// The file's bytes after the header and the resolution line.
Bytes body(const Bytes& file) {
  const std::string text(file.begin(), file.end());
  const size_t blank = text.find("\n\n");
  const size_t resolution_end = text.find('\n', blank + 2);
  return Bytes(file.begin() + std::ptrdiff_t(resolution_end + 1), file.end());
}

// The packed pixel data of every image row, signatures included.
Bytes rows_of(const _OV3_IMAGE_BUFFER* image) {
  return Bytes(image->pixels, image->pixels + size_t(image->row_stride) * size_t(image->height));
}

}  // namespace

TEST(RadiancePicture, WrittenBytes) {
  struct Case {
    const char* name;
    int kind;
    int width;
    std::vector<float> pixels;  // rgb of each pixel of the one row
    std::string resolution;
    Bytes scanline;
  };
  ASSERT_EQ(1, ov_build_gamma_tables());
  const std::vector<float> white(30, 1.0f);
  const Case cases[] = {
      // Display pixels of 255 are white, (1, 1, 1) exactly.
      {"short scanlines are flat", OV3_IMAGE_DISPLAY, 2, {1, 1, 1, 0, 0, 0}, "-Y 1 +X 2\n",
       {127, 127, 127, 129, 0, 0, 0, 0}},
      {"ten equal pixels are one run a component", OV3_IMAGE_DISPLAY, 10, white, "-Y 1 +X 10\n",
       {2, 2, 0, 10, 138, 127, 138, 127, 138, 127, 138, 129}},
      // A packed pixel keeps (1, 0.5, 0.25) as the middle of its mantissa steps, a shade above.
      {"packed light", OV3_IMAGE_PACKED, 1, {1, 0.5f, 0.25f}, "-Y 1 +X 1\n", {128, 64, 32, 129}},
      {"packed light above one", OV3_IMAGE_PACKED, 1, {20, 0, 3}, "-Y 1 +X 1\n", {160, 0, 24, 133}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Through the image buffer's own packing, so the colours are those a rendering stores.
    BufferPtr image(ov_new_image_buffer(c.width, 1, c.kind));
    *ov_image_buffer_signature(image.get(), 0) = OV3_ROW_FULL;
    for (int x = 0; x < c.width; ++x) {
      _OV3_PIXEL_COMPONENTS px{};
      for (int i = 0; i < 3; ++i) px.surface[i] = px.display[i] = c.pixels[size_t(x * 3 + i)];
      ov_pack_internal_pixel(image.get(), &px, ov_image_buffer_pixel(image.get(), x, 0));
    }
    const std::string path = sandbox("bytes.hdr");
    ASSERT_EQ(1, ov_write_radiance_file(win(path).c_str(), image.get()));
    const Bytes file = load(path), head = text_bytes(kHeader + c.resolution);
    ASSERT_GE(file.size(), head.size());
    EXPECT_EQ(head, Bytes(file.begin(), file.begin() + std::ptrdiff_t(head.size())));
    std::vector<int> scanline(file.begin() + std::ptrdiff_t(head.size()), file.end());
    EXPECT_EQ(std::vector<int>(c.scanline.begin(), c.scanline.end()), scanline);
  }
}

TEST(RadiancePicture, ReadsBackWhatItWroteTopRowLast) {
  // 37 pixels a row are run-length encoded, 5 are flat.
  for (int width : {37, 5}) {
    SCOPED_TRACE(width);
    const int height = 6;
    BufferPtr image = make_image(width, height, hdr_colour);
    // Background light is written too, summed with the surface light.
    _OV3_PIXEL_COMPONENTS sky{};
    sky.background[0] = sky.background[1] = sky.background[2] = 0.75f;
    ov_pack_internal_pixel(image.get(), &sky, ov_image_buffer_pixel(image.get(), 0, 0));
    const std::string path = sandbox("round.hdr");
    ASSERT_EQ(1, ov_write_radiance_file(win(path).c_str(), image.get()));

    _OV3_IMAGE_BUFFER* back = ov_new_image_buffer(3, 3, OV3_IMAGE_DISPLAY);
    BufferPtr owner(back);
    ASSERT_EQ(1, ov_read_radiance_file(win(path).c_str(), back, nullptr, nullptr));
    EXPECT_EQ(OV3_IMAGE_PACKED, back->kind);
    EXPECT_EQ(width, back->width);
    EXPECT_EQ(height, back->height);
    EXPECT_EQ(0, back->plane_flags);
    EXPECT_EQ(5, back->bytes_per_pixel);
    EXPECT_EQ((width + 8) * 5, back->row_stride);
    EXPECT_EQ((width + 8) * 5 * (height + 4), back->data_size);
    for (int y = 0; y < height; ++y) {
      EXPECT_EQ(OV3_ROW_FULL, *ov_image_buffer_signature(back, y));
      for (int x = 0; x < width; ++x) {
        float want[3], got[3];
        colour_at(image.get(), x, y, want);
        colour_at(back, x, y, got);
        const float m = std::fmax(want[0], std::fmax(want[1], want[2]));
        // Two 8-bit mantissas under one exponent each: a few steps of the largest channel at most.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(want[i], got[i], m / 64 + 1e-6) << x << ", " << y << " channel " << i;
      }
    }
  }
}

TEST(RadiancePicture, OpenImageIoReadsEveryPixelOfARenderingAboveOneIncluded) {
  ov_test_require_tool("oiiotool");
  ov_test_require_tool("identify");
  // A sphere on a floor under one light, ray traced by the core, the light bright enough to go above 1.
  ov_test::LitScene scene(400.0f);
  ASSERT_EQ(1, scene.render());
  _OV3_IMAGE_BUFFER* image = scene.view->image;
  const int width = image->width, height = image->height;
  const std::string path = sandbox("rendered.hdr");
  ASSERT_EQ(1, ov_write_radiance_file(win(path).c_str(), image));
  EXPECT_EQ("96 72", ov_test_run("identify -format '%w %h' '" + path + "'"));

  std::istringstream dump(ov_test_run("oiiotool --dumpdata '" + path + "'"));
  std::string line;
  int pixels = 0, above_one = 0;
  while (std::getline(dump, line)) {
    int x = 0, y = 0;
    float got[3];
    if (std::sscanf(line.c_str(), " Pixel (%d, %d): %f %f %f", &x, &y, &got[0], &got[1], &got[2]) != 5) continue;
    ++pixels;
    // OpenImageIO's row 0 is the top row.
    float want[3];
    colour_at(image, x, height - 1 - y, want);
    const float m = std::fmax(want[0], std::fmax(want[1], want[2]));
    if (m > 1.0f) ++above_one;
    int e = 0;
    std::frexp(m, &e);
    const float step = std::ldexp(1.0f, e - 8);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(want[i], got[i], step * 1.0001f) << x << ", " << y << " channel " << i;
  }
  EXPECT_EQ(width * height, pixels);
  EXPECT_GT(above_one, 0);
}

TEST(RadiancePicture, OlderRunLengthFormReadsTheSamePicture) {
  // Rows of two stretches, 30 pixels of one colour and 10 of another, in the run-length form by
  // component and in the older form of repeat pixels (1, 1, 1, k).
  const int width = 40, height = 4;
  Bytes modern = text_bytes(std::string(kHeader) + "-Y 4 +X 40\n");
  Bytes older = modern;
  for (int e = 0; e < height; ++e) {
    const Bytes a = {BYTE(100 + e), 50, 25, 128}, b = {200, BYTE(100 + e), 50, 131};
    modern.insert(modern.end(), {2, 2, 0, BYTE(width)});
    for (int c = 0; c < 4; ++c) modern.insert(modern.end(), {128 + 30, a[size_t(c)], 128 + 10, b[size_t(c)]});
    older.insert(older.end(), a.begin(), a.end());
    older.insert(older.end(), {1, 1, 1, 29});
    older.insert(older.end(), b.begin(), b.end());
    older.insert(older.end(), {1, 1, 1, 9});
  }
  const std::string modern_path = sandbox("modern.hdr"), older_path = sandbox("older.hdr");
  save(modern_path, modern);
  save(older_path, older);
  BufferPtr from_modern(ov_new_image_buffer(1, 1, OV3_IMAGE_PACKED));
  BufferPtr from_older(ov_new_image_buffer(1, 1, OV3_IMAGE_PACKED));
  ASSERT_EQ(1, ov_read_radiance_file(win(modern_path).c_str(), from_modern.get(), nullptr, nullptr));
  ASSERT_EQ(1, ov_read_radiance_file(win(older_path).c_str(), from_older.get(), nullptr, nullptr));
  EXPECT_EQ(rows_of(from_modern.get()), rows_of(from_older.get()));
  float rgb[3];
  colour_at(from_older.get(), 35, 0, rgb);  // the bottom row is the last scanline
  EXPECT_NEAR(103.5 / 256, rgb[1] / 8, 1.0 / 512);

  // Repeat pixels chain, each shifting its count 8 bits further: 1 + 43 + (1 << 8) = 300 pixels.
  // A chain that runs past the scanline is damage.
  for (const BYTE second : {BYTE(1), BYTE(2)}) {
    Bytes chained = text_bytes(std::string(kHeader) + "-Y 1 +X 300\n");
    chained.insert(chained.end(), {10, 20, 30, 130, 1, 1, 1, 43, 1, 1, 1, second});
    save(older_path, chained);
    ASSERT_EQ(1, ov_read_radiance_file(win(older_path).c_str(), from_older.get(), nullptr, nullptr));
    EXPECT_EQ(second == 1 ? OV3_ROW_FULL : OV3_ROW_UNSAMPLED, *ov_image_buffer_signature(from_older.get(), 0));
    if (second == 1)
      for (int x : {0, 44, 299}) {
        colour_at(from_older.get(), x, 0, rgb);
        EXPECT_NEAR(10.5 / 64, rgb[0], 1.0 / 512) << x;
      }
  }
}

TEST(RadiancePicture, ProgressEverySixteenthScanline) {
  BufferPtr image = make_image(8, 33, hdr_colour);
  const std::string path = sandbox("progress.hdr");
  ASSERT_EQ(1, ov_write_radiance_file(win(path).c_str(), image.get()));
  std::vector<double> seen;
  BufferPtr back(ov_new_image_buffer(1, 1, OV3_IMAGE_PACKED));
  ASSERT_EQ(1, ov_read_radiance_file(
                   win(path).c_str(), back.get(),
                   [](void* user, int kind, double fraction) {
                     EXPECT_EQ(1, kind);
                     static_cast<std::vector<double>*>(user)->push_back(fraction);
                   },
                   &seen));
  EXPECT_EQ((std::vector<double>{0.0, 0.5, 1.0}), seen);
}

TEST(RadiancePicture, DamagedFilesAreRefusedOrCutNeverOverrun) {
  BufferPtr image = make_image(20, 3, hdr_colour);
  const std::string good = sandbox("good.hdr");
  ASSERT_EQ(1, ov_write_radiance_file(win(good).c_str(), image.get()));
  const Bytes written = load(good);
  const Bytes scanlines = body(written);
  const std::string head = std::string(kHeader);

  struct Case {
    const char* name;
    Bytes file;
    int result;
    int rows_read;  // from the top; -1: the buffer must be untouched
  };
  auto with = [&](const std::string& resolution, Bytes rest) {
    Bytes f = text_bytes(head + resolution);
    f.insert(f.end(), rest.begin(), rest.end());
    return f;
  };
  // The first scanline's red component starts with a run packet; one longer than the scanline.
  Bytes long_run = scanlines;
  long_run[4] = BYTE(128 + 21);
  long_run[5] = 7;
  Bytes long_literal = scanlines;
  long_literal[4] = 21;
  Bytes truncated(written.begin(), written.end() - 5);
  Bytes second_bad = scanlines;
  // The second scanline's length word no longer matches the width.
  const size_t second = [&] {
    for (size_t i = 4; i + 3 < second_bad.size(); ++i)
      if (second_bad[i] == 2 && second_bad[i + 1] == 2 && second_bad[i + 2] == 0 && second_bad[i + 3] == 20) return i;
    return size_t(0);
  }();
  ASSERT_NE(0u, second);
  second_bad[second + 3] = 19;
  Bytes repeat_first = with("-Y 1 +X 3\n", {1, 1, 1, 2, 0, 0, 0, 0});
  const Case cases[] = {
      {"no empty line ends the header", text_bytes("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n-Y 3 +X 20\n"), 0, -1},
      {"no resolution line", text_bytes(head), 0, -1},
      {"resolution without X", with("-Y 3 +Z 20\n", scanlines), 0, -1},
      {"zero width", with("-Y 3 +X 0\n", scanlines), 0, -1},
      {"side beyond the bound", with("-Y 1 +X 70000\n", Bytes(400, 0)), 0, -1},
      {"pixels beyond the bound", with("-Y 40000 +X 40000\n", Bytes(200000, 0)), 0, -1},
      {"more rows than the file can hold", with("-Y 3000 +X 20\n", scanlines), 0, -1},
      {"run past the scanline", with("-Y 3 +X 20\n", long_run), 1, 0},
      {"literal past the scanline", with("-Y 3 +X 20\n", long_literal), 1, 0},
      {"bad length of the second scanline", with("-Y 3 +X 20\n", second_bad), 1, 1},
      {"truncated in the last scanline", truncated, 1, 2},
      {"repeat pixel with nothing before it", repeat_first, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = sandbox("damaged.hdr");
    save(path, c.file);
    BufferPtr target(ov_new_image_buffer(2, 2, OV3_IMAGE_DISPLAY));
    BYTE* old_pixels = target->pixels;
    EXPECT_EQ(c.result, ov_read_radiance_file(win(path).c_str(), target.get(), nullptr, nullptr));
    if (c.rows_read < 0) {
      EXPECT_EQ(old_pixels, target->pixels);
      EXPECT_EQ(OV3_IMAGE_DISPLAY, target->kind);
      EXPECT_EQ(2, target->width);
      continue;
    }
    for (int e = 0; e < target->height; ++e) {
      const int row = target->height - 1 - e;
      EXPECT_EQ(e < c.rows_read ? OV3_ROW_FULL : OV3_ROW_UNSAMPLED, *ov_image_buffer_signature(target.get(), row)) << e;
      if (e < c.rows_read)
        for (int x = 0; x < 20; ++x) {
          float want[3], got[3];
          colour_at(image.get(), x, row, want);
          colour_at(target.get(), x, row, got);
          EXPECT_NEAR(want[2], got[2], want[2] / 32 + 1e-6);
        }
    }
  }
  EXPECT_EQ(0, ov_read_radiance_file(win(sandbox("absent.hdr")).c_str(), image.get(), nullptr, nullptr));
}

TEST(RadiancePicture, FailedWritesReturnZero) {
  BufferPtr image = make_image(300, 200, hdr_colour);
  EXPECT_EQ(0, ov_write_radiance_file(win(sandbox("no/such/folder/x.hdr")).c_str(), image.get()));
  // A device that takes no bytes: the picture cannot be written whole.
  EXPECT_EQ(0, ov_write_radiance_file(u"\\dev\\full", image.get()));
}
