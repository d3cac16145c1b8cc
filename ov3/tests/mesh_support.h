#pragma once
// Meshes for tests and benchmarks, handed to the core the way a host hands its faceted entities:
// a mesh description with polygons over a vertex array, built into the document's first group.
#include <cstring>
#include <memory>
#include <vector>

#include "ov3/document.h"
#include "ov3/mesh.h"

// Polygons as lists of 0-based vertex indices; vertices as x, y, z triples. Returns ov_create_mesh's
// result.
inline int ov_test_add_mesh(_OV3_DOCUMENT* doc, const std::vector<double>& vertices,
                            const std::vector<std::vector<int>>& polygons, _OV3_MATERIAL_REF* material = nullptr,
                            double break_angle = 0.7) {
  const size_t n = polygons.size();
  std::vector<std::vector<int>> indices = polygons;
  std::vector<_OV3_MESH_POLYGON> polys(n);
  std::vector<_OV3_MESH_POLYGON_NODE> nodes(n);
  for (size_t i = 0; i < n; ++i) {
    polys[i] = {0, static_cast<int>(indices[i].size()), indices[i].data(), 0, static_cast<int>(i)};
    nodes[i] = {i + 1 < n ? &nodes[i + 1] : nullptr, {0, 0, 0}, &polys[i]};
  }
  auto mesh = std::make_unique<_OV3_MESH_DESC>();
  std::memset(mesh.get(), 0, sizeof(_OV3_MESH_DESC));
  mesh->vertex_count = static_cast<int>(vertices.size() / 3);
  mesh->vertices = const_cast<double*>(vertices.data());
  mesh->polygons = n ? &nodes[0] : nullptr;
  mesh->properties.break_angle = break_angle;
  _OV3_ENTITY e{};
  e.properties = &mesh->properties;
  e.material = material;
  e.target = &doc->group_a.prims;
  e.memory = doc->group_a.memory;
  e.prim_counter = &doc->group_a.prim_count;
  e.counters = doc->group_a.counters;
  e.mesh = mesh.get();
  e.bounds = doc->box;
  e.area_total = &doc->area_a;
  return ov_create_mesh(doc, &e);
}

// Separate triangles given as 9 doubles each.
inline int ov_test_add_triangles(_OV3_DOCUMENT* doc, const std::vector<double>& triangles,
                                 _OV3_MATERIAL_REF* material = nullptr) {
  const int n = static_cast<int>(triangles.size() / 9);
  std::vector<std::vector<int>> polygons(n);
  for (int i = 0; i < n; ++i) polygons[i] = {3 * i, 3 * i + 1, 3 * i + 2};
  return ov_test_add_mesh(doc, triangles, polygons, material);
}
