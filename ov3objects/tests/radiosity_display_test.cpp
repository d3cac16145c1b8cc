// The radiosity display: the legend bitmap of the false-colour scale for a window's width, the
// false-colour calibration of a solution's vertex colours and the read-back of a displayed colour.
#include "ov3/colour.h"
#include "ov3/document.h"
#include "ov3/material.h"
#include "ov3/radiosity.h"
#include "ov3/rad_vertex_lock.h"
#include "ov3/radiosity_mesh.h"
#include "ov3/tone.h"
#include "ov3objects/document.h"
#include "ov3objects/radiosity_display.h"
#include "ov3objects/toolkit.h"
#include "ov3objects/view.h"

#include <gtest/gtest.h>
#include <win32/gdi.h>
#include <win32/user.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Draws nothing; answers the read-back with a colour the test chooses.
struct TestDisplay : COv3RadiosityDisplay {
  float pixel[3] = {0.0f, 0.0f, 0.0f};
  int DisplayTriangle(double[3][3], float[3][3]) override { return 1; }
  int EndDisplay() override { return 1; }
  int ReadPixel(int, int, float rgb[3]) override {
    for (int c = 0; c < 3; ++c) rgb[c] = pixel[c];
    return 1;
  }
};

HWND window_of_width(int w) {
  return CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, w, 120, nullptr, nullptr, nullptr, nullptr);
}

float hue_at(HDC dc, int x, int y) {
  const COLORREF c = GetPixel(dc, x, y);
  const float rgb[3] = {GetRValue(c) / 255.0f, GetGValue(c) / 255.0f, GetBValue(c) / 255.0f};
  float hsv[3];
  RGBtoHSV(rgb, hsv);
  return hsv[0];
}

TEST(RadiosityDisplay, LegendOfAWindowsWidth) {
  TestDisplay d;
  int w = -1, h = -1;
  EXPECT_EQ(nullptr, d.DrawLegend(w, h, 0));  // no window yet
  HWND narrow = window_of_width(9);
  d.SetWindow(narrow);
  EXPECT_EQ(nullptr, d.DrawLegend(w, h, 0));
  EXPECT_EQ(-1, w);

  HWND wide = window_of_width(250);
  d.SetWindow(wide);
  HDC dc = d.DrawLegend(w, h, 0);
  ASSERT_NE(nullptr, dc);
  EXPECT_EQ(251, w);
  EXPECT_EQ(100, h);
  EXPECT_NEAR(260.0f, hue_at(dc, 25, 60), 2.0f);
  EXPECT_NEAR(0.0f, hue_at(dc, 225, 60), 2.0f);
  EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 24, 60));
  EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 226, 60));
  EXPECT_EQ(dc, d.DrawLegend(w, h, 0));  // same width: kept

  // A one-column bar shows the low end.
  HWND fifty = window_of_width(50);
  d.SetWindow(fifty);
  dc = d.DrawLegend(w, h, 0);
  ASSERT_NE(nullptr, dc);
  EXPECT_EQ(51, w);
  EXPECT_NEAR(260.0f, hue_at(dc, 25, 60), 2.0f);
  EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 26, 60));
  // The display is deleted with its legend still made.
  DestroyWindow(narrow);
  DestroyWindow(wide);
  DestroyWindow(fifty);
}

TEST(RadiosityDisplay, LimitsKeepTheirOrder) {
  TestDisplay d;
  d.SetMinDisplayedLighting(0.5f);
  d.SetMaxDisplayedLighting(0.2f);
  EXPECT_FLOAT_EQ(0.5f, d.MaxDisplayedLighting());
  d.SetMinDisplayedLighting(0.7f);
  EXPECT_FLOAT_EQ(0.5f, d.MinDisplayedLighting());
  EXPECT_EQ(0, d.Calibrate());
  EXPECT_EQ(0, d.BeginDisplay());
}

// A solved one-sided mesh of two vertices by hand: 200 and 0 in every channel.
struct HandSolution {
  _OV3_SURFACE surface{};
  _OV3_MATERIAL material{};
  _OV3_MATERIAL_REF ref{};
  _OV3_RMESH_SIDE sides[2]{};
  _OV3_RMESH_VERTEX vertices[2]{};
  _OV3_RMESH_ELEMENT_NODE node{};
  _OV3_RMESH mesh{};
  _OV3_DOCUMENT* doc;

  explicit HandSolution(_OV3_DOCUMENT* d) : doc(d) {
    const float bright[3] = {200.0f, 200.0f, 200.0f};
    ov_pack_color(bright, sides[0].direct);
    float packed[3];
    ov_unpack_color(sides[0].direct, packed);
    // The reflectance turns the packed light into exactly the displayed 200.
    surface.DiffuseReflectance = static_cast<float>(3.14159265358979 * 200.0 / packed[0]);
    for (float& c : surface.DiffuseReflectionColor) c = 1.0f;
    material.Surface = &surface;
    ref.material = &material;
    vertices[0].next = &vertices[1];
    vertices[0].sides = &sides[0];
    vertices[1].sides = &sides[1];
    mesh.material = &ref;
    mesh.mesh_flags = OV3_RMESH_SOLID;
    mesh.vertices = vertices;
    mesh.elements = &node;
    mesh.next = doc->group_a.rmeshes;
    doc->group_a.rmeshes = &mesh;
    doc->flags |= 0x20;
  }
  ~HandSolution() {
    doc->group_a.rmeshes = mesh.next;
    doc->flags &= ~0x20;
  }
};

