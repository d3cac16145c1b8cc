// Render mesh building: fans of faces, orientation, smoothing, face tables, the choice of mesh kind
// and clean failure when memory runs out.
#include "bench_scene.h"
#include "mesh_support.h"
#include "ov3/document.h"
#include "ov3/mesh.h"
#include "ov3/ray.h"

#include <gtest/gtest.h>
#include <win32/heap.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

struct MeshFixture : OvTestMeshRecords {
  _OV3_DOCUMENT* doc = ov_open_document();

  ~MeshFixture() { ov_close_document(doc); }

  _OV3_ENTITY* make(int flags = 0, double break_angle = 0.7) {
    for (int a = 0; a < 3; ++a) doc->box[a] = 1e12, doc->box[a + 3] = -1e15;
    return prepare(doc, flags, break_angle);
  }

  std::vector<_OV3_YFACE*> faces() const {
    std::vector<_OV3_YFACE*> out;
    for (_OV3_PRIM* p = doc->group_a.prims; p; p = p->next) out.insert(out.begin(), reinterpret_cast<_OV3_YFACE*>(p));
    return out;  // in the order they were made
  }

  // The vertex index of a face corner, found by its position.
  int index_of(const _OV3_YVERTEX* v) const {
    for (size_t i = 0; i < vertices.size() / 3; ++i)
      if (v->position[0] == float(vertices[3 * i]) && v->position[1] == float(vertices[3 * i + 1]) &&
          v->position[2] == float(vertices[3 * i + 2]))
        return static_cast<int>(i);
    return -1;
  }
};

_OV3_RAY down_ray(double x, double y) {
  _OV3_RAY r{};
  r.origin[0] = x, r.origin[1] = y, r.origin[2] = 5.0;
  r.direction[2] = -1.0;
  for (int a = 0; a < 3; ++a) r.inverse[a] = ov_ray_inverse_component(r.direction[a]);
  r.t = r.tmax = OV3_NO_HIT;
  return r;
}

TEST(RenderMesh, PolygonsFanIntoTrianglesReversedUnderFlagTwo) {
  const struct {
    int flags;
    std::vector<int> polygon;
    std::vector<std::vector<int>> triangles;
    float normal_z;
  } cases[] = {
      {0, {0, 1, 2, 3}, {{0, 1, 2}, {0, 2, 3}}, 1.0f},
      {OV3_PROP_REVERSE, {0, 1, 2, 3}, {{2, 1, 0}, {3, 2, 0}}, -1.0f},
      {0, {0, 1, 2, 3, 4}, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}, 1.0f},
      {0, {0, 1}, {}, 0.0f},
  };
  for (const auto& c : cases) {
    MeshFixture f;
    f.vertices = {0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0, -1, 1, 0};
    f.polygons = {c.polygon};
    ASSERT_EQ(1, ov_create_mesh(f.doc, f.make(c.flags)));
    const std::vector<_OV3_YFACE*> faces = f.faces();
    ASSERT_EQ(faces.size(), c.triangles.size());
    EXPECT_EQ(f.doc->group_a.prim_count, static_cast<int>(c.triangles.size()));
    for (size_t i = 0; i < faces.size(); ++i) {
      EXPECT_EQ(faces[i]->head.vft->type, 2);
      for (int v = 0; v < 3; ++v) EXPECT_EQ(f.index_of(faces[i]->vertex[v]), c.triangles[i][v]) << i;
      EXPECT_FLOAT_EQ(faces[i]->normal[2], c.normal_z);
    }
  }
}

TEST(RenderMesh, BoundsCountersAndAreaGrowOverTheMesh) {
  MeshFixture f;
  f.vertices = {0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 1, 9.1, 9, 9};  // the last vertex belongs to no face
  f.polygons = {{0, 1, 2, 3}};
  ASSERT_EQ(1, ov_create_mesh(f.doc, f.make()));
  EXPECT_EQ(f.doc->box[3], double(9.1f));  // kept in single precision
  EXPECT_EQ(f.doc->box[5], 9.0);
  EXPECT_EQ(f.doc->box[0], 0.0);
  EXPECT_EQ(f.doc->group_a.counters[OV3_COUNT_VERTICES], 5);
  EXPECT_EQ(f.doc->group_a.counters[OV3_COUNT_FACES], 2);
  EXPECT_GT(f.doc->area_a, 3.0);
}

