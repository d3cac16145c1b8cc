#pragma once
// Meshes for tests and benchmarks, handed to the core the way a host hands its faceted entities:
// a mesh description with polygons over a vertex array, built into the document's first group.
#include <cstring>
#include <memory>
#include <vector>

#include <cmath>

#include <win32/kernel.h>

#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3/light_sample.h"
#include "ov3/material.h"
#include "ov3/mesh.h"
#include "ov3/radiosity.h"
#include "ov3/ray.h"
#include "ov3/voxel_grid.h"

// A host's records for one mesh, kept alive so that a test can look at them after the build.
struct OvTestMeshRecords {
  std::vector<double> vertices;            // x, y, z per vertex
  std::vector<std::vector<int>> polygons;  // 0-based vertex indices
  std::vector<_OV3_MESH_POLYGON> polys;
  std::vector<_OV3_MESH_POLYGON_NODE> nodes;
  _OV3_MESH_DESC mesh{};
  _OV3_ENTITY entity{};

  // Fills the description and the build record for the document's first group; the bounds grow
  // the document's model box.
  _OV3_ENTITY* prepare(_OV3_DOCUMENT* doc, int flags, double break_angle, _OV3_MATERIAL_REF* material = nullptr) {
    polys.resize(polygons.size());
    nodes.resize(polygons.size());
    for (size_t i = 0; i < polygons.size(); ++i) {
      polys[i] = {0, static_cast<int>(polygons[i].size()), polygons[i].data(), 0, static_cast<int>(i)};
      nodes[i] = {i + 1 < polygons.size() ? &nodes[i + 1] : nullptr, {0, 0, 0}, &polys[i]};
    }
    mesh.vertex_count = static_cast<int>(vertices.size() / 3);
    mesh.vertices = vertices.data();
    mesh.polygons = nodes.empty() ? nullptr : &nodes[0];
    mesh.properties.flags = flags;
    mesh.properties.break_angle = break_angle;
    entity.properties = &mesh.properties;
    entity.material = material;
    entity.target = &doc->group_a.prims;
    entity.memory = doc->group_a.memory;
    entity.prim_counter = &doc->group_a.prim_count;
    entity.counters = doc->group_a.counters;
    entity.mesh = &mesh;
    entity.bounds = doc->box;
    entity.area_total = &doc->area_a;
    return &entity;
  }
};

// A camera ray from `origin` along `direction` (taken as given, not normalised), open-ended and
// not yet hitting anything.
inline _OV3_RAY ov_test_ray(const double origin[3], const double direction[3]) {
  _OV3_RAY r{};
  for (int a = 0; a < 3; ++a) {
    r.origin[a] = origin[a];
    r.direction[a] = direction[a];
    r.inverse[a] = ov_ray_inverse_component(direction[a]);
  }
  r.kind = OV3_RAY_PRIMARY;
  r.t = OV3_NO_HIT;
  r.tmin = 0.0;
  r.tmax = OV3_NO_HIT;
  return r;
}

// Polygons as lists of 0-based vertex indices; vertices as x, y, z triples. Returns ov_create_mesh's
// result.
inline int ov_test_add_mesh(_OV3_DOCUMENT* doc, const std::vector<double>& vertices,
                            const std::vector<std::vector<int>>& polygons, _OV3_MATERIAL_REF* material = nullptr,
                            double break_angle = 0.7) {
  auto records = std::make_unique<OvTestMeshRecords>();
  records->vertices = vertices;
  records->polygons = polygons;
  return ov_create_mesh(doc, records->prepare(doc, 0, break_angle, material));
}

// Separate triangles given as 9 doubles each.
inline int ov_test_add_triangles(_OV3_DOCUMENT* doc, const std::vector<double>& triangles,
                                 _OV3_MATERIAL_REF* material = nullptr) {
  const int n = static_cast<int>(triangles.size() / 9);
  std::vector<std::vector<int>> polygons(n);
  for (int i = 0; i < n; ++i) polygons[i] = {3 * i, 3 * i + 1, 3 * i + 2};
  return ov_test_add_mesh(doc, triangles, polygons, material);
}

