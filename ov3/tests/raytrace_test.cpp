// The full ray trace: thread settings, the progress a host sees pass by pass, regions, pausing, the
// completion command and images that do not depend on the number of workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "ov3/camera.h"
#include "ov3/document.h"
#include "ov3/image_buffer.h"
#include "ov3/light.h"
#include "ov3/material.h"
#include "ov3/memory.h"
#include "ov3/mesh.h"
#include "ov3/prim.h"
#include "ov3/raytrace.h"
#include "ov3/strings.h"
#include "ov3/voxel_grid.h"
#include "lit_scene.h"
#include "mesh_support.h"
#include "ov_test_env.h"

namespace {

// ---- A recording host -------------------------------------------------------------------------------
struct Report {
  int stage;
  float fraction;
  int pass;
};

struct Recorder {
  std::mutex lock;
  std::vector<Report> reports;
  std::vector<std::u16string> messages;
  _OV3_DOCUMENT* pause_in_pass = nullptr;  // pause at the first progress report of pass 2
};
Recorder* g_recorder = nullptr;

int record_progress(int kind, _OV3_DOCUMENT* doc, _OV3_RENDER_VIEW*, int stage, float fraction, int) {
  std::lock_guard<std::mutex> guard(g_recorder->lock);
  EXPECT_EQ(kind, 1);
  g_recorder->reports.push_back({stage, fraction, doc->pass});
  if (g_recorder->pause_in_pass == doc && stage == OV3_STAGE_PROGRESS && doc->pass == 2) doc->raytrace_pause = 1;
  return 1;
}

int record_status(const WCHAR* text) {
  std::lock_guard<std::mutex> guard(g_recorder->lock);
  g_recorder->messages.emplace_back(text);
  return 1;
}

// Messages 5081..5086 read "m5081" .. "m5086", so that the test can tell them apart.
void load_messages() {
  std::filesystem::path host = std::filesystem::path(ov_test_sandbox()) / "drives" / "C" / "rt.uni";
  std::filesystem::create_directories(host.parent_path());
  std::ofstream out(host, std::ios::binary);
  std::u16string text = u"\uFEFF";
  for (int n = 5081; n <= 5086; ++n) text += u"[0" + utf8_to_utf16(std::to_string(n)) + u"]m" + utf8_to_utf16(std::to_string(n)) + u"\r\n";
  for (char16_t c : text) {
    out.put(static_cast<char>(c & 0xff));
    out.put(static_cast<char>(c >> 8));
  }
  out.close();
  ov_set_main_string_table(ov_create_string_table(u"C:\\rt.uni", 6000, 1));
}

struct HostScope {
  Recorder recorder;
  const int switched = ov_hostfuncs_on;
  HostScope() {
    g_recorder = &recorder;
    ov_host.host_progress = reinterpret_cast<decltype(ov_host.host_progress)>(record_progress);
    ov_host.host_status_message = record_status;
    ov_hostfuncs_on = 1;
    load_messages();
  }
  ~HostScope() {
    ov_host.host_progress = nullptr;
    ov_host.host_status_message = nullptr;
    ov_hostfuncs_on = switched;
    g_recorder = nullptr;
  }
};

// ---- A small scene -------------------------------------------------------------------------------------
// Mesh faces whose hits take a colour from a checkerboard of the hit point, so that images have edges
// whatever shading the core adds.
_OV3_PRIM_VFT g_checker_vft;
const _OV3_PRIM_VFT* g_face_vft = nullptr;

int checker_intersect(_OV3_RAY* ray, _OV3_PRIM* prim, double tmin, double tmax) {
  if (!g_face_vft->intersect(ray, prim, tmin, tmax)) return 0;
  const int cell = static_cast<int>(std::floor(ray->hit_point[0]) + std::floor(ray->hit_point[2])) & 1;
  for (int i = 0; i < 3; ++i) ray->color[i] = cell ? 0.8 : 0.1 * (i + 1);
  return 1;
}

struct Scene : ov_test::TraceScene {
  using TraceScene::TraceScene;

