// Pixel sampling of the final pass: the jitter, soft compression, the lattice shared between nodes,
// pixels and rows, the seeds of the coarser passes and the contrast test that refines a square.
#include <gtest/gtest.h>
#include <win32/crt.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/core_state.h"
#include "ov3/camera.h"
#include "ov3/document.h"
#include "ov3/prim.h"
#include "ov3/ray.h"
#include "ov3/sampler.h"
#include "front_view.h"

namespace {

// What rays that leave the (empty) scene see: a flat colour, or black left of x = kEdge and white
// right of it. Display colours carry the same, since the tests compare them (simple mode).
double g_flat = 0.4;
bool g_edge = false;
constexpr double kEdge = 1.5;

void paint(_OV3_DOCUMENT*, _OV3_RAY* ray) {
  const double v = g_edge ? (ray->sample[0] < kEdge ? 0.0 : 1.0) : g_flat;
  for (int i = 0; i < 3; ++i) {
    ray->color[i] = v;
    ray->display_color[i] = static_cast<float>(v);
  }
}

struct SamplerScene {
  _OV3_DOCUMENT* doc = ov_open_document();
  _OV3_RENDER_VIEW* view = &doc->views[0];
  _OV3_SAMPLE_RAY_TEMPLATE ray_template = {0, 1, 1, paint};

  explicit SamplerScene(int quality, double sensitivity = 0.9, double jitter = 0.0) {
    view->projection = 2;
    ov_test_look_along_y(view);
    view->near_clip = -1.0;
    view->width = 16;
    view->height = 12;
    ov_init_projection(view);
    doc->quality = quality;
    doc->jitter = jitter;
    ov_set_sampling_contrast(sensitivity);
    ov_simple_mode = 1;
    EXPECT_EQ(1, ov_init_thread_samplers(1, view->width + 4));
    g_edge = false;
    g_flat = 0.4;
  }
  ~SamplerScene() {
    ov_free_thread_samplers();
    ov_simple_mode = 0;
    ov_close_document(doc);
  }

  int rays() const { return view->ray_stats[1]; }

  // Samples pixel (c, r) as the final pass does and returns the rays it traced.
  int sample(int c, int r, int flags, _OV3_PIXEL_VALUE* out = nullptr, const _OV3_PIXEL_SAMPLE* seed = nullptr) {
    _OV3_PIXEL_VALUE value;
    const double at[2] = {c + 0.5, r + 0.5};
    const int before = rays();
    EXPECT_EQ(1, ov_sample_pixel(doc, view, 0, at, out ? out : &value, seed, flags, &ray_template, nullptr));
    return rays() - before;
  }
};

int sampled_points(const _OV3_PIXEL_SAMPLE* lattice) {
  int n = 0;
  for (int i = 0; i < 25; ++i) n += lattice[i].identity != OV3_NOT_SAMPLED;
  return n;
}

}  // namespace

TEST(Jitter, OffsetsComeFromTheSeededTablesByFifthsOfAPixel) {
  ov_init_jitter_tables();
  // The tables as the platform's generator draws them from seed 600.
  std::vector<double> xs(1024), ys(1024);
  std::vector<int> perm(1024);
  crt_srand(600);
  for (int i = 0; i < 1024; ++i) {
    xs[i] = static_cast<float>(crt_rand() * (1.0 / 32767.0) - 0.5);
    ys[i] = static_cast<float>(crt_rand() * (1.0 / 32767.0) - 0.5);
    perm[i] = crt_rand() & 1023;
  }
  struct Case {
    double x, y, ax, ay;
    int c, d;  // the position's fifths
  } cases[] = {
      {0.0, 0.0, 1.0, 1.0, 0, 0},
      {0.19, 0.39, 1.0, 1.0, 0, 1},
      {0.19, 0.19, 1.0, 1.0, 0, 0},
      {3.7, 250.1, 0.5, 2.0, 18, 1250},
      {-0.3, 2.7, 1.0, 1.0, -1, 13},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.x);
    const double p[2] = {k.x, k.y}, amount[2] = {k.ax, k.ay};
    double out[2];
    ov_jitter_offset(p, amount, out);
    EXPECT_DOUBLE_EQ(out[0], xs[(perm[k.c & 1023] + 4 * k.d + k.c) & 1023] * k.ax);
    EXPECT_DOUBLE_EQ(out[1], ys[(perm[k.d & 1023] + 4 * k.c + k.d) & 1023] * k.ay);
  }
  const double origin[2] = {0.0, 0.0}, unit[2] = {1.0, 1.0};
  double out[2];
  ov_jitter_offset(origin, unit, out);
  EXPECT_DOUBLE_EQ(out[0], xs[perm[0]]);
  EXPECT_DOUBLE_EQ(out[1], ys[perm[0]]);
}