// Separate triangles (9 doubles each) of a sphere of radius 1.5 centred at (0, 10, 0): `rings`
// bands from pole to pole, each of `segments` quads cut in two.
inline std::vector<double> ov_test_sphere_triangles(int rings, int segments) {
  std::vector<double> sphere;
  auto at = [&](int i, int j, double out[3]) {
    const double phi = -M_PI / 2 + M_PI * i / rings, theta = 2 * M_PI * j / segments;
    out[0] = 1.5 * std::cos(phi) * std::cos(theta);
    out[1] = 10 + 1.5 * std::cos(phi) * std::sin(theta);
    out[2] = 1.5 * std::sin(phi);
  };
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      double a[3], b[3], c[3], d[3];
      at(i, j, a), at(i, j + 1, b), at(i + 1, j + 1, c), at(i + 1, j, d);
      for (const double* v : {a, b, c, a, c, d}) sphere.insert(sphere.end(), v, v + 3);
    }
  return sphere;
}

// The reference room for radiosity: a closed cube of side `side` with its faces turned inward, one
// diffuse material, cut into patches of about `patch_area` and elements of about `element_area`
// (a document of the radiosity method). Returns ov_create_mesh's result; the inner area is 6 side^2.
inline int ov_test_add_reference_box(_OV3_DOCUMENT* doc, double side, _OV3_MATERIAL_REF* material,
                                     double patch_area, double element_area) {
  doc->mesh_params[1] = patch_area;
  doc->mesh_params[2] = element_area;
  const double s = side;
  const std::vector<double> corners = {0, 0, 0, s, 0, 0, s, s, 0, 0, s, 0, 0, 0, s, s, 0, s, s, s, s, 0, s, s};
  // Each face wound so that its normal points into the room.
  const std::vector<std::vector<int>> faces = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1},
                                               {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 5, 6, 2}};
  auto records = std::make_unique<OvTestMeshRecords>();
  records->vertices = corners;
  records->polygons = faces;
  // A break angle that keeps the faces' own normals at the shared corners.
  return ov_create_mesh(doc, records->prepare(doc, 0, 0.9, material));
}

// A point light for the reference room: its intensity toward every direction, no size.
inline int ov_test_point_count(_OV3_LIGHT*, const double*) { return 1; }

inline int ov_test_point_sample(_OV3_LIGHT* light, const double* point, void* samples, int count) {
  for (int i = 0; i < count; ++i) {
    auto* s = reinterpret_cast<_OV3_LIGHT_SAMPLE_RECORD*>(static_cast<BYTE*>(samples) + i * OV3_LIGHT_SAMPLE_STRIDE);
    double d[3], r2 = 0.0;
    for (int a = 0; a < 3; ++a) d[a] = light->Location[a] - point[a], r2 += d[a] * d[a];
    const double r = std::sqrt(r2);
    for (int a = 0; a < 3; ++a) {
      s->position[a] = light->Location[a];
      s->direction[a] = d[a] / r;
      s->color[a] = light->ColorIntensity[a];
    }
    s->distance = r;
  }
  return 1;
}

// The reference room for the radiosity tests and benchmarks: a closed cube of side 10 with one
// diffuse reflectance rho, inner area 600, cut into patches of about patch_area and elements of a
// ninth of that, with its voxel grid; point lights of intensity I (power 4 pi I) are added by light().
struct OvReferenceRoom {
  static constexpr double kSide = 10.0;
  _OV3_DOCUMENT* doc = ov_open_document();
  _OV3_MATERIAL* material = ov_new_default_material();
  _OV3_MATERIAL_REF ref{};
  std::vector<std::unique_ptr<_OV3_LIGHT>> lights;
  double rho;
  bool ok = false;  // the room and its voxel grid were built
  _OV3_RADIOSITY_ARGS args{};

  explicit OvReferenceRoom(double reflectance, double patch_area = 9.0, double contrast = 0.0) : rho(reflectance) {
    doc->render_method = 1;
    material->Surface->DiffuseReflectance = 1.0f;
    material->Surface->DiffuseTransmission = 0.0f;
    for (float& c : material->Surface->DiffuseReflectionColor) c = static_cast<float>(rho);
    ref.material = material;
    doc->mesh_params[0] = contrast;
    for (int a = 0; a < 3; ++a) doc->box[a] = 1e12, doc->box[a + 3] = -1e15;
    ok = ov_test_add_reference_box(doc, kSide, &ref, patch_area, patch_area / 9) == 1;
    doc->total_area = 6 * kSide * kSide;
    for (int a = 0; a < 3; ++a) doc->radiosity_box[a] = doc->box[a] - 0.1, doc->radiosity_box[a + 3] = doc->box[a + 3] + 0.1;
    ok = ok && ov_build_voxel_grid(doc) == 1;
    ov_set_max_rad_threads(8);
  }
  ~OvReferenceRoom() {
    ovw::kernel_set_processor_count(0);
    doc->lights = nullptr;
    ov_close_document(doc);
    ref.material = nullptr;
    free_material(material);
  }