  // A wall across the view at y = 10 with a smaller panel in front of it.
  void add_walls() {
    add_mesh({-30, 10, -30, 30, 10, -30, 30, 10, 30, -30, 10, -30, 30, 10, 30, -30, 10, 30,
              -2.3, 6, -1.7, 1.9, 6, -1.2, 0.4, 6, 2.6});
    for (_OV3_PRIM* p = doc->group_a.prims; p; p = p->next) {
      if (!g_face_vft) {
        g_face_vft = p->vft;
        g_checker_vft = *p->vft;
        g_checker_vft.intersect = checker_intersect;
      }
      p->vft = &g_checker_vft;
    }
    ASSERT_EQ(1, ov_build_voxel_grid(doc));
  }
};

bool completion_posted(HWND window) {
  MSG m;
  while (PeekMessageW(&m, window, WM_COMMAND, WM_COMMAND, PM_REMOVE))
    if (m.wParam == OV3_RT_DONE_COMMAND) return true;
  return false;
}

std::vector<int> stages(const Recorder& r) {
  std::vector<int> out;
  for (const Report& p : r.reports)
    if (out.empty() || p.stage != OV3_STAGE_PROGRESS || out.back() != OV3_STAGE_PROGRESS) out.push_back(p.stage);
  return out;
}

using ov_test::LitScene;

}  // namespace

TEST(Raytrace, ThreadSettings) {
  struct Case {
    int n;
    int result;
  } cases[] = {{3, 3}, {0, 3}, {-5, 3}, {12, 8}, {1, 1}, {-1, 8}, {8, 8}};
  for (const Case& k : cases) EXPECT_EQ(k.result, ov_set_max_raytrace_threads(k.n)) << k.n;
  EXPECT_EQ(1, ov_rt_skip_preprocess(1));
  EXPECT_EQ(0, ov_rt_skip_preprocess(0));
}

