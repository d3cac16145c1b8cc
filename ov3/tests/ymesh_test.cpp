// Render meshes on a cube: corners shared across faces whose angle stays within the break angle,
// split into one copy per face beyond it.
#include "ov3/document.h"
#include "ov3/mesh.h"
#include "mesh_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace {

TEST(YMesh, CubeCornersShareOrSplitByTheBreakAngle) {
  const struct {
    double break_angle;  // smoothing limit: a cosine
    size_t copies;
  } cases[] = {{-0.1, 8}, {0.7, 24}};
  for (const auto& c : cases) {
    _OV3_DOCUMENT* doc = ov_open_document();
    std::vector<double> vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
    std::vector<std::vector<int>> quads = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                           {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    ASSERT_EQ(1, ov_test_add_mesh(doc, vertices, quads, nullptr, c.break_angle));
    ASSERT_EQ(12, doc->group_a.prim_count);

    std::set<const _OV3_YVERTEX*> copies;
    std::map<const _OV3_YVERTEX*, std::vector<const float*>> faces_of;
    for (_OV3_PRIM* p = doc->group_a.prims; p; p = p->next) {
      const auto* f = reinterpret_cast<const _OV3_YFACE*>(p);
      // Faces point out of the cube.
      double centre[3] = {0, 0, 0};
      for (const _OV3_YVERTEX* v : f->vertex)
        for (int a = 0; a < 3; ++a) centre[a] += v->position[a] / 3.0;
      EXPECT_GT((centre[0] - 0.5) * f->normal[0] + (centre[1] - 0.5) * f->normal[1] + (centre[2] - 0.5) * f->normal[2],
                0.0);
      for (const _OV3_YVERTEX* v : f->vertex) {
        copies.insert(v);
        faces_of[v].push_back(f->normal);
      }
    }
    EXPECT_EQ(c.copies, copies.size()) << c.break_angle;
    for (const auto& [v, normals] : faces_of) {
      const double len = std::sqrt(double(v->normal[0]) * v->normal[0] + double(v->normal[1]) * v->normal[1] +
                                   double(v->normal[2]) * v->normal[2]);
      EXPECT_NEAR(1.0, len, 1e-5);
      for (const float* n : normals) {
        const double d = v->normal[0] * n[0] + v->normal[1] * n[1] + v->normal[2] * n[2];
        // A shared corner leans toward every face it serves (least toward the first faces of a corner
        // whose later faces come in pairs); a split one is its face's own normal.
        if (c.copies == 8) {
          EXPECT_GT(d, 0.2);
        } else {
          EXPECT_NEAR(1.0, d, 1e-6);
        }
      }
    }
    ov_close_document(doc);
  }
}

// A shared corner's normal is the running mean of its faces' normals in the order the faces come,
// renormalised after each: it leans toward the later faces less than a plain average would.
TEST(YMesh, SharedCornerNormalIsTheRunningMeanInFaceOrder) {
  // Corner 0 at the origin; triangles around it with normals +x (two of them), +y and +z.
  const std::vector<int> plus_x = {0, 2, 3}, plus_x2 = {0, 3, 4}, plus_y = {0, 3, 1}, plus_z = {0, 1, 2};
  const double r2 = std::sqrt(0.2), r4 = std::sqrt(0.4);
  const struct {
    std::vector<std::vector<int>> triangles;
    double normal[3];
  } cases[] = {
      {{plus_z, plus_x, plus_y}, {r4, r2, r4}},
      {{plus_x, plus_y, plus_z}, {r4, r4, r2}},
      {{plus_x, plus_y}, {std::sqrt(0.5), std::sqrt(0.5), 0.0}},
      // (x + z)/|x + z| * 2/3 + x/3, renormalised.
      {{plus_z, plus_x, plus_x2}, {0.86285, 0.0, 0.50544}},
      {{plus_x, plus_x2, plus_z}, {2 / std::sqrt(5.0), 0.0, 1 / std::sqrt(5.0)}},
  };
  for (const auto& c : cases) {
    _OV3_DOCUMENT* doc = ov_open_document();
    std::vector<double> vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, -1, 1};
    // Wide enough for faces at right angles to share.
    ASSERT_EQ(1, ov_test_add_mesh(doc, vertices, c.triangles, nullptr, -0.5));
    const _OV3_YVERTEX* corner = nullptr;
    for (_OV3_PRIM* p = doc->group_a.prims; p; p = p->next) {
      const auto* f = reinterpret_cast<const _OV3_YFACE*>(p);
      ASSERT_EQ(0.0f, f->vertex[0]->position[0] + f->vertex[0]->position[1] + f->vertex[0]->position[2]);
      if (corner) EXPECT_EQ(corner, f->vertex[0]);  // one shared copy
      corner = f->vertex[0];
    }
    ASSERT_NE(nullptr, corner);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(c.normal[a], corner->normal[a], 1e-5) << a;
    ov_close_document(doc);
  }
}