TEST(Sampler, SoftCompressionAndItsInverse) {
  const float in[3] = {-3.0f, 400.0f, 1524.0f};
  float out[3];
  ov_soft_compress(in, out);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[1], 400.0f);
  EXPECT_NEAR(out[2], 500.0 + std::pow(1024.0, 0.95), 1e-3);
  EXPECT_NEAR(out[2], 1224.08, 0.01);

  const double nan_in[3] = {std::nan(""), 500.0, 501.0};
  ov_soft_compress_d(nan_in, out);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[1], 500.0f);
  EXPECT_EQ(out[2], 501.0f);

  const float back_in[3] = {1224.08f, -3.0f, 12.0f};
  ov_soft_expand(back_in, out);
  EXPECT_NEAR(out[0], 1524.0, 0.05);
  EXPECT_EQ(out[1], -3.0f);  // no clamp on the way back
  EXPECT_EQ(out[2], 12.0f);
}

TEST(Sampler, AveragesOfVectorsAndDistances) {
  const float a[3] = {3, 6, 9};
  const float* three[3] = {a, a, a};
  float out[3];
  ov_average_vec3(out, 3, three);
  EXPECT_FLOAT_EQ(out[0], 9.0f * 0.3333f);  // not an exact third
  const float d[4] = {-1.0f, 5.0f, 1e9f, 7.0f};
  EXPECT_FLOAT_EQ(ov_average_distance(d, 4), 6.0f);
  const float none[2] = {0.0f, 2e9f};
  EXPECT_FLOAT_EQ(ov_average_distance(none, 2), -1.0f);
}

// Rays a pixel traces along a band of three pixels over two rows: the lattice shares its corners with
// the next pixel and, through the row cache, with the row above.
TEST(Sampler, EachLatticePointIsTracedOnceAcrossPixelsAndRows) {
  struct Case {
    int quality;
    int rays[2][3];  // row, pixel
  } cases[] = {
      {1, {{4, 3, 3}, {2, 1, 1}}},       // corners only, the centre is their mean
      {3, {{5, 4, 4}, {3, 2, 2}}},       // plus the centre; a flat image refines nothing
      {5, {{25, 21, 21}, {20, 16, 16}}}, // every square splits
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.quality);
    SamplerScene s(k.quality, 0.9, 0.5);
    for (int r = 0; r < 2; ++r) {
      if (r == 0) ov_reset_sample_row(20, 0);
      for (int c = 4; c < 7; ++c) {
        const int flags = c == 4 ? OV3_SEED_FIRST : (c == 6 ? OV3_SEED_LAST : 0);
        _OV3_PIXEL_VALUE v;
        EXPECT_EQ(k.rays[r][c - 4], s.sample(c, 6 + r, flags, &v)) << "pixel " << c << " row " << r;
        EXPECT_NEAR(v.color[1], 0.4, 1e-5);
        // What stays sampled: the four corners, the centre when it was traced, all at quality 5.
        EXPECT_EQ(sampled_points(ov_thread_sample_lattice(0)), k.quality == 5 ? 25 : (k.quality == 3 ? 5 : 4));
      }
    }
  }
}

