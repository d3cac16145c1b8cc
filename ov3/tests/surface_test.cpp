// Surface resolution: the surface a material gives at a hit and without one, blended materials and
// their procedures, image maps, and a mesh face that resolves its material through its slots.
#include "ov3/material.h"

#include "ov3/bitmap.h"
#include "ov3/document.h"
#include "ov3/mapping.h"
#include "ov3/memory.h"
#include "ov3/mesh.h"
#include "ov3/noise.h"
#include "ov3/prim.h"
#include "ov3/ray.h"
#include "ov3/sampler.h"
#include "mesh_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using RGB = std::array<double, 3>;

// Compares three float channels with doubles; the default tolerance leaves room for float
// rounding, and the label tells table rows apart when one fails.
void expect_rgb(const float* c, const RGB& e, const char* what, double tolerance = 1e-6) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(c[i], e[i], tolerance) << what << " channel " << i;
}

// Turns a picture byte into the linear value that lookups return, by a gamma of 2.2: 128 becomes
// about 0.2195, while 0 and 255 map to exactly 0 and 1.
double linear(int byte) { return std::pow(byte / 255.0, 2.2); }

// A ray that has hit the plane z = 0 from above at (x, y), as the cell walk leaves it.
_OV3_RAY hit_ray(double x, double y) {
  // Everything not set below is zero, so the ray names no primitive; a test that needs one sets
  // hit itself. The hit point and mapping point start out equal.
  _OV3_RAY r{};
  const double down[3] = {0, 0, -1}, up[3] = {0, 0, 1};
  std::memcpy(r.direction, down, sizeof down);
  std::memcpy(r.normal, up, sizeof up);
  std::memcpy(r.shading_normal, up, sizeof up);
  r.hit_point[0] = r.mapping_point[0] = x;
  r.hit_point[1] = r.mapping_point[1] = y;
  r.t = 1.0;
  return r;
}

// A picture with level 0 only, as a reader leaves it once its levels are counted.
_OV3_BITMAP* picture(int width, int height, int channels, const std::vector<BYTE>& bytes, RGB average = {}) {
  auto* b = static_cast<_OV3_BITMAP*>(ov_calloc(1, sizeof(_OV3_BITMAP)));
  b->width = width;
  b->height = height;
  b->bytes_per_pixel = channels;
  b->pixel_count = width * height;
  b->byte_size = width * height * channels;
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
  EXPECT_EQ(1, ov_alloc_bitmap_pixels(b));
  // The copy length comes from the vector, so it must not exceed width x height x channels, the
  // size the pixels were allocated for.
  std::memcpy(b->pixels, bytes.data(), bytes.size());
  b->level_count = 1;
  b->levels[0] = b->pixels;
  // The average is taken from the caller, not worked out from the bytes. A test can thus give a
  // picture an average that disagrees with its pixels and see which of them was used.
  for (int i = 0; i < 3; ++i) b->average_color[i] = static_cast<float>(average[i]);
  return b;
}

// The image only points to the bitmap; the caller still has to free it, which free_with_pictures
// does.
_OV3_MAT_IMAGE* image_map(_OV3_BITMAP* bitmap, DWORD flags, float strength) {
  _OV3_MAT_IMAGE* image = ov_new_mat_image();
  image->bitmap = bitmap;
  image->flags = flags;
  image->strength = strength;
  image->inverse_tile_width = image->inverse_tile_height = 1.0;  // one tile per unit
  return image;
}

void append(_OV3_MATERIAL* m, _OV3_MAT_IMAGE* image) {
  // Walking the address of the link handles an empty list like any other. New maps go to the end,
  // and the order counts because each map blends over the result of those before it.
  _OV3_MAT_IMAGE** tail = &m->ImageList;
  while (*tail) tail = &(*tail)->next;
  *tail = image;
}

// Frees the material and the pictures its image maps share with the caller.
void free_with_pictures(_OV3_MATERIAL* m) {
  // The bitmap pointers are gathered first, because the list goes away with the material. Each map
  // needs a bitmap of its own, or the same one would be freed twice.
  std::vector<_OV3_BITMAP*> pictures;
  for (_OV3_MAT_IMAGE* i = m->ImageList; i; i = i->next) pictures.push_back(i->bitmap);
  free_material(m);
  for (_OV3_BITMAP* b : pictures) ov_free_bitmap(b);
}

_OV3_MATERIAL* simple(RGB color) {
  _OV3_MATERIAL* m = new_simple_material();
  // Both colours get the same value, so the diffuse and the translucent result start from a known
  // base.
  for (int i = 0; i < 3; ++i) m->Color[i] = m->TranslucentColor[i] = static_cast<float>(color[i]);
  return m;
}

