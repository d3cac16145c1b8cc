// Radiosity meshes: packed light, the strip, patch and element meshing, the reset after a solution's
// subdivisions, the scan's crack-free leaves, exact ray hits and clean failure without memory.
#include "mesh_support.h"
#include "ov3/document.h"
#include "ov3/mesh.h"
#include "ov3/radiosity_mesh.h"
#include "ov3/ray.h"
#include "ov3/voxel_grid.h"

#include <gtest/gtest.h>
#include <win32/crt.h>
#include <win32/heap.h>

#include <array>
#include <cmath>
#include <set>
#include <vector>

namespace {

// Owns one document for the length of a test. The inherited vertices and polygons are the input of
// build(), which can be called more than once. Each call adds another mesh to the same document,
// so lists and counts grow across calls.
struct RadiosityFixture : OvTestMeshRecords {
  _OV3_DOCUMENT* doc = ov_open_document();

  RadiosityFixture() { doc->render_method = 1; }
  ~RadiosityFixture() { ov_close_document(doc); }

  // patch and element areas in square core units; 0 leaves the triangles whole.
  int build(double patch_area = 0.0, double element_area = 0.0, int flags = 0) {
    // Slots 1 and 2 are overwritten on every build. Slots 0 and 3 keep what the test put there, so
    // a test sets those directly.
    doc->mesh_params[1] = patch_area;
    doc->mesh_params[2] = element_area;
    // An inverted box, lower corner at 1e12 and upper at -1e15, contains no point, so growing it
    // by minimum and maximum takes over the first point met. Resetting it here keeps an earlier
    // build's extent out.
    for (int a = 0; a < 3; ++a) doc->box[a] = 1e12, doc->box[a + 3] = -1e15;
    return ov_create_mesh(doc, prepare(doc, flags, -1.0));
  }

