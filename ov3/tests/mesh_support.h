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