TEST(Surface, VoidSurfaceKeepsOnlyTheHighlight) {
  _OV3_SURFACE s;
  // The filler turns each float into a huge number, so a field that the call forgets to set fails
  // its check. Only Highlight, set afterwards, is expected to survive.
  std::memset(&s, 0x7f, sizeof s);
  s.Highlight = 0.25f;
  EXPECT_EQ(1, ov_void_surface(&s));
  EXPECT_EQ(s.flags, 0u);
  EXPECT_EQ(s.material, nullptr);
  EXPECT_EQ(s.DiffuseReflectance, 1.0f);
  EXPECT_EQ(s.SpecularReflectance + s.DiffuseTransmission + s.SpecularTransmission, 0.0f);
  expect_rgb(s.DiffuseReflectionColor, {0, 0, 0}, "diffuse");
  expect_rgb(s.SpecularReflectionColor, {1, 1, 1}, "specular");
  expect_rgb(s.DiffuseTransmissionColor, {0, 0, 0}, "translucent");
  expect_rgb(s.SpecularTransmissionColor, {0, 0, 0}, "transparent");
  expect_rgb(s.AuxColor, {1, 1, 1}, "aux");
  expect_rgb(s.HighlightColor, {1, 1, 1}, "highlight colour");
  EXPECT_EQ(s.IOR, 1.0f);
  EXPECT_EQ(s.HighlightExponent + s.Atten + s.SelfLuminance, 0.0f);
  EXPECT_EQ(s.Highlight, 0.25f);

  // A null material resolves to the void surface, with or without a hit.
  _OV3_RAY ray = hit_ray(0, 0);
  // The cast gives both list entries one type, without which the loop could not deduce it.
  for (_OV3_RAY* r : {static_cast<_OV3_RAY*>(nullptr), &ray}) {
    // Set to a wrong value before each call, so that finding 1 proves the surface was written
    // again.
    s.DiffuseReflectance = 0.0f;
    EXPECT_EQ(1, ov_resolve_surface(nullptr, r, &s));
    EXPECT_EQ(s.DiffuseReflectance, 1.0f);
  }
}

// Runs the four combinations of two independent switches. Metallic replaces the specular colour by
// the base colour; an explicit hotspot replaces the highlight's colour, strength and exponent.
// Neither affects what the other controls.
TEST(Surface, HighlightFollowsMetallicAndHotspot) {
  const struct {
    DWORD flags;
    bool metallic, hotspot;
  } cases[] = {{0, false, false},
               {OV3_MATERIAL_METALLIC, true, false},
               {OV3_MATERIAL_EXPLICIT_HOTSPOT, false, true},
               {OV3_MATERIAL_METALLIC | OV3_MATERIAL_EXPLICIT_HOTSPOT, true, true}};
  const RGB color = {0.8, 0.1, 0.1}, specular = {0.2, 0.3, 0.4}, hotspot = {0.9, 0.9, 0.5};
  for (const auto& c : cases) {
    _OV3_MATERIAL* m = simple(color);
    m->Flags = c.flags | OV3_MATERIAL_NO_OBJECT_REFLECTIONS | OV3_MATERIAL_NO_BLURRY_REFRACTIONS;
    for (int i = 0; i < 3; ++i) {
      m->SpecularColor[i] = static_cast<float>(specular[i]);
      m->HotspotColor[i] = static_cast<float>(hotspot[i]);
    }
    m->SpecularReflectance = 0.3f;
    m->DiffuseReflectance = 0.6f;
    m->HighlightExponent = 50.0f;
    m->HotspotSharpness = 100.0f;
    m->HotspotIntensity = 2.0f;
    m->Id = 9;
    _OV3_SURFACE s;
    _OV3_RAY ray = hit_ray(0.5, 0.5);
    ov_resolve_surface(m, &ray, &s);
    const char* what = c.metallic ? (c.hotspot ? "metallic, hotspot" : "metallic") : (c.hotspot ? "hotspot" : "plain");
    expect_rgb(s.SpecularReflectionColor, c.metallic ? color : specular, what);
    // A metallic material without a hotspot keeps its own specular colour for the highlight,
    // although its reflection takes the base colour.
    expect_rgb(s.HighlightColor, c.hotspot ? hotspot : specular, what);
    EXPECT_FLOAT_EQ(s.Highlight, c.hotspot ? 1.8f : 0.3f) << what;
    EXPECT_EQ(s.HighlightExponent, c.hotspot ? 100.0f : 50.0f) << what;
    // The two restrictions are carried over to the surface flags, while the metallic and hotspot
    // bits stay behind in the material.
    EXPECT_EQ(s.flags, unsigned(OV3_SURFACE_NO_OBJECT_REFLECTIONS | OV3_SURFACE_NO_BLURRY_REFRACTIONS)) << what;
    EXPECT_EQ(s.material, m);
    EXPECT_EQ(ray.material_id, 9);
    free_material(m);
  }
}