  // A snapshot in list order. The document keeps ownership, and a later build makes the vector out
  // of date.
  std::vector<_OV3_PRIM*> prims() const {
    std::vector<_OV3_PRIM*> out;
    for (_OV3_PRIM* p = doc->group_a.prims; p; p = p->next) out.push_back(p);
    return out;
  }
};

// Sizes of a mesh, compared as a whole. Equal counts show that the same number of pieces exists,
// not that positions or flags match.
struct Census {
  size_t elements = 0, leaves = 0, edges = 0, vertices = 0;
  bool operator==(const Census& o) const {
    return elements == o.elements && leaves == o.leaves && edges == o.edges && vertices == o.vertices;
  }
};

// Neighbouring elements can point at the same edge, so edges are gathered by address and counted
// once. Only one level of halves is followed here; the halves of a half are added when an element
// that has it as its own edge is visited.
void walk(const _OV3_RMESH_ELEMENT* e, Census& c, std::set<const void*>& edges) {
  ++c.elements;
  for (const _OV3_RMESH_EDGE* edge : e->edges) {
    edges.insert(edge);
    for (const _OV3_RMESH_EDGE* h : edge->half)
      if (h) edges.insert(h);
  }
  if (!e->children[0]) ++c.leaves;
  for (const _OV3_RMESH_ELEMENT* child : e->children)
    if (child) walk(child, c, edges);
}

Census census(const _OV3_RMESH* mesh) {
  Census c;
  std::set<const void*> edges;
  // One edge set serves all top elements, so an edge shared by two of them is not counted twice.
  for (const _OV3_RMESH_ELEMENT_NODE* n = mesh->elements; n; n = n->next) walk(n->element, c, edges);
  c.edges = edges.size();
  for (const _OV3_RMESH_VERTEX* v = mesh->vertices; v; v = v->next) ++c.vertices;
  return c;
}

// The first child decides for all: if it is null the element is a leaf, otherwise every child is
// followed unchecked. The walk is depth first, so front() is the leaf reached by always taking
// child 0.
std::vector<_OV3_RMESH_ELEMENT*> leaves_of(_OV3_RMESH_ELEMENT* e) {
  if (!e->children[0]) return {e};
  std::vector<_OV3_RMESH_ELEMENT*> out;
  for (_OV3_RMESH_ELEMENT* c : e->children) {
    auto sub = leaves_of(c);
    out.insert(out.end(), sub.begin(), sub.end());
  }
  return out;
}

// The direction is scaled to unit length, so t is a distance in scene units. Origin and target
// must differ, or the length is zero and the division fails. A ray keeps its nearest hit, so a
// second independent test needs a new ray.
_OV3_RAY make_ray(const double origin[3], const double target[3]) {
  _OV3_RAY r{};
  double len = 0.0;
  for (int a = 0; a < 3; ++a) {
    r.origin[a] = origin[a];
    r.direction[a] = target[a] - origin[a];
    len += r.direction[a] * r.direction[a];
  }
  len = std::sqrt(len);
  for (int a = 0; a < 3; ++a) {
    r.direction[a] /= len;
    // Has to follow the division, since it must belong to the unit direction.
    r.inverse[a] = ov_ray_inverse_component(r.direction[a]);
  }
  r.t = r.tmax = OV3_NO_HIT;
  return r;
}

// Möller-Trumbore on the input triangle; the distance, or -1 for a miss.
double brute_force(const double o[3], const double d[3], const double* p0, const double* p1, const double* p2) {
  const double e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
  const double e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
  const double pv[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
  const double det = e1[0] * pv[0] + e1[1] * pv[1] + e1[2] * pv[2];
  // The determinant goes to zero as the ray becomes parallel to the plane, and the divisions below
  // need it non-zero.
  if (std::fabs(det) < 1e-12) return -1.0;
  const double tv[3] = {o[0] - p0[0], o[1] - p0[1], o[2] - p0[2]};
  // u is the weight of p1 and v that of p2; p0 has the rest, which is why u + v may not exceed 1.
  const double u = (tv[0] * pv[0] + tv[1] * pv[1] + tv[2] * pv[2]) / det;
  if (u < 0.0 || u > 1.0) return -1.0;
  const double q[3] = {tv[1] * e1[2] - tv[2] * e1[1], tv[2] * e1[0] - tv[0] * e1[2], tv[0] * e1[1] - tv[1] * e1[0]};
  const double v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
  if (v < 0.0 || u + v > 1.0) return -1.0;
  const double t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
  // A triangle behind the origin gives a negative t and is reported as a miss too.
  return t >= 0.0 ? t : -1.0;
}

double random01() { return crt_rand() / 32767.0; }

// Worked through for {1, 0.5, 0.25}: the largest part is 0.5 x 2^1, so the exponent byte is 1 +
// 128 = 129, and the others are 0.5, 0.25 and 0.125 times 256, giving 128, 64 and 32. A colour as
// faint as 5e-8 packs to four zeros.
TEST(RadiosityMesh, PackedColoursKeepTheExponentFirst) {
  const struct {
    float rgb[3];
    BYTE packed[4];
    float unpacked[3];
  } cases[] = {
      {{1.0f, 0.5f, 0.25f}, {129, 128, 64, 32}, {1.00390625f, 0.50390625f, 0.25390625f}},
      {{0.0f, 0.0f, 0.0f}, {0, 0, 0, 0}, {0.0f, 0.0f, 0.0f}},
      {{5e-8f, 0.0f, 0.0f}, {0, 0, 0, 0}, {0.0f, 0.0f, 0.0f}},
      {{0.0f, 3.0f, 0.0f}, {130, 0, 192, 0}, {0.0078125f, 3.0078125f, 0.0078125f}},
  };
  for (const auto& c : cases) {
    BYTE packed[4];
    ov_pack_color(c.rgb, packed);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.packed[i], packed[i]) << c.rgb[0] << " byte " << i;
    float rgb[3];
    // Unpacking returns the middle of each step: (128 + 0.5) / 256 x 2 = 1.00390625. A zero byte
    // beside a brighter one therefore comes back as half a step, 0.5 / 256 x 4 = 0.0078125 in the
    // last case, while an all-zero colour stays exactly zero.
    ov_unpack_color(packed, rgb);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(c.unpacked[i], rgb[i]);
  }
  const float d[3] = {0.6f, -0.8f, 0.0f};
  signed char packed[3];
  ov_pack_direction(d, packed);
  EXPECT_EQ(76, packed[0]);  // truncated toward zero
  // -0.8 x 127 = -101.6; rounding to nearest or rounding down would both give -102.
  EXPECT_EQ(-101, packed[1]);
  EXPECT_EQ(0, packed[2]);
}

TEST(RadiosityMesh, LongThinQuadsBecomeStrips) {
  const struct {
    double width;
    // A 10 by 1 quad is cut into six top triangles; at 10 by 2.5 it stays at the two of a plain
    // diagonal split.
    size_t top_elements;
  } cases[] = {{1.0, 6}, {2.5, 2}};
  for (const auto& c : cases) {
    RadiosityFixture f;
    f.vertices = {0, 0, 0, 10, 0, 0, 10, c.width, 0, 0, c.width, 0};
    f.polygons = {{0, 1, 2, 3}};
    ASSERT_EQ(1, f.build(1.0, 0.5));
    const _OV3_RMESH* mesh = f.doc->group_a.rmeshes;
    ASSERT_NE(mesh, nullptr);
    size_t tops = 0;
    double area = 0.0;
    for (const _OV3_RMESH_ELEMENT_NODE* n = mesh->elements; n; n = n->next, ++tops) area += n->element->area;
    EXPECT_EQ(c.top_elements, tops) << c.width;
    // Each top element has one primitive, so the element list, the primitive list and the stored
    // count must agree.
    EXPECT_EQ(c.top_elements, f.prims().size());
    EXPECT_EQ(static_cast<int>(c.top_elements), f.doc->group_a.prim_count);
    // The sum would show a gap or an overlap between the strip's pieces, which the counts alone
    // would not.
    EXPECT_NEAR(10.0 * c.width, area, 1e-4);
    // Every leaf satisfies the element area and was marked as an initial leaf.
    for (const _OV3_RMESH_ELEMENT_NODE* n = mesh->elements; n; n = n->next)
      for (_OV3_RMESH_ELEMENT* leaf : leaves_of(n->element)) {
        EXPECT_LE(leaf->area, 0.5f);
        EXPECT_EQ(0x18u, leaf->flags & 0x18u);
      }
    EXPECT_GT(f.doc->group_a.counters[OV3_COUNT_PATCHES], 0);
  }
}

// An object's own patch, element, minimum-element and contrast values win over the document's; -1
// (and a zeroed record) leave the document's.
TEST(RadiosityMesh, ObjectMeshingParametersWinOverTheDocuments) {
  RadiosityFixture f;
  f.vertices = {0, 0, 0, 4, 0, 0, 0, 4, 0};
  f.polygons = {{0, 1, 2}};
  // The two records order their slots differently. The document has contrast, patch, element,
  // minimum element; the object has patch, element, minimum element, contrast.
  f.doc->mesh_params[0] = 0.5;
  f.doc->mesh_params[3] = 0.05;
  f.mesh.properties.radiosity_params[0] = 2.0;
  f.mesh.properties.radiosity_params[1] = 0.25;
  f.mesh.properties.radiosity_params[2] = 0.01;
  f.mesh.properties.radiosity_params[3] = 0.3;
  // With the document's limits of 100 the triangle of area 8 would stay whole, so any cutting
  // comes from the object's values.
  ASSERT_EQ(1, f.build(100.0, 100.0));
  const _OV3_RMESH* m = f.doc->group_a.rmeshes;
  ASSERT_NE(nullptr, m);
  EXPECT_FLOAT_EQ(2.0f, m->patch_area);
  EXPECT_FLOAT_EQ(0.25f, m->element_area);
  EXPECT_FLOAT_EQ(0.01f, m->min_element_area);
  EXPECT_FLOAT_EQ(0.3f, m->contrast_limit);
  // The triangle of area 8 is cut to patches of area 0.5 (edges of at most sqrt(3 x 2)) and
  // elements of area 0.125.
  EXPECT_EQ(16, f.doc->group_a.counters[OV3_COUNT_PATCHES]);
  // The first quartering gives area 2, but its longest edge, 2.83, exceeds sqrt(6) = 2.45, so a
  // second one follows: 16 patches of 0.5. That is above the element limit of 0.25, so each patch
  // is quartered once more, 16 x 4 = 64.
  EXPECT_EQ(64, f.doc->group_a.counters[OV3_COUNT_ELEMENTS]);

  for (double& v : f.mesh.properties.radiosity_params) v = -1.0;
  ASSERT_EQ(1, f.build(100.0, 100.0));
  // Read again because the new mesh is at the head of the list; the old pointer still names the
  // first build's mesh.
  m = f.doc->group_a.rmeshes;
  EXPECT_FLOAT_EQ(100.0f, m->patch_area);
  EXPECT_FLOAT_EQ(100.0f, m->element_area);
  EXPECT_FLOAT_EQ(0.05f, m->min_element_area);
  EXPECT_FLOAT_EQ(0.5f, m->contrast_limit);
}

TEST(RadiosityMesh, FacesShareVerticesWithinTheSmoothingLimit) {
  // Two triangles hinged on the x axis; the default limit is a cosine of 0.7 (about 45.6 degrees).
  const struct {
    double degrees;
    // A shared hinge gives four vertices in all; beyond the limit both hinge ends are doubled,
    // giving six.
    size_t vertices;
  } cases[] = {{0, 4}, {45, 4}, {50, 6}, {90, 6}};
  for (const auto& c : cases) {
    RadiosityFixture f;
    const double phi = c.degrees * 3.14159265358979 / 180.0;
    // The second face's normal is (0, sin phi, cos phi) against (0, 0, 1), so the cosine compared
    // with the limit is cos phi: 0.707 at 45 degrees passes 0.7, 0.643 at 50 does not.
    f.vertices = {0, 0, 0, 1, 0, 0, 0.5, 1, 0, 0.5, -std::cos(phi), std::sin(phi)};
    f.polygons = {{0, 1, 2}, {1, 0, 3}};
    ASSERT_EQ(1, f.build());
    size_t count = 0;
    for (const _OV3_RMESH_VERTEX* v = f.doc->group_a.rmeshes->vertices; v; v = v->next) ++count;
    EXPECT_EQ(c.vertices, count) << c.degrees;
  }
}

TEST(RadiosityMesh, ResetRestoresTheFinishedMesh) {
  RadiosityFixture f;
  f.vertices = {0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 4, 0, 4, 0, -4, 4, 4, -4};
  f.polygons = {{0, 1, 2, 3}, {1, 4, 5, 2}};  // two squares meeting at a right angle
  ASSERT_EQ(1, f.build(8.0, 2.0));
  _OV3_RMESH* mesh = f.doc->group_a.rmeshes;
  const Census finished = census(mesh);
  // Two squares make four top triangles, so more than four leaves means the build itself
  // subdivided. The reset then has to tell those initial levels from the ones added below.
  ASSERT_GT(finished.leaves, 4u);

  // What a solution does: split leaves (so coarser neighbours follow) and give vertices records.
  int counter = 0;
  // Each round splits child 0 of the leaf split before, so the rounds go three levels deep in one
  // corner instead of spreading out.
  for (int round = 0; round < 3; ++round) {
    _OV3_RMESH_ELEMENT* top = mesh->elements->element;
    _OV3_RMESH_ELEMENT* leaf = leaves_of(top).front();
    ASSERT_EQ(1, ov_rmesh_subdivide(f.doc->element_memory, mesh, leaf, &counter, nullptr, 1));
  }
  mesh->vertices->direct = static_cast<_OV3_RMESH_DIRECT*>(ov_new_initialized_object(f.doc->element_memory, 64));
  // All vertices point at one record, which is enough to see whether the reset clears every
  // pointer.
  for (_OV3_RMESH_VERTEX* v = mesh->vertices; v; v = v->next) v->direct = mesh->vertices->direct;
  const Census solved = census(mesh);
  EXPECT_GT(solved.leaves, finished.leaves);
  EXPECT_GT(solved.vertices, finished.vertices);
  // The counter holds the net gain in leaves, including splits forced on neighbours: quartering
  // one leaf replaces it with four and so adds three.
  EXPECT_EQ(static_cast<size_t>(counter), solved.leaves - finished.leaves);

  ASSERT_EQ(1, ov_reset_radiosity_mesh(f.doc));
  EXPECT_TRUE(census(mesh) == finished);
  // The record came from element_memory, which the reset empties, so a pointer left here would
  // dangle.
  for (_OV3_RMESH_VERTEX* v = mesh->vertices; v; v = v->next) EXPECT_EQ(nullptr, v->direct);
  EXPECT_EQ(0, f.doc->element_memory->alloc);
  // A second solution starts from the same mesh.
  _OV3_RMESH_ELEMENT* leaf = leaves_of(mesh->elements->element).front();
  ASSERT_EQ(1, ov_rmesh_subdivide(f.doc->element_memory, mesh, leaf, &counter, nullptr, 1));
  ASSERT_EQ(1, ov_reset_radiosity_mesh(f.doc));
  EXPECT_TRUE(census(mesh) == finished);
}

// The scan's callback is a plain function without user data, so its results go into statics. They
// add up across scans and have to be zeroed before each one.
struct ScanCount {
  static inline int polygons = 0;
  static inline double area = 0.0;
  static inline float red = 0.0f;
  static void callback(_OV3_SCAN_POLYGON* p) {
    ++polygons;
    // Uses three corners and only x and y, which suffices because the test's mesh lies in the
    // plane z = 0 and its leaves are scanned as triangles.
    const double* a = p->vertex[0].position;
    const double* b = p->vertex[1].position;
    const double* c = p->vertex[2].position;
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    area += 0.5 * (u[0] * v[1] - u[1] * v[0]);  // signed: a flipped triangle would show
    red = p->vertex[0].color[0];
  }
};

TEST(RadiosityMesh, ScanCutsLeavesAtTheirNeighboursMidpoints) {
  // Which children of the one top element get split once more, and the triangles that come out.
  const struct {
    std::vector<int> split;
    // Child 3 is the middle one. Splitting it gives 4 triangles and puts a midpoint on one edge of
    // each corner child, cutting those in two: 4 + 3 x 2 = 10. Splitting the three corners gives
    // 12, and the middle child, with midpoints on all its edges, is cut in four: 16.
    int polygons;
  } cases[] = {{{}, 4}, {{3}, 10}, {{0, 1, 2}, 16}, {{0, 1, 2, 3}, 16}};
  for (const auto& c : cases) {
    RadiosityFixture f;
    f.vertices = {0, 0, 0, 4, 0, 0, 0, 4, 0};
    f.polygons = {{0, 1, 2}};
    ASSERT_EQ(1, f.build());
    _OV3_RMESH* mesh = f.doc->group_a.rmeshes;
    _OV3_RMESH_ELEMENT* top = mesh->elements->element;
    ASSERT_EQ(1, ov_rmesh_subdivide(f.doc->element_memory, mesh, top, nullptr, nullptr, 1));
    for (int k : c.split) ASSERT_EQ(1, ov_rmesh_subdivide(f.doc->element_memory, mesh, top->children[k], nullptr, nullptr, 1));
    // Different colours on the two sides let the callback tell which side was drawn.
    for (_OV3_RMESH_VERTEX* v = mesh->vertices; v; v = v->next) v->front[0] = 0.25f, v->back[0] = 0.75f;

    const double eyes[2][3] = {{1, 1, 5}, {1, 1, -5}};
    for (int side = 0; side < 2; ++side) {
      ScanCount::polygons = 0;
      ScanCount::area = 0.0;
      EXPECT_EQ(0, ov_rmesh_scan(f.doc, eyes[side], ScanCount::callback, 7));
      EXPECT_EQ(c.polygons, ScanCount::polygons) << c.split.size();
      // The area is positive from below as well, so the polygons keep the front's winding when the
      // back is seen.
      EXPECT_NEAR(8.0, ScanCount::area, 1e-9);
      EXPECT_EQ(side ? 0.75f : 0.25f, ScanCount::red);
    }
    // A solid mesh shows nothing from behind.
    mesh->mesh_flags |= OV3_RMESH_SOLID;
    ScanCount::polygons = 0;
    EXPECT_EQ(0, ov_rmesh_scan(f.doc, eyes[1], ScanCount::callback, 7));
    EXPECT_EQ(0, ScanCount::polygons);
  }
}

TEST(RadiosityMesh, RayHitsAndGridWalksMatchABruteForceTriangleTest) {
  RadiosityFixture f;
  // A unit cube and a tilted triangle through it.
  f.vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1,
                -0.5, 0.3, 0.2, 1.6, 0.4, 0.9, 0.2, 1.4, 0.6};
  f.polygons = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}, {8, 9, 10}};
  ASSERT_EQ(1, f.build());
  std::vector<std::array<int, 3>> triangles;
  for (const auto& p : f.polygons) {
    triangles.push_back({p[0], p[1], p[2]});
    // The same diagonal split the mesh is expected to use: six quads and one triangle give 13.
    // Only the count is compared, so the order of the primitives does not matter.
    if (p.size() == 4) triangles.push_back({p[2], p[3], p[0]});
  }
  const std::vector<_OV3_PRIM*> prims = f.prims();
  ASSERT_EQ(triangles.size(), prims.size());
  const double* v = f.vertices.data();

  ASSERT_EQ(1, ov_build_voxel_grid(f.doc));
  // A fixed seed repeats the same 400 rays, so the index printed with a failure identifies its
  // ray.
  crt_srand(7);
  int hits = 0;
  for (int i = 0; i < 400; ++i) {
    double origin[3], target[3];
    for (int a = 0; a < 3; ++a) {
      // Origins lie between -2 and 3 and targets between -0.5 and 1.5 on each axis, so rays can
      // start outside or inside the cube, and some miss.
      origin[a] = -2.0 + 5.0 * random01();
      target[a] = -0.5 + 2.0 * random01();
    }
    _OV3_RAY r = make_ray(origin, target);
    // The same ray goes through every primitive and keeps the nearest hit, so the list's order
    // should not affect the result.
    for (_OV3_PRIM* p : prims) p->vft->intersect(&r, p, 0.0, 1e12);
    // The voxel grid's walk finds the same nearest hit.
    _OV3_RAY walked = make_ray(origin, target);
    walked.kind = OV3_RAY_PRIMARY;
    EXPECT_EQ(r.hit != nullptr, ov_voxel_grid_traverse(f.doc, &walked, ov_voxel_cell_intersect, nullptr) == 1) << i;
    EXPECT_EQ(r.hit, walked.hit) << i;
    // Compared exactly, not within a tolerance: the walk must end with the same distance as the
    // plain loop.
    EXPECT_EQ(r.t, walked.t) << i;
    double nearest = -1.0;
    for (const auto& t : triangles) {
      const double d = brute_force(r.origin, r.direction, v + 3 * t[0], v + 3 * t[1], v + 3 * t[2]);
      if (d >= 0.0 && (nearest < 0.0 || d < nearest)) nearest = d;
    }
    if (nearest < 0.0) {
      EXPECT_EQ(nullptr, r.hit) << i;
      continue;
    }
    ++hits;
    ASSERT_NE(nullptr, r.hit) << i;
    EXPECT_NEAR(nearest, r.t, 1e-5) << i;
    // The weights (corner 2, 1, 0) rebuild the hit point from the hit triangle's corners.
    _OV3_RMESH_VERTEX* c[3];
    // The cast holds because this document contains radiosity meshes only. The build had no area
    // limits, so the primitive's element is a whole input triangle.
    ov_rmesh_element_corners(reinterpret_cast<_OV3_RMESH_PRIM*>(r.hit)->element, c);
    for (int a = 0; a < 3; ++a) {
      const double p = r.barycentric[2] * c[0]->position[a] + r.barycentric[1] * c[1]->position[a] +
                       r.barycentric[0] * c[2]->position[a];
      EXPECT_NEAR(r.hit_point[a], p, 1e-5);
    }
  }
  // Rays that miss skip the checks above, so this makes sure enough of them were really compared.
  EXPECT_GT(hits, 100);
}