TEST(Sampler, RefinementFollowsTheEdgeAndBrightSamplesSurviveCompression) {
  {
    SamplerScene s(1, 0.0);
    g_edge = true;
    ov_reset_sample_row(20, 0);
    EXPECT_LE(s.sample(1, 3, OV3_SEED_FIRST), 5);  // threshold 1 refines nothing
  }
  {
    SamplerScene s(3, 0.9);
    g_edge = true;
    ov_reset_sample_row(20, 0);
    const int n = s.sample(1, 3, OV3_SEED_FIRST);
    EXPECT_GT(n, 5);  // the quadrants across the edge split
    EXPECT_LT(n, 25);
  }
  {
    SamplerScene s(5, 1.0);
    g_edge = true;
    ov_reset_sample_row(20, 0);
    EXPECT_EQ(25, s.sample(1, 3, OV3_SEED_FIRST));
    EXPECT_EQ(25, sampled_points(ov_thread_sample_lattice(0)));
  }
  {
    SamplerScene s(3, 0.9);
    g_flat = 1524.0;
    ov_reset_sample_row(20, 0);
    _OV3_PIXEL_VALUE v;
    s.sample(2, 2, OV3_SEED_FIRST, &v);
    EXPECT_NEAR(v.color[0], 1524.0, 0.5);
    EXPECT_NEAR(v.compressed[0], 1224.08, 0.01);
  }
}

// A coarse pass's sample lands on the lattice corner where it was traced and is not traced again.
TEST(Sampler, SeedsTakeTheCornerWhereTheyWereTraced) {
  struct Case {
    int flag;
    int entry;
  } cases[] = {{0, 20}, {OV3_SEED_RIGHT, 24}, {OV3_SEED_ABOVE, 0}, {OV3_SEED_DIAGONAL, 4}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.entry);
    SamplerScene s(1, 0.0);
    ov_reset_sample_row(20, 0);
    _OV3_PIXEL_SAMPLE seed;
    std::memset(&seed, 0, sizeof seed);
    seed.color[0] = seed.color[1] = seed.color[2] = 1524.0f;
    seed.distance = 3.0f;
    // First and last at once: nothing is carried in or out, so the lattice still shows the seed.
    EXPECT_EQ(3, s.sample(2, 2, OV3_SEED_FIRST | OV3_SEED_LAST | k.flag, nullptr, &seed));
    const _OV3_PIXEL_SAMPLE& at = ov_thread_sample_lattice(0)[k.entry];
    EXPECT_NEAR(at.compressed[0], 1224.08, 0.01);
    EXPECT_EQ(at.distance, 3.0f);
  }
}

namespace {

struct FakePrim {
  _OV3_PRIM head;
  int identity;
  int full_contrast;
};
void* fake_identity(_OV3_PRIM* p) { return reinterpret_cast<void*>(static_cast<intptr_t>(reinterpret_cast<FakePrim*>(p)->identity)); }
int fake_full_contrast(_OV3_PRIM* p) { return reinterpret_cast<FakePrim*>(p)->full_contrast; }

_OV3_PRIM_VFT fake_vft() {
  _OV3_PRIM_VFT vft;
  std::memset(&vft, 0, sizeof vft);
  vft.type = 2;
  vft.get_identity = fake_identity;
  vft.full_contrast = fake_full_contrast;
  return vft;
}

}  // namespace

