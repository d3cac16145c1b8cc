// Decals: projection of hits into the picture, tiling, the blend into the resolved surface, mask
// cut-outs and relief, and decals attached to a mesh when its primitives are made.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mesh_support.h"
#include "ov3/bitmap.h"
#include "ov3/decal.h"
#include "ov3/memory.h"
#include "ov3/noise.h"
#include "ov3/ray.h"
#include "ov_test_env.h"

namespace {

using Pixel = std::vector<BYTE>;

// A picture of width x height from a function of (x, y) (row 0 the bottom row), with its mipmap.
template <class Fn>
_OV3_BITMAP* picture(int width, int height, int bpp, Fn pixel) {
  // Zeroed, so the fields not set below start at 0. The caller owns the result and gives it to
  // ov_free_bitmap, usually through Bitmap.
  auto* b = static_cast<_OV3_BITMAP*>(ov_calloc(1, sizeof(_OV3_BITMAP)));
  b->width = width;
  b->height = height;
  b->pixel_count = width * height;
  b->bytes_per_pixel = bpp;
  b->bits_per_pixel = 8 * bpp;
  b->pixel_kind = bpp == 4 ? OV3_PIXEL_KIND_RGBA : OV3_PIXEL_KIND_RGB;
  // Rows are packed without padding: 3 x 1 pixels of 3 bytes take 9 bytes. The sizes have to be in
  // place before the pixels are allocated, because the call gets nothing but the bitmap.
  b->byte_size = width * height * bpp;
  EXPECT_EQ(1, ov_alloc_bitmap_pixels(b));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Pixel p = pixel(x, y);
      // pixel must return at least bpp bytes, since exactly that many are copied.
      std::memcpy(b->pixels + (y * width + x) * bpp, p.data(), bpp);
    }
  // Built last, from the finished pixels; changing a pixel afterwards would leave the smaller
  // levels out of step.
  ov_build_mipmap(b);
  return b;
}

// Lets a test own its picture. Assigning pic.get() to an instance only lends it, so the Bitmap has
// to outlive the calls that sample it.
struct BitmapFree {
  void operator()(_OV3_BITMAP* b) const { ov_free_bitmap(b); }
};
using Bitmap = std::unique_ptr<_OV3_BITMAP, BitmapFree>;

// A 2 x 1 m planar decal on the plane z = 0 at the origin, facing +z.
_OV3_DECAL planar_decal() {
  // Zeroed, so the corner lies at the origin and no flag is set. Full Strength and kDr let the
  // picture replace the surface's diffuse colour completely; tests that want less change the copy
  // or the instance.
  _OV3_DECAL d{};
  d.projection = OV3_DECAL_PLANAR;
  d.width_point[0] = 2.0;
  d.height_point[1] = 1.0;
  d.U[0] = 1.0;
  d.V[1] = 1.0;
  d.N[2] = 1.0;
  d.Strength = 1.0f;
  d.kDr = 1.0f;
  return d;
}

// A ray from above straight down onto (x, y, z) (or from below with from_below).
_OV3_RAY hit_at(double x, double y, double z, const double normal[3], bool from_below = false) {
  // The three normals are all the same and the direction has only a z part, so from_below alone
  // decides which side of a flat decal is hit. The normal isn't turned for a hit from below.
  _OV3_RAY r{};
  r.hit_point[0] = x, r.hit_point[1] = y, r.hit_point[2] = z;
  r.direction[2] = from_below ? 1.0 : -1.0;
  for (int a = 0; a < 3; ++a) r.normal[a] = r.shading_normal[a] = r.oriented_normal[a] = normal[a];
  r.t = 1.0;
  return r;
}

const double kUp[3] = {0, 0, 1};

// Opens a document for one test and closes it on leaving, also when an ASSERT ends the test early.
struct Doc {
  _OV3_DOCUMENT* doc = ov_open_document();
  ~Doc() { ov_close_document(doc); }
  _OV3_DECAL_INSTANCE* instance(const _OV3_DECAL& d) { return ov_make_decal_instance(doc, &d); }
};

// Starts from the void surface and sets only red, so blue in the result can come only from a
// decal's picture.
_OV3_SURFACE red_surface() {
  _OV3_SURFACE s;
  ov_void_surface(&s);
  s.DiffuseReflectionColor[0] = s.DiffuseTransmissionColor[0] = 1.0f;
  return s;
}

}  // namespace

