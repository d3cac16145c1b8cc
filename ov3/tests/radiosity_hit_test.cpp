// The solved light at a ray hit on a radiosity mesh (the leaf and split triangle under the point,
// the chosen parts, the back of solid meshes, light through a translucent sheet, the highlight and
// bump tilt from the light's direction) and the display's scans of the meshes' top triangles.
#include "ov3/document.h"
#include "ov3/material.h"
#include "ov3/mesh.h"
#include "ov3/radiosity_mesh.h"
#include "ov3/ray.h"
#include "ov3/shading.h"

#include <gtest/gtest.h>
#include <win32/crt.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr double kInvPi = 0.318309886184;

struct Doc {
  _OV3_DOCUMENT* doc = ov_open_document();
  Doc() {
    doc->render_method = 1;
    doc->mesh_params[1] = doc->mesh_params[2] = 0.0;  // triangles stay whole until a test splits them
  }
  ~Doc() { ov_close_document(doc); }

  // A flat mesh in z = 0 with its triangles; the solid flag makes one-sided vertices.
  _OV3_RMESH* mesh(std::vector<double> vertices, std::vector<int> corners, bool solid = false,
                   _OV3_MATERIAL_REF* material = nullptr, bool group_b = false) {
    std::vector<_OV3_MESH_POLYGON> polys(corners.size() / 3);
    std::vector<_OV3_MESH_POLYGON_NODE> nodes(polys.size());
    for (size_t i = 0; i < polys.size(); ++i) {
      polys[i] = {0, 3, corners.data() + 3 * i, 0, static_cast<int>(i)};
      nodes[i] = {i + 1 < polys.size() ? &nodes[i + 1] : nullptr, {0, 0, 0}, &polys[i]};
    }
    _OV3_MESH_DESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.vertex_count = static_cast<int>(vertices.size() / 3);
    desc.vertices = vertices.data();
    desc.polygons = &nodes[0];
    desc.properties.flags = solid ? OV3_RMESH_SOLID : 0;
    desc.properties.break_angle = -1.0;
    _OV3_OBJECT_GROUP& group = group_b ? doc->group_b : doc->group_a;
    _OV3_ENTITY e{};
    e.properties = &desc.properties;
    e.material = material;
    e.target = &group.prims;
    e.memory = group.memory;
    e.prim_counter = &group.prim_count;
    e.counters = group.counters;
    e.mesh = &desc;
    e.bounds = doc->box;
    e.area_total = group_b ? &doc->area_b : &doc->area_a;
    EXPECT_EQ(1, ov_create_mesh(doc, &e));
    _OV3_RMESH* m = group.rmeshes;
    EXPECT_EQ(solid, (m->mesh_flags & OV3_RMESH_SOLID) != 0);
    return m;
  }

  // A ray straight down (or up) through (x, y), hit against every primitive of group A.
  _OV3_RAY hit(double x, double y, bool from_below = false) {
    _OV3_RAY r;
    std::memset(&r, 0, sizeof r);
    r.origin[0] = x, r.origin[1] = y, r.origin[2] = from_below ? -1.0 : 1.0;
    r.direction[2] = from_below ? 1.0 : -1.0;
    r.t = OV3_NO_HIT;
    r.tmax = 1e12;
    for (double& w : r.weights) w = 1.0;
    for (_OV3_PRIM* p = doc->group_a.prims; p; p = p->next) p->vft->intersect(&r, p, 0.0, 1e12);
    EXPECT_NE(nullptr, r.hit) << x << " " << y;
    for (int a = 0; a < 3; ++a) r.shading_normal[a] = from_below ? -r.normal[a] : r.normal[a];
    return r;
  }
};

_OV3_SURFACE matte(float reflectance = 1.0f) {
  _OV3_SURFACE s;
  std::memset(&s, 0, sizeof s);
  s.DiffuseReflectance = reflectance;
  for (int c = 0; c < 3; ++c) s.DiffuseReflectionColor[c] = s.HighlightColor[c] = 1.0f;
  return s;
}

// Stores a packed light and gives back the value that unpacking yields.
void store(BYTE packed[4], const float rgb[3], float out[3]) {
  ov_pack_color(rgb, packed);
  ov_unpack_color(packed, out);
}

const std::vector<double> kTriangle = {0, 0, 0, 4, 0, 0, 0, 4, 0};

struct Collected {
  static inline std::vector<_OV3_SCAN_POLYGON> polygons;
  static void callback(_OV3_SCAN_POLYGON* p) { polygons.push_back(*p); }
};