// Builds a blend in which weight is the share of child 0, and child 1 gets the rest. Either child
// may be null. Freeing the blend also frees its children, so callers release only the top
// material.
_OV3_MATERIAL* blend_of(_OV3_MATERIAL* child0, _OV3_MATERIAL* child1, double weight) {
  _OV3_MATERIAL* b = new_complex_material();
  // One call supplies both procedures: the returned one gives the weight, and the offset procedure
  // is written through the second argument.
  b->blend_procedure = ov_blend_procedure_of(OV3_BLEND_BLEND, &b->offset_procedure);
  b->ProcedureParams.p[0] = static_cast<float>(weight);
  b->Children[0] = child0;
  b->Children[1] = child1;
  for (_OV3_MATERIAL* c : b->Children)
    if (c) c->Parent = b;
  return b;
}

// Each quantity mixes linearly. With w = 0.25 the colour is (0.25, 0, 0.75), the index of
// refraction 0.25 x 1 + 0.75 x 2 = 1.75 and the specular reflectance 0.75 x 0.5 = 0.375. The
// result must be the same with and without a ray.
TEST(Surface, BlendedMaterialMixesItsChildrenByTheWeight) {
  for (double w : {0.0, 1.0, 0.25}) {
    _OV3_MATERIAL* red = simple({1, 0, 0});
    red->IOR = 1.0f;
    _OV3_MATERIAL* blue = simple({0, 0, 1});
    blue->IOR = 2.0f;
    blue->SpecularReflectance = 0.5f;
    blue->Flags = OV3_MATERIAL_NO_BLURRY_REFLECTIONS;
    _OV3_MATERIAL* b = blend_of(red, blue, w);
    b->Id = 5;
    red->Id = 6;
    for (bool with_ray : {false, true}) {
      _OV3_RAY ray = hit_ray(0.3, 0.3);
      _OV3_SURFACE s;
      ov_resolve_surface(b, with_ray ? &ray : nullptr, &s);
      // The surface and the ray name the blend itself, not a child: id 5 is expected, never red's
      // 6.
      EXPECT_EQ(s.material, b) << w;
      expect_rgb(s.DiffuseReflectionColor, {w, 0, 1 - w}, "blend colour");
      EXPECT_FLOAT_EQ(s.IOR, static_cast<float>(w * 1.0 + (1 - w) * 2.0)) << w;
      EXPECT_FLOAT_EQ(s.SpecularReflectance, static_cast<float>((1 - w) * 0.5)) << w;
      // Flags cannot be mixed by weight. Blue's flag applies as soon as blue has a share, and is
      // gone only at w = 1.
      EXPECT_EQ(s.flags, w == 1.0 ? 0u : unsigned(OV3_SURFACE_NO_BLURRY_REFLECTIONS)) << w;
      if (with_ray) EXPECT_EQ(ray.material_id, 5) << w;
    }
    free_material(b);
  }
}

TEST(Surface, BlendsNestedBeyondSixLevelsResolveVoid) {
  for (int levels : {6, 7}) {
    _OV3_MATERIAL* top = simple({1, 0, 0});
    // Each turn makes the previous material child 0 of a new blend with weight 1, so red passes up
    // unchanged through six levels. At seven the innermost material is no longer reached and the
    // void surface's black comes through.
    for (int i = 0; i < levels; ++i) top = blend_of(top, nullptr, 1.0);
    _OV3_SURFACE s;
    ov_resolve_surface(top, nullptr, &s);
    expect_rgb(s.DiffuseReflectionColor, levels == 6 ? RGB{1, 0, 0} : RGB{0, 0, 0}, levels == 6 ? "6" : "7");
    free_material(top);
  }
}

TEST(Surface, ImageMapAtAHitGivesItsTexel) {
  // Row 0 is the bottom row: red, green above blue, white.
  const std::vector<BYTE> bytes = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  // The channels are all 0 or 255, so the gamma leaves them unchanged and the expected texels are
  // exact.
  const RGB red = {1, 0, 0}, green = {0, 1, 0}, blue = {0, 0, 1}, white = {1, 1, 1};
  const struct {
    double x, y;
    bool mirror;
    RGB texel;
  } cases[] = {
      {0.25, 0.25, false, red},   {0.75, 0.25, false, green}, {0.25, 0.75, false, blue},
      {0.75, 0.75, false, white}, {1.25, 0.25, false, red},   {1.25, 0.25, true, green},
      {-0.25, 0.75, false, white}, {-0.25, 0.75, true, blue}, {2.25, 3.25, true, blue},
  };
  // A tile is one unit, so the fraction of a coordinate picks the texel and mirroring flips it in
  // odd tiles. At x = 1.25 the plain fraction 0.25 reads column 0, and the mirrored 0.75 reads
  // column 1. At (2.25, 3.25) only y lies in an odd tile, which gives column 0 of the upper row:
  // blue.
  for (const auto& c : cases) {
    _OV3_MATERIAL* m = simple({0.5, 0.5, 0.5});
    append(m, image_map(picture(2, 2, 3, bytes), OV3_IMAGE_COLOR | (c.mirror ? OV3_IMAGE_MIRROR : 0), 1.0f));
    _OV3_RAY ray = hit_ray(c.x, c.y);
    _OV3_SURFACE s;
    ov_resolve_surface(m, &ray, &s);
    expect_rgb(s.DiffuseReflectionColor, c.texel, "texel");
    expect_rgb(s.DiffuseTransmissionColor, c.texel, "texel");
    free_with_pictures(m);
  }
}