// A flat face keeps the vertices it is given: faces at right angles share one vertex and its normal
// stays as the host gave it, where smoothing faces split at the default limit.
TEST(YMesh, FlatFacesShareCornersWithoutSmoothing) {
  for (int flat : {1, 0}) {
    _OV3_DOCUMENT* doc = ov_open_document();
    _OV3_YVERTEX verts[4] = {{{0, 0, 0}, {0, 0, 1}, {}},
                             {{1, 0, 0}, {0, 0, 1}, {}},
                             {{0, 1, 0}, {0, 0, 1}, {}},
                             {{0, 0, 1}, {0, 0, 1}, {}}};
    _OV3_YVERTEX_ENTRY table[4] = {};
    for (int i = 0; i < 4; ++i) table[i].vertex = &verts[i];
    _OV3_MESH_DESC mesh{};
    mesh.properties.break_angle = 0.7;
    double area = 0.0;
    _OV3_ENTITY entity{};
    entity.properties = &mesh.properties;
    entity.memory = doc->group_a.memory;
    entity.area_total = &area;
    _OV3_YMESH_ATTR attr{};
    _OV3_YFACE tmpl{};
    tmpl.head.vft = y_mesh_get_vft();
    tmpl.attr = &attr;
    const int floor_corners[3] = {0, 1, 2}, wall_corners[3] = {0, 3, 1};
    auto* floor = reinterpret_cast<_OV3_YFACE*>(y_mesh_add_face(&entity, table, floor_corners, &tmpl.head, &attr, flat));
    auto* wall = reinterpret_cast<_OV3_YFACE*>(y_mesh_add_face(&entity, table, wall_corners, &tmpl.head, &attr, flat));
    ASSERT_NE(nullptr, floor);
    ASSERT_NE(nullptr, wall);
    EXPECT_NEAR(1.0, area, 1e-12);
    if (flat) {
      EXPECT_EQ(&verts[0], floor->vertex[0]);
      EXPECT_EQ(&verts[0], wall->vertex[0]);
      EXPECT_EQ(1.0f, verts[0].normal[2]);
      EXPECT_EQ(0.0f, verts[0].normal[1]);
    } else {
      EXPECT_NE(floor->vertex[0], wall->vertex[0]);
    }
    free_vtx_table(table, 4);
    ov_close_document(doc);
  }
}

// Each corner carries two texture-coordinate pairs of its own; the hit's coordinates interpolate the
// pair asked for, and a corner without that pair gives none. A variant split off by smoothing keeps
// both pairs of its vertex.
TEST(YMesh, TextureCoordinatesComeFromTheCornersPairAskedFor) {
  _OV3_DOCUMENT* doc = ov_open_document();
  _OV3_YVERTEX verts[4] = {{{0, 0, 0}, {}, {}}, {{1, 0, 0}, {}, {}}, {{0, 1, 0}, {}, {}}, {{0, 0, 1}, {}, {}}};
  const float pairs[4][2][2] = {{{0.0f, 0.0f}, {0.5f, 0.5f}},
                                {{1.0f, 0.0f}, {0.75f, 0.5f}},
                                {{0.0f, 1.0f}, {0.5f, 0.75f}},
                                {{0.2f, 0.2f}, {0.1f, 0.1f}}};
  for (int v = 0; v < 4; ++v)
    for (int set = 0; set < 2; ++set) ov_prim_float_to_uv(pairs[v][set], verts[v].uv[set]);
  auto* table = static_cast<_OV3_YVERTEX_ENTRY*>(ov_calloc(4, sizeof(_OV3_YVERTEX_ENTRY)));
  for (int i = 0; i < 4; ++i) table[i].vertex = &verts[i];
  _OV3_OBJECT_PROPERTIES props{};
  props.break_angle = 0.7;
  _OV3_ENTITY entity{};
  entity.properties = &props;
  entity.memory = doc->group_a.memory;
  _OV3_YMESH_ATTR attr{};
  _OV3_YFACE tmpl{};
  tmpl.head.vft = y_mesh_get_vft();
  tmpl.attr = &attr;
  const int floor_corners[3] = {0, 1, 2}, wall_corners[3] = {0, 3, 1};
  _OV3_PRIM* floor = y_mesh_add_face(&entity, table, floor_corners, &tmpl.head, &attr, 0);
  _OV3_PRIM* wall = y_mesh_add_face(&entity, table, wall_corners, &tmpl.head, &attr, 0);
  ASSERT_NE(nullptr, floor);
  ASSERT_NE(nullptr, wall);
  // Weights in the hit record's order: corner 2, 1, 0.
  const float weights[3] = {0.25f, 0.5f, 0.25f};
  float uv[2];
  ASSERT_NE(nullptr, floor->vft->get_vertex_uv(floor, 0, weights, uv));
  EXPECT_NEAR(0.5, uv[0], 1e-4);
  EXPECT_NEAR(0.25, uv[1], 1e-4);
  ASSERT_NE(nullptr, floor->vft->get_vertex_uv(floor, 1, weights, uv));
  EXPECT_NEAR(0.25 * 0.5 + 0.5 * 0.75 + 0.25 * 0.5, uv[0], 1e-4);
  EXPECT_NEAR(0.25 * 0.5 + 0.5 * 0.5 + 0.25 * 0.75, uv[1], 1e-4);
  // The wall's corner 0 is a new variant of vertex 0: its pairs came along.
  const auto* w = reinterpret_cast<const _OV3_YFACE*>(wall);
  ASSERT_NE(&verts[0], w->vertex[0]);
  EXPECT_EQ(verts[0].uv[1][0], w->vertex[0]->uv[1][0]);
  EXPECT_EQ(verts[0].uv[1][1], w->vertex[0]->uv[1][1]);
  verts[2].uv[1][0] = 0;
  EXPECT_EQ(nullptr, floor->vft->get_vertex_uv(floor, 1, weights, uv));
  EXPECT_NE(nullptr, floor->vft->get_vertex_uv(floor, 0, weights, uv));
  free_vtx_table(table, 4);
  ov_close_document(doc);
}

}  // namespace
