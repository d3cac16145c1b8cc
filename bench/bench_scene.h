#pragma once
// The benchmarks' scene: a rolling terrain of `terrain` x `terrain` quads (two triangles each) over
// size x size, under a cloud of `soup` small triangles of about `piece` across at heights 3 to
// 3 + `height`: large flat areas and crowded cells together. One mesh in the document's first
// group; the same seed gives the same scene.
#include <win32/crt.h>

#include <cmath>
#include <vector>

#include "mesh_support.h"

inline int ov_bench_terrain_scene(_OV3_DOCUMENT* doc, int terrain, double size, int soup, double height,
                                  double piece) {
  crt_srand(600);
  auto unit = [] { return crt_rand() / 32767.0; };
  std::vector<double> vertices;
  std::vector<std::vector<int>> polygons;
  const int n = terrain + 1;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double x = size * i / terrain, y = size * j / terrain;
      vertices.insert(vertices.end(), {x, y, 3.0 * std::sin(x * 0.2) * std::cos(y * 0.15)});
    }
  for (int i = 0; i < terrain; ++i)
    for (int j = 0; j < terrain; ++j) {
      const int a = i * n + j;
      polygons.push_back({a, a + n, a + n + 1});
      polygons.push_back({a, a + n + 1, a + 1});
    }
  for (int t = 0; t < soup; ++t) {
    const double c[3] = {unit() * size, unit() * size, 3.0 + unit() * height};
    const int base = static_cast<int>(vertices.size() / 3);
    for (int v = 0; v < 3; ++v)
      for (int a = 0; a < 3; ++a) vertices.push_back(c[a] + (unit() - 0.5) * piece);
    polygons.push_back({base, base + 1, base + 2});
  }
  for (int a = 0; a < 3; ++a) doc->box[a] = 1e12, doc->box[a + 3] = -1e15;
  return ov_test_add_mesh(doc, vertices, polygons);
}