TEST(Surface, JitteredImageLookupsMoveByTheirShareOfTheSampleJitter) {
  ov_init_jitter_tables();
  // Must match the amount used below to work out the expected jitter, or the predicted columns
  // would be wrong.
  ov_set_image_jitter(0.1, 0.1);
  // A grey ramp across 256 columns: the column read tells where the lookup landed.
  std::vector<BYTE> ramp(256 * 3);
  for (int x = 0; x < 256; ++x) ramp[3 * x] = ramp[3 * x + 1] = ramp[3 * x + 2] = static_cast<BYTE>(x);
  _OV3_RAY ray = hit_ray(0.5, 0.5);
  double jitter[2] = {0, 0};
  const double amount[2] = {0.1, 0.1};
  // Starts at sample 0 and moves on until the horizontal offset reaches 0.02, about 5 of the 256
  // columns. A smaller offset could land in the same column with and without jitter and prove
  // nothing.
  for (int i = 0; std::fabs(jitter[0]) < 0.02; ++i) {  // a sample that jitters by a few columns
    ray.sample[0] = ray.sample[1] = 0.37 * i;
    ov_jitter_offset(ray.sample, amount, jitter);
  }
  // The large flag wins when small is set too. The last row starts next to the edge that the
  // jitter points to, so the lookup would leave the picture if it were not held.
  const struct {
    DWORD flags;
    double u, share;
  } cases[] = {{0, 0.5, 0.0},
               {OV3_IMAGE_JITTER_SMALL, 0.5, 0.2},
               {OV3_IMAGE_JITTER_MEDIUM, 0.5, 0.7},
               {OV3_IMAGE_JITTER_LARGE | OV3_IMAGE_JITTER_SMALL, 0.5, 1.0},
               {OV3_IMAGE_JITTER_LARGE, jitter[0] > 0 ? 0.999 : 0.001, 1.0}};  // held inside the picture
  for (const auto& c : cases) {
    _OV3_MATERIAL* m = simple({0, 0, 0});
    append(m, image_map(picture(256, 1, 3, ramp), OV3_IMAGE_COLOR | c.flags, 1.0f));
    // The sample stays the same for all rows, and with it the jitter; only the starting point
    // moves.
    ray.mapping_point[0] = c.u;
    _OV3_SURFACE s;
    ov_resolve_surface(m, &ray, &s);
    // Without jitter 0.5 reads column 128. A position held at 1.0 would give column 256, which the
    // min brings back to 255.
    const int column = std::min(static_cast<int>(256 * std::clamp(c.u + jitter[0] * c.share, 0.0, 1.0)), 255);
    EXPECT_NEAR(s.DiffuseReflectionColor[0], linear(column), 1e-6) << c.flags << " at " << c.u;
    free_with_pictures(m);
  }
}