// A camera view that tells a waiting test when calibration has prepared it: the last step before
// calibration takes the vertex lock.
struct PreparedView : COv3View {
  using COv3View::COv3View;
  std::mutex m;
  std::condition_variable cv;
  bool prepared = false;
  int PrepViewForRaytracing() override {
    const int result = COv3View::PrepViewForRaytracing();
    {
      std::lock_guard<std::mutex> hold(m);
      prepared = true;
    }
    cv.notify_all();
    return result;
  }
  void WaitPrepared() {
    std::unique_lock<std::mutex> hold(m);
    cv.wait(hold, [&] { return prepared; });
  }
};

// Whether the thread is asleep in a futex wait: where a thread waits for a lock another holds.
bool waiting_for_a_lock(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long call = -1;
  return (in >> call) && call == SYS_futex;
}

// The hand-made solution seen from a measured camera view, shown in a window 64 pixels wide.
struct RadiosityDisplayOfASolution : ::testing::Test {
  COv3Toolkit toolkit;
  COv3Doc doc;
  PreparedView view{&doc, u"Camera"};
  HandSolution solution{doc.Data()};
  HWND window = window_of_width(64);
  TestDisplay d;

  RadiosityDisplayOfASolution() {
    d.SetView(&view);
    d.SetWindow(window);
    view.Data()->status |= OV3_VIEW_LUMINANCE_MEASURED;
    view.Data()->adaptation_luminance = 1.0;
  }
  ~RadiosityDisplayOfASolution() override { DestroyWindow(window); }
};

TEST_F(RadiosityDisplayOfASolution, LuminanceFalseColourAndItsReadBack) {
  d.SetDisplayMode(2);
  d.SetPseudocolorDisplayMode(1);
  d.SetMaxDisplayedLighting(0.5f);
  d.SetMinDisplayedLighting(0.0f);
  ASSERT_EQ(1, d.Calibrate());
  EXPECT_NEAR(200.0f, d.MaxLuminance(), 1e-3f);
  const _OV3_RAD_TONE* t = d.ToneRecord();
  EXPECT_EQ(1, t->use_range);
  EXPECT_NEAR(0.0, t->low, 1e-9);
  EXPECT_NEAR(100.0, t->high, 1e-3);
  EXPECT_NEAR(0.005, t->scale, 1e-7);
  float red[3], blue[3];
  ov_make_pseudocolor(1.0, red);
  ov_make_pseudocolor(0.0, blue);
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(red[c], solution.vertices[0].front[c], 1e-4f);
    EXPECT_NEAR(blue[c], solution.vertices[1].front[c], 1e-4f);
  }
  EXPECT_EQ(1, doc.Data()->rad_vertices_current);
  EXPECT_EQ(1, d.BeginDisplay());

  const float hsv[3] = {130.0f, 1.0f, 1.0f};
  HSVtoRGB(hsv, d.pixel);
  float value = 0.0f;
  EXPECT_EQ(1, d.GetLightingValueFromPseudoColor(3, 4, &value));
  EXPECT_NEAR(50.0f, value, 1e-3f);
}

// The solver's batch end holds the vertex lock while it changes the light; a calibration that
// reaches the lock meanwhile goes on only after it and scales to the light as the solver left it.
TEST_F(RadiosityDisplayOfASolution, CalibrationWaitsForTheSolversRecolouring) {
  d.SetDisplayMode(2);
  d.SetPseudocolorDisplayMode(1);
  std::atomic<int> done{0};
  std::atomic<pid_t> tid{0};
  ov_lock_rad_vertices();
  std::thread calibrating([&] {
    tid = pid_t(syscall(SYS_gettid));
    done = d.Calibrate();
  });
  // Prepared, calibration has only arithmetic left before the lock: once its thread waits in the
  // kernel, it waits for the lock. Were it not to take the lock, it would end instead.
  view.WaitPrepared();
  while (!done.load() && !waiting_for_a_lock(tid.load())) std::this_thread::yield();
  // The light doubles under the lock, as a batch of shots would change it.
  float light[3];
  ov_unpack_color(solution.sides[0].direct, light);
  for (float& c : light) c *= 2.0f;
  ov_pack_color(light, solution.sides[0].direct);
  EXPECT_EQ(0, done.load());
  ov_unlock_rad_vertices();
  calibrating.join();
  EXPECT_EQ(1, done.load());
  EXPECT_NEAR(400.0f, d.MaxLuminance(), 1e-3f);
  EXPECT_EQ(1, doc.Data()->rad_vertices_current);
}

}  // namespace
