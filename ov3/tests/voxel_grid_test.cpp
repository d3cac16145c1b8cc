// The voxel grid: its resolution, cell subdivision, the build's progress protocol, and ray walks
// that must find exactly the nearest hit that testing every primitive finds.
#include "core_end.h"
#include "engine/face_blocks.h"
#include "dialog_test_support.h"
#include "host_module/test_host.h"
#include "mesh_support.h"
#include "ov3/core.h"
#include "ov3/document.h"
#include "ov3/mesh.h"
#include "ov3/raytrace.h"
#include "ov3/ray.h"
#include "ov3/voxel_grid.h"
#include "shading_scene.h"

#include <gtest/gtest.h>
#include <win32/crt.h>
#include <win32/kernel.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

double unit() { return crt_rand() / 32767.0; }

// Builds render meshes into a document's first object group.
struct Scene {
  _OV3_DOCUMENT* doc = ov_open_document();
  ~Scene() { ov_close_document(doc); }

  Scene() {
    for (int a = 0; a < 3; ++a) doc->box[a] = 1e12, doc->box[a + 3] = -1e15;
  }

  // Triangles given as 9 doubles each; one mesh.
  void add_mesh(const std::vector<double>& triangles) { ASSERT_EQ(1, ov_test_add_triangles(doc, triangles)); }

  // One more mesh, its faces entered into the grid already built, as a later primitive would be.
  void add_mesh_to_built_grid(const std::vector<double>& triangles) {
    _OV3_PRIM* before = doc->group_a.prims;
    add_mesh(triangles);
    for (_OV3_PRIM* p = doc->group_a.prims; p != before; p = p->next)
      ASSERT_EQ(1, p->vft->grid_insert(doc->voxel_grid->root, p));
  }

  std::vector<_OV3_PRIM*> prims() const {
    std::vector<_OV3_PRIM*> out;
    for (_OV3_PRIM* p = doc->group_a.prims; p; p = p->next) out.push_back(p);
    return out;
  }
};

std::vector<double> random_soup(int n, double extent, double size) {
  std::vector<double> t;
  for (int i = 0; i < n; ++i) {
    double c[3] = {unit() * extent, unit() * extent, unit() * extent};
    for (int v = 0; v < 3; ++v)
      for (int a = 0; a < 3; ++a) t.push_back(c[a] + (unit() - 0.5) * size);
  }
  return t;
}

// A flat grid of n x n quads (2 triangles each) over [x0, x0 + s] x [y0, y0 + s] at height z.
std::vector<double> tiles(int n, double x0, double y0, double s, double z) {
  std::vector<double> t;
  const double d = s / n;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double x = x0 + i * d, y = y0 + j * d;
      const double q[4][3] = {{x, y, z}, {x + d, y, z}, {x + d, y + d, z}, {x, y + d, z}};
      for (int v : {0, 1, 2, 0, 2, 3})
        for (int a = 0; a < 3; ++a) t.push_back(q[v][a]);
    }
  return t;
}

_OV3_RAY make_ray(const double o[3], const double d[3]) {
  const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const double unit[3] = {d[0] / len, d[1] / len, d[2] / len};
  return ov_test_ray(o, unit);
}

// One ray walked through the grid and tested against every primitive.
struct BothWays {
  _OV3_RAY brute;
  _OV3_RAY walked;
  int found;
};

BothWays trace_both_ways(Scene& s, const std::vector<_OV3_PRIM*>& prims, const double o[3], const double d[3]) {
  BothWays r{make_ray(o, d), make_ray(o, d), 0};
  for (_OV3_PRIM* p : prims) p->vft->intersect(&r.brute, p, 0.0, 1e12);
  r.found = ov_voxel_grid_traverse(s.doc, &r.walked, ov_voxel_cell_intersect, nullptr);
  return r;
}