// With no ray there is no point to look up, so the stored average stands in for a texel. In the
// first row red goes from 0.2 to 0.4 and then, under the blue map, to 0.3, while blue ends at
// 0.3625.
TEST(Surface, ImageMapsWithoutAHitUseTheAverageColour) {
  const double base = 0.2, grey = linear(128);
  const RGB red = {1, 0, 0}, blue = {0, 0, 1}, half = {128 / 255.0, 128 / 255.0, 128 / 255.0};
  const struct {
    const char* what;
    DWORD flags[2];
    float strengths[2];
    bool metallic;
    RGB diffuse, specular, transparent;
    double specular_reflectance, diffuse_reflectance;
  } cases[] = {
      // Each of two colour maps of strength 0.5 blends with 0.5 x (0.5 / 1.0).
      {"two halves", {OV3_IMAGE_COLOR, OV3_IMAGE_COLOR}, {0.5f, 0.5f}, false,
       {0.75 * (0.75 * base + 0.25) , 0.75 * 0.75 * base, 0.75 * 0.75 * base + 0.25}, {1, 1, 1}, {0, 0, 0}, 0, 1},
      {"metallic follows the colour", {OV3_IMAGE_COLOR, 0}, {1.0f, 0.0f}, true, red, red, {0, 0, 0}, 0, 1},
      {"transparent colour alone", {OV3_IMAGE_TRANSPARENT_COLOR, 0}, {1.0f, 0.0f}, false,
       {base, base, base}, {1, 1, 1}, red, 0, 1},
      {"brightness drives reflectivity", {0, OV3_IMAGE_REFLECTIVITY}, {0.0f, 1.0f}, false,
       {base, base, base}, {1, 1, 1}, {0, 0, 0}, grey, 1 - grey},
  };
  for (const auto& c : cases) {
    _OV3_MATERIAL* m = simple({base, base, base});
    if (c.metallic) m->Flags |= OV3_MATERIAL_METALLIC;
    // Two maps are always added. One with no flags and strength 0 must change nothing, so the
    // single-map rows check that as well.
    append(m, image_map(picture(1, 1, 3, {255, 0, 0}, red), c.flags[0], c.strengths[0]));
    // For reflectivity the pixels stay blue while the average is grey, so the expected value can
    // only come from the average. It is converted from 128/255 to about 0.2195, and the diffuse
    // share drops to the remaining 0.7805.
    append(m, image_map(picture(1, 1, 3, {0, 0, 255}, c.flags[1] & OV3_IMAGE_REFLECTIVITY ? half : blue), c.flags[1],
                        c.strengths[1]));
    _OV3_SURFACE s;
    ov_resolve_surface(m, nullptr, &s);
    expect_rgb(s.DiffuseReflectionColor, c.diffuse, c.what, 1e-5);
    expect_rgb(s.SpecularReflectionColor, c.specular, c.what, 1e-5);
    expect_rgb(s.SpecularTransmissionColor, c.transparent, c.what, 1e-5);
    EXPECT_NEAR(s.SpecularReflectance, c.specular_reflectance, 1e-5) << c.what;
    EXPECT_NEAR(s.DiffuseReflectance, c.diffuse_reflectance, 1e-5) << c.what;
    free_with_pictures(m);
  }
}

// The mask acts apart from the map's colour: at strength 0 the colour stays, yet the surface is
// still cut out. Opacity is alpha x 0.004, at most 1, so 128 leaves a cut of 0.488 and values from
// 250 up are fully opaque.
TEST(Surface, AlphaMaskCutsTheSurfaceOutEvenAtStrengthZero) {
  const struct {
    BYTE alpha;
    double cut;
  } cases[] = {{0, 1.0}, {128, 1.0 - 128 * 0.004}, {250, 0.0}, {255, 0.0}};
  for (const auto& c : cases) {
    _OV3_MATERIAL* m = simple({0.3, 0.3, 0.3});
    _OV3_MAT_IMAGE* image = image_map(picture(1, 1, 4, {10, 20, 30, c.alpha}), OV3_IMAGE_COLOR, 0.0f);
    image->mask->type = OV3_MASK_ALPHA;
    image->mask->flags = OV3_MASK_CUT_OUT;
    append(m, image);
    _OV3_RAY ray = hit_ray(0.5, 0.5);
    _OV3_SURFACE s;
    ov_resolve_surface(m, &ray, &s);
    expect_rgb(s.DiffuseReflectionColor, {0.3, 0.3, 0.3}, "strength 0 leaves the colour");
    EXPECT_NEAR(s.SpecularTransmission, c.cut, 1e-6) << int(c.alpha);
    EXPECT_NEAR(s.DiffuseReflectance, 1.0 - c.cut, 1e-6) << int(c.alpha);
    // With nothing cut out, no light passes, so the transmission colour is not checked.
    if (c.cut != 0.0) expect_rgb(s.SpecularTransmissionColor, {1, 1, 1}, "cut out");
    free_with_pictures(m);
  }
}

// The level follows half the base-2 logarithm of the area: 16 gives exactly 2, and 8 gives 1.5,
// reported as level 2 with fraction 0.5. Areas below one texel stay at level 0, and huge ones stop
// at the last level, 2 of 3.
TEST(ImageLookup, MipLevelFollowsTheFootprint) {
  const struct {
    double area;
    int levels, level;
    double fraction;
  } cases[] = {{0.5, 5, 0, 0}, {16, 5, 2, 0}, {8, 5, 2, 0.5}, {1e9, 3, 2, 0}};
  for (const auto& c : cases) {
    int level = -1;
    double fraction = -1;
    ov_mip_level_select(c.area, &level, &fraction, c.levels);
    EXPECT_EQ(level, c.level) << c.area;
    EXPECT_DOUBLE_EQ(fraction, c.fraction) << c.area;
  }
  _OV3_MASK mask{};
  mask.type = OV3_MASK_COLOR_KEY;
  mask.key_bytes[0] = 200;
  const BYTE near_key[3] = {205, 3, 0}, far[3] = {100, 0, 0};
  float value = -1;
  EXPECT_EQ(1, ov_image_mask_value(&mask, near_key, &value));
  EXPECT_EQ(value, 0.0f);  // a range of 0 never matches
  // With a range of 10, the pixel's 205 and 3 lie close enough to the key's 200 and 0, while 100
  // is far outside.
  mask.range_byte = 10;
  ov_image_mask_value(&mask, near_key, &value);
  EXPECT_EQ(value, 1.0f);
  ov_image_mask_value(&mask, far, &value);
  EXPECT_EQ(value, 0.0f);
  // Inversion turns the result around, so the pixel that did not match now gives 1.
  mask.flags = OV3_MASK_INVERT;
  ov_image_mask_value(&mask, far, &value);
  EXPECT_EQ(value, 1.0f);
}

