// Primitive slots and the shared-attribute helpers, on render mesh faces.
#include "ov3/document.h"
#include "mesh_support.h"
#include "ov3/light.h"
#include "ov3/material.h"
#include "ov3/mesh.h"
#include "ov3/prim.h"
#include "ov3/ray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// One triangle mesh per call, in a document of its own.
struct Faces {
  // Each fixture opens its own document, so the primitive list starts empty and holds nothing from
  // another test.
  _OV3_DOCUMENT* doc = ov_open_document();
  // The descriptors made by add, owned here and kept until the fixture ends.
  std::vector<_OV3_MESH_DESC*> meshes;
  ~Faces() {
    for (auto* m : meshes) delete m;
    ov_close_document(doc);
  }

  // Adds one four-cornered polygon, which becomes two triangle primitives, and returns the head of
  // the document's list. New primitives go in front, so the result belongs to the newest mesh and
  // its next is the other triangle of the same polygon.
  _OV3_PRIM* add(int flags, _OV3_LIGHT* light = nullptr, _OV3_LIGHT* list = nullptr, int glow = 0) {
    // The geometry is static because the descriptor keeps plain pointers to it after this call
    // returns. All meshes share the same arrays.
    static double v[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    static int idx[] = {0, 1, 2, 3};
    static _OV3_MESH_POLYGON poly = {0, 4, idx, 0, 0};
    static _OV3_MESH_POLYGON_NODE node = {nullptr, {0, 0, 0}, &poly};
    auto* mesh = new _OV3_MESH_DESC{};
    meshes.push_back(mesh);
    mesh->vertex_count = 4;
    mesh->vertices = v;
    mesh->polygons = &node;
    mesh->properties.flags = flags;
    mesh->properties.self_luminance_on = glow;
    // Level and colour are both 0.5 for every mesh; they matter to the attribute nodes only when
    // the flags or the glow switch ask for them.
    mesh->properties.self_luminance_level = 0.5f;
    for (float& c : mesh->properties.self_luminance_color) c = 0.5f;
    _OV3_ENTITY e{};
    e.properties = &mesh->properties;
    e.light = light;
    e.light_list = list;
    e.target = &doc->group_a.prims;
    e.memory = doc->group_a.memory;
    e.mesh = mesh;
    const BYTE bytes[4] = {10, 20, 30, 7};
    std::memcpy(e.attr_bytes, bytes, 4);
    EXPECT_EQ(1, ov_create_mesh(doc, &e));
    return doc->group_a.prims;
  }
};

// Guards the layout of the function table, not just its contents: code that indexes it as an array
// breaks if a member is inserted, removed or moved.
TEST(Primitives, RenderMeshTableHasItsSlotsInOrder) {
  const _OV3_PRIM_VFT* vft = y_mesh_get_vft();
  EXPECT_EQ(vft->type, 2);
  EXPECT_EQ(vft->reserved9, nullptr);
  EXPECT_EQ(vft->reserved23, nullptr);
  EXPECT_EQ(vft->prepare_view, nullptr);
  // The table is a plain array a host may copy: slot 5 sits five pointers in.
  const void* const* slots = reinterpret_cast<const void* const*>(reinterpret_cast<const char*>(vft) + sizeof(void*));
  // The pointer array begins one pointer after the start of the table, past the type, so index 4
  // is slot 5 and index 21 is slot 22.
  EXPECT_EQ(slots[4], reinterpret_cast<const void*>(vft->intersect));
  EXPECT_EQ(slots[21], reinterpret_cast<const void*>(vft->get_vertex_uv));
}

// Writes through one triangle and reads through the other, which shows that flags and bytes are
// stored once per mesh.
TEST(Primitives, SetFlagsModesAndSharedAttributes) {
  Faces f;
  _OV3_PRIM* a = f.add(0x30);
  _OV3_PRIM* b = a->next;  // the other triangle of the same quad
  const struct {
    int value, mode, expect;
  } cases[] = {{0x0f, 0, 0x0f}, {0x30, 1, 0x3f}, {0x06, 2, 0x39}, {0x01, 7, 0x38}};
  // The cases build on each other and must keep their order. Mode 0 replaces the flags with 0x0f,
  // mode 1 adds 0x30 to give 0x3f, mode 2 removes 0x06 to give 0x39, and mode 7 with 0x01 then
  // leaves 0x38.
  for (const auto& c : cases) {
    a->vft->set_flags(a, c.value, c.mode);
    EXPECT_EQ(c.expect, b->vft->get_flags(b)) << c.mode;  // shared by the whole mesh
  }
  BYTE bytes[4];
  b->vft->get_attr_bytes(b, bytes);
  EXPECT_EQ(bytes[2], 30);
  EXPECT_EQ(bytes[3], 7);
  EXPECT_EQ(a->vft->get_identity(a), b->vft->get_identity(b));
  _OV3_PRIM* other = f.add(0);
  // Identity belongs to the mesh: equal for its two triangles, different for a second mesh with
  // the same geometry.
  EXPECT_NE(a->vft->get_identity(a), other->vft->get_identity(other));
  EXPECT_EQ(1, a->vft->full_contrast(a));
  EXPECT_NEAR(a->vft->get_area(a) + b->vft->get_area(b), 1.0, 1e-6);
}

// The ray starts at height 2 and points straight down at the plane z = 0, so the true distance is
// 2 in every case.
TEST(Primitives, IntersectHonoursItsWindowAndLeavesMissesUntouched) {
  Faces f;
  _OV3_PRIM* face = f.add(0);
  auto ray_down = [] {
    _OV3_RAY r{};
    r.origin[0] = 0.25, r.origin[1] = 0.25, r.origin[2] = 2.0;
    r.direction[2] = -1.0;
    r.t = r.tmax = OV3_NO_HIT;
    return r;
  };
  // Find the triangle under (0.25, 0.25).
  {
    _OV3_RAY r = ray_down();
    // Which half of the polygon heads the list is not assumed; if the first misses the point, the
    // other one is used.
    if (!face->vft->intersect(&r, face, 0.0, 1e12)) face = face->next;
  }
  const struct {
    double tmin, tmax, nearest;
    int hit;
  } cases[] = {{0, 1e12, 1e12, 1}, {3, 1, 1e12, 0}, {0, 1.5, 1e12, 0}, {2.5, 1e12, 1e12, 0}, {0, 1e12, 1.0, 0}};
  // Only the first case accepts distance 2. The others reject it through an empty window (3 to 1),
  // a far limit of 1.5, a near limit of 2.5, and a nearer hit already recorded at 1.
  for (const auto& c : cases) {
    _OV3_RAY r = ray_down();
    r.t = c.nearest;
    _OV3_RAY before = r;
    EXPECT_EQ(c.hit, face->vft->intersect(&r, face, c.tmin, c.tmax));
    if (c.hit) {
      EXPECT_DOUBLE_EQ(r.t, 2.0);
      EXPECT_EQ(r.hit, face);
      EXPECT_NEAR(r.barycentric[0] + r.barycentric[1] + r.barycentric[2], 1.0, 1e-12);
      EXPECT_DOUBLE_EQ(r.hit_point[1], 0.25);
    } else {
      // The whole record is compared, so a miss that writes even one field before giving up fails
      // here.
      EXPECT_EQ(0, std::memcmp(&before, &r, sizeof r));
    }
  }
}

// Checks which attribute nodes a mesh gets for its flags, and in what order. The glow switch adds
// a node of kind 2 without a flag of its own.
TEST(Primitives, FlagsChooseThePropertyNodes) {
  _OV3_LIGHT light{}, list{};
  const struct {
    int flags;
    int glow;
    std::vector<int> kinds;  // newest first
  } cases[] = {
      {0, 0, {}},
      {OV3_PROP_LIGHT, 0, {1}},
      {OV3_PROP_LIGHT_LIST | OV3_PROP_GLOW_LIST, 0, {7, 6}},
      {OV3_PROP_GLOW_LIST | OV3_PROP_GLOW_COLOR_LIST, 1, {2, 8}},
  };
  for (const auto& c : cases) {
    // A fresh document per case keeps nodes of earlier cases out of the list.
    Faces f;
    _OV3_PRIM* p = f.add(c.flags, &light, &list, c.glow);
    std::vector<int> kinds;
    for (_OV3_PRIM_ATTR* n = p->vft->get_attr_list(p); n; n = n->next) {
      kinds.push_back(n->kind);
      // The kind decides which structure a node really is, so it must be tested before the cast.
      // Kinds 1 and 8 share one structure; kind 2 has its own.
      if (n->kind == 1) {
        EXPECT_EQ(reinterpret_cast<_OV3_PRIM_ATTR_LIGHT*>(n)->light, &light);
      }
      if (n->kind == 8) {
        EXPECT_FLOAT_EQ(reinterpret_cast<_OV3_PRIM_ATTR_LIGHT*>(n)->self_luminance_color[0], 0.5f);
      }
      if (n->kind == 2) {
        auto* g = reinterpret_cast<_OV3_PRIM_ATTR_GLOW*>(n);
        // Level 0.5 is turned into brightness on a power curve: the root of 30001 is about 173.2,
        // less 1 is 172.2, times the colour 0.5 gives about 86.1.
        EXPECT_NEAR(g->color[0], (std::pow(30001.0, 0.5) - 1.0) * 0.5, 1e-3);
        EXPECT_FLOAT_EQ(g->daylight_color[1], 0.25f);
      }
    }
    EXPECT_EQ(kinds, c.kinds) << c.flags;
  }
}

// The exclusion follows Parent links upwards, so a light two levels below the folder is excluded
// like a direct child.
TEST(Primitives, ExcludesLightsBelowItsListFolder) {
  _OV3_LIGHT folder{}, inside{}, deeper{}, outside{};
  inside.Parent = &folder;
  deeper.Parent = &inside;
  Faces f;
  _OV3_PRIM* p = f.add(OV3_PROP_LIGHT_LIST, nullptr, &folder);
  EXPECT_EQ(1, ov_prim_excludes_light(p, &inside));
  EXPECT_EQ(1, ov_prim_excludes_light(p, &deeper));
  EXPECT_EQ(0, ov_prim_excludes_light(p, &outside));
  _OV3_PRIM* plain = f.add(0);
  // A mesh without the light list flag excludes nothing, even a light that another mesh in the
  // document excludes.
  EXPECT_EQ(0, ov_prim_excludes_light(plain, &inside));
}

// The range 0 to 1 maps to 1 + 65534 * value, so 0.5 gives 32768. The packed value 0 is kept for
// coordinates outside the range, which is why 0.0 packs to 1.
TEST(Primitives, TextureCoordinatesPackIntoSixteenBits) {
  const struct {
    float value;
    WORD packed;
  } cases[] = {{1.0f, 65535}, {0.0f, 1}, {1.5f, 0}, {-0.1f, 0}, {0.5f, 32768}};
  for (const auto& c : cases) {
    const float in[2] = {c.value, c.value};
    WORD out[2];
    EXPECT_EQ(1, ov_prim_float_to_uv(in, out));
    EXPECT_EQ(c.packed, out[0]) << c.value;
  }
  const WORD back[2] = {65535, 0};
  float f[2];
  // Unpacking turns the reserved 0 into -1 and reports 0 for the pair, while the other coordinate
  // is still converted.
  EXPECT_EQ(0, ov_prim_uv_to_float(back, f));
  EXPECT_NEAR(f[0], 1.0f, 1e-6);
  EXPECT_EQ(f[1], -1.0f);
}

}  // namespace

