#pragma once
// A mesh callback for tests: each mesh's triangles (one a face group, as model loading makes them),
// its points and its colour index, kept in the list the test points g_recorded at.
#include "ov4acad/face_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace ov4test {

struct RecordedMesh {
  std::vector<std::array<int32_t, 3>> tris;  // in the order they were added
  std::vector<std::array<double, 3>> points;
  int colour = 0;
  double area() const {
    double a = 0;
    for (const auto& t : tris) {
      const auto &p = points[size_t(t[0])], &q = points[size_t(t[1])], &r = points[size_t(t[2])];
      const double u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]}, v[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
      const double c[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
      a += std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) / 2;
    }
    return a;
  }
  double min(int axis) const {
    double m = 1e300;
    for (const auto& p : points) m = std::min(m, p[size_t(axis)]);
    return m;
  }
};

inline std::vector<RecordedMesh>* g_recorded = nullptr;

inline int record_mesh(ac_face_mesh* m, ac_translate_ctx*) {
  RecordedMesh out;
  for (const ac_mesh_group* g = m->groups; g; g = g->next) {
    EXPECT_EQ(g->face_count, 1);
    for (const ac_mesh_face* f = g->first; f; f = f->next) {
      EXPECT_EQ(f->count, 3);
      if (f->count == 3) out.tris.push_back({f->indices[0], f->indices[1], f->indices[2]});
    }
  }
  std::reverse(out.tris.begin(), out.tris.end());  // groups are newest first
  for (int32_t i = 0; i < m->vertex_count; ++i)
    out.points.push_back({m->vertices[3 * i], m->vertices[3 * i + 1], m->vertices[3 * i + 2]});
  out.colour = m->properties.colour_index;
  if (g_recorded) g_recorded->push_back(out);
  return 1;
}

}  // namespace ov4test