// Weights of (x, y) in a triangle of the plane z = 0.
void plane_weights(const _OV3_SCAN_POLYGON& p, double x, double y, double w[3]) {
  const double* a = p.vertex[0].position;
  const double* b = p.vertex[1].position;
  const double* c = p.vertex[2].position;
  const double d = (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]);
  w[1] = ((x - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (y - a[1])) / d;
  w[2] = ((b[0] - a[0]) * (y - a[1]) - (x - a[0]) * (b[1] - a[1])) / d;
  w[0] = 1.0 - w[1] - w[2];
}

// Light that differs at every vertex without pattern, so only the triangle that really holds the
// point gives the value the display draws there (a linear light would survive any wrong choice).
TEST(RadiosityAtHit, InterpolatesOverTheTrianglesTheScanDraws) {
  Doc d;
  _OV3_RMESH* mesh = d.mesh(kTriangle, {0, 1, 2});
  _OV3_RMESH_ELEMENT* top = mesh->elements->element;
  _OV3_MEMORY_LIST* list = d.doc->element_memory;
  // Leaves with none, one, two and three split edges.
  ASSERT_EQ(1, ov_rmesh_subdivide(list, mesh, top, nullptr, nullptr, 1));
  ASSERT_EQ(1, ov_rmesh_subdivide(list, mesh, top->children[3], nullptr, nullptr, 1));
  ASSERT_EQ(1, ov_rmesh_subdivide(list, mesh, top->children[0], nullptr, nullptr, 1));
  ASSERT_EQ(1, ov_rmesh_subdivide(list, mesh, top->children[0]->children[1], nullptr, nullptr, 1));
  crt_srand(3);
  for (_OV3_RMESH_VERTEX* v = mesh->vertices; v; v = v->next) {
    float light[3];
    for (float& c : light) c = 0.5f + 3.0f * crt_rand() / 32767.0f;
    store(v->sides[0].direct, light, v->front);
  }
  Collected::polygons.clear();
  const double eye[3] = {1, 1, 5};
  ASSERT_EQ(0, ov_rmesh_scan(d.doc, eye, Collected::callback, 0));

  _OV3_SURFACE surface = matte();
  for (int i = 0; i < 300; ++i) {
    double x = 4.0 * crt_rand() / 32767.0, y = 4.0 * crt_rand() / 32767.0;
    if (x + y > 4.0) x = 4.0 - x, y = 4.0 - y;
    double expected[3] = {0, 0, 0};
    int holders = 0;
    for (const _OV3_SCAN_POLYGON& p : Collected::polygons) {
      double w[3];
      plane_weights(p, x, y, w);
      if (std::min({w[0], w[1], w[2]}) < -1e-9) continue;
      for (int c = 0; c < 3; ++c) {
        expected[c] = 0.0;
        for (int k = 0; k < 3; ++k) expected[c] += w[k] * p.vertex[k].color[c];
      }
      ++holders;
    }
    ASSERT_GE(holders, 1);
    _OV3_RAY r = d.hit(x, y);
    float out[3];
    ov_radiosity_at_hit(d.doc, &surface, &r, out, 1, nullptr, nullptr);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(kInvPi * expected[c], out[c], 1e-5) << x << " " << y;
  }
}

