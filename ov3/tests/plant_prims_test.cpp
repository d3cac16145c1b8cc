// Plant part shapes and tapered segments: analytic hits and normals of every shape, cut-outs, the
// near-root rules, the flower cup's two parts, tapering, base spheres, bounds and the allocation limit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "ov3/bitmap.h"
#include "ov3/mapping.h"
#include "ov3/memory.h"
#include "ov3/plant.h"
#include "ov3/ray.h"

namespace {

const double kC[3] = {1.0, 2.0, 3.0};  // the part's origin

struct Plants {
  _OV3_MEMORY_LIST* memory = nullptr;
  _OV3_PRIM* list = nullptr;
  double bounds[6] = {1e12, 1e12, 1e12, -1e15, -1e15, -1e15};
  _OV3_ENTITY entity{};
  _OV3_PLANT plant{};
  _OV3_PLANT_COMPONENT component{};
  _OV3_PLANT_ATTR attr{};
  std::unique_ptr<_OV3_PLANT_INSTANCE> context = std::make_unique<_OV3_PLANT_INSTANCE>();

  Plants() {
    ov_init_memory_list(&memory, 0x10000);
    entity.memory = memory;
    entity.target = &list;
    entity.bounds = bounds;
    component.plant = &plant;
    component.attr = &attr;
    component.shape_size[0] = 0.4;
    component.shape_size[1] = 1.2;
    attr.flags = 0x200;
    std::memset(context.get(), 0, sizeof *context);
    context->component = &component;
    std::memcpy(context->origin, kC, sizeof kC);
    for (int k = 0; k < 3; ++k) context->axis[k][k] = 1.0;
    context->part_scale = 1.5;
  }
  ~Plants() {
    ov_free_memory_list(&memory);
    ov_free(memory);
  }
  int count() const {
    int n = 0;
    for (_OV3_PRIM* p = list; p; p = p->next) ++n;
    return n;
  }
};

// The nearest hit over the whole list, from kC + offset along the direction (normalised here).
struct Hit {
  double t = -1;
  double n[3] = {};
  double shading[3] = {};
  _OV3_PRIM* prim = nullptr;
};

Hit trace(_OV3_PRIM* list, const double offset[3], const double direction[3]) {
  _OV3_RAY ray{};
  double len = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
  for (int a = 0; a < 3; ++a) {
    ray.origin[a] = kC[a] + offset[a];
    ray.direction[a] = direction[a] / len;
  }
  ray.t = 1e12;
  ray.tmin = 0.0;
  ray.tmax = 1e12;
  for (_OV3_PRIM* p = list; p; p = p->next) p->vft->intersect(&ray, p, 0.0, 1e12);
  Hit h;
  if (!ray.hit) return h;
  h.t = ray.t;
  h.prim = ray.hit;
  std::memcpy(h.n, ray.normal, sizeof h.n);
  std::memcpy(h.shading, ray.shading_normal, sizeof h.shading);
  return h;
}

void expect_normal(const double got[3], double x, double y, double z, const char* what) {
  const double len = std::sqrt(x * x + y * y + z * z);
  EXPECT_NEAR(x / len, got[0], 2e-3) << what;
  EXPECT_NEAR(y / len, got[1], 2e-3) << what;
  EXPECT_NEAR(z / len, got[2], 2e-3) << what;
}

TEST(PlantShapes, RaysHitEveryShapeAtItsAnalyticRoot) {
  // f = 1.5, s1 = 0.4, s2 = 1.2: width or radius 0.6, length or height 1.8; frame x, y, z at kC.
  const double a = 1.5 / 0.4, h = 1.8;
  const double cone_r = (1.0 / a) * (1.0 - 0.9 / h);
  const double cup_r = std::sqrt((0.9 / h) / (a * a));
  struct Case {
    const char* name;
    _OV3_PRIM* (*build)(_OV3_PLANT_INSTANCE*, _OV3_ENTITY*);
    int type;
    double offset[3];
    double direction[3];
    double t;
    double normal[3];
  } cases[] = {
      {"flat strip", ov_build_plant_prim_kind0, 302, {0.1, 5, 0.9}, {0, -1, 0}, 5.0, {0, 1, 0}},
      {"disk", ov_build_plant_disk, 302, {0.2, 0.1, 5}, {0, 0, -1}, 5.0, {0, 0, 1}},
      {"crossed blades", ov_build_plant_prim_kind3, 302, {0.1, 5, 0.9}, {0, -1, 0}, 5.0, {0, 1, 0}},
      {"crossed blades, second blade", ov_build_plant_prim_kind3, 302, {5, 0.2, 0.9}, {-1, 0, 0}, 5.0, {1, 0, 0}},
      {"cone", ov_build_plant_prim_kind10, 302, {5, 0, 0.9}, {-1, 0, 0}, 5.0 - cone_r, {a * a * cone_r, 0, 0.9 / (h * h)}},
      {"sphere", ov_build_plant_sphere, 302, {0, 0, 5}, {0, 0, -1}, 4.4, {0, 0, 1}},
      {"hemisphere from above", ov_build_plant_prim_kind12, 302, {0.3, 0, 5}, {0, 0, -1},
       5.0 - std::sqrt(0.36 - 0.09), {0.3, 0, std::sqrt(0.36 - 0.09)}},
      {"hemisphere from below", ov_build_plant_prim_kind12, 302, {0, 0, -5}, {0, 0, 1}, 5.6, {0, 0, 1}},
      {"paraboloid cup", ov_build_plant_prim_kind13, 302, {5, 0, 0.9}, {-1, 0, 0}, 5.0 - cup_r, {a * a * cup_r, 0, -1.0 / (2 * h)}},
      {"flower rim", ov_build_plant_prim_kind14, 306, {0.55, 0, 5}, {0, 0, -1}, 5.0 - h, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    Plants p;
    _OV3_PRIM* prim = c.build(p.context.get(), &p.entity);
    ASSERT_NE(nullptr, prim) << c.name;
    EXPECT_EQ(c.type, prim->vft->type) << c.name;
    EXPECT_EQ(prim, p.list) << c.name;
    const Hit hit = trace(p.list, c.offset, c.direction);
    ASSERT_EQ(prim, hit.prim) << c.name;
    EXPECT_NEAR(c.t, hit.t, 1e-4) << c.name;
    expect_normal(hit.n, c.normal[0], c.normal[1], c.normal[2], c.name);
    // Slot 19 answers 0; the flags and material come from the shared record.
    EXPECT_EQ(0, prim->vft->full_contrast(prim));
    EXPECT_EQ(0x200, prim->vft->get_flags(prim));
    // The box holds the hit point.
    double box[6];
    prim->vft->get_bounds(prim, box);
    for (int k = 0; k < 3; ++k) {
      const double q = kC[k] + c.offset[k] + hit.t * c.direction[k] / std::sqrt(c.direction[0] * c.direction[0] + c.direction[1] * c.direction[1] + c.direction[2] * c.direction[2]);
      EXPECT_GE(q, box[k] - 1e-6) << c.name;
      EXPECT_LE(q, box[k + 3] + 1e-6) << c.name;
    }
  }
}

TEST(PlantShapes, LeafStripSectionsInterpolateTheirNeighboursNormals) {
  Plants p;
  // Two sections along z, width x; the first faces +y, the second is turned toward +x.
  _OV3_PLANT_INSTANCE& c = *p.context;
  c.segment_count = 2;
  const double s = std::sqrt(0.5);
  const double normals[2][3] = {{0, 1, 0}, {s, s, 0}};
  for (int i = 0; i < 2; ++i) {
    _OV3_PLANT_FRAME& r = c.segments[i];
    r.origin[0] = kC[0], r.origin[1] = kC[1], r.origin[2] = kC[2] + 0.9 * i;
    r.axis[0][0] = 1.0;
    std::memcpy(r.axis[1], normals[0], sizeof normals[0]);
    r.axis[2][2] = 1.0;
  }
  // The shading normal of section 0 runs from its own normal to the average with the next one.
  std::memcpy(c.segments[1].axis[1], normals[1], sizeof normals[1]);
  c.section = 0;
  ASSERT_NE(nullptr, ov_build_plant_prim_kind1(&c, &p.entity));
  const double start[3] = {0.1, 5, 0.0001}, down[3] = {0, -1, 0};
  Hit hit = trace(p.list, start, down);
  ASSERT_NE(nullptr, hit.prim);
  EXPECT_EQ(303, hit.prim->vft->type);
  EXPECT_NEAR(5.0, hit.t, 1e-6);
  EXPECT_NEAR(1.0, std::fabs(hit.n[1]), 1e-9);  // the plane's own normal
  expect_normal(hit.shading, 0, 1, 0, "section start");
  const double end[3] = {0.1, 5, 0.8999};
  hit = trace(p.list, end, down);
  ASSERT_NE(nullptr, hit.prim);
  expect_normal(hit.shading, s, 1 + s, 0, "section end");
  // Beyond the section's length (0.9 of a leaf of 1.8) the section is not hit.
  const double beyond[3] = {0.1, 5, 0.91};
  EXPECT_EQ(nullptr, trace(p.list, beyond, down).prim);
}

TEST(PlantShapes, NearRootsRimAndSideAndParallelRays) {
  {
    // From inside a sphere part only the near root is tried: no hit.
    Plants p;
    ov_build_plant_sphere(p.context.get(), &p.entity);
    const double in[3] = {0.1, 0, 0}, up[3] = {0, 0, 1};
    EXPECT_EQ(nullptr, trace(p.list, in, up).prim);
  }
  {
    // A ray along the disk's plane misses it.
    Plants p;
    ov_build_plant_disk(p.context.get(), &p.entity);
    const double side[3] = {-5, 0, 0}, along[3] = {1, 0, 0};
    EXPECT_EQ(nullptr, trace(p.list, side, along).prim);
  }
  // Flower cup: r = 0.48, h = 1.8. Down and inward through the rim ring, the side lies behind it.
  const double r = 0.48, h = 1.8;
  {
    Plants p;
    ov_build_plant_prim_kind14(p.context.get(), &p.entity);
    const double from[3] = {2.5, 0, h + 2}, dir[3] = {-1, 0, -1};
    const Hit hit = trace(p.list, from, dir);
    EXPECT_NEAR(2 * std::sqrt(2.0), hit.t, 1e-4);
    expect_normal(hit.n, 0, 0, 1, "rim first");
  }
  {
    // Up and outward from inside: the side wall comes before the ring's underside.
    Plants p;
    ov_build_plant_prim_kind14(p.context.get(), &p.entity);
    const double from[3] = {0, 0, 1.6}, dir[3] = {1, 0, 0.4};
    const double s = (r / h) * 1.6 / (1.0 - (r / h) * 0.4);
    ASSERT_LT(1.6 + 0.4 * s, h);
    ASSERT_GE(1.6 + 0.4 * 0.5 / 1.0, h - 1e-12);  // the ring is crossed at x = 0.5 too
    const Hit hit = trace(p.list, from, dir);
    EXPECT_NEAR(s * std::sqrt(1.16), hit.t, 1e-4);
    expect_normal(hit.n, -s / (r * r), 0, (1.6 + 0.4 * s) / (h * h), "side first");
  }
}

TEST(PlantShapes, ACutOutHoleLetsTheRayThroughToTheLeafBehind) {
  Plants p;
  _OV3_BITMAP hole{};
  BYTE zeros[4] = {0, 0, 0, 0};
  hole.width = hole.height = 2;
  hole.bytes_per_pixel = 1;
  hole.pixels = zeros;
  _OV3_PLANT_ATTR front = p.attr;
  front.cutout = &hole;
  _OV3_PLANT_COMPONENT holed = p.component;
  holed.attr = &front;
  // Behind (further along -y), a whole leaf of the plain component.
  p.context->origin[1] = kC[1] - 1.0;
  _OV3_PRIM* back = ov_build_plant_prim_kind0(p.context.get(), &p.entity);
  p.context->origin[1] = kC[1];
  p.context->component = &holed;
  _OV3_PRIM* leaf = ov_build_plant_prim_kind0(p.context.get(), &p.entity);
  const double from[3] = {0.1, 5, 0.9}, down[3] = {0, -1, 0};
  Hit hit = trace(p.list, from, down);
  EXPECT_EQ(back, hit.prim);
  EXPECT_NEAR(6.0, hit.t, 1e-6);
  zeros[0] = zeros[1] = zeros[2] = zeros[3] = 7;
  hit = trace(p.list, from, down);
  EXPECT_EQ(leaf, hit.prim);
  EXPECT_NEAR(5.0, hit.t, 1e-6);
}

TEST(PlantShapes, BoundsGrowOnlyForStripsBladesAndFlowers) {
  struct Case {
    _OV3_PRIM* (*build)(_OV3_PLANT_INSTANCE*, _OV3_ENTITY*);
    bool grows;
  } cases[] = {{ov_build_plant_prim_kind0, true},   {ov_build_plant_prim_kind3, true},  {ov_build_plant_prim_kind14, true},
               {ov_build_plant_disk, false},        {ov_build_plant_prim_kind10, false}, {ov_build_plant_sphere, false},
               {ov_build_plant_prim_kind12, false}, {ov_build_plant_prim_kind13, false}};
  for (const Case& c : cases) {
    Plants p;
    ASSERT_NE(nullptr, c.build(p.context.get(), &p.entity));
    EXPECT_EQ(c.grows, p.bounds[0] < 1e12) << p.list->vft->type;
  }
}

TEST(PlantShapes, TheAllocationLimitStopsABuilderWithNothingAdded) {
  Plants p;
  ov_set_max_plant_allocation(8);
  EXPECT_EQ(reinterpret_cast<_OV3_PRIM*>(-1), ov_build_plant_sphere(p.context.get(), &p.entity));
  EXPECT_EQ(0, p.count());
  EXPECT_EQ(0, p.plant.counters[5]);
  ov_set_max_plant_allocation(0);
  ASSERT_NE(nullptr, ov_build_plant_sphere(p.context.get(), &p.entity));
  EXPECT_GT(p.plant.counters[5], 0);
}

TEST(PlantShapes, TextureFramesOnlyWhenTheComponentAsks) {
  Plants p;
  _OV3_PRIM* leaf = ov_build_plant_prim_kind0(p.context.get(), &p.entity);
  _OV3_MAPPING m{};
  EXPECT_EQ(0, leaf->vft->get_mapping(leaf, &m));
  p.attr.options = 1;
  ASSERT_EQ(1, leaf->vft->get_mapping(leaf, &m));
  EXPECT_EQ(OV3_MAPPING_PLANAR, m.Type);
  EXPECT_NEAR(1.0 / 0.6, m.InverseScale[0], 1e-5);
  EXPECT_NEAR(1.0 / 1.8, m.InverseScale[1], 1e-5);
  _OV3_PRIM* blades = ov_build_plant_prim_kind3(p.context.get(), &p.entity);
  ASSERT_EQ(1, blades->vft->get_mapping(blades, &m));
  EXPECT_EQ(OV3_MAPPING_BOX, m.Type);
}

// ---- Tapered segments -------------------------------------------------------------------------------------

struct Branch : Plants {
  // One segment of length 2 along z from kC, side axis y, base radius 0.5.
  explicit Branch(double taper, int flags = 0) {
    component.taper = static_cast<float>(taper);
    component.flags = flags;
    _OV3_PLANT_INSTANCE& c = *context;
    c.segment_count = 1;
    c.base_radius = 0.5;
    c.total_length = 2.0;
    _OV3_PLANT_FRAME& r = c.segments[0];
    std::memcpy(r.origin, kC, sizeof kC);
    r.axis[1][1] = 1.0;
    r.axis[2][2] = 1.0;
    r.length = 2.0;
    r.start = 0.0;
    r.end = 2.0;
  }
};

TEST(TaperedSegments, SidesTopsAndTapers) {
  {
    // q = 1: a cylinder of radius 0.5 whatever the height.
    Branch b(1.0);
    _OV3_PRIM* s = ov_build_plant_segments(b.context.get(), &b.entity);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(300, s->vft->type);
    EXPECT_EQ(1, b.count());
    for (double z : {0.1, 1.0, 1.9}) {
      const double from[3] = {5, 0, z}, dir[3] = {-1, 0, 0};
      const Hit hit = trace(b.list, from, dir);
      EXPECT_NEAR(4.5, hit.t, 1e-5) << z;
      expect_normal(hit.n, 1, 0, 0, "cylinder");
    }
  }
  {
    // q = 0.5: radius 0.5 - 0.125 z, apex term 1 / 4; the top sphere has radius 0.25.
    Branch b(0.5);
    ov_build_plant_segments(b.context.get(), &b.entity);
    const double from[3] = {5, 0, 1}, dir[3] = {-1, 0, 0};
    Hit hit = trace(b.list, from, dir);
    EXPECT_NEAR(5.0 - 0.375, hit.t, 1e-5);
    expect_normal(hit.n, 0.375 / 0.25, 0, 0.25 * 0.75, "taper");
    const double above[3] = {0, 0, 5}, down[3] = {0, 0, -1};
    hit = trace(b.list, above, down);
    EXPECT_NEAR(2.75, hit.t, 1e-5);
    expect_normal(hit.n, 0, 0, 1, "top");
    // Below the base and pointing away: nothing.
    const double below[3] = {0.1, 0, -1};
    EXPECT_EQ(nullptr, trace(b.list, below, down).prim);
    // A side hit beyond the length is not the side's; this ray passes over the top sphere.
    const double high[3] = {5, 0, 2.3}, across[3] = {-1, 0, 0};
    EXPECT_EQ(nullptr, trace(b.list, high, across).prim);
    // From above the top, moving up: only the sphere could be hit, and it lies behind.
    const double up[3] = {0, 0, 1};
    EXPECT_EQ(nullptr, trace(b.list, above, up).prim);
  }
}

TEST(TaperedSegments, BaseSpheresNoSegmentsAndTheModelLine) {
  for (int flags : {0, OV3_PLANT_BASE_SPHERE}) {
    Branch b(0.5, flags);
    ASSERT_NE(nullptr, ov_build_plant_segments(b.context.get(), &b.entity));
    int spheres = 0;
    for (_OV3_PRIM* p = b.list; p; p = p->next) spheres += p->vft->type == 302;
    EXPECT_EQ(flags ? 1 : 0, spheres);
    const double below[3] = {0, 0, -5}, up[3] = {0, 0, 1};
    const Hit hit = trace(b.list, below, up);
    if (flags) {
      EXPECT_NEAR(4.5, hit.t, 1e-5);  // the sphere of radius r0 at the foot
      EXPECT_EQ(302, hit.prim->vft->type);
    }
    EXPECT_LE(b.bounds[2], kC[2] - 0.5 + 1e-9);
  }
  Branch none(1.0);
  none.context->segment_count = 0;
  EXPECT_EQ(nullptr, ov_build_plant_segments(none.context.get(), &none.entity));
  EXPECT_EQ(0, none.count());

  Branch b(1.0);
  b.attr.attr_bytes[0] = 255;
  b.attr.attr_bytes[1] = 51;
  _OV3_PRIM* s = ov_build_plant_segments(b.context.get(), &b.entity);
  static _OV3_DRAW_ITEM seen;
  static int calls;
  calls = 0;
  EXPECT_EQ(1, ov_plant_segment_draw(s, [](_OV3_DRAW_ITEM* item) {
              seen = *item;
              ++calls;
              return 1;
            }, 9));
  EXPECT_EQ(1, calls);
  EXPECT_EQ(2, seen.kind);
  EXPECT_EQ(9, seen.user);
  EXPECT_NEAR(kC[2] + 2.0, seen.vertex[1].position[2], 1e-6);
  EXPECT_NEAR(1.0f, seen.vertex[0].color[0], 1e-6);
  EXPECT_NEAR(0.2f, seen.vertex[0].color[1], 1e-6);
}

}  // namespace
