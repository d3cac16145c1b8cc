// Faces packed up to four at a time: the single-precision block test must pass every face the exact
// test accepts, in blocks of every width, on rays aimed at corners, edges and just beyond them,
// grazing rays, tiny, huge and far away faces and distance limits on the hit itself; and walks through packed cells must give to the
// last bit the hits and shadows of testing every face on its own.
#include "engine/face_blocks.h"
#include "mesh_support.h"
#include "shading_scene.h"

#include <gtest/gtest.h>
#include <win32/crt.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

double unit() { return crt_rand() / 32767.0; }

// A document's render mesh faces, packed into blocks of `lanes` in the order of the document's
// list, the last block holding what is left, as a cell's last block does.
struct Packed {
  _OV3_DOCUMENT* doc = ov_open_document();
  std::vector<_OV3_PRIM*> faces;
  std::vector<std::vector<std::byte>> memory;
  std::vector<const OvFaceBlock*> blocks;
  int lanes;

  explicit Packed(const std::vector<double>& triangles, int lanes_ = kOvFaceLanes) : lanes(lanes_) {
    for (int a = 0; a < 3; ++a) doc->box[a] = 1e12, doc->box[a + 3] = -1e15;
    EXPECT_EQ(1, ov_test_add_triangles(doc, triangles));
    for (_OV3_PRIM* p = doc->group_a.prims; p; p = p->next) faces.push_back(p);
    for (size_t i = 0; i < faces.size(); i += lanes) {
      const int n = static_cast<int>(std::min(faces.size() - i, static_cast<size_t>(lanes)));
      // Exactly the block's size, so that the address sanitizer sees any read beyond it.
      memory.emplace_back(ov_face_block_bytes(n));
      blocks.push_back(ov_face_block_make(memory.back().data(), &faces[i], n));
    }
  }
  ~Packed() { ov_close_document(doc); }
  const OvFaceBlock& block_of(size_t face) const { return *blocks[face / lanes]; }
  int lane_of(size_t face) const { return static_cast<int>(face % lanes); }
};

const float* corner(_OV3_PRIM* face, int v) { return reinterpret_cast<_OV3_YFACE*>(face)->vertex[v]->position; }

struct Tally {
  long accepted = 0;  // lanes the exact test accepted
  long refused = 0;   // lanes it refused
  long turned_away = 0;  // of those, lanes the block test turned away as well
};

// Tests every lane of the block on the ray over [tmin, tmax], both exactly and with the block test,
// as a cell does; a lane the exact test accepts must pass.
void check_block(const OvFaceBlock& b, const _OV3_RAY& ray, double tmin, double tmax, Tally& tally) {
  const OvFaceFilterRay filter = ov_face_filter_ray(&ray);
  ASSERT_TRUE(filter.usable);
  const double lo = std::max(tmin, ray.tmin), hi = std::min({tmax, ray.t, ray.tmax});
  const uint32_t pass = ov_face_block_pass(&b, filter, lo, hi);
  for (int k = 0; k < b.count; ++k) {
    _OV3_RAY exact = ray;
    const bool accepted = ov_face_lane_intersect(&exact, &b, k, tmin, tmax) != 0;
    const bool passed = (pass >> k & 1u) != 0;
    ASSERT_TRUE(passed || !accepted) << "lane " << k << " origin " << ray.origin[0] << ' ' << ray.origin[1] << ' '
                                     << ray.origin[2] << " direction " << ray.direction[0] << ' ' << ray.direction[1]
                                     << ' ' << ray.direction[2] << " range " << lo << ' ' << hi;
    accepted ? ++tally.accepted : ++tally.refused;
    if (!accepted && !passed) ++tally.turned_away;
  }
}

_OV3_RAY ray_to(const double target[3], const double dir[3], double distance, bool unit_length) {
  const double len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
  // Shadow rays run over 0..1 along a direction as long as the way to the light.
  const double scale = unit_length ? 1.0 / len : distance / len;
  double origin[3], direction[3];
  for (int a = 0; a < 3; ++a) {
    direction[a] = dir[a] * scale;
    origin[a] = target[a] - dir[a] / len * distance;
  }
  return ov_test_ray(origin, direction);
}