// The profile is 1 up to t and 0 after it, with ramps centred on e = 0 and e = t when k is above
// 0. For t = 0.5 and k = 0.2 the ramps are 0.1 wide. At 0.98, which is 0.02 before the wrap, the
// value is 0.5 - 0.02 / 0.1 = 0.3; at 0.01 it is 0.6.
TEST(BlendProcedure, StripeProfile) {
  const struct {
    double e, t, k, expected;
  } cases[] = {{0.2, 0.5, 0, 1}, {0.7, 0.5, 0, 0}, {0.5, 0.5, 0.2, 0.5}, {0.98, 0.5, 0.2, 0.3},
               {0.01, 0.5, 0.2, 0.6}, {0.3, 0.5, 0.2, 1}, {0.8, 0.5, 0.2, 0}};
  for (const auto& c : cases) EXPECT_NEAR(ov_stripe_profile(c.e, c.t, c.k), c.expected, 1e-12) << c.e;
}

// Calls a procedure directly, without a material, and returns the share of child 0. The children
// are needed only by procedures that look at their surfaces; otherwise the offsets hold null
// pointers. The frequency is 1 on each axis, so points are already in pattern units.
double weight(int number, const double* point, _OV3_BLEND_PARAMS& params, _OV3_RAY* ray,
              _OV3_SURFACE* children = nullptr) {
  _OV3_BLEND_OFFSET offsets[2] = {};
  if (children) offsets[0].surface = &children[0], offsets[1].surface = &children[1];
  const double frequency[3] = {1, 1, 1};
  return ov_blend_procedure_of(number, nullptr)(point, &params, offsets, ray, frequency);
}

TEST(BlendProcedure, WeightsOfTheProcedures) {
  _OV3_BLEND_PARAMS params{};
  // Tile: three-quarter tiles across, rows staggered by half a tile.
  params.p[0] = 0.75f;
  params.p[1] = 0.9f;
  params.d[0] = 0.5;
  // In row 1 the half-tile shift moves x = 0.4 to 0.9, beyond the tile's 0.75, so the joint shows;
  // row 2 lines up with row 0 again. The last point lies in the joint between rows, as 0.95 is
  // above 0.9.
  for (const auto& [x, y, expected] : std::vector<std::array<double, 3>>{
           {0.4, 0.5, 1}, {0.4, 1.5, 0}, {0.4, 2.5, 1}, {0.9, 0.5, 0}, {0.4, 0.95, 0}}) {
    const double p[3] = {x, y, 0};
    EXPECT_EQ(weight(OV3_BLEND_TILE, p, params, nullptr), expected) << x << ", " << y;
  }
  // Without a point the tile gives one fixed weight, the mean of its two sizes, about 0.825. The
  // expected value goes through 0.9f because the parameter is stored as a float.
  EXPECT_DOUBLE_EQ(weight(OV3_BLEND_TILE, nullptr, params, nullptr), (0.75 + double(0.9f)) / 2);

  // Angular blend between cosines 0.9 and 0.1, seen at cosine 0.5.
  params.p[0] = 0.9f;
  params.p[1] = 0.1f;
  _OV3_RAY ray = hit_ray(0, 0);
  // Together with the z part this makes a unit vector, as 0.75 + 0.25 = 1, that meets the normal
  // at cosine 0.5.
  ray.direction[0] = std::sqrt(0.75);
  ray.direction[2] = -0.5;
  // The blend runs over angles, not cosines: they are about 25.8, 84.3 and 60 degrees, and (84.3 -
  // 60) / (84.3 - 25.8) gives 0.415. Over the cosines it would be 0.5.
  EXPECT_NEAR(weight(OV3_BLEND_ANGULAR, nullptr, params, &ray), 0.415, 0.001);

  // A clear coat of glass seen head on: the coat reflects only its Fresnel share a = (1 - t)^2.
  _OV3_SURFACE children[2];
  ov_void_surface(&children[0]);
  ov_void_surface(&children[1]);
  children[1].SpecularTransmission = 0.9f;
  children[1].IOR = 1.5f;
  children[1].DiffuseReflectance = 0.0f;
  _OV3_RAY head_on = hit_ray(0, 0);
  // The coat is child 1. With a transmission of 0.9 its share is (1 - 0.9)^2 = 0.01, which leaves
  // 0.99 for the material under it.
  EXPECT_NEAR(weight(OV3_BLEND_CLEAR_FINISH, nullptr, params, &head_on, children), 1.0 - 0.01, 1e-6);
  // The procedure also rewrites the coat's surface: the 0.9 moves from transmission to
  // reflectance. The children therefore have to be set up again before another such call.
  EXPECT_NEAR(children[1].SpecularReflectance, 0.9, 1e-6);
  EXPECT_EQ(children[1].SpecularTransmission, 0.0f);
  EXPECT_NEAR(children[1].HighlightExponent, 301.0, 1e-4);

  params.p[0] = 0.3f;
  EXPECT_FLOAT_EQ(weight(OV3_BLEND_BLEND, nullptr, params, nullptr), 0.3f);
  EXPECT_EQ(weight(OV3_BLEND_MASK, nullptr, params, nullptr), 1.0);  // no picture: child 0 everywhere
  // An unknown number gives null. The helper would call through it, so the lookup is made directly
  // here.
  EXPECT_EQ(ov_blend_procedure_of(8, nullptr), nullptr);
}