TEST(RadiosityAtHit, PartsChooseTheStoredLight) {
  Doc d;
  _OV3_RMESH* mesh = d.mesh(kTriangle, {0, 1, 2});
  d.doc->radiosity_ambient = 0.125;
  _OV3_RMESH_VERTEX* c[3];
  ov_rmesh_element_corners(mesh->elements->element, c);
  float direct[3][3], indirect[3][3];
  _OV3_RMESH_DIRECT record[3] = {};
  for (int k = 0; k < 3; ++k) {
    const float dl[3] = {1.0f + k, 2.0f, 0.5f * (k + 1)};
    const float il[3] = {0.25f * (k + 1), 0.75f, 0.5f};
    store(c[k]->sides[0].direct, dl, direct[k]);
    store(c[k]->sides[0].indirect, il, indirect[k]);
    for (int i = 0; i < 3; ++i) record[k].color[0][i] = 0.1f * (k + 1);
    c[k]->direct = &record[k];
  }
  // Corner weights 0.2, 0.3, 0.5.
  const double lambda[3] = {0.2, 0.3, 0.5};
  const double x = 4.0 * lambda[1], y = 4.0 * lambda[2];
  _OV3_SURFACE surface = matte(0.5f);
  const float colour[3] = {1.0f, 0.5f, 0.25f};
  std::memcpy(surface.DiffuseReflectionColor, colour, sizeof colour);

  const struct {
    int parts;
    double direct, indirect, record, ambient;  // what each stored part counts
  } cases[] = {
      {0, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {2, 0, 1, 0, 0},  {3, 1, 1, 0, 0},
      {9, 1, 0, 1, 0}, {4, 0, 0, 0, 1}, {15, 1, 1, 1, 1},
  };
  for (const auto& t : cases) {
    _OV3_RAY r = d.hit(x, y);
    const double weights[3] = {1.0, 0.5, 0.25};
    std::memcpy(r.weights, weights, sizeof weights);
    for (float& s : r.indirect) s = 0.1f;
    float out[3];
    ov_radiosity_at_hit(d.doc, &surface, &r, out, t.parts, nullptr, nullptr);
    for (int i = 0; i < 3; ++i) {
      double light = 0.0, inter = 0.0;
      for (int k = 0; k < 3; ++k) {
        light += lambda[k] * (t.direct * direct[k][i] + t.indirect * indirect[k][i] - t.record * record[k].color[0][i]);
        inter += lambda[k] * t.indirect * indirect[k][i];
      }
      light += t.ambient * 0.125;
      inter += t.ambient * 0.125;
      const double k = kInvPi * 0.5 * colour[i];
      EXPECT_NEAR(k * light, out[i], 1e-5) << t.parts << " " << i;
      EXPECT_NEAR(0.1 + k * inter * weights[i], r.indirect[i], 1e-5) << t.parts << " " << i;
    }
  }
}

// The back of a two-sided mesh has its own light; a solid mesh has none there, for the scan too.
TEST(RadiosityAtHit, BackSideOfSolidMeshGetsNothing) {
  for (const bool solid : {false, true}) {
    Doc d;
    _OV3_RMESH* mesh = d.mesh(kTriangle, {0, 1, 2}, solid);
    const float front[3] = {1.0f, 1.0f, 1.0f}, back[3] = {2.0f, 2.0f, 2.0f};
    float unpacked[2][3];
    for (_OV3_RMESH_VERTEX* v = mesh->vertices; v; v = v->next) {
      store(v->sides[0].direct, front, unpacked[0]);
      if (!solid) store(v->sides[1].direct, back, unpacked[1]);
    }
    _OV3_SURFACE surface = matte(0.5f);
    surface.DiffuseReflectionColor[2] = 0.25f;
    _OV3_RAY r = d.hit(1.0, 1.0, true);
    float out[3], base[3] = {-1, -1, -1};
    ov_radiosity_at_hit(d.doc, &surface, &r, out, 15, base, nullptr);
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(solid ? 0.0 : kInvPi * 0.5 * surface.DiffuseReflectionColor[c] * unpacked[1][c], out[c], 1e-5);
      EXPECT_FLOAT_EQ(0.5f * surface.DiffuseReflectionColor[c], base[c]);
    }
    Collected::polygons.clear();
    const double below[3] = {1, 1, -5};
    EXPECT_EQ(0, ov_rmesh_scan(d.doc, below, Collected::callback, 0));
    EXPECT_EQ(solid ? 0u : 1u, Collected::polygons.size());
  }
}

// A translucent two-sided sheet passes on the light of its other face; a solid one has no other face.
TEST(RadiosityAtHit, DiffuseTransmissionBringsTheOtherSidesLight) {
  for (const bool solid : {false, true}) {
    Doc d;
    _OV3_RMESH* mesh = d.mesh(kTriangle, {0, 1, 2}, solid);
    const float front[3] = {1.0f, 1.0f, 1.0f}, back[3] = {4.0f, 2.0f, 1.0f};
    float unpacked[2][3];
    for (_OV3_RMESH_VERTEX* v = mesh->vertices; v; v = v->next) {
      store(v->sides[0].indirect, front, unpacked[0]);
      if (!solid) store(v->sides[1].indirect, back, unpacked[1]);
    }
    _OV3_SURFACE surface = matte(0.5f);
    surface.DiffuseTransmission = 0.5f;
    const float transmission[3] = {1.0f, 0.5f, 0.25f};
    std::memcpy(surface.DiffuseTransmissionColor, transmission, sizeof transmission);
    _OV3_RAY r = d.hit(1.0, 2.0);
    for (float& s : r.indirect) s = 0.0f;
    float out[3];
    ov_radiosity_at_hit(d.doc, &surface, &r, out, 2, nullptr, nullptr);
    for (int c = 0; c < 3; ++c) {
      const double passed = solid ? 0.0 : kInvPi * 0.5 * transmission[c] * unpacked[1][c];
      const double expected = kInvPi * 0.5 * unpacked[0][c] + passed;
      EXPECT_NEAR(expected, out[c], 1e-5) << solid << " " << c;
      EXPECT_NEAR(expected, r.indirect[c], 1e-5) << solid << " " << c;
    }
  }
}