TEST(Decals, PlanarProjectionCoversItsRectangleFromTheFrontOnly) {
  Doc d;
  _OV3_DECAL_INSTANCE* i = d.instance(planar_decal());
  ASSERT_NE(nullptr, i);
  // The scales are one over the edge lengths, 1 / 2 and 1 / 1. A hit at x = 1 therefore has u =
  // 0.5.
  EXPECT_DOUBLE_EQ(0.5, i->u_scale);
  EXPECT_DOUBLE_EQ(1.0, i->v_scale);
  const struct {
    double x, y;
    bool from_below;
    int applies;
    double u, v;
  } cases[] = {
      {0.0, 0.0, false, 1, 0.0, 0.0},   // the origin edge belongs to the decal
      {1.0, 0.5, false, 1, 0.5, 0.5},
      {2.0, 0.5, false, 0, 0, 0},       // u = 1: the far width edge does not
      {1.0, 1.0, false, 0, 0, 0},       // v = 1
      {-0.1, 0.5, false, 0, 0, 0},
      {1.0, 0.5, true, 0, 0, 0},        // the back
  };
  for (const auto& c : cases) {
    _OV3_RAY r = hit_at(c.x, c.y, 0.0, kUp, c.from_below);
    double uv[2] = {-1, -1}, frame[9];
    ASSERT_EQ(c.applies, ov_map_decal(i, &r, uv, frame)) << c.x << "," << c.y;
    // For a miss only the return value is checked; there is no position to compare.
    if (!c.applies) continue;
    EXPECT_DOUBLE_EQ(c.u, uv[0]);
    EXPECT_DOUBLE_EQ(c.v, uv[1]);
    EXPECT_EQ(1.0, frame[0]);  // frame (U, V, N)
    EXPECT_EQ(1.0, frame[4]);
    EXPECT_EQ(1.0, frame[8]);
  }
  // Two-sided decals are seen from behind as well.
  i->flags |= OV3_DECAL_TWO_SIDED;
  // The same hit from below that was refused in the table.
  _OV3_RAY r = hit_at(1.0, 0.5, 0.0, kUp, true);
  double uv[2], frame[9];
  EXPECT_EQ(1, ov_map_decal(i, &r, uv, frame));
}

TEST(Decals, TilingRepeatsThePictureAcrossTheDecal) {
  Doc d;
  _OV3_DECAL_INSTANCE* i = d.instance(planar_decal());
  i->TileX = 3.0f;
  // Left third red, the rest blue: with three tiles red shows at the start of every third.
  Bitmap pic(picture(3, 1, 3, [](int x, int) { return x == 0 ? Pixel{255, 0, 0} : Pixel{0, 0, 255}; }));
  i->picture = pic.get();
  // The positions fall into the first, second and third tile: 3 * x / 2 is 0.15, 1.05 and 2.1,
  // leaving 0.15, 0.05 and 0.1. All are below one third, so the sampled pixel is red.
  for (double x : {0.1, 0.7, 1.4}) {
    _OV3_RAY r = hit_at(x, 0.5, 0.0, kUp);
    double uv[2], frame[9];
    ASSERT_EQ(1, ov_map_decal(i, &r, uv, frame));
    const double expected = 3.0 * (x / 2.0) - std::trunc(3.0 * (x / 2.0));
    EXPECT_NEAR(expected, uv[0], 1e-12);
    _OV3_SURFACE s = red_surface();
    double n[3] = {0, 0, 1};
    ov_apply_decal(&r, &s, n, i);
    EXPECT_FLOAT_EQ(1.0f, s.DiffuseReflectionColor[0]) << x;
    EXPECT_FLOAT_EQ(0.0f, s.DiffuseReflectionColor[2]) << x;
  }
  // Here 3 * 0.4 / 2 = 0.6 falls in the second pixel, which is blue. On a red surface this is the
  // hit that proves the picture was laid on, as red over red looks the same as no decal.
  _OV3_RAY r = hit_at(0.4, 0.5, 0.0, kUp);  // the middle third of the first tile
  _OV3_SURFACE s = red_surface();
  double n[3] = {0, 0, 1};
  ov_apply_decal(&r, &s, n, i);
  EXPECT_FLOAT_EQ(1.0f, s.DiffuseReflectionColor[2]);
}