// Stages and fractions a host sees: the passes share the bar by the quality's sample factor.
TEST(Raytrace, ProgressFollowsThePassesForEachQuality) {
  struct Case {
    int quality;
    int flags;
    double pass1_end, pass2_end;  // the fractions at which pass 2 and the last pass begin
    std::vector<int> stages;
  } cases[] = {
      {1, 0, 0.0625, 0.25, {3, 10, 1, 20, 1, 30, 1, 2}},
      {3, 0, 0.015625, 0.0625, {3, 10, 1, 20, 1, 30, 1, 2}},
      {5, 0, 0.0625 / 16, 0.25 / 16, {3, 10, 1, 20, 1, 30, 1, 2}},
      {1, OV3_RT_TWO_PASS, 0.25, 1.0, {3, 10, 1, 20, 1, 2}},
  };
  ov_set_max_raytrace_threads(1);  // one band a sweep: a report for every 64 rows
  for (const Case& k : cases) {
    SCOPED_TRACE(k.quality);
    HostScope host;
    Scene s(24, 200);
    s.doc->quality = k.quality;
    s.doc->raytrace_flags = k.flags;
    HWND window = CreateWindowExW(0, u"Static", u"", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    s.doc->progress.dialog = window;
    ASSERT_EQ(1, s.render());

    EXPECT_EQ(k.stages, stages(host.recorder));
    const double starts[4] = {0.0, 0.0, k.pass1_end, k.pass2_end};
    const double ends[4] = {0.0, k.pass1_end, k.pass2_end, 1.0};
    int reports[4] = {0, 0, 0, 0};
    for (const Report& r : host.recorder.reports) {
      if (r.stage != OV3_STAGE_PROGRESS) continue;
      ASSERT_GE(r.pass, 1);
      ASSERT_LE(r.pass, 3);
      // The last pass starts half a row in.
      if (!reports[r.pass]++) EXPECT_NEAR(r.fraction, starts[r.pass], r.pass == 3 ? 3e-3 : 1e-6) << "pass " << r.pass;
      EXPECT_GE(r.fraction, starts[r.pass] - 1e-6);
      EXPECT_LT(r.fraction, ends[r.pass]) << "pass " << r.pass;
    }
    EXPECT_GE(reports[1], 4);  // 204 traced rows in bands of 64
    EXPECT_EQ(host.recorder.reports.back().fraction, 1.0f);
    EXPECT_EQ(1.0, s.args.progress.fraction);
    EXPECT_EQ(std::u16string(u"100%"), std::u16string(s.args.progress.text));
    ASSERT_GE(host.recorder.messages.size(), 2u);
    EXPECT_EQ(u"m5085", host.recorder.messages.front());
    EXPECT_EQ(u"m5086", host.recorder.messages.back());
    EXPECT_TRUE(completion_posted(window));
    EXPECT_EQ(0, s.doc->raytrace_thread);
    EXPECT_EQ(OV3_RT_STATUS_PREPASS | OV3_RT_STATUS_FINISHED, s.doc->raytrace_status & 0x3);
    DestroyWindow(window);
  }
}

TEST(Raytrace, CalibrationFrameStopsAfterThePrePass) {
  HostScope host;
  Scene s(24, 40);
  ov_set_calibration_frame(1);
  ASSERT_EQ(1, s.render());
  EXPECT_EQ((std::vector<int>{OV3_STAGE_PREPASS_DONE, OV3_STAGE_FINISHED}), stages(host.recorder));
  EXPECT_EQ(0, s.doc->pass);
}

TEST(Raytrace, PauseInTheSecondPassEndsWithoutCompletion) {
  HostScope host;
  Scene s(24, 200);
  host.recorder.pause_in_pass = s.doc;
  HWND window = CreateWindowExW(0, u"Static", u"", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  s.doc->progress.dialog = window;
  ASSERT_EQ(1, s.render());
  ASSERT_FALSE(host.recorder.reports.empty());
  EXPECT_EQ(OV3_STAGE_PAUSED, host.recorder.reports.back().stage);
  EXPECT_EQ(2, host.recorder.reports.back().pass);
  for (const Report& r : host.recorder.reports) EXPECT_NE(OV3_STAGE_FINISHED, r.stage);
  EXPECT_EQ(u"m5082", host.recorder.messages.back());
  EXPECT_FALSE(completion_posted(window));
  EXPECT_EQ(0, s.doc->raytrace_status & OV3_RT_STATUS_FINISHED);
  EXPECT_EQ(nullptr, s.doc->workers);
  DestroyWindow(window);
}

// The region is cut to the pass grids, and nothing outside it is traced by the passes.
TEST(Raytrace, RegionOfTheTracedArea) {
  Scene s(640, 480);
  s.add_walls();
  s.doc->raytrace_flags = 0x10000;  // distance plane
  s.args.flags = OV3_RT_REGION;
  s.args.region[0] = s.args.region[1] = 0.1;
  s.args.region[2] = s.args.region[3] = 0.9;
  ASSERT_EQ(1, s.render());
  EXPECT_EQ(64, s.doc->region[0]);
  EXPECT_EQ(48, s.doc->region[1]);
  EXPECT_EQ(576, s.doc->region[2]);
  EXPECT_EQ(432, s.doc->region[3]);
  EXPECT_TRUE(s.doc->raytrace_status & OV3_RT_STATUS_REGION);
  EXPECT_EQ(512 * 384, s.view->ray_stats[0]);

  _OV3_IMAGE_BUFFER* image = s.view->image;
  ASSERT_NE(nullptr, image->distances);
  auto distance = [&](int x, int y) { return image->distances[y * image->plane_row_length + x]; };
  struct Case {
    int x, y;
    bool traced;
  } cases[] = {{100, 101, true}, {64, 101, true},   {575, 101, true}, {63, 101, false}, {576, 101, false},
               {100, 48, true},  {100, 431, true},  {101, 47, false}, {101, 433, false}, {600, 300, false}};
  for (const Case& k : cases) {
    if (k.traced)
      EXPECT_GT(distance(k.x, k.y), 0.0f) << k.x << "," << k.y;
    else
      EXPECT_EQ(distance(k.x, k.y), 0.0f) << k.x << "," << k.y;
  }
  EXPECT_EQ(OV3_PASS_FULL, *ov_image_buffer_signature(image, 48));
  EXPECT_EQ(255, *ov_image_buffer_signature(image, 47));  // the pre-pass alone
}

// Bands fall differently on one worker than on eight; the image must not notice.
TEST(Raytrace, OneWorkerAndEightWorkersGiveTheSameImage) {
  std::vector<BYTE> pixels[2];
  std::vector<float> distances[2];
  const int threads[2] = {1, 8};
  for (int run = 0; run < 2; ++run) {
    Scene s(160, 120);
    s.add_walls();
    s.doc->quality = 3;
    s.doc->sensitivity = 0.9;
    s.doc->jitter = 0.5;
    s.doc->raytrace_flags = 0x10000 | 0x8000;  // distance and material planes
    ov_set_max_raytrace_threads(threads[run]);
    ASSERT_EQ(1, s.render());
    EXPECT_LE(s.doc->worker_count, threads[run]);
    const _OV3_IMAGE_BUFFER* image = s.view->image;
    pixels[run].assign(image->pixels, image->pixels + image->data_size);
    const size_t plane = static_cast<size_t>(image->plane_row_length) * (image->height + 4);
    distances[run].assign(image->distances, image->distances + plane);
  }
  int walls = 0, panel = 0;
  for (float d : distances[0]) walls += d > 9.9f, panel += d > 0.0f && d < 6.5f;
  EXPECT_GT(walls, 1000);
  EXPECT_GT(panel, 100);
  EXPECT_TRUE(pixels[0] == pixels[1]);
  EXPECT_TRUE(distances[0] == distances[1]);
}

TEST(Raytrace, PauseWaitsForTheTraceToEnd) {
  HostScope host;
  Scene s(24, 200);
  ASSERT_EQ(1, ov_raytrace(&s.args));
  EXPECT_EQ(1, ov_pause_raytracing(s.doc, nullptr));
  // Whether the pause caught the trace or found it finished, it returns after the end.
  EXPECT_EQ(0, __atomic_load_n(&s.doc->raytrace_thread, __ATOMIC_ACQUIRE));
  EXPECT_EQ(0, s.doc->raytrace_pause);
  EXPECT_EQ(nullptr, s.doc->workers);
  std::lock_guard<std::mutex> guard(host.recorder.lock);
  EXPECT_EQ(u"m5082", host.recorder.messages.back());
  EXPECT_NE(std::find(host.recorder.messages.begin(), host.recorder.messages.end(), u"m5081"),
            host.recorder.messages.end());
}

// The ambient: lights spread over the scene's area, scaled by the document's factor.
TEST(Raytrace, AmbientOfTheLights) {
  struct Light {
    int type;
    float flux;
    float intensity;  // grey colour intensity
    float color_flux;
  };
  struct Case {
    std::vector<Light> lights;
    int daylight;
    double area;
    float ambient;
  } cases[] = {
      {{{1, 1000.0f, 2.0f, 0.0f}}, 0, 100.0, 2.5f},               // 1000 / 100 x 0.5^2
      {{{4, 0.0f, 0.0f, 500.0f}}, 0, 100.0, 0.125f},              // parallel: a tenth of its flux
      {{{8, 1000.0f, 1.0f, 1000.0f}}, 0, 100.0, 0.0f},            // sky patches add nothing
      {{{1, 1000.0f, 0.0f, 0.0f}}, 0, 100.0, 0.0f},               // no colour, no light
      {{{1, 1000.0f, 2.0f, 0.0f}, {4, 0.0f, 0.0f, 500.0f}}, 0, 100.0, 2.625f},
      {{{1, 1000.0f, 2.0f, 0.0f}}, 1, 100.0, 3.0f},               // daylight: x 0.5 x 0.6
      {{{1, 1000.0f, 2.0f, 0.0f}}, 4, 100.0, 3.0f},
      {{{1, 1000.0f, 2.0f, 0.0f}}, 2, 100.0, 2.5f},
      {{{1, 1000.0f, 2.0f, 0.0f}}, 0, 0.0, 0.0f},                 // no area
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.lights.size() << " " << k.daylight << " " << k.ambient);
    Scene s(8, 8);
    s.doc->total_area = k.area;
    s.doc->raytrace_ambient = 0.5;
    s.doc->daylight = k.daylight;
    for (const Light& l : k.lights) {
      auto* light = static_cast<_OV3_LIGHT*>(ov_calloc(1, sizeof(_OV3_LIGHT)));
      light->Type = l.type;
      light->Flux = l.flux;
      for (int i = 0; i < 3; ++i) light->ColorIntensity[i] = l.intensity, light->ColorFlux[i] = l.color_flux;
      light->Next = s.doc->lights;  // linked as they are: insertion would recompute a parallel light's flux
      s.doc->lights = light;
    }
    float out[3] = {-1.0f, -1.0f, -1.0f};
    EXPECT_EQ(1, ov_compute_raytrace_ambient(s.doc, out));
    float kept[3];
    ov_get_raytrace_ambient(kept);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(out[i], k.ambient, 1e-5);
      EXPECT_EQ(out[i], kept[i]);
    }
  }

  // A scene of white surfaces reflects 0.7 on average at most: the ambient grows by 1 / (1 - 0.7).
  Scene s(8, 8);
  const float white_rgb[3] = {1.0f, 1.0f, 1.0f};
  _OV3_MATERIAL_REF white{};
  white.material = ov_build_matte_material(white_rgb);
  s.add_mesh({0, 0, 0, 1, 0, 0, 1, 1, 0}, &white);
  s.doc->total_area = 100.0;
  s.doc->raytrace_ambient = 0.5;
  auto* light = static_cast<_OV3_LIGHT*>(ov_calloc(1, sizeof(_OV3_LIGHT)));
  light->Type = 1;
  light->Flux = 1000.0f;
  for (float& c : light->ColorIntensity) c = 2.0f;
  s.doc->lights = light;
  float out[3];
  ov_compute_raytrace_ambient(s.doc, out);
  for (float c : out) EXPECT_NEAR(c, 2.5f / 0.3f, 1e-4);
  free_material(white.material);
}

