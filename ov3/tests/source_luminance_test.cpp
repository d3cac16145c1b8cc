// Initial luminance of emitting primitives, and a primitive's light.
#include "ov3/core.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A primitive kind that only answers its attribute list, as the step reads nothing else.
struct TestPrim {
  // Must stay the first member: test_attr_list casts the _OV3_PRIM pointer it is given back to
  // TestPrim.
  _OV3_PRIM head;
  // Borrowed from the test's locals, which have to outlive the primitive.
  _OV3_PRIM_ATTR* attrs;
};

_OV3_PRIM_ATTR* test_attr_list(_OV3_PRIM* prim) { return reinterpret_cast<TestPrim*>(prim)->attrs; }

// Slots not set here stay null, so code under test that starts calling another one would jump
// through null.
const _OV3_PRIM_VFT kTestVft = [] {
  _OV3_PRIM_VFT vft{};
  vft.type = 2;
  vft.get_attr_list = test_attr_list;
  return vft;
}();

// The three channels differ in each colour array, so a swapped channel or the wrong array shows up
// in the results.
_OV3_LIGHT make_light() {
  _OV3_LIGHT light{};
  light.Flux = 1000.0f;
  light.Intensity = 50.0f;
  light.Area = 2.0;
  light.Luminance = 3.0f;
  light.Rheostat = 0.0f;
  light.ColorIntensity[0] = 1.0f, light.ColorIntensity[1] = 0.5f, light.ColorIntensity[2] = 0.25f;
  light.ColorFlux[0] = 100.0f, light.ColorFlux[1] = 200.0f, light.ColorFlux[2] = 400.0f;
  light.SimpleColor[0] = 0.9f, light.SimpleColor[1] = 0.8f, light.SimpleColor[2] = 0.7f;
  return light;
}

constexpr double kPi = 3.1415926535;

}  // namespace

TEST(SourceLuminance, EntriesTakeTheirLightsGlow) {
  // About 3.183. A kind 1 channel is ColorIntensity x this x Luminance (the 3 below), then x
  // rheostat and x scale where those are not 0.
  const double per_area = 1000.0 / (50.0 * 2.0 * kPi);  // Flux / (Intensity x Area x pi)
  struct Case {
    const char* what;
    int kind;
    float scale;
    float rheostat;
    double area;
    float self_color[3];
    double expected[3];
  };
  // Kinds 7 and 8 use ColorFlux x scale / (Area x pi) instead: red in the kind 7 case is 100 x 4 /
  // (2 x pi), about 63.66. Area divides in both formulas, so the zero-area cases expect 0 rather
  // than infinity.
  const Case cases[] = {
      {"kind 1, scale -1 is off", 1, -1.0f, 0.0f, 2.0, {}, {0, 0, 0}},
      {"kind 1, scale 0 adds no factor", 1, 0.0f, 0.0f, 2.0, {},
       {1.0 * per_area * 3, 0.5 * per_area * 3, 0.25 * per_area * 3}},
      {"kind 1, scale and rheostat", 1, 2.0f, 0.5f, 2.0, {},
       {1.0 * per_area * 0.5 * 3 * 2, 0.5 * per_area * 0.5 * 3 * 2, 0.25 * per_area * 0.5 * 3 * 2}},
      {"kind 1, rheostat ignored with scale -1", 1, -1.0f, 0.5f, 2.0, {}, {0, 0, 0}},
      {"kind 7", 7, 4.0f, 0.0f, 2.0, {},
       {100 * 4 / (2 * kPi), 200 * 4 / (2 * kPi), 400 * 4 / (2 * kPi)}},
      {"kind 8 tints by its colour", 8, 4.0f, 0.0f, 2.0, {0.5f, 1.0f, 0.0f},
       {100 * 4 / (2 * kPi) * 0.5, 200 * 4 / (2 * kPi), 0}},
      {"kind 7 without emitting area", 7, 4.0f, 0.0f, 0.0, {}, {0, 0, 0}},
      {"kind 1 without emitting area", 1, 1.0f, 0.0f, 0.0, {}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    // A fresh light for each case, as the rheostat and area are overwritten below.
    _OV3_LIGHT light = make_light();
    light.Rheostat = c.rheostat;
    light.Area = c.area;
    _OV3_PRIM_ATTR_LIGHT entry{};
    entry.head.kind = c.kind;
    entry.light = &light;
    entry.scale = c.scale;
    for (int i = 0; i < 3; ++i) entry.self_luminance_color[i] = c.self_color[i];
    TestPrim prim{{nullptr, &kTestVft}, &entry.head};

    ASSERT_EQ(1, ov_set_source_initial_luminance(&prim.head));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(c.expected[i], entry.initial_luminance[i], 1e-4) << c.what << " channel " << i;
  }
}

TEST(SourceLuminance, WalksEveryPrimitiveAndLeavesOtherKinds) {
  _OV3_LIGHT light = make_light();
  _OV3_PRIM_ATTR_LIGHT glow{}, decal{}, second{};
  glow.head.kind = 1;
  glow.light = &light;
  glow.scale = 1.0f;
  decal.head.kind = 3;  // not a light entry: its bytes stay as they were
  decal.initial_luminance[0] = 42.0f;
  // The decal comes first, so both the luminance step and the light lookup must pass over it to
  // reach glow.
  decal.head.next = &glow.head;
  second.head.kind = 7;
  second.light = &light;
  second.scale = 1.0f;

  // Built before first, whose next pointer takes its address.
  TestPrim last{{nullptr, &kTestVft}, &second.head};
  TestPrim first{{&last.head, &kTestVft}, &decal.head};
  ASSERT_EQ(1, ov_set_source_initial_luminance(&first.head));

  EXPECT_EQ(42.0f, decal.initial_luminance[0]);
  EXPECT_GT(glow.initial_luminance[0], 0.0f);
  // Reached only through the primitive chain: ColorFlux 100 x scale 1 / (2 x pi), about 15.92.
  EXPECT_NEAR(100.0 / (2.0 * kPi), second.initial_luminance[0], 1e-4);

  // The light of a primitive is that of its first kind 1 entry, behind any other kinds.
  EXPECT_EQ(&light, ov_prim_get_light(&first.head));
  // Its only entry is kind 7, which does not count although it has a light.
  EXPECT_EQ(nullptr, ov_prim_get_light(&last.head));
  EXPECT_EQ(nullptr, ov_prim_get_light(nullptr));
}
