// Surface waves: the tilt of the normal by distance, damping and phase, which node counts, and that
// material evaluation applies them at the hit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ov3/material.h"
#include "ov3/memory.h"
#include "ov3/prim.h"
#include "ov3/ray.h"
#include "ov3/waves.h"

namespace {

struct Plain {
  _OV3_PRIM head;
  _OV3_PRIM_ATTR* attrs;
};

_OV3_PRIM_ATTR* plain_attrs(_OV3_PRIM* p) { return reinterpret_cast<Plain*>(p)->attrs; }
int plain_add(_OV3_PRIM* p, _OV3_PRIM_ATTR* node) {
  node->next = reinterpret_cast<Plain*>(p)->attrs;
  reinterpret_cast<Plain*>(p)->attrs = node;
  return 1;
}

_OV3_PRIM_VFT plain_vft() {
  _OV3_PRIM_VFT t{};
  t.get_attr_list = plain_attrs;
  t.add_attr = plain_add;
  return t;
}
const _OV3_PRIM_VFT kPlain = plain_vft();

struct Fixture {
  _OV3_MEMORY_LIST* memory = nullptr;
  _OV3_ENTITY entity{};
  Plain prim{{nullptr, &kPlain}, nullptr};
  _OV3_RAY ray{};
  Fixture() {
    ov_init_memory_list(&memory, 0x10000);
    entity.memory = memory;
    ray.hit = &prim.head;
  }
  ~Fixture() {
    ov_free_memory_list(&memory);
    ov_free(memory);
  }
  // The tilt angle, signed outward along +x, of a z-up normal at (x, 0, 0).
  double tilt_at(double x) {
    ray.hit_point[0] = x;
    ray.hit_point[1] = ray.hit_point[2] = 0.0;
    double n[3] = {0, 0, 1};
    EXPECT_EQ(1, ov_apply_waves(&ray, n));
    EXPECT_NEAR(1.0, std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1e-12);
    return std::atan2(n[0], n[2]);
  }
};

_OV3_HOST_WAVE wave(double wavelength, float amplitude, float damping = 0.0f, float phase = 0.0f) {
  _OV3_HOST_WAVE w{};
  w.name = u"w";
  w.wavelength = wavelength;
  w.amplitude = amplitude;
  w.damping = damping;
  w.phase = phase;
  return w;
}

TEST(Waves, TiltFollowsDistanceDampingAndPhase) {
  const double lambda = 0.3;
  const float A = 0.2f;
  {
    Fixture f;
    _OV3_HOST_WAVE w = wave(lambda, A);
    ASSERT_EQ(1, ov_attach_waves(0, &f.prim.head, &w, &f.entity));
    EXPECT_NEAR(std::atan(A), f.tilt_at(lambda), 1e-6);        // outward, full amplitude
    EXPECT_NEAR(-std::atan(A), f.tilt_at(lambda / 2), 1e-6);   // inward
    EXPECT_NEAR(0.0, f.tilt_at(lambda / 4), 1e-6);
    // At the centre itself the radial direction is zero: no tilt.
    EXPECT_NEAR(0.0, f.tilt_at(0.0), 1e-12);
  }
  {
    Fixture f;
    _OV3_HOST_WAVE w = wave(lambda, A, 0.5f);
    ASSERT_EQ(1, ov_attach_waves(0, &f.prim.head, &w, &f.entity));
    EXPECT_NEAR(std::atan(A * 0.5), f.tilt_at(lambda), 1e-6);
    EXPECT_NEAR(std::atan(A * 0.25), f.tilt_at(2 * lambda), 1e-6);
  }
  {
    // The phase moves the rings by phase / 2 pi units of distance: pi on a wavelength of 1 turns
    // crests into troughs.
    Fixture f;
    _OV3_HOST_WAVE w = wave(1.0, A, 0.0f, static_cast<float>(M_PI));
    ASSERT_EQ(1, ov_attach_waves(0, &f.prim.head, &w, &f.entity));
    EXPECT_NEAR(-std::atan(A), f.tilt_at(1.0), 1e-6);
  }
}

TEST(Waves, OnlyTheFirstWaveNodeCountsAndAChainAddsUp) {
  Fixture f;
  double n[3] = {0, 0, 1};
  EXPECT_EQ(0, ov_apply_waves(&f.ray, n));
  EXPECT_EQ(1.0, n[2]);
  EXPECT_EQ(1, ov_attach_waves(0, &f.prim.head, nullptr, &f.entity));
  EXPECT_EQ(nullptr, f.prim.attrs);

  _OV3_HOST_WAVE first = wave(0.3, 0.2f);
  ASSERT_EQ(1, ov_attach_waves(0, &f.prim.head, &first, &f.entity));
  // A later node goes in front and is the one that counts: two waves of 0.1 in a chain.
  _OV3_HOST_WAVE a = wave(0.3, 0.1f), b = wave(0.3, 0.1f);
  a.next = &b;
  ASSERT_EQ(1, ov_attach_waves(0, &f.prim.head, &a, &f.entity));
  const double once = std::atan(0.1);
  const double expected = std::atan2(std::sin(once) + 0.1 * 1.0, std::cos(once));  // second on the first's result
  EXPECT_NEAR(expected, f.tilt_at(0.3), 1e-6);
}

TEST(Waves, MaterialEvaluationTiltsTheShadingNormal) {
  Fixture f;
  _OV3_HOST_WAVE w = wave(0.3, 0.2f);
  ASSERT_EQ(1, ov_attach_waves(0, &f.prim.head, &w, &f.entity));
  const float grey[3] = {0.5f, 0.5f, 0.5f};
  _OV3_MATERIAL* m = ov_build_matte_material(grey);
  f.ray.direction[2] = -1.0;
  f.ray.normal[2] = f.ray.shading_normal[2] = 1.0;
  f.ray.hit_point[0] = f.ray.mapping_point[0] = 0.3;
  _OV3_SURFACE s{};
  ASSERT_EQ(1, ov_evaluate_material(m, &f.ray, &s));
  EXPECT_NEAR(std::atan(0.2), std::atan2(f.ray.shading_normal[0], f.ray.shading_normal[2]), 1e-6);
  free_material(m);
}

}  // namespace