TEST(RenderMesh, VertexNormalsAreSmoothedOnlyWithinTheBreakAngle) {
  // Two faces meeting at a ridge along x = 1 with 0.4 rad between their normals.
  const double h = std::tan(0.2);
  const struct {
    double break_angle;
    bool smooth;
  } cases[] = {{0.7, true}, {0.95, false}, {-1.0, true}};  // cos 0.4 = 0.921
  for (const auto& c : cases) {
    MeshFixture f;
    f.vertices = {0, 0, 0, 1, 0, h, 1, 1, h, 0, 1, 0, 2, 0, 0, 2, 1, 0};
    f.polygons = {{0, 1, 2, 3}, {1, 4, 5, 2}};
    ASSERT_EQ(1, ov_create_mesh(f.doc, f.make(0, c.break_angle)));
    _OV3_PRIM* first = f.doc->group_a.prims;
    _OV3_RAY r = down_ray(1.0 - 1e-5, 0.5);  // at the ridge, beyond the other side's edge tolerance
    bool hit = false;
    for (_OV3_PRIM* p = first; p; p = p->next) hit |= p->vft->intersect(&r, p, 0.0, 1e12) != 0;
    ASSERT_TRUE(hit);
    if (c.smooth) {
      // Blended with the other side's faces: well inside the two face normals (x = -+0.199).
      EXPECT_LT(std::fabs(r.shading_normal[0]), 0.1) << c.break_angle;
    } else {
      EXPECT_NEAR(r.shading_normal[0], r.normal[0], 1e-4);
      EXPECT_LT(r.shading_normal[0], -0.1);
    }
    if (c.break_angle == -1.0) {
      EXPECT_NE(f.mesh.properties.break_angle, -1.0);
    }
  }
}

TEST(RenderMesh, ContentMeshKeepsAFaceTable) {
  MeshFixture f;
  f.vertices = {0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0};
  f.polygons = {{0, 1, 2, 3}, {0, 1, 2}};
  _OV3_ENTITY* e = f.make();
  e->build_flags = 0x2;
  e->face_count = 3;
  ASSERT_EQ(1, ov_create_mesh(f.doc, e));
  _OV3_PRIM* face = f.doc->group_a.prims;
  EXPECT_TRUE(face->vft->get_flags(face) & OV3_PROP_FACE_TABLE);
  _OV3_PRIM_ATTR* node = face->vft->get_attr_list(face);
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->kind, 10);
  auto* table = reinterpret_cast<_OV3_PRIM_ATTR_FACES*>(node);
  ASSERT_EQ(table->count, 3);
  const std::vector<_OV3_YFACE*> faces = f.faces();
  EXPECT_EQ(table->faces[0], &faces[1]->head);  // the last triangle of polygon 0
  EXPECT_EQ(table->faces[1], &faces[2]->head);
  EXPECT_EQ(table->faces[2], nullptr);
  // Texture room exists but holds nothing yet.
  float w[3] = {1, 0, 0}, uv[2];
  EXPECT_EQ(nullptr, face->vft->get_vertex_uv(face, 0, w, uv));
}

