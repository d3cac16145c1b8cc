#pragma once
// The benchmarks' scene: a rolling terrain of `terrain` x `terrain` quads (two triangles each) over
// size x size, under a cloud of `soup` small triangles of about `piece` across at heights 3 to
// 3 + `height`: large flat areas and crowded cells together. One mesh in the document's first
// group; the same seed gives the same scene.
#include <win32/crt.h>

#include <windows.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ov3/camera.h"
#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3/material.h"
#include "ov3/raytrace.h"
#include "ov3/render_view.h"
#include "ov3/voxel_grid.h"

#include "mesh_support.h"

// The scene's vertices (x, y, z in turn) and triangles, for the core and for peers measured beside it.
inline void ov_bench_terrain_geometry(int terrain, double size, int soup, double height, double piece,
                                      std::vector<double>& vertices, std::vector<std::vector<int>>& polygons) {
  crt_srand(600);
  auto unit = [] { return crt_rand() / 32767.0; };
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
}

inline int ov_bench_terrain_scene(_OV3_DOCUMENT* doc, int terrain, double size, int soup, double height,
                                  double piece, _OV3_MATERIAL_REF* material = nullptr) {
  std::vector<double> vertices;
  std::vector<std::vector<int>> polygons;
  ov_bench_terrain_geometry(terrain, size, soup, height, piece, vertices, polygons);
  for (int a = 0; a < 3; ++a) doc->box[a] = 1e12, doc->box[a + 3] = -1e15;
  return ov_test_add_mesh(doc, vertices, polygons, material);
}

// The benchmark scene's look: from (-10, -10, 25) toward (50, 50, 0), the view's up in the plane of
// the line of sight and the z axis.
inline void ov_bench_look(_OV3_RENDER_VIEW* view) {
  const double eye[3] = {-10.0, -10.0, 25.0}, target[3] = {50.0, 50.0, 0.0};
  double back[3], len = 0.0;
  for (int a = 0; a < 3; ++a) back[a] = eye[a] - target[a], len += back[a] * back[a];
  len = std::sqrt(len);
  for (int a = 0; a < 3; ++a) back[a] /= len;
  const double across_len = std::sqrt(back[0] * back[0] + back[1] * back[1]);
  const double across[3] = {-back[1] / across_len, back[0] / across_len, 0.0};
  const double up[3] = {back[1] * across[2] - back[2] * across[1], back[2] * across[0] - back[0] * across[2],
                        back[0] * across[1] - back[1] * across[0]};
  for (int a = 0; a < 3; ++a) {
    view->eye[a] = eye[a];
    view->target[a] = target[a];
    view->back[a] = back[a];
    view->across[a] = across[a];
    view->up[a] = up[a];
  }
}

// The benchmark scene's camera: that look, perspective with a 35 mm lens.
inline void ov_bench_camera(_OV3_RENDER_VIEW* view, int width, int height) {
  ov_bench_look(view);
  view->projection = 2;
  view->lens = 35.0;
  view->near_clip = -1.0;
  view->width = width;
  view->height = height;
  InitializeCriticalSection(&view->row_lock);
  ov_init_projection(view);
}

// The render benchmark's whole view: 100,000 grey matte triangles (the terrain of 200 x 200 quads
// over 100 x 100 under 20,000 small ones), seen from above one corner across the terrain, lit by one
// point light above its middle, at the given size and quality. The caller frees `grey` after the
// document.
struct OvBenchLitView {
  _OV3_DOCUMENT* doc = ov_open_document();
  _OV3_RENDER_VIEW* view = &doc->views[0];
  _OV3_MATERIAL_REF grey{};

  OvBenchLitView(int width, int height, int quality) {
    const float rgb[3] = {0.6f, 0.6f, 0.6f};
    grey.material = ov_build_matte_material(rgb);
    ov_bench_terrain_scene(doc, 200, 100.0, 100000 - 2 * 200 * 200, 10.0, 1.5, &grey);
    ov_build_voxel_grid(doc);
    ov_bench_camera(view, width, height);
    doc->quality = quality;
    doc->sensitivity = 0.9;
    doc->jitter = 0.5;
    doc->reflection_bounces = doc->refraction_bounces = 1;

    _OV3_LIGHT d;
    std::memset(&d, 0, sizeof d);
    d.Flags = OV3_LIGHT_ON;
    d.Type = OV3_LIGHT_SPHERICAL;
    d.Location[0] = 50.0;
    d.Location[1] = 50.0;
    d.Location[2] = 30.0;
    d.AxisX[0] = d.AxisY[1] = d.AxisZ[2] = 1.0;
    d.FalloffExponent = 2.0;
    d.BrightnessType = 3;
    d.Intensity = 1000.0f;
    d.Rheostat = 1.0f;
    d.LampColor = 5000.0f;
    d.Color[0] = d.Color[1] = d.Color[2] = 1.0f;
    d.Distribution = OV3_DISTRIBUTION_ISOTROPIC;
    d.ShadowSamples = 1;
    d.ShadowDarkness = 1.0;
    ov_insert_light_source_ex(&doc->lights, ov_create_light(&d, doc->sunsky), doc);
    ++doc->light_count;
  }
  ~OvBenchLitView() {
    DeleteCriticalSection(&view->row_lock);
    ov_free_raytrace_buffer(view);
    ov_close_document(doc);
    free_material(grey.material);
  }

  // Traces the view on `workers` workers and waits for the end; false when the trace did not start.
  bool render(int workers) {
    ov_set_max_raytrace_threads(workers);
    _OV3_RAYTRACE_ARGS args;
    std::memset(&args, 0, sizeof args);
    args.kind = 1;
    args.document = doc;
    args.view = view;
    if (ov_raytrace(&args) != 1) return false;
    HANDLE thread = reinterpret_cast<HANDLE>(__atomic_load_n(&doc->raytrace_thread, __ATOMIC_ACQUIRE));
    if (thread) WaitForSingleObject(thread, INFINITE);
    return true;
  }
};