TEST(Decals, AZeroLengthEdgeNeverApplies) {
  Doc d;
  // Edge 0 clears the width and edge 1 the height. One over such a length has no finite value, so
  // the decal must be refused even at its own origin, where the offset is 0 as well.
  for (int edge = 0; edge < 2; ++edge) {
    _OV3_DECAL decal = planar_decal();
    std::memset(edge == 0 ? decal.width_point : decal.height_point, 0, 3 * sizeof(double));
    _OV3_DECAL_INSTANCE* i = d.instance(decal);
    Bitmap pic(picture(1, 1, 3, [](int, int) { return Pixel{0, 0, 255}; }));
    i->picture = pic.get();
    for (double x : {0.0, 0.5}) {
      _OV3_RAY r = hit_at(x, 0.0, 0.0, kUp);
      // -7 is never a real coordinate, so finding it afterwards shows that a refused decal leaves
      // uv alone.
      double uv[2] = {-7, -7}, frame[9];
      EXPECT_EQ(0, ov_map_decal(i, &r, uv, frame));
      EXPECT_EQ(-7, uv[0]);
      _OV3_SURFACE s = red_surface();
      double n[3] = {0, 0, 1};
      // The refusal must carry through to the blend: it returns 0 and the surface keeps its red,
      // although a blue picture is present.
      EXPECT_EQ(0, ov_apply_decal(&r, &s, n, i));
      EXPECT_EQ(1.0f, s.DiffuseReflectionColor[0]);
      EXPECT_EQ(0.0f, s.DiffuseReflectionColor[2]);
    }
  }
}

TEST(Decals, CylindricalRangeWrapsPastAFullTurn) {
  Doc d;
  _OV3_DECAL decal{};
  decal.projection = OV3_DECAL_CYLINDRICAL;
  decal.U[0] = 1.0;
  decal.V[1] = 1.0;
  decal.N[2] = 1.0;  // the axis
  decal.height_point[2] = 4.0;
  // The start lies past the stop, so the range runs from 5 through the full turn to 1, about 2.283
  // radians wide.
  decal.azimuth_start = 5.0;
  decal.azimuth_stop = 1.0;
  _OV3_DECAL_INSTANCE* i = d.instance(decal);
  ASSERT_NE(nullptr, i);
  const double range = 6.283185307 + 1.0 - 5.0;
  EXPECT_NEAR(1.0 / range, i->u_scale, 1e-9);
  EXPECT_DOUBLE_EQ(0.25, i->v_scale);
  const struct {
    double angle;
    int applies;
    // Angles below the start get a full turn added: 0.5 becomes 6.783, which is 1.783 into the
    // range, so u is about 0.78. 2.0 and 4.9 lie in the gap between stop and start.
    double u;
  } cases[] = {{5.5, 1, 0.5 / range}, {0.5, 1, (6.283185307 + 0.5 - 5.0) / range}, {2.0, 0, 0}, {4.9, 0, 0}};
  for (const auto& c : cases) {
    const double radial[3] = {std::cos(c.angle), std::sin(c.angle), 0.0};
    _OV3_RAY r{};
    for (int a = 0; a < 3; ++a) {
      r.hit_point[a] = radial[a];
      r.direction[a] = -radial[a];  // toward the axis: meets the outside
    }
    // One unit up a decal of height 4 gives v = 0.25.
    r.hit_point[2] = 1.0;
    double uv[2], frame[9];
    ASSERT_EQ(c.applies, ov_map_decal(i, &r, uv, frame)) << c.angle;
    if (c.applies) {
      EXPECT_NEAR(c.u, uv[0], 1e-6) << c.angle;
      EXPECT_DOUBLE_EQ(0.25, uv[1]);
    }
  }
}