// Both mesh kinds draw a face as one triangle record: its corners, their normals, the material's
// average colour and the caller's value; a radiosity face draws its whole top-level element.
namespace {
// The draw callback is a plain function and cannot capture locals, so the records it copies are
// gathered here for the test to read after draw returns.
std::vector<_OV3_DRAW_ITEM> g_drawn;
int keep_drawn(_OV3_DRAW_ITEM* item) {
  g_drawn.push_back(*item);
  return 1;
}
}  // namespace

// Runs the same checks for render methods 0 and 1, which give the two mesh kinds.
TEST(Primitives, MeshFacesDrawTheirTriangleWithTheMaterialColour) {
  for (int method : {0, 1}) {
    _OV3_DOCUMENT* doc = ov_open_document();
    doc->render_method = method;
    const float rgb[3] = {0.5f, 0.25f, 1.0f};
    _OV3_MATERIAL_REF entry{};
    entry.material = ov_build_matte_material(rgb);
    // The box starts inverted, its low corner far above its high corner, so that it holds no point
    // yet.
    for (int a = 0; a < 3; ++a) doc->box[a] = 1e12, doc->box[a + 3] = -1e15;
    ASSERT_EQ(1, ov_test_add_mesh(doc, {0, 0, 0, 2, 0, 0, 0, 2, 0}, {{0, 1, 2}}, &entry));
    _OV3_PRIM* face = doc->group_a.prims;
    ASSERT_NE(nullptr, face);
    ASSERT_NE(nullptr, face->vft->draw) << method;
    // The list is global and would otherwise still hold the record of the previous method.
    g_drawn.clear();
    EXPECT_EQ(1, face->vft->draw(face, 0, 0, keep_drawn, 77));
    ASSERT_EQ(1u, g_drawn.size());
    const _OV3_DRAW_ITEM& d = g_drawn[0];
    EXPECT_EQ(3, d.kind);
    EXPECT_EQ(3, d.count);
    EXPECT_EQ(77, d.user);
    EXPECT_EQ(face, d.prim);
    double x = 0, y = 0;
    for (int k = 0; k < 3; ++k) {
      // Summing the corners makes the check independent of which one comes first: x is 0 + 2 + 0
      // and y is 0 + 0 + 2.
      x += d.vertex[k].position[0], y += d.vertex[k].position[1];
      EXPECT_NEAR(1.0, d.vertex[k].normal[2], 1e-6);
    }
    EXPECT_DOUBLE_EQ(2.0, x);
    EXPECT_DOUBLE_EQ(2.0, y);
    float average[3];
    ov_prim_average_color(face, average);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(average[c], d.vertex[0].color[c]);
    // Only the order of the channels is checked against the material (blue 1.0, red 0.5, green
    // 0.25), as the average need not equal the input colour.
    EXPECT_GT(average[2], average[0]);
    EXPECT_GT(average[0], average[1]);
    ov_close_document(doc);
    // The material goes last, after the document whose face refers to it is closed.
    free_material(entry.material);
  }
}