// A bump procedure that records where it was asked and tilts the normal toward +y.
double g_bump_point[3];
// Replaces the normal outright by (0, amplitude, 0), and the returned 1 counts as a change. The
// point goes into a global because the signature has no room for data of the test's own.
int tilt_toward_y(const double* point, double* normal, double amplitude) {
  std::memcpy(g_bump_point, point, sizeof g_bump_point);
  normal[0] = 0;
  normal[1] = amplitude;
  normal[2] = 0;
  return 1;
}

// A primitive whose box mapping scales texture coordinates by 2: the mapped point stays the hit.
int box_mapping(_OV3_PRIM*, _OV3_MAPPING* out) {
  *out = _OV3_MAPPING{};
  out->Type = OV3_MAPPING_BOX;
  // In a 4 x 4 matrix every fifth entry is on the diagonal, so this is the identity.
  for (int i = 0; i < 16; ++i) out->Matrix[i] = i % 5 == 0 ? 1.0 : 0.0;
  for (double& s : out->InverseScale) s = 2.0;
  return 1;
}

// Follows a hit at (0.1, 0.2) to the point the bump procedure is given. Plain bumps use the hit
// times their frequency of 3, so (0.3, 0.6). Bumps on the texture first take the mapping's factor
// of 2, which gives (0.6, 1.2).
TEST(Surface, BumpsTiltTheShadingNormalAtTheirPoint) {
  // Only the mapping entry is filled; the others stay null, so the test also relies on resolving a
  // surface to call nothing else of the primitive.
  _OV3_PRIM_VFT vft{};
  vft.get_mapping = box_mapping;
  _OV3_PRIM prim{nullptr, &vft};
  const struct {
    int flags;
    bool with_procedure;
    double point[3];
  } cases[] = {{0, true, {0.3, 0.6, 0}}, {OV3_BUMP_ON_TEXTURE, true, {0.6, 1.2, 0}}, {0, false, {}}};
  for (const auto& c : cases) {
    _OV3_MATERIAL* m = simple({0.5, 0.5, 0.5});
    m->BumpList = static_cast<_OV3_BUMP*>(ov_calloc(1, sizeof(_OV3_BUMP)));
    _OV3_BUMP* bump = m->BumpList;
    bump->flags = c.flags;
    bump->procedure = c.with_procedure ? tilt_toward_y : nullptr;
    bump->amplitude = 1.0;
    for (int i = 0; i < 16; ++i) bump->matrix[i] = i % 5 == 0 ? 1.0 : 0.0;
    for (double& f : bump->Frequency) f = 3.0;
    _OV3_RAY ray = hit_ray(0.1, 0.2);
    ray.hit = &prim;
    _OV3_SURFACE s;
    ov_resolve_surface(m, &ray, &s);
    EXPECT_EQ(s.flags & OV3_SURFACE_BUMPED, c.with_procedure ? unsigned(OV3_SURFACE_BUMPED) : 0u) << c.flags;
    // Without a procedure the bump is skipped: the normal stays at (0, 0, 1) and the surface is
    // not marked as bumped.
    const double expected_normal[3] = {0, c.with_procedure ? 1.0 : 0.0, c.with_procedure ? 0.0 : 1.0};
    for (int a = 0; a < 3; ++a) {
      EXPECT_DOUBLE_EQ(ray.shading_normal[a], expected_normal[a]) << c.flags;
      if (c.with_procedure) EXPECT_NEAR(g_bump_point[a], c.point[a], 1e-12) << c.flags;
    }
    free_material(m);
  }
}