TEST(Decals, CurvedDecalsFromOutsideAndInside) {
  Doc d;
  // A half sphere band: azimuth 0 .. pi, altitude -pi/4 .. pi/4, about the z axis at the origin.
  _OV3_DECAL sphere{};
  sphere.projection = OV3_DECAL_SPHERICAL;
  sphere.U[0] = sphere.V[1] = sphere.N[2] = 1.0;
  sphere.azimuth_stop = 3.14159265358979;
  sphere.altitude_start = -0.785398163397448;
  sphere.altitude_stop = 0.785398163397448;
  _OV3_DECAL_INSTANCE* s = d.instance(sphere);
  ASSERT_NE(nullptr, s);
  // The altitude band is pi / 2 high, so the scale is 2 / pi.
  EXPECT_NEAR(2.0 / 3.14159265358979, s->v_scale, 1e-6);
  // A cylinder of height 2 over azimuth 0 .. pi, projected from inside.
  _OV3_DECAL cylinder = sphere;
  // The axes and the azimuth range are kept from the sphere; the altitudes stay set, but v now
  // comes from the height.
  cylinder.projection = OV3_DECAL_CYLINDRICAL;
  cylinder.flags = OV3_DECAL_INSIDE;
  cylinder.height_point[2] = 2.0;
  _OV3_DECAL_INSTANCE* c = d.instance(cylinder);
  ASSERT_NE(nullptr, c);
  const double kPi = 3.14159265358979;
  const struct {
    _OV3_DECAL_INSTANCE* decal;
    double azimuth, altitude_or_z;
    bool from_outside;
    int applies;
    // On the sphere, azimuth pi / 4 of pi gives u = 0.25, and altitude pi / 8 is 3 pi / 8 above
    // the bottom of the band, so v = 0.75. From inside the cylinder u is mirrored, 1 - 0.25 =
    // 0.75, and v is 0.5 / 2 = 0.25.
    double u, v;
  } cases[] = {
      {s, kPi / 2, 0.0, true, 1, 0.5, 0.5},
      {s, kPi / 4, kPi / 8, true, 1, 0.25, 0.75},
      {s, kPi / 2, kPi / 3, true, 0, 0, 0},    // above the band
      {s, 1.5 * kPi, 0.0, true, 0, 0, 0},      // the other half
      {s, kPi / 2, 0.0, false, 0, 0, 0},       // from inside: the back
      {c, kPi / 4, 0.5, false, 1, 0.75, 0.25}, // inside: u runs the other way
      {c, kPi / 4, 0.5, true, 0, 0, 0},
  };
  for (const auto& k : cases) {
    const bool spherical = k.decal == s;
    const double ca = std::cos(k.azimuth), sa = std::sin(k.azimuth);
    double point[3];
    if (spherical) {
      point[0] = ca * std::cos(k.altitude_or_z), point[1] = sa * std::cos(k.altitude_or_z);
      point[2] = std::sin(k.altitude_or_z);
    } else {
      point[0] = ca, point[1] = sa, point[2] = k.altitude_or_z;
    }
    _OV3_RAY r{};
    for (int a = 0; a < 3; ++a) r.hit_point[a] = point[a];
    const double radial[3] = {ca, sa, 0.0};
    // The ray stays level even for hits off the equator. That is enough to tell outside from
    // inside, because its dot product with the sphere's normal is the cosine of the altitude with
    // a sign, and no altitude here reaches pi / 2.
    for (int a = 0; a < 3; ++a) r.direction[a] = k.from_outside ? -radial[a] : radial[a];
    double uv[2], frame[9];
    ASSERT_EQ(k.applies, ov_map_decal(k.decal, &r, uv, frame)) << k.azimuth << " " << k.altitude_or_z;
    if (!k.applies) continue;
    EXPECT_NEAR(k.u, uv[0], 1e-6);
    EXPECT_NEAR(k.v, uv[1], 1e-6);
  }
}

