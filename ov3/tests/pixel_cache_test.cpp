// The pixel cache, the evaluation of stored pixels into display colours, and the walk that fills a
// display rectangle from an image.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "ov3/colour.h"
#include "ov3/document.h"
#include "ov3/image_buffer.h"
#include "ov3/pixel_cache.h"
#include "ov3/tone.h"

namespace {

struct BufferDeleter {
  void operator()(_OV3_IMAGE_BUFFER* b) const { ov_destroy_image_buffer(b); }
};
using Buffer = std::unique_ptr<_OV3_IMAGE_BUFFER, BufferDeleter>;

// A view with the simple tone operator: surface and background operators neutral unless a case
// changes them, contrast without effect.
std::unique_ptr<_OV3_RENDER_VIEW> make_view(_OV3_IMAGE_BUFFER* image) {
  auto view = std::make_unique<_OV3_RENDER_VIEW>();
  std::memset(view.get(), 0, sizeof *view);
  view->image = image;
  view->tone_operator = 0;
  view->surface_exponent = view->surface_scale = 1.0;
  view->background_exponent = view->background_scale = 1.0;
  view->contrast = 0.4f;
  view->indirect = 1.0f;
  view->background = 1.0f;
  view->magnification = view->inverse_magnification = 1.0;
  return view;
}

void pack(_OV3_IMAGE_BUFFER* b, int x, int y, const float* surface, const float* background, float indirect) {
  _OV3_PIXEL_COMPONENTS c{};
  for (int i = 0; i < 3; ++i) {
    c.surface[i] = surface ? surface[i] : 0.0f;
    c.background[i] = background ? background[i] : 0.0f;
  }
  c.indirect = indirect;
  ov_pack_internal_pixel(b, &c, ov_image_buffer_pixel(b, x, y));
}

void put_display(_OV3_IMAGE_BUFFER* b, int x, int y, BYTE r, BYTE g, BYTE bl) {
  BYTE* p = ov_image_buffer_pixel(b, x, y);
  p[0] = r;
  p[1] = g;
  p[2] = bl;
}

void sign_rows(_OV3_IMAGE_BUFFER* b, BYTE signature) {
  for (int y = 0; y < b->height; ++y) *ov_image_buffer_signature(b, y) = signature;
}

TEST(PixelCache, KeepsTheLastFiveKeysRoundRobin) {
  EXPECT_EQ(ov_term_pixel_cache(nullptr), 0);
  _OV3_PIXEL_CACHE* cache = ov_init_pixel_cache();
  ASSERT_NE(cache, nullptr);
  BYTE keys[6][OV3_PIXEL_CACHE_KEY_BYTES] = {};
  float rgb[3];
  EXPECT_EQ(ov_pixel_cache_lookup(cache, keys[0], rgb), 0);  // empty: even an all-zero key misses
  for (int k = 0; k < 6; ++k) {
    keys[k][8] = static_cast<BYTE>(k + 1);  // keys differ only in their last byte
    const float value[3] = {k * 0.1f, 0.0f, 1.0f};
    ASSERT_EQ(ov_pixel_cache_store(cache, keys[k], value), 1);
  }
  EXPECT_EQ(ov_pixel_cache_lookup(cache, keys[0], rgb), 0);  // the sixth store replaced the first
  for (int k = 1; k < 6; ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(ov_pixel_cache_lookup(cache, keys[k], rgb), 1);
    EXPECT_FLOAT_EQ(rgb[0], k * 0.1f);
    EXPECT_EQ(cache->last_hit, k % OV3_PIXEL_CACHE_ENTRIES);
  }
  EXPECT_EQ(ov_term_pixel_cache(cache), 1);
}

TEST(PixelCache, EqualKeyBytesAreEvaluatedOnce) {
  Buffer image(ov_new_image_buffer(4, 1, OV3_IMAGE_PACKED));
  auto view = make_view(image.get());
  sign_rows(image.get(), OV3_ROW_FULL);
  const float grey[3] = {0.5f, 0.5f, 0.5f};
  // Pixels 0 and 1 have equal 9 key bytes (themselves and the first four bytes of their neighbours).
  for (int x = 0; x < 3; ++x) pack(image.get(), x, 0, grey, nullptr, 0.0f);
  _OV3_PIXEL_CACHE* cache = ov_init_pixel_cache();
  // A value no evaluation of grey gives: had the second pixel been evaluated, it would not come back.
  const float marker[3] = {1.0f, 0.0f, 0.0f};
  ov_pixel_cache_store(cache, ov_image_buffer_pixel(image.get(), 0, 0), marker);
  int out[3];
  ov_evaluate_rt_pixel_ex(view.get(), cache, ov_image_buffer_pixel(image.get(), 1, 0), out, 8);
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[1], 0);
  // Pixel 2 is followed by an empty slot: its key differs in the trailing bytes and is evaluated.
  ov_evaluate_rt_pixel_ex(view.get(), cache, ov_image_buffer_pixel(image.get(), 2, 0), out, 8);
  EXPECT_EQ(out[0], out[1]);
  EXPECT_GT(out[1], 0);
  ov_term_pixel_cache(cache);
}