  _OV3_LIGHT* light(double x, double y, double z, double intensity) {
    auto l = std::make_unique<_OV3_LIGHT>();
    std::memset(l.get(), 0, sizeof(_OV3_LIGHT));
    l->Type = OV3_LIGHT_SPHERICAL;
    l->Flags = OV3_LIGHT_ON;
    l->Location[0] = x, l->Location[1] = y, l->Location[2] = z;
    for (float& c : l->ColorIntensity) c = static_cast<float>(intensity);
    l->Intensity = static_cast<float>(intensity);
    l->Flux = static_cast<float>(4 * 3.14159265358979323846 * intensity);
    l->FalloffExponent = 2.0;
    l->ShadowDarkness = 1.0;
    l->Accuracy = 0.8;
    l->SampleCount = ov_test_point_count;
    l->Sample = ov_test_point_sample;
    if (!lights.empty()) lights.back()->Next = l.get();
    else doc->lights = l.get();
    ++doc->light_count;
    lights.push_back(std::move(l));
    return lights.back().get();
  }

  // Runs a solution to `steps` shots on `workers` workers and waits for its end.
  bool run(int steps, int mode = 1, int workers = 1) {
    ovw::kernel_set_processor_count(workers);
    args = {};
    args.mode = mode;
    args.steps = steps;
    args.document = doc;
    if (ov_radiosity(&args) != 1) return false;
    return WaitForSingleObject(doc->radiosity_event, INFINITE) == WAIT_OBJECT_0 && doc->radiosity_thread == 0;
  }

  _OV3_RMESH* mesh() const { return doc->group_a.rmeshes; }

  // Direct plus indirect irradiance of a vertex's front side as the displays and the ray tracer read
  // it (packed), or in full with what the packing holds back for the next commit.
  static void irradiance(const _OV3_RMESH_VERTEX* v, float out[3], bool in_full = false) {
    float d[3], i[3];
    ov_unpack_color(v->sides[0].direct, d);
    ov_unpack_color(v->sides[0].indirect, i);
    for (int c = 0; c < 3; ++c)
      out[c] = d[c] + i[c] + (in_full ? v->sides[0].direct_rest[c] + v->sides[0].indirect_rest[c] : 0.0f);
  }

  // Area-weighted mean irradiance over the leaves (the absorbed power is (1 - rho) x that x area).
  double mean_irradiance(bool in_full = false) const {
    double sum = 0.0, area = 0.0;
    for (_OV3_RMESH* m = mesh(); m; m = m->next)
      for (_OV3_RMESH_ELEMENT_NODE* n = m->elements; n; n = n->next) leaves(n->element, sum, area, in_full);
    return sum / area;
  }
  static void leaves(_OV3_RMESH_ELEMENT* e, double& sum, double& area, bool in_full) {
    if (e->children[0]) {
      for (_OV3_RMESH_ELEMENT* c : e->children) leaves(c, sum, area, in_full);
      return;
    }
    _OV3_RMESH_VERTEX* v[3];
    ov_rmesh_element_corners(e, v);
    double lum = 0.0;
    for (auto* x : v) {
      float e3[3];
      irradiance(x, e3, in_full);
      lum += (0.3 * e3[0] + 0.6 * e3[1] + 0.1 * e3[2]) / 3.0;
    }
    sum += lum * e->area;
    area += e->area;
  }
};

// An isotropic point light with hard shadows, its intensity in candelas, joined to the document's
// lights. The insert's answer (below 0 when it failed).
inline int ov_test_add_point_light(_OV3_DOCUMENT* doc, double x, double y, double z, float intensity) {
  _OV3_LIGHT desc;
  std::memset(&desc, 0, sizeof desc);
  desc.Flags = OV3_LIGHT_ON;
  desc.Type = OV3_LIGHT_SPHERICAL;
  desc.Location[0] = x;
  desc.Location[1] = y;
  desc.Location[2] = z;
  desc.AxisX[0] = desc.AxisY[1] = desc.AxisZ[2] = 1.0;
  desc.FalloffExponent = 2.0;
  desc.BrightnessType = 3;
  desc.Intensity = intensity;
  desc.Rheostat = 1.0f;
  desc.LampColor = 5000.0f;
  desc.Color[0] = desc.Color[1] = desc.Color[2] = 1.0f;
  desc.Distribution = OV3_DISTRIBUTION_ISOTROPIC;
  desc.ShadowSamples = 1;
  desc.ShadowDarkness = 1.0;
  const int result = ov_insert_light_source_ex(&doc->lights, ov_create_light(&desc, doc->sunsky), doc);
  ++doc->light_count;
  return result;
}
