#pragma once
// Meshes for tests and benchmarks, handed to the core the way a host hands its faceted entities:
// a mesh description with polygons over a vertex array, built into the document's first group.
#include <cstring>
#include <memory>
#include <vector>

#include "ov3/document.h"
#include "ov3/mesh.h"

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