TEST(RenderMesh, HitsWithinTheEdgeToleranceAreClampedOntoTheFace) {
  // Corners (0,0), (1,0), (0,1): a point (x, y) has weights 1 - x - y, x, y for corners 0, 1, 2.
  const struct {
    double x, y;
    bool hit;
    double l0, l1, l2;
  } cases[] = {
      {0.25, 0.5, true, 0.25, 0.25, 0.5},
      {-5e-7, 0.5, true, 0.5, 0.0, 0.5},      // just outside the edge at corner 0-2
      {0.5, -5e-7, true, 0.5, 0.5, 0.0},      // just outside the edge at corner 0-1
      {0.5, 0.5 + 5e-7, true, 0.0, 0.5, 0.5 + 5e-7},  // just beyond the far edge: not rescaled
      {-3e-6, 0.5, false, 0, 0, 0},
      {0.5, -3e-6, false, 0, 0, 0},
      {0.5, 0.5 + 3e-6, false, 0, 0, 0},
      {1.0 + 5e-7, -5e-7, true, 0.0, 1.0, 0.0},  // past corner 1: clamped onto it
  };
  for (const auto& c : cases) {
    MeshFixture f;
    f.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    f.polygons = {{0, 1, 2}};
    ASSERT_EQ(1, ov_create_mesh(f.doc, f.make()));
    _OV3_PRIM* face = f.doc->group_a.prims;
    _OV3_RAY r = down_ray(c.x, c.y);
    ASSERT_EQ(c.hit ? 1 : 0, face->vft->intersect(&r, face, 0.0, 1e12)) << c.x << " " << c.y;
    if (!c.hit) {
      EXPECT_EQ(nullptr, r.hit);
      continue;
    }
    EXPECT_NEAR(r.barycentric[0], c.l2, 1e-9) << c.x << " " << c.y;
    EXPECT_NEAR(r.barycentric[1], c.l1, 1e-9) << c.x << " " << c.y;
    EXPECT_NEAR(r.barycentric[2], c.l0, 1e-9) << c.x << " " << c.y;
    for (double l : r.barycentric) {
      EXPECT_GE(l, 0.0);
      EXPECT_LE(l, 1.0);
    }
  }
}

TEST(RenderMesh, ShadingNormalBlendsTheCornerNormalsWithoutRenormalising) {
  MeshFixture f;
  f.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  f.polygons = {{0, 1, 2}};
  ASSERT_EQ(1, ov_create_mesh(f.doc, f.make()));
  auto* face = reinterpret_cast<_OV3_YFACE*>(f.doc->group_a.prims);
  for (int v = 0; v < 3; ++v)
    for (int a = 0; a < 3; ++a) face->vertex[v]->normal[a] = a == v ? 1.0f : 0.0f;
  _OV3_RAY r = down_ray(0.25, 0.5);
  ASSERT_EQ(1, face->head.vft->intersect(&r, &face->head, 0.0, 1e12));
  EXPECT_NEAR(r.shading_normal[0], 0.25, 1e-9);
  EXPECT_NEAR(r.shading_normal[1], 0.25, 1e-9);
  EXPECT_NEAR(r.shading_normal[2], 0.5, 1e-9);
}

TEST(RenderMesh, TextureCoordinatesFollowTheHitWeights) {
  // Each corner's texture pair is its position, so the pair at a hit must be the hit's position.
  const double points[][2] = {{0.1, 0.2}, {0.7, 0.05}, {0.0, 1.0}, {0.3, 0.3}};
  MeshFixture f;
  f.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  f.polygons = {{0, 1, 2}};
  _OV3_ENTITY* e = f.make();
  e->build_flags = 0x2;
  e->face_count = 1;
  ASSERT_EQ(1, ov_create_mesh(f.doc, e));
  auto* face = reinterpret_cast<_OV3_YFACE_UV*>(f.doc->group_a.prims);
  ASSERT_EQ(1, face->face.uv_room);
  face->texture = 0;
  for (int v = 0; v < 3; ++v)
    for (int i = 0; i < 2; ++i) face->uv[v][i] = face->face.vertex[v]->position[i];
  for (const auto& p : points) {
    _OV3_RAY r = down_ray(p[0], p[1]);
    ASSERT_EQ(1, face->face.head.vft->intersect(&r, &face->face.head, 0.0, 1e12));
    const float w[3] = {float(r.barycentric[0]), float(r.barycentric[1]), float(r.barycentric[2])};
    float uv[2];
    ASSERT_EQ(uv, face->face.head.vft->get_vertex_uv(&face->face.head, 0, w, uv));
    EXPECT_NEAR(uv[0], p[0], 1e-6) << p[0] << " " << p[1];
    EXPECT_NEAR(uv[1], p[1], 1e-6) << p[0] << " " << p[1];
  }
}