// The answer comes from the first source that has a pattern. An image map gives the inverse of its
// tile size, 1 / 0.25 = 4, while bumps and tiles give their own frequency.
TEST(Surface, TextureFrequencyForAngularMappings) {
  _OV3_MATERIAL* imaged = simple({0, 0, 0});
  append(imaged, ov_new_mat_image());  // tiles of 0.25
  _OV3_MATERIAL* bumped = simple({0, 0, 0});
  bumped->BumpList = static_cast<_OV3_BUMP*>(ov_calloc(1, sizeof(_OV3_BUMP)));
  bumped->BumpList->Frequency[0] = 2;
  bumped->BumpList->Frequency[1] = 3;
  _OV3_MATERIAL* tiled = blend_of(simple({0, 0, 0}), nullptr, 1.0);
  // Exchanging the procedure after the build turns a plain blend into one with a pattern of its
  // own, so its Frequency counts.
  tiled->blend_procedure = ov_blend_procedure_of(OV3_BLEND_TILE, &tiled->offset_procedure);
  tiled->Frequency[0] = 5;
  tiled->Frequency[1] = 6;
  // A blend without a pattern of its own passes the question to its children.
  _OV3_MATERIAL* plain_blend = blend_of(simple({0, 0, 0}), bumped, 0.5);
  _OV3_MATERIAL* bare = simple({0, 0, 0});
  const struct {
    const char* what;
    _OV3_MATERIAL* m;
    int found;
    double x, y;
  } cases[] = {{"image map", imaged, 1, 4, 4},       {"bump", bumped, 1, 2, 3},  {"tile", tiled, 1, 5, 6},
               {"blend asks child 1", plain_blend, 1, 2, 3}, {"nothing", bare, 0, -1, -1}};
  for (const auto& c : cases) {
    // The preset shows that the outputs are left alone when nothing is found.
    double out[2] = {-1, -1};
    EXPECT_EQ(ov_material_texture_frequency(c.m, out), c.found) << c.what;
    EXPECT_EQ(out[0], c.x) << c.what;
    EXPECT_EQ(out[1], c.y) << c.what;
  }
  // The bumped material is left out because it is child 1 of plain_blend and is freed along with
  // it.
  for (_OV3_MATERIAL* m : {imaged, tiled, plain_blend, bare}) free_material(m);
}

TEST(MeshFace, HitResolvesTheFacesMaterial) {
  // Render-mesh faces, and radiosity-mesh faces in a document of the radiosity method.
  for (int method : {0, 1}) {
    _OV3_DOCUMENT* doc = ov_open_document();
    // Set before the mesh is added, since the method decides which kind of face is made: type 1
    // for method 1, type 2 for method 0.
    doc->render_method = method;
    // An empty box, with its lower corner far above its upper one, so that the first point to
    // extend it sets both.
    for (int a = 0; a < 3; ++a) doc->box[a] = 1e12, doc->box[a + 3] = -1e15;
    const float red[3] = {1, 0, 0};
    _OV3_MATERIAL_REF entry{};
    entry.material = ov_build_matte_material(red);
    entry.material->Id = 42;
    ASSERT_EQ(1, ov_test_add_mesh(doc, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}}, &entry, -1.0)) << method;
    _OV3_PRIM* face = doc->group_a.prims;
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->vft->type, method == 1 ? 1 : 2);
    ASSERT_NE(face->vft->get_surface, nullptr);
    EXPECT_EQ(face->vft->get_material(face), entry.material);
    _OV3_MAPPING mapping;
    EXPECT_EQ(face->vft->get_mapping(face, &mapping), 0) << method;  // no mapping attached

    // From below: the face's normal is turned toward the ray.
    _OV3_RAY ray{};
    // The ray starts below the triangle and hits it at (0.25, 0.25, 0), inside because the two
    // coordinates add up to less than 1.
    ray.origin[0] = ray.origin[1] = 0.25;
    ray.origin[2] = -1;
    ray.direction[2] = 1;
    ray.t = ray.tmax = OV3_NO_HIT;
    ASSERT_EQ(1, face->vft->intersect(&ray, face, 0, OV3_NO_HIT)) << method;
    // Texture lookups read the mapping point, so it is set to the hit by hand, as hit_ray() does
    // for the other tests.
    std::memcpy(ray.mapping_point, ray.hit_point, sizeof ray.hit_point);
    _OV3_SURFACE s;
    EXPECT_EQ(1, face->vft->get_surface(face, &ray, &s));
    expect_rgb(s.DiffuseReflectionColor, {1, 0, 0}, "face colour");
    EXPECT_EQ(s.material, entry.material);
    EXPECT_EQ(ray.material_id, 42);
    // The corner order gives the face a normal along +z. The ray travels along +z too, so both
    // normals must be flipped to face it.
    EXPECT_LT(ray.oriented_normal[2], 0.0);
    EXPECT_LT(ray.shading_normal[2], 0.0);
    // The mesh only refers to the material, so the test frees it as well as closing the document.
    free_material(entry.material);
    ov_close_document(doc);
  }
}

}  // namespace
