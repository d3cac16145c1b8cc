// The screen frustum: clipping, which buckets a box enters, when a view's frustum is rebuilt, and that
// camera rays through it give the very images the voxel grid gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench_scene.h"
#include "core/core_state.h"
#include "lit_scene.h"
#include "mesh_support.h"
#include "ov3/camera.h"
#include "ov3/document.h"
#include "ov3/image_buffer.h"
#include "ov3/light.h"
#include "ov3/material.h"
#include "ov3/raytrace.h"
#include "ov3/render_view.h"
#include "ov3/screen_frustum.h"
#include "ov3/voxel_grid.h"

namespace {

TEST(ScreenFrustum, ClippingATriangleLeavesATriangleAQuadrilateralOrNothing) {
  // Keeps x <= 1.
  _OV3_CLIP_PLANE plane{{1, 0, 0}, {1, 0, 0}, 1.0};
  _OV3_CLIP_PLANES planes{1, &plane};
  struct Case {
    double xs[3];
    int count;
  } cases[] = {{{0, 2, 3}, 3}, {{0, 0.5, 3}, 4}, {{2, 3, 4}, 0}, {{0, 0.5, 0.8}, 3}};
  for (const Case& c : cases) {
    double v[8 * 3] = {c.xs[0], 0, 0, c.xs[1], 1, 0, c.xs[2], 0, 1};
    double scratch[8 * 3];
    double* out = nullptr;
    const int n = ov_sh_clip_arbitrary(&planes, 3, v, scratch, &out);
    EXPECT_EQ(c.count, n) << c.xs[0] << " " << c.xs[1] << " " << c.xs[2];
    for (int k = 0; k < n; ++k) EXPECT_LE(out[3 * k], 1.0 + 1e-12);
  }
}

// A document with a perspective view looking along +y from the origin.
struct View {
  _OV3_DOCUMENT* doc = ov_open_document();
  _OV3_RENDER_VIEW* view = &doc->views[0];
  View(int width = 64, int height = 64) {
    ov_test::front_view(doc, width, height);
  }
  ~View() {
    DeleteCriticalSection(&view->row_lock);
    ov_free_raytrace_buffer(view);
    ov_close_document(doc);
  }
  _OV3_SCREEN_FRUSTUM* frustum() {
    EXPECT_EQ(1, ov_build_screen_frustum(doc, view));
    return view->frustum;
  }
  int buckets_holding(_OV3_PRIM* prim, float* depth = nullptr) {
    int n = 0;
    for (int b = 0; b < OV3_FRUSTUM_BUCKETS; ++b)
      for (_OV3_FRUSTUM_ENTRY* e = view->frustum->heads[b]; e; e = e->next)
        if (e->prim == prim) {
          ++n;
          if (depth) *depth = e->depth;
        }
    return n;
  }
};

TEST(ScreenFrustum, BoxesEnterTheBucketsTheirProjectionCovers) {
  View v;
  _OV3_SCREEN_FRUSTUM* f = v.frustum();
  ASSERT_NE(nullptr, f);
  _OV3_PRIM right{}, whole{}, around{}, behind{}, small{};
  // The screen spans about +-5.1 across at 10 ahead (35 mm lens).
  const double right_box[6] = {20, 9, -1, 22, 11, 1};
  const double whole_box[6] = {-100, 5, -100, 100, 6, 100};
  const double around_box[6] = {-1, -1, -1, 1, 3, 1};
  const double behind_box[6] = {-1, -5, -1, 1, -3, 1};
  const double small_box[6] = {-0.1, 10, -0.1, 0.1, 10.2, 0.1};
  EXPECT_EQ(1, ov_frustum_insert_box(f, &right, right_box));
  EXPECT_EQ(1, ov_frustum_insert_box(f, &whole, whole_box));
  EXPECT_EQ(1, ov_frustum_insert_box(f, &around, around_box));
  EXPECT_EQ(1, ov_frustum_insert_box(f, &behind, behind_box));
  EXPECT_EQ(1, ov_frustum_insert_box(f, &small, small_box));
  EXPECT_EQ(0, v.buckets_holding(&right));
  EXPECT_EQ(0, v.buckets_holding(&behind));
  float depth = -1;
  EXPECT_EQ(1024, v.buckets_holding(&whole, &depth));
  EXPECT_LE(depth, 5.0f);
  EXPECT_GT(depth, 4.99f);
  // Holding the eye: entered by its faces, over the whole screen, nearest depth 0.
  EXPECT_EQ(1024, v.buckets_holding(&around, &depth));
  EXPECT_EQ(0.0f, depth);
  // A small box straight ahead lies in the four middle buckets.
  EXPECT_EQ(4, v.buckets_holding(&small, &depth));
  EXPECT_LE(depth, 10.0f);
  // Polygons (radiosity faces) enter by their own corners; one reaching behind the eye is clipped first.
  _OV3_PRIM small_tri{}, across{}, off{};
  const double tri[9] = {-0.1, 10, -0.1, 0.1, 10, -0.1, 0.0, 10, 0.1};
  const double floor_tri[9] = {-50, -10, -2, 50, -10, -2, 0, 60, -2};
  const double right_tri[9] = {30, 10, 0, 31, 10, 0, 30, 10, 1};
  EXPECT_EQ(1, ov_frustum_insert_polygon(f, &small_tri, 3, tri));
  EXPECT_EQ(1, ov_frustum_insert_polygon(f, &across, 3, floor_tri));
  EXPECT_EQ(1, ov_frustum_insert_polygon(f, &off, 3, right_tri));
  EXPECT_EQ(4, v.buckets_holding(&small_tri));
  EXPECT_EQ(0, v.buckets_holding(&off));
  // The floor 2 below the eye fills the screen from its bottom edge up to its far edge at 60 ahead,
  // 2 / 60 x 10 / 10.29 of the screen below the middle: bucket rows 0 to 14.
  EXPECT_EQ(15 * 32, v.buckets_holding(&across, &depth));
  EXPECT_GE(depth, 0.0f);
  EXPECT_GT(ov_get_screen_frustum_allocation(v.view), 0);
  EXPECT_EQ(1, ov_free_screen_frustum(v.view));
  EXPECT_EQ(0, v.buckets_holding(&whole));
}

TEST(ScreenFrustum, TheSameCameraKeepsItsFrustumAndAnyChangeRebuildsIt) {
  View v;
  ov_test_add_triangles(v.doc, {-1, 10, -1, 1, 10, -1, 0, 10, 1});
  ASSERT_EQ(1, ov_build_voxel_grid(v.doc));
  _OV3_SCREEN_FRUSTUM* f = v.frustum();
  ASSERT_NE(nullptr, f);
  const int entries = f->counts[16 * 32 + 16];
  EXPECT_GT(entries, 0);
  auto marked_kept = [&](auto change) {
    f->counts[0] = -7;  // a rebuild zeroes every count
    change();
    EXPECT_EQ(1, ov_build_screen_frustum(v.doc, v.view));
    return f->counts[0] == -7;
  };
  EXPECT_TRUE(marked_kept([] {}));
  EXPECT_FALSE(marked_kept([&] { v.view->eye[0] = std::nextafter(0.0, 1.0); }));
  EXPECT_TRUE(marked_kept([] {}));
  EXPECT_FALSE(marked_kept([&] { v.view->width = 65; }));
  EXPECT_FALSE(marked_kept([&] { ov_invalidate_screen_frustum(v.doc); }));
  EXPECT_FALSE(marked_kept([&] { ASSERT_EQ(1, ov_build_voxel_grid(v.doc)); }));
  EXPECT_EQ(entries, f->counts[16 * 32 + 16]);

  // Switched off, the build has nothing to do.
  ov_use_screen_buffer(0);
  f->counts[0] = -7;
  v.view->eye[0] = 0.5;
  EXPECT_EQ(1, ov_build_screen_frustum(v.doc, v.view));
  EXPECT_EQ(-7, f->counts[0]);
  ov_use_screen_buffer(1);
}

// The host sees stages 200 (a list begins), 201 (every 32 primitives) and 202 (done); a 0 at 201 stops
// the build, and camera rays then keep to the grid.
std::vector<int> g_stages;
int g_stop_at = 0;
int record_stage(int kind, _OV3_DOCUMENT*, _OV3_RENDER_VIEW*, int stage, float, int) {
  EXPECT_EQ(0, kind);
  g_stages.push_back(stage);
  return stage == g_stop_at ? 0 : 1;
}

TEST(ScreenFrustum, TheHostFollowsTheBuildAndMayStopIt) {
  View v;
  std::vector<double> triangles;
  for (int i = 0; i < 40; ++i) triangles.insert(triangles.end(), {i * 0.1 - 2, 10, -1, i * 0.1 - 1.9, 10, -1, i * 0.1 - 2, 10, 1});
  ov_test_add_triangles(v.doc, triangles);
  ASSERT_EQ(1, ov_build_voxel_grid(v.doc));
  ov_host.host_progress = reinterpret_cast<decltype(ov_host.host_progress)>(record_stage);
  ov_hostfuncs_on = 1;
  g_stages.clear();
  g_stop_at = 0;
  EXPECT_EQ(1, ov_build_screen_frustum(v.doc, v.view));
  EXPECT_EQ((std::vector<int>{200, 201, 201, 202}), g_stages);  // the empty second list is only sorted
  ASSERT_TRUE(v.view->frustum && v.view->frustum->built);
  g_stages.clear();
  g_stop_at = 201;
  ov_invalidate_screen_frustum(v.doc);
  EXPECT_EQ(0, ov_build_screen_frustum(v.doc, v.view));
  EXPECT_EQ(0, v.view->frustum->built);
  EXPECT_EQ(0, is_preprocessing());
  ov_host.host_progress = nullptr;
}

// ---- Same images with and without the frustum ----------------------------------------------------------

struct Render {
  std::vector<BYTE> pixels;
  std::vector<float> depth;
};

Render render(View& v, bool frustum, int workers) {
  ov_use_screen_buffer(frustum ? 1 : 0);
  ov_set_max_raytrace_threads(workers);
  ov_init_projection(v.view);
  EXPECT_EQ(1, ov_build_screen_frustum(v.doc, v.view));
  Render r;
  r.depth.assign(static_cast<size_t>(v.view->width) * v.view->height, -1.0f);
  const int size[2] = {v.view->width, v.view->height};
  ov_init_ray_z_buffer(1, r.depth.data(), size);
  _OV3_RAYTRACE_ARGS args;
  std::memset(&args, 0, sizeof args);
  args.kind = 1;
  args.document = v.doc;
  args.view = v.view;
  EXPECT_EQ(1, ov_raytrace(&args));
  HANDLE thread = reinterpret_cast<HANDLE>(__atomic_load_n(&v.doc->raytrace_thread, __ATOMIC_ACQUIRE));
  if (thread) WaitForSingleObject(thread, INFINITE);
  ov_init_ray_z_buffer(0, nullptr, nullptr);
  const _OV3_IMAGE_BUFFER* image = v.view->image;
  r.pixels.assign(image->pixels, image->pixels + image->data_size);
  ov_use_screen_buffer(1);
  return r;
}

// The depth image is compared on one worker: with several, the samples that share a pixel's slot
// reach it in whatever order the bands finish.
void expect_same_images(View& v) {
  const Render reference = render(v, false, 1);
  const Render fast = render(v, true, 1);
  ASSERT_NE(nullptr, v.view->frustum);
  EXPECT_TRUE(fast.pixels == reference.pixels);
  EXPECT_TRUE(fast.depth == reference.depth);
  int hits = 0;
  for (float d : fast.depth) hits += d > 0.0f;
  EXPECT_GT(hits, 0);
  EXPECT_TRUE(render(v, true, 8).pixels == reference.pixels);
  EXPECT_TRUE(render(v, false, 8).pixels == reference.pixels);
  ov_set_max_raytrace_threads(8);
}

TEST(ScreenFrustum, CameraRaysThroughItGiveTheGridsImage) {
  // A lit sphere over a floor, with the camera inside the floor's box.
  View v;
  _OV3_MATERIAL_REF white{};
  const float rgb[3] = {0.8f, 0.8f, 0.8f};
  white.material = ov_build_matte_material(rgb);
  ov_test_add_triangles(v.doc, {-20, -5, -2, 20, -5, -2, 20, 30, -2, -20, -5, -2, 20, 30, -2, -20, 30, -2}, &white);
  ov_test_add_triangles(v.doc, ov_test_sphere_triangles(12, 24), &white);
  ASSERT_GE(ov_test_add_point_light(v.doc, 0.0, 10.0, 6.0, 40.0f), 0);
  ASSERT_EQ(1, ov_build_voxel_grid(v.doc));
  v.doc->quality = 3;
  v.doc->sensitivity = 0.9;
  v.doc->jitter = 0.5;
  expect_same_images(v);
  free_material(white.material);
}

TEST(ScreenFrustum, AHundredThousandTrianglesGiveTheGridsImage) {
  View v;
  ov_bench_terrain_scene(v.doc, 200, 100.0, 20000, 10.0, 1.5);
  ASSERT_EQ(1, ov_build_voxel_grid(v.doc));
  ov_bench_look(v.view);
  v.doc->quality = 1;
  expect_same_images(v);
}

}  // namespace