int g_radiosity_meshes = 0;
int record_radiosity_mesh(_OV3_DOCUMENT*, _OV3_ENTITY*) {
  ++g_radiosity_meshes;
  return 7;
}

TEST(RenderMesh, CreateMeshChoosesTheMeshKindByRenderMethod) {
  const OV3_RMESH_MAKER installed = ov_rmesh_maker;
  ov_rmesh_maker = record_radiosity_mesh;
  const struct {
    int method;
    int flags;
    int result;
    int render_faces;
    int radiosity_meshes;
  } cases[] = {{0, 0, 1, 1, 0}, {2, 0, 1, 1, 0}, {1, OV3_PROP_RENDER_MESH, 1, 1, 0}, {1, 0, 7, 0, 1}};
  for (const auto& c : cases) {
    g_radiosity_meshes = 0;
    MeshFixture f;
    f.doc->render_method = c.method;
    f.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    f.polygons = {{0, 1, 2}};
    EXPECT_EQ(c.result, ov_create_mesh(f.doc, f.make(c.flags))) << c.method;
    EXPECT_EQ(c.render_faces, f.doc->group_a.prim_count);
    EXPECT_EQ(c.radiosity_meshes, g_radiosity_meshes);
  }
  // Without a radiosity mesh maker such a mesh fails cleanly.
  ov_rmesh_maker = nullptr;
  MeshFixture f;
  f.doc->render_method = 1;
  f.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  f.polygons = {{0, 1, 2}};
  EXPECT_EQ(0, ov_create_mesh(f.doc, f.make()));
  EXPECT_EQ(nullptr, f.doc->group_a.prims);
  ov_rmesh_maker = installed;

  MeshFixture empty;
  EXPECT_EQ(0, ov_create_mesh(empty.doc, empty.make()));
}

TEST(RenderMesh, FailedAllocationLeavesTheDocumentAsItWas) {
  // Fresh list: the shared attribute record fails; a list with room: the vertex table fails.
  for (bool warm : {false, true}) {
    MeshFixture f;
    f.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    f.polygons = {{0, 1, 2}};
    if (warm) {
      ASSERT_EQ(1, ov_create_mesh(f.doc, f.make()));
    }
    _OV3_PRIM* before = f.doc->group_a.prims;
    const int count = f.doc->group_a.prim_count;
    double box[6];
    for (int i = 0; i < 6; ++i) box[i] = f.doc->box[i];
    const double area = f.doc->area_a;
    f.polygons = {{0, 1, 2, 3}};
    _OV3_ENTITY* e = f.make();
    for (int i = 0; i < 6; ++i) f.doc->box[i] = box[i];
    ovw::heap_fail_next(1);
    EXPECT_EQ(0, ov_create_mesh(f.doc, e));
    EXPECT_EQ(before, f.doc->group_a.prims);
    EXPECT_EQ(count, f.doc->group_a.prim_count);
    EXPECT_EQ(area, f.doc->area_a);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(box[i], f.doc->box[i]);
    // The document takes the same mesh once memory is there again.
    EXPECT_EQ(1, ov_create_mesh(f.doc, e));
    EXPECT_EQ(count + 2, f.doc->group_a.prim_count);
  }
}