TEST(Sampler, ContrastTestBetweenTwoSamples) {
  static const _OV3_PRIM_VFT vft = fake_vft();
  FakePrim wall1{{nullptr, &vft}, 1, 1}, wall2{{nullptr, &vft}, 2, 1}, leaf{{nullptr, &vft}, 3, 0};
  struct Case {
    int quality;
    double sensitivity;
    _OV3_PRIM* a;
    _OV3_PRIM* b;
    float grey_a, grey_b;
    int split;
  } cases[] = {
      {5, 1.0, &wall1.head, &wall1.head, 0.5f, 0.5f, 1},  // the best quality splits everything
      {3, 0.9, &wall1.head, &wall2.head, 0.5f, 0.5f, 1},  // other objects, same colour
      {2, 0.9, &wall1.head, &wall2.head, 0.5f, 0.5f, 0},  // objects count only above quality 2
      {3, 0.9, &wall1.head, &wall1.head, 0.2f, 0.55f, 1}, // 0.35 against 0.316
      {3, 0.9, &wall1.head, &wall1.head, 0.2f, 0.45f, 0},
      {3, 0.9, &leaf.head, &leaf.head, 0.2f, 0.9f, 0},    // neither full contrast: 0.816
      {3, 0.9, &leaf.head, &leaf.head, 0.0f, 0.85f, 1},
      {4, 0.9, &leaf.head, &leaf.head, 0.2f, 0.9f, 1},    // the relaxation ends above quality 3
      {2, 0.9, nullptr, &leaf.head, 0.2f, 0.55f, 1},      // nothing hit counts as full contrast
      {2, 0.9, &leaf.head, &leaf.head, 0.2f, 0.55f, 0},
      {1, 0.0, &wall1.head, &wall1.head, 0.0f, 1.0f, 0},  // threshold 1
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.quality << " " << k.grey_a << " " << k.grey_b);
    SamplerScene s(k.quality, k.sensitivity);
    _OV3_PIXEL_SAMPLE a, b;
    std::memset(&a, 0, sizeof a);
    std::memset(&b, 0, sizeof b);
    a.identity = k.a;
    b.identity = k.b;
    for (int i = 0; i < 3; ++i) a.display_color[i] = k.grey_a, b.display_color[i] = k.grey_b;
    EXPECT_EQ(k.split, ov_sample_needs_split(s.doc, s.view, &a, &b));
  }
}

// Outside the simple method the test compares what the display shows: each sample's compressed
// colour plus its compressed background, through the view's tone operator (here the plain one,
// exponent 1, scale 1, neutral contrast: grey g shows as g^(1/2.2)). Threshold 0.316 at quality 4.
TEST(Sampler, ContrastTestInToneMappedModeComparesDisplayValues) {
  static const _OV3_PRIM_VFT vft = fake_vft();
  FakePrim wall{{nullptr, &vft}, 1, 1};
  struct Case {
    float a, a_background, b, b_background, scale;
    int split;
  } cases[] = {
      {0.2f, 0.0f, 0.3f, 0.2f, 1.0f, 0},   // 0.481 against 0.730: 0.248
      {0.05f, 0.0f, 0.5f, 0.0f, 1.0f, 1},  // 0.256 against 0.730: 0.473
      {0.05f, 0.0f, 0.05f, 0.45f, 1.0f, 1},  // the background counts
      {0.2f, 0.0f, 0.45f, 0.0f, 1.0f, 0},  // 0.481 against 0.695: 0.213; compared as colours 0.25
      {0.6f, 0.0f, 0.9f, 0.0f, 4.0f, 0},   // both past white once scaled: no difference left
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.a << "+" << k.a_background << " / " << k.b << "+" << k.b_background);
    SamplerScene s(4, 0.9);
    ov_simple_mode = 0;
    s.view->tone_operator = 2;  // the power law (1 is the histogram)
    s.view->surface_exponent = 1.0;
    s.view->surface_scale = k.scale;
    s.view->contrast = 0.4f;
    _OV3_PIXEL_SAMPLE a, b;
    std::memset(&a, 0, sizeof a);
    std::memset(&b, 0, sizeof b);
    a.identity = b.identity = &wall.head;
    for (int i = 0; i < 3; ++i) {
      a.compressed[i] = k.a, a.compressed_background[i] = k.a_background;
      b.compressed[i] = k.b, b.compressed_background[i] = k.b_background;
      a.display_color[i] = b.display_color[i] = 0.5f;  // not what this mode compares
    }
    EXPECT_EQ(k.split, ov_sample_needs_split(s.doc, s.view, &a, &b));
    ov_simple_mode = 1;
  }
}