// The stored light's direction (straight above here) makes the highlight toward the mirror
// direction and weighs a bumped normal's tilt toward or away from it.
TEST(RadiosityAtHit, LightDirectionGivesHighlightAndBumpTilt) {
  const double s = 50.0, sharp = s / 301.0;
  const double lobe = kInvPi * std::pow(1.0 - sharp, 4) * sharp * sharp * 100.0;  // at cosine 1
  const double power = (s * 0.01) * (s * 0.01) * 100.0;
  const struct {
    float exponent;
    DWORD flags;
    double view[3];
    double tilt;        // radians of the shading normal from the face normal
    double expected;    // times the stored light
  } cases[] = {
      {0.0f, 0, {0, 0, 1}, 0.0, kInvPi},
      {50.0f, 0, {0, 0, 1}, 0.0, kInvPi + 0.25 * std::min(lobe, 1.0)},
      {50.0f, 0, {std::sqrt(1.0 - 0.81), 0, 0.9}, 0.0, kInvPi + 0.25 * std::pow(0.9, power) * lobe},
      {50.0f, 0, {1, 0, 0}, 0.0, kInvPi},
      {0.0f, OV3_SURFACE_BUMPED, {0, 0, 1}, M_PI / 3.0, kInvPi * 0.5},
      {0.0f, OV3_SURFACE_BUMPED, {0, 0, 1}, M_PI / 2.0, kInvPi * 0.2},
  };
  for (const auto& t : cases) {
    Doc d;
    _OV3_RMESH* mesh = d.mesh(kTriangle, {0, 1, 2});
    const float light[3] = {2.0f, 2.0f, 2.0f}, up[3] = {0.0f, 0.0f, 1.0f};
    float unpacked[3];
    for (_OV3_RMESH_VERTEX* v = mesh->vertices; v; v = v->next) {
      store(v->sides[0].direct, light, unpacked);
      ov_pack_direction(up, v->sides[0].direct_direction);
    }
    _OV3_SURFACE surface = matte();
    surface.HighlightExponent = t.exponent;
    surface.flags = t.flags;
    _OV3_RAY r = d.hit(1.0, 1.0);
    r.shading_normal[0] = std::sin(t.tilt), r.shading_normal[1] = 0.0, r.shading_normal[2] = std::cos(t.tilt);
    float out[3];
    ov_radiosity_at_hit(d.doc, &surface, &r, out, 1, nullptr, t.view);
    EXPECT_GT(t.expected, 0.0);
    EXPECT_NEAR(t.expected * unpacked[0], out[0], 1e-5) << t.exponent << " " << t.view[0] << " " << t.tilt;
  }
}

// The display's scans: top triangles of both groups in order, the material's colour, normals only
// in the second form, and nothing while the stop word is set.
TEST(RadiosityTriangleScan, HandsTopTrianglesWithMaterialColour) {
  Doc d;
  const float grey[3] = {0.6f, 0.5f, 0.4f}, red[3] = {0.8f, 0.1f, 0.1f};
  _OV3_MATERIAL_REF entries[2] = {};
  entries[0].material = ov_build_matte_material(grey);
  entries[1].material = ov_build_matte_material(red);
  _OV3_RMESH* a = d.mesh({0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 4, 0}, {0, 1, 2, 0, 2, 3}, false, &entries[0]);
  d.mesh(kTriangle, {0, 1, 2}, false, &entries[1], true);
  ASSERT_EQ(1, ov_rmesh_subdivide(d.doc->element_memory, a, a->elements->element, nullptr, nullptr, 1));

  using Scan = void (*)(_OV3_DOCUMENT*, void*, OV3_SCAN_FN);
  const struct {
    Scan scan;
    bool normals;
  } forms[] = {{ov_scan_radiosity_triangles, false}, {ov_scan_radiosity_triangles_ex, true}};
  for (const auto& form : forms) {
    Collected::polygons.clear();
    form.scan(d.doc, nullptr, Collected::callback);
    ASSERT_EQ(3u, Collected::polygons.size());
    for (size_t i = 0; i < 3; ++i) {
      const _OV3_SCAN_POLYGON& p = Collected::polygons[i];
      const _OV3_MATERIAL* m = entries[i < 2 ? 0 : 1].material;
      EXPECT_EQ(3, p.count);
      for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(m->Color[c] * m->DiffuseReflectance, p.vertex[0].color[c]) << i;
      // Corners of the top triangle, not of its leaves: each lies on a corner of the input.
      for (int k = 0; k < 3; ++k) {
        for (int a2 = 0; a2 < 2; ++a2) {
          const double v = p.vertex[k].position[a2];
          EXPECT_TRUE(v == 0.0 || v == 4.0) << i << " " << k;
        }
        EXPECT_EQ(form.normals ? 1.0 : 0.0, p.vertex[k].normal[2]);
      }
    }
  }
  ov_scan_stop = 2;
  Collected::polygons.clear();
  ov_scan_radiosity_triangles_ex(d.doc, nullptr, Collected::callback);
  ov_scan_stop = 0;
  EXPECT_TRUE(Collected::polygons.empty());
  for (_OV3_MATERIAL_REF& e : entries) free_material(e.material);
}

}  // namespace