// `n` triangles of about `size` spread over a cube of side `spread` around `centre`, every second
// one a sliver when asked.
std::vector<double> triangles(int n, double centre, double spread, double size, bool slivers) {
  std::vector<double> t;
  for (int i = 0; i < n; ++i) {
    double c[3][3], at[3];
    for (double& x : at) x = centre + (unit() - 0.5) * spread;
    for (int v = 0; v < 3; ++v)
      for (int a = 0; a < 3; ++a) c[v][a] = at[a] + (unit() - 0.5) * size;
    if (slivers && i % 2)
      for (int a = 0; a < 3; ++a) c[2][a] = c[0][a] + (c[1][a] - c[0][a]) * 0.5 + (unit() - 0.5) * size * 1e-4;
    for (auto& v : c)
      for (double x : v) t.push_back(x);
  }
  return t;
}

struct Kind {
  const char* name;
  double centre, size;
  bool slivers;
};

TEST(FaceBlocks, BlockTestPassesEveryFaceTheExactTestAccepts) {
  const Kind kinds[] = {
      {"unit", 0.0, 1.0, true},      {"tiny", 3.0, 1e-5, false},  {"huge", -2e4, 1e5, true},
      {"far away", 4e4, 2.0, true},  {"small far away", 1e3, 1e-3, false},
  };
  crt_srand(3);
  Tally tally;
  // Blocks of every width; 23 faces leave a narrower last block behind the others.
  for (int lanes = kOvFaceLanes; lanes >= 1; --lanes)
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(std::string(kind.name) + ", lanes " + std::to_string(lanes));
    Packed packed(triangles(lanes == kOvFaceLanes ? 24 : 23, kind.centre, kind.size * 3, kind.size, kind.slivers),
                  lanes);
    for (size_t i = 0; i < packed.faces.size(); ++i) {
      const OvFaceBlock& b = packed.block_of(i);
      const float* p[3] = {corner(packed.faces[i], 0), corner(packed.faces[i], 1), corner(packed.faces[i], 2)};
      const float* n = reinterpret_cast<_OV3_YFACE*>(packed.faces[i])->normal;
      for (int shot = 0; shot < 60; ++shot) {
        // Corners, points on the edges, and points a hair inside or outside an edge.
        double w[3] = {unit(), unit(), unit()};
        if (shot < 3) w[0] = w[1] = w[2] = 0.0, w[shot] = 1.0;
        else if (shot < 30) w[shot % 3] = 0.0;
        double sum = w[0] + w[1] + w[2];
        if (shot >= 30 && shot < 45) w[shot % 3] = -sum * (shot % 2 ? 1e-6 : 1.2e-6), sum = w[0] + w[1] + w[2];
        double target[3];
        for (int a = 0; a < 3; ++a) target[a] = (w[0] * p[0][a] + w[1] * p[1][a] + w[2] * p[2][a]) / sum;
        double dir[3];
        for (int a = 0; a < 3; ++a) dir[a] = unit() - 0.5;
        if (shot % 4 == 0) {
          // Grazing: along the face's plane, tipped out of it by a tiny angle.
          const double along = dir[0] * n[0] + dir[1] * n[1] + dir[2] * n[2];
          const double tip = shot % 8 == 0 ? 1e-7 : 1e-11;
          for (int a = 0; a < 3; ++a) dir[a] += (tip - along) * n[a];
        }
        const double distance = kind.size * (shot % 3 == 0 ? 1e-3 : shot % 3 == 1 ? 2.0 : 1e3);
        _OV3_RAY ray = ray_to(target, dir, distance, shot % 5 != 0);
        check_block(b, ray, -1e15, 1e12, tally);
        // The distance limits right at the face's own hit, and the nearest hit so far right at it.
        _OV3_RAY probe = ray, own = ray;
        const int found = ov_face_lane_intersect(&probe, &b, packed.lane_of(i), -1e15, 1e12);
        // The lane holds the face's own values.
        ASSERT_EQ(ov_face_intersect(&own, packed.faces[i], -1e15, 1e12), found);
        if (!found) continue;
        ASSERT_EQ(0, std::memcmp(&own.t, &probe.t, sizeof own.t));
        const double t = probe.t;
        check_block(b, ray, t, t, tally);
        check_block(b, ray, std::nextafter(t, 0.0), std::nextafter(t, 1e12), tally);
        _OV3_RAY nearer = ray;
        nearer.t = std::nextafter(t, 1e12);
        check_block(b, nearer, -1e15, 1e12, tally);
        nearer.tmax = t;
        check_block(b, nearer, -1e15, 1e12, tally);
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
  // The rays meet faces often, and the block test spares the exact test most of the faces it refuses.
  EXPECT_GT(tally.accepted, 5000);
  EXPECT_GT(tally.turned_away, tally.refused * 7 / 10);
}

// A block is made over memory that is not cleared first: every width, with a lane of another kind
// of primitive among the faces, gives the same bytes over memory full of ones as over zeros.
TEST(FaceBlocks, ABlockWritesEveryByteOfItsMemory) {
  Packed packed({0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0, 1, 3, 0, 1, 2, 1, 1, 0, 0, 2, 1, 0, 2, 0, 1, 2, 5, 0, 0, 6, 0, 0, 5, 0, 1});
  ASSERT_EQ(static_cast<size_t>(kOvFaceLanes), packed.faces.size());
  _OV3_PRIM other{};
  for (int lanes = 1; lanes <= kOvFaceLanes; ++lanes) {
    std::vector<_OV3_PRIM*> prims(packed.faces.begin(), packed.faces.begin() + lanes);
    if (lanes > 1) prims[1] = &other;
    const size_t size = ov_face_block_bytes(lanes);
    std::vector<std::byte> zeros(size), ones(size, std::byte{0xff});
    const OvFaceBlock* a = ov_face_block_make(zeros.data(), prims.data(), lanes);
    const OvFaceBlock* b = ov_face_block_make(ones.data(), prims.data(), lanes);
    EXPECT_EQ(lanes > 1 ? 2u : 0u, b->others) << lanes << " lanes";
    EXPECT_EQ(nullptr, b->next);
    EXPECT_EQ(nullptr, b->link[lanes - 1].next);
    // The links point into their own block, so they are compared relative to it.
    for (int k = 0; k + 1 < lanes; ++k) EXPECT_EQ(&b->link[k + 1], b->link[k].next);
    const size_t links = reinterpret_cast<const std::byte*>(a->link) - zeros.data();
    EXPECT_EQ(0, std::memcmp(zeros.data(), ones.data(), links)) << lanes << " lanes: values and header";
    for (int k = 0; k < lanes; ++k) EXPECT_EQ(a->link[k].prim, b->link[k].prim);
  }
}

// The block test passes faces whose values lie beyond what its bounds cover, and a ray it cannot
// bound is not offered to it at all.
TEST(FaceBlocks, ValuesBeyondTheBoundsGoToTheExactTest) {
  Packed packed({0, 0, 0, 1e20, 0, 0, 0, 1, 0, 0, 0, 5, 1, 0, 5, 0, 1, 5});
  ASSERT_EQ(2u, packed.blocks[0]->count);
  // The list runs newest first: the huge face is the second lane.
  EXPECT_EQ(2u, packed.blocks[0]->force);
  const double o[3] = {0.2, 0.2, 10}, far[3] = {1e19, 0, 10};
  const double down[3] = {0, 0, -1};
  _OV3_RAY ray = ray_to(o, down, 0.0, true);
  // A range that excludes both faces: only the huge one passes.
  const OvFaceFilterRay filter = ov_face_filter_ray(&ray);
  EXPECT_EQ(2u, ov_face_block_pass(packed.blocks[0], filter, 20.0, 30.0));
  _OV3_RAY beyond = ray_to(far, down, 0.0, true);
  EXPECT_FALSE(ov_face_filter_ray(&beyond).usable);
}

// Walks through packed cells and walks that test each face from the face itself (the grid's flag
// cleared) record the same hits and let through the same light, whichever way the cells' faces are
// sifted: plain, four lanes at once, or two blocks at once where the processor can.
class PackedCells : public testing::TestWithParam<int> {
 protected:
  void TearDown() override { ov_face_tests_select(kOvFaceTestsBest); }
};

TEST_P(PackedCells, GiveTheHitsAndShadowsOfTestingEachFace) {
  ASSERT_EQ(GetParam(), ov_face_tests_select(GetParam())) << "this processor lacks the sifting";
  using shading_scene::Scene;
  crt_srand(9);
  Scene s;
  std::vector<double> mesh = triangles(3000, 5.0, 10.0, 1.0, true);
  // A tiled floor at height 2, whose seams and plane the rays below run along.
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) {
      const double x = i * 1.25, y = j * 1.25, d = 1.25;
      const double q[6][3] = {{x, y, 2}, {x + d, y, 2}, {x + d, y + d, 2}, {x, y, 2}, {x + d, y + d, 2}, {x, y + d, 2}};
      for (auto& v : q)
        for (double c : v) mesh.push_back(c);
    }
  ASSERT_EQ(1, ov_test_add_triangles(s.doc, mesh));
  // Glass panes among the faces: a shadow ray goes on past them with its nearest hit forgotten.
  for (int i = 0; i < 12; ++i) s.floor(unit() * 10, unit() * 10, unit() * 10, 2.0, shading_scene::glass(0.8f, 1.0f));
  _OV3_LIGHT* light = s.point_light(5, 5, 30, 1.0f);
  s.ready();
  ASSERT_EQ(1, s.doc->voxel_grid->face_links);

  int hits = 0, blocked = 0, partly = 0;
  for (int i = 0; i < 4000; ++i) {
    double o[3], d[3];
    for (int a = 0; a < 3; ++a) o[a] = unit() * 14 - 2, d[a] = unit() - 0.5;
    if (i % 5 == 0) o[2] = 2.0, d[2] = 0.0;  // in the floor's plane
    if (i % 10 == 1) o[0] = 1.25 * (i % 8), d[0] = 0.0, o[2] = 8.0;  // down through a seam
    _OV3_RAY packed = s.ray(o, d), plain = packed;
    s.doc->voxel_grid->face_links = 1;
    const int found = ov_voxel_grid_traverse(s.doc, &packed, ov_voxel_cell_nearest_hit, nullptr);
    s.doc->voxel_grid->face_links = 0;
    ASSERT_EQ(ov_voxel_grid_traverse(s.doc, &plain, ov_voxel_cell_nearest_hit, nullptr), found) << i;
    ASSERT_EQ(plain.hit, packed.hit) << i;
    ASSERT_EQ(0, std::memcmp(&plain.t, &packed.t, sizeof plain.t)) << i;
    ASSERT_EQ(0, std::memcmp(plain.hit_point, packed.hit_point, sizeof plain.hit_point)) << i;
    ASSERT_EQ(0, std::memcmp(plain.normal, packed.normal, sizeof plain.normal)) << i;
    ASSERT_EQ(0, std::memcmp(plain.shading_normal, packed.shading_normal, sizeof plain.shading_normal)) << i;
    ASSERT_EQ(0, std::memcmp(plain.barycentric, packed.barycentric, sizeof plain.barycentric)) << i;
    if (!found) continue;
    ++hits;
    // A shadow ray from the hit to the light, through packed cells and through the faces themselves.
    for (int a = 0; a < 3; ++a) plain.oriented_normal[a] = plain.shading_normal[a] = plain.normal[a];
    _OV3_LIGHT_SAMPLE_RECORD sample{};
    double to_light[3], len = 0.0;
    for (int a = 0; a < 3; ++a) to_light[a] = light->Location[a] - plain.hit_point[a], len += to_light[a] * to_light[a];
    len = std::sqrt(len);
    for (int a = 0; a < 3; ++a) sample.direction[a] = to_light[a] / len;
    sample.distance = len;
    _OV3_RAY shadow_packed, shadow_plain;
    ov_setup_simple_shadow_ray(s.doc, &plain, light, &sample, 0, &shadow_packed);
    // Without the remembered occluder, so that both walks start alike.
    shadow_packed.shadow_cache = nullptr;
    shadow_plain = shadow_packed;
    s.doc->voxel_grid->face_links = 1;
    const int dark = ov_trace_shadow_ray(s.doc, light, &shadow_packed);
    s.doc->voxel_grid->face_links = 0;
    ASSERT_EQ(ov_trace_shadow_ray(s.doc, light, &shadow_plain), dark) << i;
    ASSERT_EQ(0, std::memcmp(shadow_plain.display_color, shadow_packed.display_color, sizeof shadow_plain.display_color))
        << i;
    ASSERT_EQ(0, std::memcmp(&shadow_plain.t, &shadow_packed.t, sizeof shadow_plain.t)) << i;
    blocked += dark;
    partly += !dark && shadow_plain.display_color[0] < 1.0f;
  }
  s.doc->voxel_grid->face_links = 1;
  // The rays meet the scene, and the shadows include blocked ones and ones dimmed by glass.
  EXPECT_GT(hits, 900);
  EXPECT_GT(blocked, 300);
  EXPECT_GT(partly, 40);
}

std::vector<int> siftings() {
  std::vector<int> kinds = {kOvFaceTestsPlain, kOvFaceTestsBlocks};
  if (ov_face_tests_select(kOvFaceTestsPairs) == kOvFaceTestsPairs) kinds.push_back(kOvFaceTestsPairs);
  ov_face_tests_select(kOvFaceTestsBest);
  return kinds;
}

INSTANTIATE_TEST_SUITE_P(Siftings, PackedCells, testing::ValuesIn(siftings()));

}  // namespace
