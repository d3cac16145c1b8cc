// Shadow rays and the per-thread shadow caches: what transparent and opaque occluders let through,
// shadow darkness, the remembered occluder, the primitives a shadow ray ignores, and the records each
// worker gets.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "shading_scene.h"

using namespace shading_scene;

namespace {

// A shadow ray from (x, 0, 0) straight up to a light at height 10.
_OV3_RAY shadow_up(Scene& s, double x, _OV3_LIGHT* light) {
  // Direction and distance are fixed here, not worked out from the light: with x = 3 the ray still
  // runs straight up from (3, 0, 0) and does not lean toward a light standing over the origin.
  const double from[3] = {x, 0, 0}, up[3] = {0, 0, 1};
  _OV3_RAY hit = s.ray(from, up);
  for (int a = 0; a < 3; ++a) {
    // No surface has been traced, so the point and both normals are filled in by hand before the
    // setup call is given the record.
    hit.hit_point[a] = from[a];
    hit.oriented_normal[a] = hit.shading_normal[a] = up[a];
  }
  _OV3_LIGHT_SAMPLE_RECORD sample{};
  sample.direction[2] = 1.0;
  sample.distance = 10.0;
  _OV3_RAY shadow;
  ov_setup_simple_shadow_ray(s.doc, &hit, light, &sample, 0, &shadow);
  return shadow;
}

struct GlassCase {
  const char* name;
  int prim_flags;
  float ior;
  int faces;        // panes the ray crosses
  // Fraction of light expected in each colour channel after all panes together, not per pane.
  double passed;
};
void PrintTo(const GlassCase& c, std::ostream* os) { *os << c.name; }

class GlassShadow : public ::testing::TestWithParam<GlassCase> {};

TEST_P(GlassShadow, PassesTheTransmissionOfEachSurface) {
  const GlassCase& c = GetParam();
  Scene s;
  // The panes stand at heights 2, 3 and so on, below the light at 10, so a ray up the middle meets
  // each of them once.
  for (int i = 0; i < c.faces; ++i) s.floor(0, 0, 2.0 + i, 4, glass(0.8f, c.ior), c.prim_flags);
  _OV3_LIGHT* light = s.point_light(0, 0, 10, 1.0f, 1.0);
  s.ready();
  _OV3_RAY shadow = shadow_up(s, 0, light);
  EXPECT_EQ(0, ov_trace_shadow_ray(s.doc, light, &shadow)) << c.name;
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(c.passed, shadow.display_color[k], 1e-5) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlassShadow,
    ::testing::Values(GlassCase{"thin pane", OV3_PRIM_THIN, 1.0f, 1, 0.8},
                      GlassCase{"one face of a solid", 0, 1.0f, 1, std::sqrt(0.8)},
                      GlassCase{"both faces of a solid", 0, 1.0f, 2, 0.8},
                      GlassCase{"dense glass at normal incidence", OV3_PRIM_THIN, 1.5f, 1, 0.8}));

TEST(GlassShadow, NothingPassesAtGrazingIncidence) {
  Scene s;
  Quad* pane = s.floor(0, 0, 2, 4, glass(0.8f, 1.5f), OV3_PRIM_THIN);
  _OV3_LIGHT* light = s.point_light(0, 0, 10, 1.0f, 1.0);
  s.ready();
  _OV3_RAY shadow = shadow_up(s, 0, light);
  // The occluder test is called directly, without a trace, so the hit a trace would have found is
  // put into the ray by hand.
  shadow.hit = &pane->head;
  for (int a = 0; a < 3; ++a) shadow.hit_point[a] = a == 2 ? 2.0 : 0.0;
  // A pane standing along the ray is met at f = 0: the loss takes everything.
  pane->n[0] = 1.0, pane->n[2] = 0.0;
  // The answer is 0, not blocked, although no light is left: the ray direction (0, 0, 1) and the
  // turned normal (1, 0, 0) have a dot product of 0. The loss shows only in the colour.
  EXPECT_EQ(0, ov_shadow_occluder(s.doc, &shadow));
  EXPECT_EQ(0.0f, shadow.display_color[0]);
}

// An opaque occluder leaves 1 - darkness of the light: 0.7 leaves 0.3, and 1.0 leaves nothing. At
// darkness 0 no occluder could matter, so the ray is expected to be answered without any grid
// walk.
struct DarknessCase {
  double darkness;
  int blocked;
  float passed;
  int walks;
};
void PrintTo(const DarknessCase& c, std::ostream* os) { *os << "darkness " << c.darkness; }

class OpaqueShadow : public ::testing::TestWithParam<DarknessCase> {};

TEST_P(OpaqueShadow, KeepsWhatTheLightsDarknessLeaves) {
  const DarknessCase& c = GetParam();
  Scene s;
  s.floor(0, 0, 2, 4, matte(0.5f));
  _OV3_LIGHT* light = s.point_light(0, 0, 10, 1.0f, c.darkness);
  s.ready();
  _OV3_RAY shadow = shadow_up(s, 0, light);
  EXPECT_EQ(c.blocked, ov_trace_shadow_ray(s.doc, light, &shadow));
  EXPECT_NEAR(c.passed, shadow.display_color[0], 1e-6);
  EXPECT_EQ(c.walks, s.stats[OV3_STAT_SHADOW_WALKS]);
}

INSTANTIATE_TEST_SUITE_P(Cases, OpaqueShadow,
                         ::testing::Values(DarknessCase{0.0, 0, 1.0f, 0}, DarknessCase{0.7, 1, 0.3f, 1},
                                           DarknessCase{1.0, 1, 0.0f, 1}));

TEST(ShadowCache, TheLastOccluderIsTriedBeforeTheGridAndForgottenWhenMissed) {
  Scene s;
  Quad* roof = s.floor(0, 0, 2, 2, matte(0.5f));
  _OV3_LIGHT* light = s.point_light(0, 0, 10, 1.0f, 1.0);
  s.ready();
  _OV3_RAY first = shadow_up(s, 0, light);
  ASSERT_NE(nullptr, first.shadow_cache);
  // The pointer is kept for the whole test: the later rays to this light are expected to update
  // this same record.
  auto* cache = static_cast<_OV3_SHADOW_CACHE*>(first.shadow_cache);
  EXPECT_EQ(1, ov_trace_shadow_ray(s.doc, light, &first));
  // The slot index is the ray's reflection depth, which is 0 here.
  EXPECT_EQ(&roof->head, cache->slots[0]);
  EXPECT_EQ(1, s.stats[OV3_STAT_SHADOW_WALKS]);

  _OV3_RAY second = shadow_up(s, 0.5, light);
  EXPECT_EQ(1, ov_trace_shadow_ray(s.doc, light, &second));
  EXPECT_EQ(1, s.stats[OV3_STAT_SHADOW_WALKS]);  // answered by the remembered roof

  _OV3_RAY beside = shadow_up(s, 3, light);
  EXPECT_EQ(0, ov_trace_shadow_ray(s.doc, light, &beside));
  // The ray at x = 3 passes beside the roof. The remembered roof is tried and missed, the grid is
  // then walked, which makes the second walk, and since that finds nothing the slot is emptied.
  EXPECT_EQ(nullptr, cache->slots[0]);
  EXPECT_EQ(2, s.stats[OV3_STAT_SHADOW_WALKS]);

  // Another depth has its own slot.
  _OV3_RAY deeper = shadow_up(s, 0, light);
  deeper.reflection_depth = 2;
  EXPECT_EQ(1, ov_trace_shadow_ray(s.doc, light, &deeper));
  EXPECT_EQ(&roof->head, cache->slots[2]);
  // The trace at depth 2 filled only its own slot; the one emptied by the miss stays empty.
  EXPECT_EQ(nullptr, cache->slots[0]);
}

TEST(ShadowCache, ACachedOccluderFoundTransparentLetsTheWalkSeeTheWholeRay) {
  Scene s;
  Quad* roof = s.floor(0, 0, 2, 2, matte(0.5f));
  _OV3_LIGHT* light = s.point_light(0, 0, 10, 1.0f, 1.0);
  s.ready();
  _OV3_RAY first = shadow_up(s, 0, light);
  // This trace is here to put the roof into the cache; without it the second ray would not
  // exercise the remembered occluder at all.
  ASSERT_EQ(1, ov_trace_shadow_ray(s.doc, light, &first));
  // The roof turns to glass: the cached test must not end the ray, and the walk sees all of it.
  roof->surface = glass(0.8f, 1.0f);
  // The quad is changed in place, so the pointer in the cache still names it.
  roof->flags = OV3_PRIM_THIN;
  _OV3_RAY again = shadow_up(s, 0, light);
  EXPECT_EQ(0, ov_trace_shadow_ray(s.doc, light, &again));
  // The pane is met twice, once from the cache and once in the walk, but may be counted only once:
  // 0.8, not 0.8 x 0.8 = 0.64.
  EXPECT_NEAR(0.8f, again.display_color[0], 1e-6);
}

struct SkipCase {
  int prim_flags;
  int ray_flags;
  int skipped;
};
void PrintTo(const SkipCase& c, std::ostream* os) {
  *os << "primitive flags " << c.prim_flags << " ray flags " << c.ray_flags;
}

class ShadowSkips : public ::testing::TestWithParam<SkipCase> {};

TEST_P(ShadowSkips, FollowTheNoShadowFlags) {
  const SkipCase& c = GetParam();
  Scene s;
  s.floor(0, 0, 2, 4, matte(0.5f), c.prim_flags);
  _OV3_LIGHT* light = s.point_light(0, 0, 10, 1.0f, 1.0);
  s.ready();
  _OV3_RAY shadow = shadow_up(s, 0, light);
  // Assigned after the setup, replacing whatever flags it left, so the case alone decides what the
  // ray carries.
  shadow.flags = c.ray_flags;
  EXPECT_EQ(c.skipped ? 0 : 1, ov_trace_shadow_ray(s.doc, light, &shadow));
}

// The two primitive flags answer to opposite ray flags: NO_SHADOW is skipped when the ray flag is
// 0 and NO_SHADOW_FRONT when it is 1. The last case, with no flags, must block.
INSTANTIATE_TEST_SUITE_P(Cases, ShadowSkips,
                         ::testing::Values(SkipCase{OV3_PRIM_NO_SHADOW, 0, 1}, SkipCase{OV3_PRIM_NO_SHADOW, 1, 0},
                                           SkipCase{OV3_PRIM_NO_SHADOW_FRONT, 1, 1},
                                           SkipCase{OV3_PRIM_NO_SHADOW_FRONT, 0, 0}, SkipCase{0, 0, 0}));

TEST(ShadowSkips, ALightIsNotShadowedByItsOwnGeometry) {
  Scene s;
  Quad* lamp = s.floor(0, 0, 2, 4, matte(0.5f), OV3_PRIM_LIGHT_GEOMETRY);
  _OV3_LIGHT* light = s.point_light(0, 0, 10, 1.0f, 1.0);
  // Both lights share position, strength and darkness, so the different answers below can come
  // only from which light the quad belongs to.
  _OV3_LIGHT* other = s.point_light(0, 0, 10, 1.0f, 1.0);
  _OV3_PRIM_ATTR_LIGHT node{};
  node.head.kind = 1;
  node.light = light;
  lamp->attrs = &node.head;
  s.ready();
  _OV3_RAY own = shadow_up(s, 0, light);
  EXPECT_EQ(0, ov_trace_shadow_ray(s.doc, light, &own));
  _OV3_RAY foreign = shadow_up(s, 0, other);
  EXPECT_EQ(1, ov_trace_shadow_ray(s.doc, other, &foreign));
}

TEST(ThreadLighting, EveryWorkerGetsARecordPerLightAndTheSunHeadsTheList) {
  for (int daylight : {0, 1}) {
    Scene s;
    _OV3_SUNSKY sky{};
    s.doc->sunsky = &sky;
    s.doc->daylight = daylight;
    _OV3_LIGHT* a = s.point_light(0, 0, 1, 1.0f);
    _OV3_LIGHT* b = s.point_light(0, 0, 2, 1.0f);
    ASSERT_EQ(1, ov_prepare_thread_lighting(s.doc, 3));
    for (int t = 0; t < 3; ++t) {
      std::vector<_OV3_LIGHT*> order;
      for (_OV3_SHADOW_CACHE* c = ov_thread_shadow_caches(t); c; c = c->next) order.push_back(c->light);
      // Lights are listed newest first, so b, added last, comes before a. With daylight on, a
      // record whose light is null stands ahead of them for the sun.
      std::vector<_OV3_LIGHT*> expected = {b, a};
      if (daylight) expected.insert(expected.begin(), nullptr);
      EXPECT_EQ(expected, order) << "daylight " << daylight << " thread " << t;
      int count = 0;
      EXPECT_NE(nullptr, ov_thread_light_samples(t, &count));
      EXPECT_EQ(2 + daylight, count);
    }
    // Three workers have the indices 0 to 2, so 3 is the first index without records.
    EXPECT_EQ(nullptr, ov_thread_shadow_caches(3));
  }
}

}  // namespace