TEST(Decals, TextureCoordinateProjectionsReadTheHitFacesCorners) {
  Doc d;
  OvTestMeshRecords records;
  records.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  records.polygons = {{0, 1, 2}};
  ASSERT_EQ(1, ov_create_mesh(d.doc, records.prepare(d.doc, 0, 0.7)));
  auto* face = reinterpret_cast<_OV3_YFACE*>(d.doc->group_a.prims);
  ASSERT_NE(nullptr, face);
  // Indexed by corner, then by coordinate set, then u and v. The two sets differ, so reading the
  // wrong one gives a wrong answer.
  const float pairs[3][2][2] = {{{0.0f, 0.0f}, {0.5f, 0.5f}}, {{1.0f, 0.0f}, {0.75f, 0.5f}}, {{0.0f, 1.0f}, {0.5f, 0.75f}}};
  for (int k = 0; k < 3; ++k)
    for (int set = 0; set < 2; ++set) ov_prim_float_to_uv(pairs[k][set], face->vertex[k]->uv[set]);
  _OV3_RAY r = hit_at(0.5, 0.25, 0.0, kUp);
  r.hit = &face->head;
  // The weights run against the corner order: corner 0 has 0.25, corner 1 has 0.5 and corner 2 has
  // 0.25. Set 1 then gives u = 0.125 + 0.375 + 0.125 = 0.625 and v = 0.125 + 0.25 + 0.1875 =
  // 0.5625.
  r.barycentric[0] = 0.25, r.barycentric[1] = 0.5, r.barycentric[2] = 0.25;  // corner 2, 1, 0
  _OV3_DECAL decal{};
  for (int set = 0; set < 2; ++set) {
    // Relies on the constant for set 1 directly following the one for set 0.
    decal.projection = OV3_DECAL_UV_SET0 + set;
    _OV3_DECAL_INSTANCE* i = d.instance(decal);
    double uv[2], frame[9];
    ASSERT_EQ(1, ov_map_decal(i, &r, uv, frame));
    EXPECT_NEAR(set == 0 ? 0.5 : 0.625, uv[0], 1e-4);
    EXPECT_NEAR(set == 0 ? 0.25 : 0.5625, uv[1], 1e-4);
    EXPECT_EQ(1.0, frame[8]);  // the oriented normal
  }
  // A primitive without coordinates of the set gives none.
  face->vertex[0]->uv[1][0] = 0;
  decal.projection = OV3_DECAL_UV_SET1;
  double uv[2], frame[9];
  EXPECT_EQ(0, ov_map_decal(d.instance(decal), &r, uv, frame));
}

TEST(Decals, StrengthBlendsThePictureIntoTheSurface) {
  Doc d;
  _OV3_DECAL_INSTANCE* i = d.instance(planar_decal());
  Bitmap pic(picture(1, 1, 3, [](int, int) { return Pixel{0, 0, 255}; }));
  i->picture = pic.get();
  i->Strength = 0.5f;
  _OV3_RAY r = hit_at(1.0, 0.5, 0.0, kUp);
  _OV3_SURFACE s = red_surface();
  double n[3] = {0, 0, 1};
  ASSERT_EQ(1, ov_apply_decal(&r, &s, n, i));
  // Half of the surface's red 1 and half of the picture's red 0 give 0.5; blue meets in the middle
  // from the other side.
  EXPECT_FLOAT_EQ(0.5f, s.DiffuseReflectionColor[0]);
  EXPECT_FLOAT_EQ(0.5f, s.DiffuseReflectionColor[2]);
  EXPECT_FLOAT_EQ(1.0f, s.DiffuseReflectance);  // kDr 1, kt 0: all diffuse
  EXPECT_EQ(0u, s.flags & OV3_SURFACE_DECAL_CUT);
}

TEST(Decals, AMaskCutOutMakesTheSurfaceTransparent) {
  Doc d;
  _OV3_DECAL decal = planar_decal();
  decal.image_map = ov_new_mat_image();
  decal.image_map->mask = static_cast<_OV3_MASK*>(ov_calloc(1, sizeof(_OV3_MASK)));
  decal.image_map->mask->type = OV3_MASK_ALPHA;
  decal.image_map->mask->flags = OV3_MASK_CUT_OUT;
  _OV3_DECAL_INSTANCE* i = d.instance(decal);
  ASSERT_NE(nullptr, i->mask);
  EXPECT_NE(decal.image_map->mask, i->mask);  // a copy of its own
  // Freed before the decal is used, so the instance has to work from its own copy of the mask.
  ov_free_mat_image(decal.image_map, 1);
  // Alpha 102 (0.4) masks 0.6 of the pixel.
  Bitmap pic(picture(1, 1, 4, [](int, int) { return Pixel{0, 0, 255, 102}; }));
  i->picture = pic.get();
  // The mask value of the sample the decal reads there.
  double sample[4];
  // The hit at (1, 0.5) below maps to this same point, so the mask value measured here is the one
  // the decal should use.
  const double centre[2] = {0.5, 0.5};
  ov_sample_mipmap(pic.get(), centre, 0, 0.0, sample);
  float mask = 0.0f;
  ov_mask_value_of_sample(pic.get(), i->mask, sample, &mask);
  // Confirms that the mask hides more than half before the surface is judged by it; with a mask
  // near 0 the checks below would say little.
  ASSERT_GT(mask, 0.5f);
  _OV3_RAY r = hit_at(1.0, 0.5, 0.0, kUp);
  _OV3_SURFACE s = red_surface();
  double n[3] = {0, 0, 1};
  ASSERT_EQ(1, ov_apply_decal(&r, &s, n, i));
  EXPECT_GE(s.SpecularTransmission, mask);
  EXPECT_EQ(static_cast<DWORD>(OV3_SURFACE_DECAL_CUT), s.flags & OV3_SURFACE_DECAL_CUT);
  // Only the unmasked part, about 0.4, is left for diffuse reflection; the masked part goes to
  // transmission.
  EXPECT_NEAR(1.0f - mask, s.DiffuseReflectance, 1e-6);
}