TEST(PixelEvaluation, MixesTheViewsSettingsBeforeToneMapping) {
  struct Case {
    const char* name;
    float surface[3];
    float background[3];
    float indirect;       // indirect fraction of the pixel
    float view_indirect;  // the view's indirect factor
    float view_background;
    float expected_linear[3];
    bool background_only;
  } cases[] = {
      {"surface, half indirect, indirect off", {0.8f, 0.4f, 0.2f}, {0, 0, 0}, 0.5f, 0.0f, 1.0f, {0.4f, 0.2f, 0.1f}, false},
      {"surface, indirect doubled", {0.2f, 0.1f, 0.05f}, {0, 0, 0}, 0.5f, 2.0f, 1.0f, {0.3f, 0.15f, 0.075f}, false},
      {"background only, factor 2", {0, 0, 0}, {0.5f, 0.25f, 0.125f}, 0.0f, 1.0f, 2.0f, {0.5f, 0.25f, 0.125f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer image(ov_new_image_buffer(1, 1, OV3_IMAGE_PACKED));
    auto view = make_view(image.get());
    view->indirect = c.view_indirect;
    view->background = c.view_background;
    // Distinct operators, so that using the wrong pair shows.
    view->surface_exponent = 0.8;
    view->surface_scale = 2.0;
    view->background_exponent = 1.0;
    view->background_scale = 1.0;
    BYTE* pixel = ov_image_buffer_pixel(image.get(), 0, 0);
    pack(image.get(), 0, 0, c.surface, c.background, c.indirect);
    _OV3_PIXEL_COMPONENTS components;
    float rgb[3];
    ASSERT_EQ(ov_evaluate_and_unpack_rt_pixel(view.get(), pixel, &components, rgb), 1);

    float expected[3] = {c.expected_linear[0], c.expected_linear[1], c.expected_linear[2]};
    if (c.background_only) {
      ov_tone_map_pixel(view.get(), 1.0, 1.0, expected, 1);
      for (float& e : expected) e = std::min(e * c.view_background, 1.0f);
    } else {
      ov_tone_map_pixel(view.get(), 0.8, 2.0, expected, 0);
    }
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(rgb[i], expected[i], 0.01f) << i;
      EXPECT_LE(rgb[i], 1.0f);
    }
  }
}

TEST(PixelEvaluation, DisplayPixelsGoToEachDibDepthAsTheDisplayShowsThem) {
  Buffer image(ov_new_image_buffer(1, 1, OV3_IMAGE_DISPLAY));
  auto view = make_view(image.get());
  put_display(image.get(), 0, 0, 255, 0, 0);
  const BYTE* pixel = ov_image_buffer_pixel(image.get(), 0, 0);
  struct Case {
    int depth;
    int bytes;
    BYTE expected[3];
  } cases[] = {
      {24, 3, {0, 0, 255}},  // blue, green, red
      {16, 3, {0, 0, 248}},  // 5 bits a channel shifted into bytes
      {8, 1, {static_cast<BYTE>(dither(1, 2, 255, 0, 0)), 0, 0}},  // one palette index
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    BYTE out[3] = {0x77, 0x77, 0x77};
    rt_pixel_to_dib_color(view.get(), nullptr, pixel, out, 1, 2, c.depth);
    for (int i = 0; i < c.bytes; ++i) EXPECT_EQ(out[i], c.expected[i]) << i;
    if (c.bytes == 1) EXPECT_EQ(out[1], 0x77);  // one byte only
  }
  BYTE rgb[3];
  ov_evaluate_rt_pixel(view.get(), nullptr, pixel, rgb);
  EXPECT_EQ(rgb[0], 255);
  EXPECT_EQ(rgb[2], 0);
}

TEST(PixelEvaluation, ImagePixelToDisplayBytesChecksBoundsAndSnapsToTheRowGrid) {
  Buffer image(ov_new_image_buffer(8, 8, OV3_IMAGE_DISPLAY));
  auto view = make_view(image.get());
  sign_rows(image.get(), OV3_ROW_GRID4);
  *ov_image_buffer_signature(image.get(), 7) = OV3_ROW_UNSAMPLED;
  put_display(image.get(), 4, 4, 0, 255, 0);
  struct Case {
    int x, y, result;
  } cases[] = {
      {8, 0, OV3_PIXEL_RIGHT_OF_IMAGE}, {0, -1, OV3_PIXEL_BELOW_IMAGE}, {-1, 0, OV3_PIXEL_LEFT_OF_IMAGE},
      {0, 8, OV3_PIXEL_ABOVE_IMAGE},   {-1, 8, OV3_PIXEL_ABOVE_IMAGE},  {3, 7, 0},
      {6, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    BYTE out[4] = {1, 1, 1, 1};
    EXPECT_EQ(ov_image_pixel_to_display_bytes(view.get(), c.x, c.y, out, nullptr, 1), c.result);
    if (c.result == 1) {
      // (6, 5) on the 4-pixel grid reads (4, 4); bytes are red, green, blue; no alpha plane: 0.
      EXPECT_EQ(out[0], 0);
      EXPECT_EQ(out[1], 255);
      EXPECT_EQ(out[2], 0);
      EXPECT_EQ(out[3], 0);
    }
  }
}

// A walk into a 24-bit bottom-up DIB of our own.
struct Walk {
  int width, height, row;
  std::vector<BYTE> bits;
  Walk(int w, int h) : width(w), height(h), row((3 * w + 3) & ~3), bits(static_cast<size_t>(row) * h, 0x55) {}
  void run(_OV3_RENDER_VIEW* view, double magnification) {
    _OV3_IMAGE_DISPLAY d{};
    d.source = view->image->pixels;
    d.bits = bits.data();
    d.image_width = view->image->width;
    d.image_height = view->image->height;
    d.center[0] = d.center[1] = 0.5;
    d.display_width = width;
    d.display_height = height;
    d.magnification = magnification;
    d.inverse_magnification = 1.0 / magnification;
    d.next_pixel = next_raytrace_pixel;
    d.set_scanline = set_raytrace_scanline;
    d.get_pixel = get_raytrace_pixel;
    d.black_pixel = raytrace_black_pixel;
    d.dest_bytes = 3;
    d.view = view;
    d.dib_depth = 24;
    d.dib_row_length = row;
    ASSERT_EQ(ov_display_image(&d), 1);
  }
  // Red, green, blue of display pixel (x, y), y from the bottom.
  std::array<int, 3> at(int x, int y) const {
    const BYTE* p = &bits[static_cast<size_t>(y) * row + 3 * x];
    return {p[2], p[1], p[0]};
  }
};

TEST(ImageWalk, DisplayLargerThanTheImageShowsBlackBordersAroundTheCentredImage) {
  Buffer image(ov_new_image_buffer(4, 2, OV3_IMAGE_DISPLAY));
  auto view = make_view(image.get());
  sign_rows(image.get(), OV3_ROW_FULL);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) put_display(image.get(), x, y, x & 1 ? 255 : 0, x & 2 ? 255 : 0, y ? 255 : 0);
  Walk walk(8, 6);
  walk.run(view.get(), 1.0);
  // The image is centred: columns 2..5, rows 2..3 of the display.
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      const bool inside = x >= 2 && x < 6 && y >= 2 && y < 4;
      std::array<int, 3> expected{0, 0, 0};
      if (inside) {
        const int ix = x - 2, iy = y - 2;
        expected = {ix & 1 ? 255 : 0, ix & 2 ? 255 : 0, iy ? 255 : 0};
      }
      EXPECT_EQ(walk.at(x, y), expected);
    }
  }
}

TEST(ImageWalk, RowsShowTheirSamplingGrid) {
  struct Case {
    BYTE signature;
    int source;  // image pixel shown at display (3, 3); -1 for black
  } cases[] = {{OV3_ROW_FULL, 3}, {OV3_ROW_GRID2, 2}, {OV3_ROW_GRID4, 0}, {OV3_ROW_UNSAMPLED, -1}, {255, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.signature));
    Buffer image(ov_new_image_buffer(4, 4, OV3_IMAGE_DISPLAY));
    auto view = make_view(image.get());
    sign_rows(image.get(), c.signature);
    // Only the diagonal is lit, each pixel in its own colour.
    const BYTE colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int i = 0; i < 4; ++i) put_display(image.get(), i, i, colours[i][0], colours[i][1], colours[i][2]);
    Walk walk(4, 4);
    walk.run(view.get(), 1.0);
    std::array<int, 3> expected{0, 0, 0};
    if (c.source >= 0) expected = {colours[c.source][0], colours[c.source][1], colours[c.source][2]};
    EXPECT_EQ(walk.at(3, 3), expected);
  }
}

}  // namespace
