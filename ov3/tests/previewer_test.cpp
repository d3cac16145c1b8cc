// The material previewer: the classified scene (background, floor shadow, blue balls), material
// pixels shaded through material resolution, preview sizes and releasing a previewer.
#include <gtest/gtest.h>

#include <cmath>

#include "image/gamma.h"
#include "materials/preview_scene.h"
#include "ov3/document.h"
#include "ov3/material.h"
#include "ov3/previewer.h"

namespace {

TEST(Previewer, BackgroundGreyFollowsTheRaysHeight) {
  const struct {
    double z;
    double grey;
  } cases[] = {{0.0, 0.56}, {0.6, 0.2}, {0.9, 0.2}, {-0.4, 0.8}, {-1.0, 0.8}, {0.3, 0.38}};
  for (const auto& c : cases) {
    // The x part is chosen so that the direction has length 1 whatever z is.
    const double d[3] = {std::sqrt(1 - c.z * c.z), 0.0, c.z};
    EXPECT_NEAR(c.grey, ov_preview_background(d), 1e-12) << c.z;
  }
  // 0.56 * 255 + 0.5 is 143.3, so the grey of a level ray is stored as byte 143.
  EXPECT_EQ(143, static_cast<int>(0.56 * 255.0 + 0.5));
}

// A 160 by 160 previewer without a document. Both gamma tables are built before the scene is
// classified, and the destructor releases the pixels and hit nodes even when an assertion ends the
// test early.
struct Classified {
  _OV3_PREVIEWER p{};
  Classified() {
    ov_build_gamma_tables();
    ov_build_gamma_tables_2048();
    p.width = 160;
    p.height = 160;
    EXPECT_EQ(160, InitializePreviewer(nullptr, &p));
  }
  ~Classified() { ov_term_previewer(&p); }
};

// Sorts the pixels by kind first and by colour second. The lower bounds are loose on purpose of
// counting: they show that each part of the scene is present, not its exact outline.
TEST(Previewer, ClassifiesShadowBallsMaterialAndSky) {
  Classified c;
  ASSERT_EQ(1, c.p.initialised);
  int shadow = 0, blue = 0, material = 0, hits = 0, sky = 0;
  for (int i = 0; i < c.p.width * c.p.height; ++i) {
    const _OV3_PREVIEW_PIXEL& px = c.p.pixels[i];
    if (px.kind == 1) {
      ++shadow;
      // The shadow is the darkest background grey, 0.2 * 255 = 51.
      EXPECT_EQ(51, px.rgb[0]);
      EXPECT_EQ(51, px.rgb[1]);
      EXPECT_EQ(51, px.rgb[2]);
    } else if (px.kind == 2) {
      ++material;
    } else if (px.rgb[0] == 0 && px.rgb[1] == 0 && px.rgb[2] > 0) {
      // Blue is asked before grey and needs a non-zero blue channel, so a wholly black pixel
      // counts as sky and not as a ball.
      ++blue;
    } else if (px.rgb[0] == px.rgb[1] && px.rgb[1] == px.rgb[2]) {
      ++sky;
    }
  }
  for (const _OV3_PREVIEW_HIT* h = c.p.hits; h; h = h->next) ++hits;
  EXPECT_GT(shadow, 50);
  EXPECT_GT(blue, 50);    // the two balls, blue only
  EXPECT_GT(material, 500);
  EXPECT_GT(sky, 1000);
  EXPECT_EQ(material, hits);  // one hit node per material pixel
  // No pixel is coloured other than grey or blue: nothing but the balls is blue, nothing is tinted.
  for (int i = 0; i < c.p.width * c.p.height; ++i) {
    const _OV3_PREVIEW_PIXEL& px = c.p.pixels[i];
    // Red must equal green; then either blue equals them too, which is a grey, or red and green
    // are 0, which is a pure blue. Material pixels are left out because their colour comes from
    // the material at shading time.
    if (px.kind != 2) EXPECT_TRUE(px.rgb[0] == px.rgb[1] && (px.rgb[0] == px.rgb[2] || px.rgb[0] == 0)) << i;
  }
}

// Shades the same pixels with a red, a black and a glowing black material. The last two must agree
// byte for byte, since a black colour leaves a self-luminance of 20000 nothing to scale.
TEST(Previewer, MaterialPixelsShowTheMaterialAndBlackGlowAddsNothing) {
  Classified c;
  const float red[3] = {0.8f, 0.05f, 0.05f};
  _OV3_MATERIAL* m = ov_build_matte_material(red);
  const float black[3] = {0, 0, 0};
  _OV3_MATERIAL* dark = ov_build_matte_material(black);
  _OV3_MATERIAL* glowing_dark = ov_build_matte_material(black);
  glowing_dark->SelfLuminance = 20000.0f;
  int reds = 0, n = 0;
  // The hit nodes follow the order of the material pixels, so the list is walked in step with the
  // pixel loop and moves on only at a pixel of kind 2.
  const _OV3_PREVIEW_HIT* h = c.p.hits;
  for (int i = 0; i < c.p.width * c.p.height; ++i) {
    const _OV3_PREVIEW_PIXEL& px = c.p.pixels[i];
    BYTE rgb[3], plain[3], glow[3];
    if (px.kind != 2) {
      // Pixels outside the material need no hit node: the result is 1 and the stored colour goes
      // through the gamma table. A material pixel gives 2.
      EXPECT_EQ(1, pr_get_pixel(&px, nullptr, m, rgb));
      EXPECT_EQ(ov_gamma_encode_256_bytes[px.rgb[0]], rgb[0]);
      continue;
    }
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(2, pr_get_pixel(&px, h, m, rgb));
    reds += rgb[0] > rgb[1] + 40;
    ++n;
    pr_get_pixel(&px, h, dark, plain);
    pr_get_pixel(&px, h, glowing_dark, glow);
    EXPECT_EQ(plain[0], glow[0]);
    EXPECT_EQ(plain[1], glow[1]);
    EXPECT_EQ(plain[2], glow[2]);
    h = h->next;
  }
  // One tenth of the material pixels may miss the red margin of 40, which leaves room for
  // highlights and dark edges.
  EXPECT_GT(reds, n * 9 / 10);
  free_material(m);
  free_material(dark);
  free_material(glowing_dark);
}

TEST(Previewer, FirstObjectInSceneOrderWinsOverANearerLaterOne) {
  using namespace ov_preview;
  const _OV3_PREVIEW_OBJECT& sphere = kScene[1];
  const _OV3_PREVIEW_OBJECT& ball = kScene[4];
  // A ray from behind the ball (last in the scene) through it towards the sphere (second).
  double d[3];
  // Aiming from the ball's centre at the sphere's centre makes the ray pass through the middle of
  // both, so neither hit depends on a grazing edge.
  for (int a = 0; a < 3; ++a) d[a] = sphere.a[a] - ball.a[a];
  PRay r{};
  set_direction(r, d);
  for (int a = 0; a < 3; ++a) r.o[a] = ball.a[a] - 2.0 * r.d[a];
  // Each object is first tried by itself on a copy, with t reset to a far limit, so that the
  // distance found for the ball cannot hide the sphere behind it.
  PRay alone = r;
  alone.t = 1e12;
  ASSERT_TRUE(hit_object(alone, ball));
  const double ball_distance = alone.t;
  alone.t = 1e12;
  ASSERT_TRUE(hit_object(alone, sphere));
  ASSERT_LT(ball_distance, alone.t);  // the ball lies nearer
  // The sphere wins although the ball is nearer, because it comes earlier in the scene table.
  // Reordering the table can therefore change the picture.
  EXPECT_EQ(&sphere, first_hit(r));
  EXPECT_DOUBLE_EQ(alone.t, r.t);
  // The hit point must lie on the sphere's surface, 0.5 from its centre.
  EXPECT_NEAR(0.0, std::hypot(r.point[0] - sphere.a[0], r.point[1] - sphere.a[1], r.point[2] - sphere.a[2]) - 0.5,
              1e-12);
}

TEST(Previewer, BlackSelfLuminousColourGlowsWithNothing) {
  const float black[3] = {0, 0, 0};
  const float orange[3] = {0.5f, 0.25f, 0.0f};
  // Several strengths are tried because black has a largest channel of 0, where scaling by that
  // channel could divide by zero.
  for (const double s : {50.0, 100.0, 20000.0}) {
    double glow[3];
    ov_preview::self_luminous_glow(black, s, glow);
    for (int a = 0; a < 3; ++a) EXPECT_EQ(0.0, glow[a]) << s << " " << a;  // NaN is not 0
  }
  double glow[3];
  ov_preview::self_luminous_glow(orange, 100.0, glow);  // the largest channel to the power 1
  EXPECT_DOUBLE_EQ(0.5, glow[0]);
  EXPECT_DOUBLE_EQ(0.25, glow[1]);
  EXPECT_EQ(0.0, glow[2]);
}

TEST(Previewer, PreviewSizesByFlagsAndDocumentUnits) {
  const float grey[3] = {0.5f, 0.5f, 0.5f};
  _OV3_MATERIAL* m = ov_build_matte_material(grey);
  // Scales are metres per unit, so 0.0254 and 0.3048 select inch labels. The coded document has a
  // scale of 1 but still gets inches, through its units field.
  _OV3_DOCUMENT metric{}, inches{}, feet{}, coded{};
  metric.scale = 1.0;
  inches.scale = 0.0254;
  feet.scale = 0.3048;
  coded.scale = 1.0;
  coded.units = 3;
  _OV3_PREVIEWER prefers_inches{};
  prefers_inches.units = 2;
  const struct {
    _OV3_DOCUMENT* doc;
    const _OV3_PREVIEWER* previewer;
    DWORD flags;
    const char16_t* label;
    double size;
  } cases[] = {
      {&metric, nullptr, 0, u"500mm", 0.5},          {&inches, nullptr, 0, u"18\"", 0.4572},
      {&feet, nullptr, 0x80000, u"108\"", 2.7432},   {&coded, nullptr, 0x40000, u"36\"", 0.9144},
      {&metric, nullptr, 0x30000, u"25mm", 0.025},   {nullptr, &prefers_inches, 0x10000, u"6\"", 0.1524},
      {nullptr, nullptr, 0x20000, u"75mm", 0.075},   {&metric, nullptr, 0xC0000, u"3000mm", 3.0},
  };
  // Each size is checked by three routes: the filled record, the label function and the value that
  // setting the size leaves behind for ov_get_preview_size. Sizes are in metres, so 18 inches are
  // 18 * 0.0254 = 0.4572.
  for (const auto& c : cases) {
    m->Flags = c.flags;
    _OV3_PREVIEW_SIZE size;
    ASSERT_EQ(1, ov_material_preview_size(c.doc, m, &size, c.previewer));
    EXPECT_EQ(std::u16string(c.label), std::u16string(size.label)) << c.flags;
    EXPECT_DOUBLE_EQ(c.size, size.size);
    EXPECT_EQ(std::u16string(c.label), std::u16string(ov_material_preview_size_text(c.doc, m, c.previewer)));
    ov_set_preview_size(c.doc, m, nullptr, c.previewer);
    EXPECT_DOUBLE_EQ(c.size, ov_get_preview_size());
  }
  _OV3_PREVIEW_SIZE size;
  // A null material is refused with 0, even with a valid document.
  EXPECT_EQ(0, ov_material_preview_size(&metric, nullptr, &size, nullptr));
  EXPECT_EQ(std::u16string(), std::u16string(ov_material_preview_size_text(&metric, nullptr, nullptr)));
  free_material(m);
}

TEST(Previewer, ReleasingDeletesTheCachedBitmaps) {
  _OV3_PREVIEWER p{};
  EXPECT_EQ(0, ov_term_previewer(&p));  // never initialised
  p.width = p.height = 8;
  ASSERT_EQ(8, InitializePreviewer(nullptr, &p));
  // The array lives on the test's stack and stays the caller's; releasing deletes the bitmap in it
  // and clears the handle. The second entry has no bitmap and must be tolerated.
  _OV3_PREVIEW_ENTRY entries[2] = {{CreateBitmap(4, 4, 1, 24, nullptr)}, {nullptr}};
  p.entries = entries;
  p.entry_count = 2;
  EXPECT_EQ(1, ov_term_previewer(&p));
  EXPECT_EQ(nullptr, entries[0].bitmap);
  EXPECT_EQ(nullptr, p.pixels);
  EXPECT_EQ(nullptr, p.hits);
  // A released previewer counts as uninitialised again, so a second release does nothing and
  // returns 0.
  EXPECT_EQ(0, ov_term_previewer(&p));
}

}  // namespace