TEST(Decals, NegativeBumpTiltsHalfWayTowardTheInvertedRelief) {
  Doc d;
  _OV3_DECAL_INSTANCE* i = d.instance(planar_decal());
  // A brightness ramp along x gives the relief a slope.
  Bitmap pic(picture(8, 8, 3, [](int x, int) { return Pixel{BYTE(x * 30), BYTE(x * 30), BYTE(x * 30)}; }));
  i->picture = pic.get();
  i->Bump = -0.5f;
  _OV3_RAY r = hit_at(1.0, 0.5, 0.0, kUp);
  _OV3_SURFACE s = red_surface();
  double n[3] = {0, 0, 1};
  ASSERT_EQ(1, ov_apply_decal(&r, &s, n, i));
  double inverted[3];
  const int flipped[2] = {0, 0};
  const double U[3] = {1, 0, 0}, V[3] = {0, 1, 0};
  // The decal's hit has u = v = 0.5, which is pixel 4 of 8 in both directions. The full inverted
  // relief is taken there with a height of -1, and the size of Bump, 0.5, then serves as the
  // blending weight.
  ASSERT_EQ(1, ov_image_relief(pic.get(), 4, 4, OV3_TILE_CLAMP, flipped, -1.0, U, V, kUp, inverted));
  // Without a slope the expected normal would be the plain one and the comparison would prove
  // nothing.
  ASSERT_NE(0.0, inverted[0]);
  double expected[3], length = 0;
  for (int a = 0; a < 3; ++a) expected[a] = 0.5 * kUp[a] + 0.5 * inverted[a], length += expected[a] * expected[a];
  // Whether the blend normalises or not, the direction is the half-way one.
  length = std::sqrt(length);
  double got = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(expected[a] / length, n[a] / got, 1e-9);
}