TEST(RenderMesh, ALargeMeshBuiltOnTheBuildThreadsIsTheOneBuiltOnOne) {
  // Big enough to be built on threads: a terrain of shared corners (one in eight of its quads left as
  // a quad to be fanned) and a cloud of loose triangles. A tight break angle gives corners many
  // variants; the other case reverses the faces and keeps a face table.
  std::vector<double> vertices;
  std::vector<std::vector<int>> polygons;
  ov_bench_terrain_geometry(100, 100.0, 1000, 10.0, 1.5, vertices, polygons);
  for (size_t i = 0; i + 1 < 20000; i += 16) {
    std::vector<int>& quad = polygons[i];
    quad.push_back(polygons[i + 1][2]);
    polygons[i + 1] = {};
  }
  const struct {
    int flags;
    double break_angle;
    bool face_table;
  } cases[] = {{0, 0.99995, false}, {OV3_PROP_REVERSE, 0.7, true}};
  for (const auto& c : cases) {
    MeshFixture one, many;
    for (MeshFixture* f : {&one, &many}) {
      f->vertices = vertices;
      f->polygons = polygons;
      _OV3_ENTITY* e = f->make(c.flags, c.break_angle);
      if (c.face_table) e->build_flags = 0x2, e->face_count = static_cast<int>(polygons.size());
      ov_set_max_raytrace_threads(f == &one ? 1 : 8);
      ASSERT_EQ(1, ov_create_mesh(f->doc, e));
    }
    ov_set_max_raytrace_threads(8);
    ASSERT_EQ(one.doc->group_a.prim_count, many.doc->group_a.prim_count);
    EXPECT_EQ(one.doc->area_a, many.doc->area_a);
    EXPECT_EQ(0, std::memcmp(one.doc->box, many.doc->box, sizeof one.doc->box));
    _OV3_MEMORY_LIST* lists[2] = {one.doc->group_a.memory, many.doc->group_a.memory};
    // The oldest face was cut from the list after every vertex and before every further variant.
    int first_face = INT_MAX;
    for (_OV3_PRIM* a = one.doc->group_a.prims; a; a = a->next)
      first_face = std::min(first_face, ov_memory_list_offset(lists[0], a));
    int variants = 0, differing = 0;
    for (_OV3_PRIM *a = one.doc->group_a.prims, *b = many.doc->group_a.prims; a && b; a = a->next, b = b->next) {
      const auto* fa = reinterpret_cast<const _OV3_YFACE*>(a);
      const auto* fb = reinterpret_cast<const _OV3_YFACE*>(b);
      // The same record in the same place of the list, pointing at the same vertices.
      differing += ov_memory_list_offset(lists[0], fa) != ov_memory_list_offset(lists[1], fb) ||
                   std::memcmp(fa->normal, fb->normal, sizeof fa->normal) != 0 || fa->area != fb->area ||
                   fa->uv_room != fb->uv_room || a->vft != b->vft;
      for (int k = 0; k < 3; ++k) {
        differing += ov_memory_list_offset(lists[0], fa->vertex[k]) != ov_memory_list_offset(lists[1], fb->vertex[k]) ||
                     std::memcmp(fa->vertex[k], fb->vertex[k], sizeof(_OV3_YVERTEX)) != 0;
        variants += ov_memory_list_offset(lists[0], fa->vertex[k]) > first_face;
      }
    }
    EXPECT_EQ(differing, 0) << c.break_angle;
    EXPECT_EQ(one.doc->group_a.memory->next_free - one.doc->group_a.memory->last->data,
              many.doc->group_a.memory->next_free - many.doc->group_a.memory->last->data);
    if (c.break_angle > 0.9) EXPECT_GT(variants, 100);
    if (c.face_table) {
      _OV3_PRIM* pa = one.doc->group_a.prims;
      _OV3_PRIM* pb = many.doc->group_a.prims;
      auto* ta = reinterpret_cast<_OV3_PRIM_ATTR_FACES*>(pa->vft->get_attr_list(pa));
      auto* tb = reinterpret_cast<_OV3_PRIM_ATTR_FACES*>(pb->vft->get_attr_list(pb));
      for (int i = 0; i < ta->count; ++i)
        differing += ov_memory_list_offset(lists[0], ta->faces[i]) != ov_memory_list_offset(lists[1], tb->faces[i]);
      EXPECT_EQ(differing, 0);
    }
  }
}

}  // namespace