// A host that builds its meshes and leaves the document's total area at 0 still gets its ambient:
// the core sums the areas the meshes added to their groups (a 10 x 10 floor and a 2 x 2 roof,
// 104 in all, white at 0.7 on average).
TEST(Raytrace, AmbientOfAHostThatLeavesTheTotalAreaAtZero) {
  Scene s(8, 8);
  const float white_rgb[3] = {1.0f, 1.0f, 1.0f};
  _OV3_MATERIAL_REF white{};
  white.material = ov_build_matte_material(white_rgb);
  s.add_mesh({0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 0, 0, 10, 10, 0, 0, 10, 0}, &white);
  s.add_mesh({4, 4, 1, 6, 4, 1, 6, 6, 1, 4, 4, 1, 6, 6, 1, 4, 6, 1}, &white);
  ASSERT_NEAR(s.doc->area_a + s.doc->area_b, 104.0, 1e-9);
  ASSERT_EQ(s.doc->total_area, 0.0);
  s.doc->raytrace_ambient = 0.5;
  auto* light = static_cast<_OV3_LIGHT*>(ov_calloc(1, sizeof(_OV3_LIGHT)));
  light->Type = 1;
  light->Flux = 1040.0f;
  for (float& c : light->ColorIntensity) c = 2.0f;
  s.doc->lights = light;
  float out[3];
  ov_compute_raytrace_ambient(s.doc, out);
  for (float c : out) EXPECT_NEAR(c, 1040.0f / 104.0f * 0.25f / 0.3f, 1e-4);
  free_material(white.material);
}

// The lit top of the sphere (row 49 of 72, 1.4 above its centre) is far brighter than the floor in
// its shadow (row 13: the floor 8.2 ahead, inside the shadow's 2.07 radius, beside the sphere's
// outline), and one worker and eight give the same bytes.
TEST(Raytrace, ASphereOnAFloorUnderOneLightIsLitAndShadowed) {
  std::vector<BYTE> pixels[2];
  const int threads[2] = {1, 8};
  for (int run = 0; run < 2; ++run) {
    LitScene s;
    ov_set_max_raytrace_threads(threads[run]);
    ASSERT_EQ(1, s.render());
    const float top = s.luminance(48, 49), shadow = s.luminance(48, 13), lit_floor = s.luminance(10, 13);
    EXPECT_GT(top, 0.0f);
    EXPECT_GT(top, 4.0f * shadow);
    EXPECT_GT(lit_floor, 2.0f * shadow);
    const _OV3_IMAGE_BUFFER* image = s.view->image;
    pixels[run].assign(image->pixels, image->pixels + image->data_size);
  }
  EXPECT_TRUE(pixels[0] == pixels[1]);
  ov_set_max_raytrace_threads(8);
}