namespace {

// A 24-bit BMP file of one colour.
void write_bmp(const std::string& path, int w, int h, BYTE r, BYTE g, BYTE b) {
  // BMP rows are padded to a multiple of 4 bytes: 4 pixels take 12 bytes, while 5 pixels take 15
  // and are padded to 16.
  const int row = (w * 3 + 3) & ~3;
  // 54 bytes are the 14-byte file header and the 40-byte info header. Fields not written below
  // stay 0, which for the compression field means plain pixels.
  std::vector<BYTE> f(54 + row * h, 0);
  // Copied byte by byte because offsets such as 2 and 10 aren't aligned for a 32-bit write.
  auto put32 = [&](int at, uint32_t v) { std::memcpy(&f[at], &v, 4); };
  f[0] = 'B', f[1] = 'M';
  put32(2, static_cast<uint32_t>(f.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  f[26] = 1;
  f[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      BYTE* p = &f[54 + y * row + 3 * x];
      // BMP stores blue first. The bottom-up row order doesn't matter here because the whole
      // picture has one colour.
      p[0] = b, p[1] = g, p[2] = r;
    }
  std::FILE* out = std::fopen(path.c_str(), "wb");
  // A failed ASSERT leaves only this helper; the test that called it carries on.
  ASSERT_NE(nullptr, out);
  std::fwrite(f.data(), 1, f.size(), out);
  std::fclose(out);
}

}  // namespace

TEST(Decals, AMeshCarriesItsObjectsDecalsAndShowsThemAfterItsMaterial) {
  const std::string file = std::string(ov_test_sandbox()) + "/label.bmp";
  // Written before the mesh is created, because the decals' pictures are loaded while its
  // primitives are made.
  write_bmp(file, 4, 4, 0, 0, 255);
  Doc d;
  _OV3_DECAL decal = planar_decal();
  lstrcpynW(decal.picture.path, ovw_windows_path(file).c_str(), OV3_IMAGE_PATH_CHARS);
  _OV3_DECAL second = planar_decal();  // its picture is missing: skipped at every hit
  lstrcpynW(second.picture.path, ovw_windows_path(std::string(ov_test_sandbox()) + "/none.bmp").c_str(),
            OV3_IMAGE_PATH_CHARS);
  decal.next = &second;

  OvTestMeshRecords records;
  records.vertices = {0, 0, 0, 4, 0, 0, 4, 4, 0};
  records.polygons = {{0, 1, 2}};
  _OV3_ENTITY* entity = records.prepare(d.doc, 0, 0.7);
  // Both decals live on this test's stack and are linked through next; the mesh gets the head of
  // the list.
  records.mesh.properties.decals = &decal;
  ASSERT_EQ(1, ov_create_mesh(d.doc, entity));
  _OV3_PRIM* face = d.doc->group_a.prims;
  ASSERT_NE(nullptr, face);

  auto* node = reinterpret_cast<_OV3_PRIM_ATTR_DECALS*>(face->vft->get_attr_list(face));
  ASSERT_NE(nullptr, node);
  EXPECT_EQ(OV3_ATTR_DECALS, node->head.kind);
  ASSERT_NE(nullptr, node->first);
  ASSERT_NE(nullptr, node->first->next);
  EXPECT_EQ(nullptr, node->first->next->next);
  // The decal whose file is missing keeps its place in the list, with a null picture.
  EXPECT_EQ(nullptr, node->first->next->picture);
  ASSERT_NE(nullptr, node->first->picture);
  EXPECT_EQ(node->first->picture, d.doc->geometry_bitmaps);  // cached pictures go with the geometry

  const float red[3] = {1, 0, 0};
  _OV3_MATERIAL* material = ov_build_matte_material(red);
  // Both points lie on the triangle, since y is less than x, but the decal covers only x below 2.
  // The second hit must therefore show the material's red.
  for (const auto& c : {std::pair{1.0, 0.5}, std::pair{3.0, 0.5}}) {
    _OV3_RAY r = hit_at(c.first, c.second, 0.0, kUp);
    r.hit = face;
    for (int a = 0; a < 3; ++a) r.mapping_point[a] = r.hit_point[a];
    _OV3_SURFACE s{};
    ov_evaluate_material(material, &r, &s);
    const bool on_decal = c.first < 2.0;
    EXPECT_FLOAT_EQ(on_decal ? 0.0f : 1.0f, s.DiffuseReflectionColor[0]) << c.first;
    EXPECT_FLOAT_EQ(on_decal ? 1.0f : 0.0f, s.DiffuseReflectionColor[2]) << c.first;
  }
  free_material(material);
}

TEST(Decals, CopiesAreDeepAndListsKeepTheirOrder) {
  // Allocated with ov_calloc because ov_free_decal_list releases the nodes themselves, which rules
  // out decals on the stack.
  _OV3_DECAL* a = static_cast<_OV3_DECAL*>(ov_calloc(1, sizeof(_OV3_DECAL)));
  _OV3_DECAL* b = static_cast<_OV3_DECAL*>(ov_calloc(1, sizeof(_OV3_DECAL)));
  a->next = b;
  a->Strength = 0.25f;
  b->Strength = 0.75f;
  a->image_map = ov_new_mat_image();
  _OV3_DECAL* copy = ov_dupe_decal_list(a);
  ASSERT_NE(nullptr, copy);
  ASSERT_NE(nullptr, copy->next);
  EXPECT_EQ(nullptr, copy->next->next);
  EXPECT_EQ(0.25f, copy->Strength);
  EXPECT_EQ(0.75f, copy->next->Strength);
  // The copy must have an image map of its own; if both lists shared one, the two calls at the end
  // would free it twice.
  EXPECT_NE(a->image_map, copy->image_map);
  ASSERT_NE(nullptr, copy->image_map);
  EXPECT_EQ(nullptr, copy->next->image_map);
  EXPECT_EQ(1, ov_free_decal_list(copy, 1));
  EXPECT_EQ(1, ov_free_decal_list(a, 1));
}