TEST(RadiosityMesh, RayTestHasNoToleranceAtEdges) {
  RadiosityFixture f;
  f.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  f.polygons = {{0, 1, 2}};
  ASSERT_EQ(1, f.build());
  _OV3_PRIM* p = f.prims().front();
  const struct {
    double origin[3];
    double target[3];
    bool hit;
  } cases[] = {
      {{0.25, 0.25, 1}, {0.25, 0.25, 0}, true},
      {{1, 0, 1}, {1, 0, 0}, true},                    // exactly through a corner
      {{0.5, -0.0000005, 1}, {0.5, -0.0000005, 0}, false},  // just outside an edge
      {{-1, 0.2, 0}, {2, 0.2, 0}, false},              // in the triangle's plane
      {{0.25, 0.25, -1}, {0.25, 0.25, -2}, false},     // pointing away
  };
  for (const auto& c : cases) {
    _OV3_RAY r = make_ray(c.origin, c.target);
    EXPECT_EQ(c.hit ? 1 : 0, p->vft->intersect(&r, p, 0.0, 1e12)) << c.origin[0] << " " << c.origin[1];
    if (!c.hit) {
      // A miss must leave t as it was, or it would hide a later hit on another primitive.
      EXPECT_EQ(OV3_NO_HIT, r.t);
    }
  }
  // The distance bounds of the call and the nearest hit so far both limit it.
  _OV3_RAY r = make_ray(cases[0].origin, cases[0].target);
  // The triangle is at distance 1 on this ray, so an upper bound of 0.5 excludes it, as does an
  // earlier hit at 0.9 below.
  EXPECT_EQ(0, p->vft->intersect(&r, p, 0.0, 0.5));
  r.t = 0.9;
  EXPECT_EQ(0, p->vft->intersect(&r, p, 0.0, 1e12));
}