void expect_grid_matches_brute_force(Scene& s, double lo, double hi, bool build = true) {
  if (build) ASSERT_EQ(1, ov_build_voxel_grid(s.doc));
  const std::vector<_OV3_PRIM*> prims = s.prims();
  int hits = 0;
  for (int i = 0; i < 10000; ++i) {
    double o[3], d[3];
    for (int a = 0; a < 3; ++a) {
      // Half the rays start inside the scene, half outside it.
      o[a] = i % 2 ? lo + unit() * (hi - lo) : lo - (hi - lo) + unit() * 3 * (hi - lo);
      d[a] = unit() - 0.5;
    }
    if (i % 7 == 0) d[i % 3] = 0.0;  // some rays parallel to an axis
    const BothWays r = trace_both_ways(s, prims, o, d);
    ASSERT_EQ(r.brute.hit != nullptr, r.found == 1) << "ray " << i;
    if (!r.found) continue;
    ++hits;
    ASSERT_EQ(r.brute.t, r.walked.t) << "ray " << i;
    ASSERT_EQ(r.brute.hit, r.walked.hit) << "ray " << i;
  }
  EXPECT_GT(hits, 1000);  // the rays really meet the scene
}

TEST(VoxelGrid, NearestHitEqualsTestingEveryPrimitiveInARandomSoup) {
  crt_srand(7);
  Scene s;
  s.add_mesh(random_soup(1500, 10.0, 1.0));
  expect_grid_matches_brute_force(s, 0.0, 10.0);
}

// Cells carry copies of their faces' corners once the build is done; a face entered into a built
// grid after that must still be found, and so must the faces laid out before it.
TEST(VoxelGrid, FacesEnteredIntoABuiltGridAreFoundBesideTheLaidOutOnes) {
  crt_srand(5);
  Scene s;
  s.add_mesh(random_soup(600, 10.0, 1.0));
  ASSERT_EQ(1, ov_build_voxel_grid(s.doc));
  s.add_mesh_to_built_grid(tiles(6, 1.0, 1.0, 8.0, 5.0));
  expect_grid_matches_brute_force(s, 0.0, 10.0, false);
}

TEST(VoxelGrid, NearestHitEqualsTestingEveryPrimitiveInMeshesOfDifferentSizes) {
  crt_srand(11);
  Scene s;
  s.add_mesh(tiles(1, -5.0, -5.0, 30.0, 0.0));          // two large triangles under everything
  s.add_mesh(tiles(20, 0.0, 0.0, 1.0, 1.0));            // a dense patch that crowds cells
  s.add_mesh(random_soup(300, 20.0, 4.0));              // large crossing triangles
  s.add_mesh(random_soup(800, 3.0, 0.05));              // small ones
  int stats[12];
  expect_grid_matches_brute_force(s, 0.0, 20.0);
  ov_voxel_grid_stats(s.doc->voxel_grid, stats);
  EXPECT_GT(stats[0], 0);  // the walk descended into sub-grids
}

