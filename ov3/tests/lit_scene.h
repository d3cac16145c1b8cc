#pragma once
// Documents for tests that ray trace: one view looking along +y from the origin, and a lit scene of a
// sphere on a floor under one light, rendered through the core's own materials, lights and shading.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ov3/camera.h"
#include "ov3/document.h"
#include "ov3/image_buffer.h"
#include "ov3/light.h"
#include "ov3/material.h"
#include "ov3/mesh.h"
#include "ov3/raytrace.h"
#include "ov3/voxel_grid.h"
#include "mesh_support.h"
#include "front_view.h"

namespace ov_test {

// An empty model box, and the first view looking along +y from the origin toward (0, 10, 0) through a
// 35 mm lens at the size given (its row lock made ready).
inline void front_view(_OV3_DOCUMENT* doc, int width, int height) {
  _OV3_RENDER_VIEW* view = &doc->views[0];
  for (int a = 0; a < 3; ++a) doc->box[a] = 1e12, doc->box[a + 3] = -1e15;
  view->projection = 2;
  ov_test_look_along_y(view);
  view->near_clip = -1.0;
  view->width = width;
  view->height = height;
  InitializeCriticalSection(&view->row_lock);
}

struct TraceScene {
  _OV3_DOCUMENT* doc = ov_open_document();
  _OV3_RENDER_VIEW* view = &doc->views[0];
  _OV3_RAYTRACE_ARGS args;

  TraceScene(int width, int height) {
    front_view(doc, width, height);
    ov_init_projection(view);
    doc->quality = 1;
    doc->sensitivity = 0.0;
    std::memset(&args, 0, sizeof args);
    args.kind = 1;
    args.document = doc;
    args.view = view;
  }
  ~TraceScene() { ov_close_document(doc); }

  void add_mesh(const std::vector<double>& triangles, _OV3_MATERIAL_REF* material = nullptr) {
    ASSERT_EQ(1, ov_test_add_triangles(doc, triangles, material));
  }

  // Starts the trace and waits until its main thread has ended.
  int render() {
    const int started = ov_raytrace(&args);
    if (started != 1) return started;
    HANDLE thread = reinterpret_cast<HANDLE>(__atomic_load_n(&doc->raytrace_thread, __ATOMIC_ACQUIRE));
    if (thread) WaitForSingleObject(thread, INFINITE);
    return started;
  }
};


// A white sphere over a white floor under one point light straight above it, through the core's own
// materials, lights and shading.
struct LitScene : TraceScene {
  _OV3_MATERIAL_REF white{};

  // The light's intensity may be raised for pictures whose light must go beyond 1.
  explicit LitScene(float intensity = 40.0f) : TraceScene(96, 72) {
    const float rgb[3] = {0.8f, 0.8f, 0.8f};
    white.material = ov_build_matte_material(rgb);
    // The floor at z = -2 and a sphere of radius 1.5 at (0, 10, 0).
    add_mesh({-20, 0, -2, 20, 0, -2, 20, 30, -2, -20, 0, -2, 20, 30, -2, -20, 30, -2}, &white);
    add_mesh(ov_test_sphere_triangles(16, 32), &white);
    EXPECT_GE(ov_test_add_point_light(doc, 0.0, 10.0, 6.0, intensity), 0);
    EXPECT_EQ(1, ov_build_voxel_grid(doc));
    doc->quality = 3;
    doc->sensitivity = 0.9;
    doc->jitter = 0.5;
  }
  ~LitScene() { free_material(white.material); }


  float luminance(int x, int y) {
    _OV3_PIXEL_COMPONENTS c{};
    ov_unpack_internal_pixel(view->image, ov_image_buffer_pixel(view->image, x, y), &c, 0);
    return 0.3f * c.surface[0] + 0.6f * c.surface[1] + 0.1f * c.surface[2];
  }
};

}  // namespace ov_test