TEST(RadiosityMesh, FailedAllocationLeavesTheDocumentUsable) {
  // Fresh pool: the mesh record's block fails; a pool with room: the vertex table fails.
  for (bool warm : {false, true}) {
    RadiosityFixture f;
    f.vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    f.polygons = {{0, 1, 2}};
    if (warm) {
      ASSERT_EQ(1, f.build());
    }
    // Taken before the failure is armed. In the fresh case they describe an empty document, in the
    // warm case one with a single triangle.
    _OV3_PRIM* prims = f.doc->group_a.prims;
    _OV3_RMESH* meshes = f.doc->group_a.rmeshes;
    const int count = f.doc->group_a.prim_count;
    const double area = f.doc->area_a;
    f.polygons = {{0, 1, 2, 3}};
    // Armed directly before the build so that no other allocation uses it up.
    ovw::heap_fail_next(1);
    EXPECT_EQ(0, f.build());
    EXPECT_EQ(prims, f.doc->group_a.prims);
    // A partly built mesh must not be linked in, since the reset below goes through the document's
    // meshes.
    EXPECT_EQ(meshes, f.doc->group_a.rmeshes);
    EXPECT_EQ(count, f.doc->group_a.prim_count);
    EXPECT_EQ(area, f.doc->area_a);
    EXPECT_EQ(1, ov_reset_radiosity_mesh(f.doc));
    EXPECT_EQ(1, f.build());
    // The square gives two triangles, so the total is 2 in the fresh case and 3 in the warm one.
    // Anything left by the failed build would raise it.
    EXPECT_EQ(count + 2, f.doc->group_a.prim_count);
  }
}

}  // namespace