// A cell's test keeps of each hit only what names it until the cell's nearest hit is known, and then
// completes that one. Whatever the cell tested before it, faces nearer or farther or primitives of
// another kind, the ray must end up with the nearest primitive's whole hit, as its own test writes it:
// point, normals and (for a face) barycentric weights. Smoothed sheets, a soup of faces and rectangles
// crowd the same cells; the cells are walked as laid-out face blocks and as plain links.
TEST(VoxelGrid, TheNearestHitOfACellOfFacesAndOtherPrimitivesIsRecordedInFull) {
  crt_srand(13);
  shading_scene::Scene s;
  // Two wavy sheets a little apart, over shared vertices, so that their normals are smoothed.
  for (const double z : {2.0, 2.35}) {
    constexpr int n = 24;
    std::vector<double> vertices;
    std::vector<std::vector<int>> polygons;
    for (int i = 0; i <= n; ++i)
      for (int j = 0; j <= n; ++j)
        vertices.insert(vertices.end(), {6.0 * i / n, 6.0 * j / n, z + 0.3 * std::sin(i * 0.7) * std::cos(j * 0.5)});
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        polygons.push_back({i * (n + 1) + j, (i + 1) * (n + 1) + j, (i + 1) * (n + 1) + j + 1, i * (n + 1) + j + 1});
    ASSERT_EQ(1, ov_test_add_mesh(s.doc, vertices, polygons));
  }
  ASSERT_EQ(1, ov_test_add_triangles(s.doc, random_soup(300, 6.0, 1.5)));
  for (int i = 0; i < 60; ++i) {
    const double corner[3] = {unit() * 6.0, unit() * 6.0, unit() * 6.0};
    double u[3], w[3], v[3];
    for (int a = 0; a < 3; ++a) u[a] = 2.0 * unit() - 1.0, w[a] = 2.0 * unit() - 1.0;
    const double k = shading_scene::dot(u, w) / shading_scene::dot(u, u);
    for (int a = 0; a < 3; ++a) v[a] = w[a] - k * u[a];
    s.add(corner, u, v, shading_scene::matte(0.5f));
  }
  ASSERT_EQ(1, ov_build_voxel_grid(s.doc));
  ASSERT_EQ(1, s.doc->voxel_grid->face_links);
  std::vector<_OV3_PRIM*> prims;
  for (_OV3_PRIM* p = s.doc->group_a.prims; p; p = p->next) prims.push_back(p);
  for (const int laid_out : {1, 0}) {
    // The links of a laid-out cell lead through its blocks, so a grid can be read as links only.
    s.doc->voxel_grid->face_links = laid_out;
    int face_hits = 0, other_hits = 0;
    for (int i = 0; i < 4000; ++i) {
      double o[3], d[3];
      for (int a = 0; a < 3; ++a) o[a] = i % 2 ? unit() * 6.0 : -6.0 + unit() * 18.0, d[a] = unit() - 0.5;
      _OV3_RAY brute = make_ray(o, d), walked = make_ray(o, d);
      for (_OV3_PRIM* p : prims) p->vft->intersect(&brute, p, 0.0, 1e12);
      const int found = ov_voxel_grid_traverse(s.doc, &walked, ov_voxel_cell_nearest_hit, nullptr);
      ASSERT_EQ(brute.hit != nullptr, found == 1) << "ray " << i;
      if (!found) continue;
      ASSERT_EQ(brute.hit, walked.hit) << "ray " << i;
      ASSERT_EQ(brute.t, walked.t) << "ray " << i;
      const bool face = brute.hit->vft != &shading_scene::kQuadTable;
      face ? ++face_hits : ++other_hits;
      EXPECT_EQ(0, std::memcmp(brute.hit_point, walked.hit_point, sizeof brute.hit_point)) << "ray " << i;
      EXPECT_EQ(0, std::memcmp(brute.normal, walked.normal, sizeof brute.normal)) << "ray " << i;
      EXPECT_EQ(0, std::memcmp(brute.shading_normal, walked.shading_normal, sizeof brute.shading_normal)) << "ray " << i;
      if (face) {
        EXPECT_EQ(0, std::memcmp(brute.barycentric, walked.barycentric, sizeof brute.barycentric)) << "ray " << i;
      }
      if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(face_hits, 1000) << laid_out;
    EXPECT_GT(other_hits, 100) << laid_out;
  }
  s.doc->voxel_grid->face_links = 1;
}

// A walk fetches a cell's faces ahead by the extent the cell records: it must start at the cell's
// first block and cover the blocks that follow it in memory, up to the largest extent it can hold
// (a cell of a thousand faces here).
TEST(VoxelGrid, CellsRecordWhereTheirFaceBlocksLie) {
  crt_srand(3);
  Scene s;
  s.add_mesh({0, 0, 0, 32, 0, 32, 0, 32, 32});  // spans the scene box
  std::vector<double> stack;
  for (int i = 0; i < 1000; ++i)
    for (double v : {0.0, 0.0, 0.001 * i, 6.0, 0.0, 0.001 * i, 0.0, 6.0, 0.001 * i}) stack.push_back(v);
  s.add_mesh(stack);
  s.add_mesh(random_soup(3000, 4.0, 0.1));  // crowds cells into sub-grids
  ASSERT_EQ(1, ov_build_voxel_grid(s.doc));
  ASSERT_EQ(1, s.doc->voxel_grid->face_links);
  int cells = 0, full = 0;
  auto check = [&](const _OV3_VOXEL_CELL& cell) {
    if (!cell.head) return;
    ++cells;
    const char* start = static_cast<const char*>(cell.head) - (cell.extent & 0xffff);
    const char* end = start;
    for (const OvFaceBlock* b = ov_cell_blocks(&cell); b; b = b->next) {
      const auto* values = reinterpret_cast<const char*>(b->values());
      if (values != end) break;
      end += ov_face_block_bytes(b->count);
    }
    ASSERT_GT(end, start);
    ASSERT_EQ(std::min<ptrdiff_t>(end - start, 0xffff), static_cast<ptrdiff_t>(cell.extent >> 16));
    full += cell.extent >> 16 == 0xffff;
  };
  const _OV3_VOXEL_NODE* root = s.doc->voxel_grid->root;
  for (int c = 0; c < 32 * 32 * 32; ++c) {
    const _OV3_VOXEL_CELL& cell = root->cells[c];
    if (cell.count != -1) {
      check(cell);
      continue;
    }
    const auto* child = static_cast<const _OV3_VOXEL_NODE*>(cell.head);
    for (int k = 0; k < 64; ++k) check(child->cells[k]);
  }
  EXPECT_GT(s.doc->voxel_grid->subgrids[0], 10);
  EXPECT_GT(cells, 2000);
  EXPECT_GT(full, 0);
}

TEST(VoxelGrid, TopResolutionFollowsTheSceneFlatness) {
  const struct {
    double z;
    int nz;
    int shift1;
  } cases[] = {{1.0, 8, 8}, {3.0, 16, 9}, {6.0, 32, 10}};
  for (const auto& c : cases) {
    Scene s;
    s.add_mesh({0, 0, 0, 10, 0, 0, 10, 10, c.z});
    ASSERT_EQ(1, ov_build_voxel_grid(s.doc));
    const _OV3_VOXEL_LEVEL& top = s.doc->voxel_grid->level[0];
    EXPECT_EQ(top.highest[0], 31);
    EXPECT_EQ(top.highest[2], c.nz - 1) << c.z;
    EXPECT_EQ(top.shift1, c.shift1);
    EXPECT_EQ(s.doc->flags & 0x20, 0x20);
  }
}

TEST(VoxelGrid, FlatSceneIsPaddedOnItsFlatAxis) {
  Scene s;
  s.add_mesh(tiles(1, 0.0, 0.0, 10.0, 2.0));
  ASSERT_EQ(1, ov_build_voxel_grid(s.doc));
  const _OV3_VOXEL_NODE* root = s.doc->voxel_grid->root;
  EXPECT_DOUBLE_EQ(root->min[2], 1.5);
  EXPECT_DOUBLE_EQ(root->max[2], 2.5);
  EXPECT_DOUBLE_EQ(s.doc->grid_epsilon, 10.0 * 1e-6);
  EXPECT_EQ(s.doc->voxel_grid->level[0].highest[2], 7);
}

// Small triangles all inside top cell (0, 0, 0) of a 32 x 32 x 32 grid over [0, 32]^3.
std::vector<double> small_in_first_cell(int n) {
  std::vector<double> t;
  for (int i = 0; i < n; ++i) {
    const double x = 0.1 + 0.02 * i;
    for (double v : {x, 0.2, 0.2, x + 0.01, 0.2, 0.2, x, 0.21, 0.2}) t.push_back(v);
  }
  return t;
}

TEST(VoxelGrid, TheThirtySecondSmallPrimitiveSubdividesItsCell) {
  for (int n : {31, 32}) {
    Scene s;
    s.add_mesh({0, 0, 0, 32, 0, 32, 0, 32, 32});  // spans the scene box
    s.add_mesh(small_in_first_cell(n));
    ASSERT_EQ(1, ov_build_voxel_grid(s.doc));
    const _OV3_VOXEL_CELL& cell = s.doc->voxel_grid->root->cells[0];
    int stats[12];
    ASSERT_EQ(1, ov_voxel_grid_stats(s.doc->voxel_grid, stats));
    if (n == 31) {
      EXPECT_EQ(cell.count, 31);
      EXPECT_EQ(stats[0], 0);
      int links = 0;
      for (auto* l = static_cast<_OV3_VOXEL_LINK*>(cell.head); l; l = l->next) ++links;
      EXPECT_EQ(links, 32);  // and the large triangle
    } else {
      ASSERT_EQ(cell.count, -1);
      EXPECT_EQ(stats[0], 1);
      EXPECT_EQ(stats[10], 2);
      // Every small triangle is now in the sub-grid's cells.
      const auto* child = static_cast<const _OV3_VOXEL_NODE*>(cell.head);
      std::vector<_OV3_PRIM*> seen;
      for (int c = 0; c < 64; ++c)
        for (auto* l = static_cast<_OV3_VOXEL_LINK*>(child->cells[c].head); l; l = l->next) seen.push_back(l->prim);
      std::vector<_OV3_PRIM*> all = s.prims();
      for (_OV3_PRIM* p : all) EXPECT_NE(std::find(seen.begin(), seen.end(), p), seen.end());
    }
  }
}

TEST(VoxelGrid, CellCrossedByManyLargePrimitivesStaysOneCell) {
  Scene s;
  std::vector<double> t;
  for (int i = 0; i < 1000; ++i)
    for (double v : {0.0, 0.0, 0.001 * i, 32.0, 0.0, 0.001 * i, 0.0, 32.0, 0.001 * i}) t.push_back(v);
  t.insert(t.end(), {0, 0, 32, 1, 0, 32, 0, 1, 32});
  s.add_mesh(t);
  ASSERT_EQ(1, ov_build_voxel_grid(s.doc));
  EXPECT_EQ(s.doc->voxel_grid->root->cells[0].count, 0);
  EXPECT_EQ(s.doc->voxel_grid->subgrids[0], 0);
}

// What a built grid holds: every cell's count and list, sub-grid cells after their top cell, the
// statistics words.
struct GridImage {
  std::vector<std::pair<int, std::vector<_OV3_PRIM*>>> cells;
  std::vector<int> stats;
  bool operator==(const GridImage&) const = default;
};

GridImage grid_image(const _OV3_DOCUMENT* doc) {
  GridImage image;
  const _OV3_VOXEL_NODE* root = doc->voxel_grid->root;
  auto list = [](const _OV3_VOXEL_CELL& cell) {
    std::vector<_OV3_PRIM*> prims;
    for (auto* l = static_cast<const _OV3_VOXEL_LINK*>(cell.head); l; l = l->next) prims.push_back(l->prim);
    return prims;
  };
  const int top = 32 * 32 * (root->level->highest[2] + 1);
  for (int c = 0; c < top; ++c) {
    const _OV3_VOXEL_CELL& cell = root->cells[c];
    if (cell.count != -1) {
      image.cells.push_back({cell.count, list(cell)});
      continue;
    }
    image.cells.push_back({-1, {}});
    const auto* child = static_cast<const _OV3_VOXEL_NODE*>(cell.head);
    for (int k = 0; k < 64; ++k) image.cells.push_back({child->cells[k].count, list(child->cells[k])});
  }
  image.stats.assign(12, 0);
  ov_voxel_grid_stats(doc->voxel_grid, image.stats.data());
  return image;
}

// A scene big enough to be built on several threads gives the grid of a build on one: the same
// cells, sub-grids, counts, lists in the same order and the same memory figure.
TEST(VoxelGrid, ABuildOnEightThreadsGivesTheGridOfABuildOnOne) {
  Scene s;
  // A floor of small faces, crowded heaps of smaller ones that subdivide their cells (some cells
  // reach the threshold part way through their list), and large faces across many cells.
  s.add_mesh(tiles(64, 0.0, 0.0, 50.0, 1.0));
  for (int heap = 0; heap < 6; ++heap) {
    std::vector<double> soup = random_soup(600, 3.0, 0.3);
    for (size_t i = 0; i < soup.size(); ++i) soup[i] += i % 3 == 2 ? 2.0 : heap * 7.0;
    s.add_mesh(soup);
  }
  s.add_mesh(random_soup(40, 50.0, 20.0));
  ASSERT_GT(s.prims().size(), 8192u);
  ov_set_max_raytrace_threads(8);
  ovw::kernel_set_processor_count(1);
  ASSERT_EQ(1, ov_build_voxel_grid(s.doc));
  const GridImage one = grid_image(s.doc);
  EXPECT_GT(one.stats[0], 6);
  ovw::kernel_set_processor_count(8);
  ASSERT_EQ(1, ov_build_voxel_grid(s.doc));
  ovw::kernel_set_processor_count(0);
  EXPECT_TRUE(grid_image(s.doc) == one);
  EXPECT_EQ(1, s.doc->voxel_grid->face_links);
}

// A build on several threads reports its progress to the host and stops when the host answers 0.
TEST(VoxelGrid, ABuildOnSeveralThreadsReportsProgressAndStopsOnAZeroAnswer) {
  TestHost host;
  ASSERT_EQ(1, ov_init_ex(u"C:\\Orvista\\", u"C:\\Orvista\\", nullptr, host.module, nullptr, nullptr, nullptr,
                          OV3_INIT_TOOLKIT));
  ov_enable_hostfuncs(1);
  ovw::kernel_set_processor_count(8);
  ov_set_max_raytrace_threads(8);
  struct Case {
    std::vector<int> answers;
    int result;
    int last_stage;
  };
  const Case cases[] = {{{1}, 1, 102}, {{0}, 0, 100}, {{1, 0}, 0, 101}};
  for (const Case& c : cases) {
    Scene s;
    s.add_mesh(tiles(70, 0.0, 0.0, 50.0, 1.0));
    host.reset();
    host.set_answer("host_progress", 1);
    host.script("host_progress", c.answers.data(), static_cast<int>(c.answers.size()));
    EXPECT_EQ(c.result, ov_build_voxel_grid(s.doc));
    EXPECT_EQ(c.last_stage, host.number_arg("host_progress", 1));
    EXPECT_EQ(c.result ? 0x20 : 0, s.doc->flags & 0x20);
    EXPECT_EQ(0, is_preprocessing());
    if (c.result) EXPECT_GT(host.calls("host_progress"), 2);
  }
  ovw::kernel_set_processor_count(0);
  ov_test_end_core();
}

TEST(VoxelGrid, ProgressStagesReachTheHostAndAZeroAnswerStopsTheBuild) {
  TestHost host;
  ASSERT_EQ(1, ov_init_ex(u"C:\\Orvista\\", u"C:\\Orvista\\", nullptr, host.module, nullptr, nullptr, nullptr,
                          OV3_INIT_TOOLKIT));
  ov_enable_hostfuncs(1);
  struct Case {
    std::vector<int> answers;
    int result;
    int calls;
    int last_stage;
  };
  // 40 primitives: stage 100, then 101 before primitives 0 and 32, then 102 at the end.
  const Case cases[] = {{{1, 1, 1, 1}, 1, 4, 102}, {{0}, 0, 1, 100}, {{1, 1, 0}, 0, 3, 101}};
  for (const Case& c : cases) {
    Scene s;
    s.add_mesh(random_soup(40, 5.0, 0.5));
    host.reset();
    host.set_answer("host_progress", 1);
    host.script("host_progress", c.answers.data(), static_cast<int>(c.answers.size()));
    EXPECT_EQ(c.result, ov_build_voxel_grid(s.doc));
    EXPECT_EQ(c.calls, host.calls("host_progress"));
    EXPECT_EQ(c.last_stage, host.number_arg("host_progress", 1));
    EXPECT_EQ(s.doc, host.pointer_arg("host_progress", 0));
    EXPECT_EQ(c.result ? 0x20 : 0, s.doc->flags & 0x20);
    EXPECT_EQ(0, is_preprocessing());
  }
  ov_test_end_core();
}

TEST(VoxelGrid, WithoutHostProgressTheCoreWindowFollowsTheBuild) {
  TestHost host;
  // Start-up in this mode leaves the host's progress callback switched off, as it found it in a
  // process that never started the core.
  ov_hostfuncs_on = 0;
  ASSERT_EQ(1, ov_init_ex(u"C:\\Orvista\\", u"C:\\Orvista\\", nullptr, host.module, nullptr, nullptr, nullptr,
                          OV3_INIT_GL4));
  use_core_resources();
  Scene s;
  s.add_mesh(random_soup(100, 5.0, 0.5));
  EXPECT_EQ(1, ov_build_voxel_grid(s.doc));
  // The window has closed as finished by the time the build returns.
  EXPECT_NE(nullptr, s.doc->progress.dialog);
  EXPECT_FALSE(IsWindow(s.doc->progress.dialog));
  EXPECT_EQ(2, s.doc->progress.state);
  EXPECT_EQ(0, host.calls("host_progress"));
  ov_test_end_core();
}

TEST(VoxelGrid, StopRequestEndsTheBuildAndIsConsumed) {
  Scene s;
  s.add_mesh(random_soup(10, 5.0, 0.5));
  s.doc->raytrace_pause = 1;
  s.doc->raytrace_thread = 5;
  EXPECT_EQ(0, ov_build_voxel_grid(s.doc));
  EXPECT_EQ(0, s.doc->raytrace_pause);
  EXPECT_EQ(0, s.doc->raytrace_thread);
  EXPECT_EQ(0, s.doc->flags & 0x20);
  // The next build runs whole.
  EXPECT_EQ(1, ov_build_voxel_grid(s.doc));
}

TEST(VoxelGrid, LimitedRayStopsAtItsLimitAndMissesReachTheMissCallback) {
  Scene s;
  s.add_mesh(tiles(1, 0.0, 0.0, 10.0, 0.0));
  s.add_mesh({0, 0, 10, 10, 0, 10, 0, 10, 10});
  ASSERT_EQ(1, ov_build_voxel_grid(s.doc));
  static int misses;
  misses = 0;
  auto miss = [](_OV3_DOCUMENT*, _OV3_RAY*) { ++misses; };
  const double o[3] = {1, 1, 5}, up[3] = {0, 0, 1}, away[3] = {1, 1, 1};
  _OV3_RAY shadow = make_ray(o, up);
  shadow.kind = OV3_RAY_LIMITED;
  shadow.tmax = 2.0;
  EXPECT_EQ(0, ov_voxel_grid_traverse(s.doc, &shadow, ov_voxel_cell_intersect, miss));
  EXPECT_EQ(1, misses);
  _OV3_RAY full = make_ray(o, up);
  EXPECT_EQ(1, ov_voxel_grid_traverse(s.doc, &full, ov_voxel_cell_intersect, miss));
  EXPECT_DOUBLE_EQ(full.t, 5.0);
  const double outside[3] = {20, 20, 20};
  _OV3_RAY gone = make_ray(outside, away);
  EXPECT_EQ(0, ov_voxel_grid_traverse(s.doc, &gone, ov_voxel_cell_intersect, miss));
  EXPECT_EQ(2, misses);
  EXPECT_EQ(OV3_NO_HIT, gone.miss_t);
}

TEST(VoxelGrid, FreedGridIsNeverWalkedAndBuildsAgain) {
  Scene s;
  s.add_mesh(tiles(2, 0.0, 0.0, 10.0, 0.0));
  ASSERT_EQ(1, ov_build_voxel_grid(s.doc));
  EXPECT_EQ(1, ov_free_voxel_grid(s.doc));
  EXPECT_EQ(0, s.doc->flags & 0x20);
  const double o[3] = {1, 1, 5}, down[3] = {0, 0, -1};
  _OV3_RAY r = make_ray(o, down);
  EXPECT_EQ(0, ov_voxel_grid_traverse(s.doc, &r, ov_voxel_cell_intersect, nullptr));
  ASSERT_EQ(1, ov_build_voxel_grid(s.doc));
  r = make_ray(o, down);
  EXPECT_EQ(1, ov_voxel_grid_traverse(s.doc, &r, ov_voxel_cell_intersect, nullptr));
  EXPECT_DOUBLE_EQ(r.t, 5.0);
}

// Wiping a document frees its primitives: the grid that pointed at them goes too, and a host that
// trusts flag 0x20 finds it clear and builds anew over the new geometry.
TEST(VoxelGrid, WipingTheDocumentDropsTheGridAndItsFlag) {
  Scene s;
  s.add_mesh(tiles(2, 0.0, 0.0, 10.0, 0.0));
  ASSERT_EQ(1, ov_build_voxel_grid(s.doc));
  ASSERT_NE(0, s.doc->flags & 0x20);
  EXPECT_EQ(1, ov_wipe_document(s.doc));
  EXPECT_EQ(0, s.doc->flags & 0x20);
  const double o[3] = {1, 1, 5}, down[3] = {0, 0, -1};
  _OV3_RAY r = make_ray(o, down);
  EXPECT_EQ(0, ov_voxel_grid_traverse(s.doc, &r, ov_voxel_cell_intersect, nullptr));
  s.add_mesh(tiles(1, 0.0, 0.0, 10.0, 2.0));
  ASSERT_EQ(1, ov_build_voxel_grid(s.doc));
  r = make_ray(o, down);
  EXPECT_EQ(1, ov_voxel_grid_traverse(s.doc, &r, ov_voxel_cell_intersect, nullptr));
  EXPECT_DOUBLE_EQ(r.t, 3.0);
}

TEST(VoxelGrid, StatsWithoutAGridAreZero) {
  int out[12];
  for (int& v : out) v = 7;
  EXPECT_EQ(0, ov_voxel_grid_stats(nullptr, out));
  for (int v : out) EXPECT_EQ(v, 0);
}

// A face entered into a built grid may reach far beyond the grid's box, or carry a NaN (a damaged
// solution file gives both): its cell range stays inside the grid, a face across the whole grid is
// found in every cell it crosses, and one wholly outside or broken enters none.
TEST(VoxelGrid, FacesFarBeyondTheGridOrBrokenEnterOnlyTheCellsTheyCross) {
  crt_srand(11);
  Scene s;
  s.add_mesh(random_soup(300, 10.0, 1.0));
  ASSERT_EQ(1, ov_build_voxel_grid(s.doc));
  const double nan = std::nan("");
  s.add_mesh_to_built_grid({-1e12, -1e12, 5.05, 1e12, -1e12, 5.05, 0.0, 1e12, 5.05,  // across the whole grid
                            3e12, 3e12, 3e12, 3e12 + 1, 3e12, 3e12, 3e12, 3e12 + 1, 3e12,
                            1.0, 1.0, nan, 2.0, 1.0, nan, 1.0, 2.0, nan});
  // Rays that fall onto the wide face inside the grid find what testing every face finds.
  const std::vector<_OV3_PRIM*> prims = s.prims();
  for (int i = 0; i < 200; ++i) {
    const double o[3] = {0.5 + 9 * unit(), 0.5 + 9 * unit(), 5.3}, d[3] = {unit() - 0.5, unit() - 0.5, -4.0};
    const BothWays r = trace_both_ways(s, prims, o, d);
    ASSERT_EQ(1, r.found) << i;
    ASSERT_EQ(r.brute.hit, r.walked.hit) << i;
    ASSERT_EQ(r.brute.t, r.walked.t) << i;
    EXPECT_LE(r.walked.t, 0.26) << i;
  }
}

}  // namespace
