// The radiosity solver on the reference room: direct light against the inverse-square law, the
// solver's energy account, the closed-room irradiance, agreement across worker counts; the
// shooter table, the subdivision test, the vertex colour mapping, and the run's endings.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <win32/kernel.h>

#include "core/core_state.h"
#include "mesh_support.h"
#include "ov3/colour.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/light_sample.h"
#include "ov3/material.h"
#include "ov3/radiosity.h"
#include "ov3/voxel_grid.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

double luminance(const float c[3]) { return 0.3 * c[0] + 0.6 * c[1] + 0.1 * c[2]; }

using Room = OvReferenceRoom;

TEST(RadiositySolver, TheLightPhaseFollowsTheInverseSquareLaw) {
  Room room(0.5);
  ASSERT_TRUE(room.ok);
  const double I = 100.0;
  room.light(5.0, 5.0, 7.5, I);
  ASSERT_TRUE(room.run(1));
  EXPECT_EQ(1, room.doc->radiosity_step);
  int floor_vertices = 0;
  for (_OV3_RMESH_VERTEX* v = room.mesh()->vertices; v; v = v->next) {
    if (v->position[2] != 0.0f || v->normal[2] < 0.99f) continue;  // the floor's own vertices
    ++floor_vertices;
    const double d[3] = {5.0 - v->position[0], 5.0 - v->position[1], 7.5};
    const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const double expected = I * (7.5 / std::sqrt(r2)) / r2;
    float got[3];
    ov_unpack_color(v->sides[0].direct, got);
    EXPECT_NEAR(expected, got[1], 0.01 * expected) << v->position[0] << "," << v->position[1];
  }
  EXPECT_GT(floor_vertices, 20);
}

// On eight workers: batch by batch at first, what the solver shot and what it still holds unshot is
// what the light emitted plus what the walls reflected of the light they hold. Shot on to a residual
// of 5%, the absorbed and the unshot power together make the emitted power, and the mean wall
// irradiance, with the share of the closed room's value that the light still unshot will bring (what
// the solver's ambient stands for), is the closed room's, P / (A (1 - rho)). Shooting on only moves
// light from the second part to the first: a solution shot to a residual of 0.5% is as close (the
// radiosity benchmark prints it).
class RadiosityRoom : public testing::TestWithParam<double> {};

TEST_P(RadiosityRoom, KeepsItsEnergyAccountAndReachesTheClosedRoomValue) {
  const double rho = GetParam();
  Room room(rho);
  ASSERT_TRUE(room.ok);
  const double I = 50.0, P = 4 * kPi * I, A = 600.0;
  const double closed = P / (A * (1.0 - rho));
  room.light(5.0, 5.0, 5.0, I);
  ASSERT_TRUE(room.run(1, 1, 8));
  EXPECT_NEAR(P, luminance(room.doc->rad_initial_power), 1e-5 * P);
  double shot = P, last_mean = room.mean_irradiance();
  for (int batch = 0; batch < 12; ++batch) {
    for (int i = 0; i < OV3_RAD_SHOOTERS && room.doc->rad_shooters[i].patch; ++i) shot += room.doc->rad_shooters[i].key;
    ASSERT_TRUE(room.run(room.doc->radiosity_step + OV3_RAD_SHOOTERS, 2, 8));
    const double unshot = luminance(room.doc->rad_unshot_power);
    // Every side is shot once with the power it held, and every batch's light is kept at the vertices.
    const double reflected = rho * room.mean_irradiance(true) * A;
    ASSERT_NEAR(P + reflected, shot + unshot, 1e-3 * P) << "after " << room.doc->radiosity_step << " shots";
    const double mean = room.mean_irradiance();
    EXPECT_GT(mean, last_mean);
    last_mean = mean;
  }
  while (room.doc->rad_residual >= 0.05) {
    ASSERT_LT(room.doc->radiosity_step, 2000);
    ASSERT_TRUE(room.run(room.doc->radiosity_step + 4 * OV3_RAD_SHOOTERS, 2, 8));
    const double mean = room.mean_irradiance();
    EXPECT_GT(mean, last_mean);
    last_mean = mean;
  }
  // The light that leaves a patch arrives: at the vertices near it, and at those where the walls meet
  // along its plane.
  const double unshot = luminance(room.doc->rad_unshot_power);
  const double balance = (last_mean * A * (1.0 - rho) + unshot) / P;
  EXPECT_NEAR(1.0, balance, 0.03);
  const double final_mean = last_mean + unshot / (A * (1.0 - rho));
  EXPECT_NEAR(closed, final_mean, 0.03 * closed);
  std::printf("rho %.1f: after %d shots at residual %.4f absorbed + unshot %.4f of emitted; closed room %.4f, "
              "solved %.4f (%+.2f%%) and %+.2f%% with the light still unshot\n",
              rho, room.doc->radiosity_step, room.doc->rad_residual, balance, closed, last_mean,
              100.0 * (last_mean / closed - 1.0), 100.0 * (final_mean / closed - 1.0));
}

INSTANTIATE_TEST_SUITE_P(Reflectances, RadiosityRoom, testing::Values(0.3, 0.5, 0.7));

// A batch holds the same shots for one, two or eight workers, and each vertex takes the light of
// the batch's shots in their order: the solution is the same to the bit. The lights' batch refines
// the mesh (the workers share the re-shots of the new vertices), then coarse patch batches follow.
TEST(RadiositySolver, OneTwoAndEightWorkersAgree) {
  auto count = [](const _OV3_RMESH_VERTEX* v) {
    int n = 0;
    for (; v; v = v->next) ++n;
    return n;
  };
  const int workers[3] = {1, 2, 8};
  std::unique_ptr<Room> rooms[3];
  int unrefined = 0;
  for (int k = 0; k < 3; ++k) {
    rooms[k] = std::make_unique<Room>(0.5, 9.0, 0.9);
    Room& room = *rooms[k];
    ASSERT_TRUE(room.ok);
    unrefined = count(room.mesh()->vertices);
    room.light(5.0, 5.0, 5.0, 20.0);
    room.light(2.0, 2.0, 0.8, 1.5);  // a pool of light on the floor
    ASSERT_TRUE(room.run(2, 1, workers[k]));
    ASSERT_LT(room.doc->rad_shooters[0].key / luminance(room.doc->rad_unshot_power), 0.02);  // coarse
    ASSERT_TRUE(room.run(2 + 3 * OV3_RAD_SHOOTERS, 2, workers[k]));
    EXPECT_EQ(room.doc->radiosity_worker_count, workers[k]);
    EXPECT_EQ(2 + 3 * OV3_RAD_SHOOTERS, room.doc->radiosity_step);
  }
  EXPECT_GT(count(rooms[0]->mesh()->vertices), unrefined);  // the lights' batch refined the mesh
  for (int k = 1; k < 3; ++k) {
    Room &one = *rooms[0], &other = *rooms[k];
    EXPECT_EQ(0, std::memcmp(one.doc->rad_unshot_power, other.doc->rad_unshot_power, sizeof one.doc->rad_unshot_power));
    EXPECT_EQ(one.doc->rad_shadow_rays, other.doc->rad_shadow_rays) << workers[k];
    _OV3_RMESH_VERTEX *a = one.mesh()->vertices, *b = other.mesh()->vertices;
    for (int here = 0; a && b; a = a->next, b = b->next, ++here) {
      ASSERT_EQ(0, std::memcmp(a->position, b->position, sizeof a->position));
      ASSERT_EQ(0, std::memcmp(a->sides, b->sides, sizeof(_OV3_RMESH_SIDE))) << workers[k] << " workers, vertex " << here;
    }
    EXPECT_TRUE(!a && !b);  // both lists end together
  }
}

// A patch shooter weak beside the unshot power is received at the initial leaves only; the vertices
// below them take the mean of the two ends of their edge, level by level.
double indirect_in_full(const _OV3_RMESH_VERTEX* v) {
  float i[3];
  ov_unpack_color(v->sides[0].indirect, i);
  for (int c = 0; c < 3; ++c) i[c] += v->sides[0].indirect_rest[c];
  return luminance(i);
}

void expect_midpoints_interpolated(_OV3_RMESH_ELEMENT* e, int& checked) {
  if (!e->children[0]) return;
  _OV3_RMESH_VERTEX *c[3], *mid[3];
  ov_rmesh_element_corners(e, c);
  ov_rmesh_element_corners(e->children[3], mid);
  for (_OV3_RMESH_VERTEX* m : mid)
    for (int k = 0; k < 3; ++k) {
      _OV3_RMESH_VERTEX *a = c[k], *b = c[(k + 1) % 3];
      bool between = true;
      for (int i = 0; i < 3; ++i) between &= std::fabs(0.5f * (a->position[i] + b->position[i]) - m->position[i]) < 1e-4f;
      if (!between) continue;
      const double expected = 0.5 * (indirect_in_full(a) + indirect_in_full(b));
      EXPECT_GT(expected, 0.0);
      EXPECT_NEAR(expected, indirect_in_full(m), 1e-5 * expected);
      ++checked;
    }
  for (_OV3_RMESH_ELEMENT* child : e->children) expect_midpoints_interpolated(child, checked);
}

TEST(RadiositySolver, CoarseShotsAreInterpolatedBelowTheInitialLeaves) {
  Room room(0.3);
  ASSERT_TRUE(room.ok);
  room.light(5.0, 5.0, 5.0, 50.0);
  ASSERT_TRUE(room.run(1));
  // Two levels below one initial leaf of the floor (its neighbours split to keep the levels close).
  _OV3_RMESH_ELEMENT* leaf = nullptr;
  for (_OV3_RMESH_ELEMENT_NODE* n = room.mesh()->elements; n && !leaf; n = n->next)
    if (n->element->prim->normal[2] > 0.99f) leaf = n->element;
  ASSERT_NE(nullptr, leaf);
  while (!(leaf->flags & OV3_ELEMENT_INITIAL_LEAF)) leaf = leaf->children[3];
  int* counter = &room.doc->element_counters[0];
  ASSERT_EQ(1, ov_rmesh_subdivide(room.doc->element_memory, room.mesh(), leaf, counter, nullptr, 1));
  ASSERT_EQ(1, ov_rmesh_subdivide(room.doc->element_memory, room.mesh(), leaf->children[0], counter, nullptr, 1));
  // One patch shot: a 192nd of the reflected power, well below 2% of it.
  const double strongest = room.doc->rad_shooters[0].key;
  ASSERT_LT(strongest / luminance(room.doc->rad_unshot_power), 0.02);
  ASSERT_TRUE(room.run(2, 2));
  int checked = 0;
  std::vector<_OV3_RMESH_ELEMENT*> todo;
  for (_OV3_RMESH_ELEMENT_NODE* n = room.mesh()->elements; n; n = n->next) todo.push_back(n->element);
  while (!todo.empty()) {
    _OV3_RMESH_ELEMENT* e = todo.back();
    todo.pop_back();
    if (e->flags & OV3_ELEMENT_INITIAL_LEAF) expect_midpoints_interpolated(e, checked);
    else if (e->children[0]) todo.insert(todo.end(), e->children, e->children + 4);
  }
  EXPECT_GE(checked, 6);
}

TEST(RadiositySolver, RequestedStepsBelowTheLightsStillShootEveryLight) {
  Room room(0.5);
  ASSERT_TRUE(room.ok);
  room.light(2.5, 2.5, 5.0, 10.0);
  room.light(7.5, 7.5, 5.0, 10.0);
  room.light(5.0, 5.0, 7.5, 10.0);
  ASSERT_TRUE(room.run(1));
  EXPECT_EQ(3, room.doc->radiosity_step);  // no patch shot
  for (float p : room.doc->rad_light_power) EXPECT_NEAR(0.0, p, 1e-3);
  // Steps equal to those done: finished without a shot.
  ASSERT_TRUE(room.run(3, 2));
  EXPECT_EQ(3, room.doc->radiosity_step);
}

TEST(RadiositySolver, ShooterTableKeepsTheBestInOrder) {
  Room room(0.5);
  ASSERT_TRUE(room.ok);
  _OV3_RMESH_ELEMENT* a = room.mesh()->elements->element;
  _OV3_RMESH_ELEMENT* b = room.mesh()->elements->next->element;
  const double p1[3] = {1, 1, 1}, p2[3] = {2, 2, 2}, p3[3] = {0.5, 0.5, 0.5};
  EXPECT_EQ(1, ov_rad_insert_shooter(room.doc, 2, a, 0, p1));
  EXPECT_EQ(1, ov_rad_insert_shooter(room.doc, 2, b, 0, p1));  // equal key: behind the first
  _OV3_RAD_SHOOTER* t = room.doc->rad_shooters;
  EXPECT_EQ(a, t[0].patch);
  EXPECT_EQ(b, t[1].patch);
  EXPECT_EQ(0, ov_rad_insert_shooter(room.doc, 2, b, 1, p3));  // not larger than any: dropped
  EXPECT_EQ(1, ov_rad_insert_shooter(room.doc, 2, b, 1, p2));
  EXPECT_EQ(b, t[0].patch);
  EXPECT_EQ(1, t[0].side);
  EXPECT_EQ(a, t[1].patch);
  // A side offered again, as the light phase's counts do, stands once with its newer power.
  std::memset(t, 0, OV3_RAD_SHOOTERS * sizeof(_OV3_RAD_SHOOTER));
  EXPECT_EQ(1, ov_rad_insert_shooter(room.doc, 3, a, 0, p1));
  EXPECT_EQ(1, ov_rad_insert_shooter(room.doc, 3, b, 0, p3));
  EXPECT_EQ(1, ov_rad_insert_shooter(room.doc, 3, a, 0, p2));
  EXPECT_EQ(a, t[0].patch);
  EXPECT_DOUBLE_EQ(2.0, t[0].key);
  EXPECT_EQ(b, t[1].patch);
  EXPECT_EQ(nullptr, t[2].patch);
}

TEST(RadiositySolver, SubdividesWhereTheLightChanges) {
  Room room(0.5, 100.0);
  ASSERT_TRUE(room.ok);
  _OV3_RMESH* mesh = room.mesh();
  _OV3_RMESH_ELEMENT* leaf = mesh->elements->element;
  while (leaf->children[0]) leaf = leaf->children[0];
  _OV3_RMESH_VERTEX* v[3];
  ov_rmesh_element_corners(leaf, v);
  const float lum[3] = {1.0f, 1.0f, 0.5f};
  for (int k = 0; k < 3; ++k)
    for (float& c : v[k]->sides[0].accumulator) c = lum[k];
  mesh->contrast_limit = 0.6f;
  EXPECT_EQ(1, ov_rad_needs_subdivision(mesh, leaf, 0));
  mesh->contrast_limit = 0.4f;
  EXPECT_EQ(0, ov_rad_needs_subdivision(mesh, leaf, 0));
  mesh->contrast_limit = 0.6f;
  mesh->min_element_area = leaf->area * 2;
  EXPECT_EQ(0, ov_rad_needs_subdivision(mesh, leaf, 0));
  mesh->min_element_area = 0;
  for (float& c : room.material->Surface->DiffuseReflectionColor) c = 0.09f;
  EXPECT_EQ(0, ov_rad_needs_subdivision(mesh, leaf, 0));
}

TEST(RadiositySolver, RangeMappingRunsFromBlueToRed) {
  Room room(0.5);
  ASSERT_TRUE(room.ok);
  room.light(5.0, 5.0, 5.0, 10.0);
  ASSERT_TRUE(room.run(1));
  _OV3_RAD_TONE tone{};
  tone.tone_param = 1.0;
  tone.use_range = 1;
  tone.final_scale = 1.0;
  ov_update_vertices(room.doc, nullptr, 0x10, 0, nullptr);
  float lo = 1e30f, hi = 0.0f;
  for (_OV3_RMESH_VERTEX* v = room.mesh()->vertices; v; v = v->next) lo = std::min(lo, float(luminance(v->front))), hi = std::max(hi, float(luminance(v->front)));
  tone.low = lo;
  tone.high = hi;
  tone.range = hi - lo;
  ov_update_vertices(room.doc, nullptr, 0x10 | 4, 0, &tone);
  EXPECT_EQ(1, room.doc->rad_vertices_current);
  float blue[3], red[3];
  ov_pseudocolor_rgb(0.0, blue);
  ov_pseudocolor_rgb(1.0, red);
  bool saw_blue = false, saw_red = false;
  for (_OV3_RMESH_VERTEX* v = room.mesh()->vertices; v; v = v->next) {
    saw_blue |= std::fabs(v->front[0] - blue[0]) < 1e-3f && std::fabs(v->front[2] - blue[2]) < 1e-3f;
    saw_red |= std::fabs(v->front[0] - red[0]) < 1e-3f && std::fabs(v->front[2] - red[2]) < 1e-3f;
  }
  EXPECT_TRUE(saw_blue);
  EXPECT_TRUE(saw_red);
  tone.range = 1e-6;
  ov_update_vertices(room.doc, nullptr, 0x10 | 4, 0, &tone);
  for (_OV3_RMESH_VERTEX* v = room.mesh()->vertices; v; v = v->next)
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(blue[c], v->front[c]);
}

TEST(RadiositySolver, DaylightWithoutLightsShootsTheDaylightPassThenPatches) {
  Room room(0.5);
  ASSERT_TRUE(room.ok);
  _OV3_SUNSKY* sky = room.doc->sunsky;
  sky->flags = 0x3;
  sky->altitude = 0.8f;
  sky->azimuth = 0.4f;
  sky->sun_intensity = 1.0f;
  sky->sky_intensity = 1.0f;
  for (float& c : sky->sun_rgb) c = 1.0f;
  for (float& c : sky->sky_rgb) c = 1.0f;
  ASSERT_EQ(1, ov_set_sun_and_sky(room.doc));
  room.doc->daylight = 1;
  ASSERT_TRUE(room.run(1));
  EXPECT_EQ(1, room.doc->radiosity_step);
  // The sun's power over the room's box is part of the initial power, and all of it is shot.
  EXPECT_GT(luminance(sky->rad_sun_power), 0.0);
  EXPECT_NEAR(luminance(room.doc->rad_initial_power), luminance(sky->rad_sun_power), 1e-3 * luminance(sky->rad_sun_power));
  for (float p : room.doc->rad_light_power) EXPECT_NEAR(0.0, p, 1e-3 * luminance(sky->rad_sun_power));
  // The sky reaches the floor, which faces up.
  float floor_light[3] = {0, 0, 0};
  for (_OV3_RMESH_VERTEX* v = room.mesh()->vertices; v; v = v->next)
    if (v->normal[2] > 0.99f) {
      float d[3];
      ov_unpack_color(v->sides[0].direct, d);
      floor_light[1] = std::max(floor_light[1], d[1]);
    }
  EXPECT_GT(floor_light[1], 0.0f);
  ASSERT_TRUE(room.run(6, 2));
  EXPECT_EQ(6, room.doc->radiosity_step);
  EXPECT_EQ(1, room.doc->rad_phase);
  ov_current_sunsky = nullptr;
}

// The host's side of a run: its progress stages, and a pause asked for at a chosen stage.
struct RadiosityHost {
  static inline std::mutex lock;
  static inline std::vector<int> stages;
  static inline _OV3_DOCUMENT* pause_at_1003 = nullptr;
  static inline _OV3_DOCUMENT* pause_at_1000 = nullptr;
  static inline HANDLE at_1003 = nullptr;  // set at a batch without a display refresh
  static int progress(int kind, _OV3_DOCUMENT* doc, _OV3_RENDER_VIEW*, int stage, float, int) {
    if (kind != 2) return 1;  // the voxel grid's build reports too
    std::lock_guard<std::mutex> hold(lock);
    stages.push_back(stage);
    if (stage == 1003 && doc == pause_at_1003) {
      std::atomic_ref<int>(doc->radiosity_pause).store(1);
      pause_at_1003 = nullptr;
    }
    if (stage == 1003 && at_1003) SetEvent(at_1003);
    if (stage == 1000 && doc == pause_at_1000) {
      std::atomic_ref<int>(doc->radiosity_pause).store(1);
      pause_at_1000 = nullptr;
    }
    return 1;
  }
  RadiosityHost() {
    stages.clear();
    ov_host.host_progress = progress;
    ov_hostfuncs_on = 1;
  }
  ~RadiosityHost() { ov_host.host_progress = nullptr; }
  static int count(int stage) { return static_cast<int>(std::count(stages.begin(), stages.end(), stage)); }
};

int posted_finishes(HWND window) {
  int n = 0;
  MSG msg;
  while (PeekMessageW(&msg, window, WM_COMMAND, WM_COMMAND, PM_REMOVE))
    if (msg.wParam == OV3_RAD_FINISHED_COMMAND) ++n;
  return n;
}

// A host whose status line lives in a window of the thread that asks for the pause: it sends there.
struct StatusWindow {
  static inline HWND window = nullptr;
  static inline DWORD owner = 0;
  static inline std::atomic<int> from_solution{0};
  static LRESULT proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_USER + 1) return 1;
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  static int status(const WCHAR*) {
    const LRESULT r = SendMessageW(window, WM_USER + 1, 0, 0);
    if (GetCurrentThreadId() != owner) ++from_solution;
    return static_cast<int>(r);
  }
  StatusWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = u"OvRadiosityStatus";
    RegisterClassW(&wc);
    window = CreateWindowExW(0, u"OvRadiosityStatus", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    owner = GetCurrentThreadId();
    from_solution = 0;
    ov_host.host_status_message = status;
  }
  ~StatusWindow() {
    ov_host.host_status_message = nullptr;
    DestroyWindow(window);
  }
};

// Eight workers paused in the patch phase, while the batches run, by a user-interface thread whose
// window the host sends its status texts to; the continue shoots on from where the pause left.
TEST(RadiositySolver, APausedSolutionContinuesToItsSteps) {
  Room room(0.5);
  ASSERT_TRUE(room.ok);
  RadiosityHost progress;
  auto host = std::make_unique<StatusWindow>();
  room.light(5.0, 5.0, 7.5, 20.0);
  room.light(2.0, 8.0, 5.0, 20.0);
  HANDLE patch_phase = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  RadiosityHost::at_1003 = patch_phase;  // the first batch of a phase refreshes: this is a later one
  ovw::kernel_set_processor_count(8);
  room.args = {};
  room.args.mode = 1;
  room.args.steps = 100000;
  room.args.document = room.doc;
  ASSERT_EQ(1, ov_radiosity(&room.args));
  while (MsgWaitForMultipleObjects(1, &patch_phase, FALSE, INFINITE, QS_SENDMESSAGE) != WAIT_OBJECT_0) {
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  }
  // The solution's status texts are sent to this thread while it waits, the last one as it ends.
  EXPECT_EQ(1, ov_pause_radiosity(room.doc, nullptr));
  RadiosityHost::at_1003 = nullptr;
  CloseHandle(patch_phase);
  EXPECT_GE(StatusWindow::from_solution.load(), 1);
  host.reset();  // the continued run is awaited without handling messages
  EXPECT_EQ(0, room.doc->radiosity_thread);
  EXPECT_EQ(0, room.doc->radiosity_pause);
  EXPECT_EQ(nullptr, room.doc->radiosity_workers);
  EXPECT_EQ(1, room.doc->rad_phase);
  const int paused_at = room.doc->radiosity_step;
  ASSERT_LT(paused_at, 100000);
  EXPECT_EQ(2, paused_at % 8);  // whole batches: two lights, then eight patches at a time
  // Every vertex is free and unmarked again.
  for (_OV3_RMESH_VERTEX* v = room.mesh()->vertices; v; v = v->next) EXPECT_EQ(0, v->reserved);
  ASSERT_TRUE(room.run(paused_at + 16, 2, 8));
  EXPECT_EQ(paused_at + 16, room.doc->radiosity_step);
  for (float p : room.doc->rad_light_power) EXPECT_NEAR(0.0, p, 1e-2);
}

TEST(RadiositySolver, APauseBetweenLightBatchesEndsAsAnUninterruptedRun) {
  RadiosityHost host;
  Room whole(0.5), parts(0.5);
  ASSERT_TRUE(whole.ok);
  ASSERT_TRUE(parts.ok);
  // Three batches of lights: eight, eight and one.
  const int lights = 2 * OV3_RAD_SHOOTERS + 1;
  for (Room* r : {&whole, &parts})
    for (int i = 0; i < lights; ++i) r->light(1.5 + 2.3 * (i % 4), 1.5 + 2.3 * (i / 4 % 4), 3.0 + 2.0 * (i % 3), 5.0 + i);
  HWND window = CreateWindowExW(0, u"Static", u"", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  parts.doc->progress.dialog = window;

  ASSERT_TRUE(whole.run(lights));
  RadiosityHost::stages.clear();
  RadiosityHost::pause_at_1003 = parts.doc;
  ASSERT_TRUE(parts.run(lights));
  EXPECT_EQ(OV3_RAD_SHOOTERS, parts.doc->radiosity_step);
  EXPECT_EQ(0, RadiosityHost::count(1002));  // a pause reports neither the end nor a failure
  EXPECT_EQ(0, RadiosityHost::count(-2));
  EXPECT_EQ(0, posted_finishes(window));

  RadiosityHost::stages.clear();
  ASSERT_TRUE(parts.run(lights, 2));
  EXPECT_EQ(lights, parts.doc->radiosity_step);
  // Start-up, the display refreshes the host is told of, a batch without a refresh, the end.
  EXPECT_EQ(1000, RadiosityHost::stages.front());
  EXPECT_GE(RadiosityHost::count(1001), 2);
  EXPECT_EQ(1, RadiosityHost::count(1003));
  EXPECT_EQ(1002, RadiosityHost::stages.back());
  EXPECT_EQ(1, RadiosityHost::count(1002));
  EXPECT_EQ(1, posted_finishes(window));
  EXPECT_DOUBLE_EQ(whole.doc->rad_residual, parts.doc->rad_residual);
  for (_OV3_RMESH_VERTEX *a = whole.mesh()->vertices, *b = parts.mesh()->vertices; a && b; a = a->next, b = b->next)
    EXPECT_EQ(0, std::memcmp(a->sides[0].direct, b->sides[0].direct, 4));
  DestroyWindow(window);
}

TEST(RadiositySolver, APausedDaylightPassIsRepeatedByTheContinue) {
  RadiosityHost host;
  Room room(0.5);
  ASSERT_TRUE(room.ok);
  _OV3_SUNSKY* sky = room.doc->sunsky;
  sky->flags = 0x3;
  sky->altitude = 0.8f;
  sky->sun_intensity = sky->sky_intensity = 1.0f;
  for (float* rgb : {sky->sun_rgb, sky->sky_rgb})
    for (int c = 0; c < 3; ++c) rgb[c] = 1.0f;
  ASSERT_EQ(1, ov_set_sun_and_sky(room.doc));
  room.doc->daylight = 1;
  RadiosityHost::pause_at_1000 = room.doc;
  ASSERT_TRUE(room.run(1));
  EXPECT_EQ(0, room.doc->radiosity_step);
  EXPECT_EQ(0, RadiosityHost::count(1002));
  ASSERT_TRUE(room.run(1, 2));
  EXPECT_EQ(1, room.doc->radiosity_step);
  EXPECT_EQ(1, RadiosityHost::count(1002));
  ov_current_sunsky = nullptr;
}

TEST(RadiositySolver, ATransmittingSheetPassesLightToItsOtherSide) {
  _OV3_DOCUMENT* doc = ov_open_document();
  doc->render_method = 1;
  _OV3_MATERIAL* m = ov_new_default_material();
  m->Surface->DiffuseReflectance = 0.4f;
  m->Surface->DiffuseTransmission = 0.3f;
  for (int c = 0; c < 3; ++c) m->Surface->DiffuseReflectionColor[c] = m->Surface->DiffuseTransmissionColor[c] = 1.0f;
  _OV3_MATERIAL_REF ref{};
  ref.material = m;
  doc->mesh_params[1] = 4.0;
  doc->mesh_params[2] = 1.0;
  for (int a = 0; a < 3; ++a) doc->box[a] = 1e12, doc->box[a + 3] = -1e15;
  ASSERT_EQ(1, ov_test_add_mesh(doc, {0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 4, 0}, {{0, 1, 2, 3}}, &ref, -1.0));
  ASSERT_FALSE(doc->group_a.rmeshes->mesh_flags & OV3_RMESH_SOLID);
  doc->total_area = 16.0;
  for (int a = 0; a < 3; ++a) doc->radiosity_box[a] = doc->box[a] - 0.1, doc->radiosity_box[a + 3] = doc->box[a + 3] + 0.1;
  ASSERT_EQ(1, ov_build_voxel_grid(doc));
  _OV3_LIGHT light{};
  light.Type = OV3_LIGHT_SPHERICAL;
  light.Location[0] = light.Location[1] = 2.0, light.Location[2] = 3.0;
  for (float& c : light.ColorIntensity) c = 10.0f;
  light.Flux = static_cast<float>(40 * kPi);
  light.FalloffExponent = 2.0;
  light.ShadowDarkness = 1.0;
  light.Accuracy = 0.8;
  light.SampleCount = ov_test_point_count;
  light.Sample = ov_test_point_sample;
  doc->lights = &light;
  doc->light_count = 1;
  ovw::kernel_set_processor_count(1);
  _OV3_RADIOSITY_ARGS args{};
  args.mode = 1;
  args.steps = 1;
  args.document = doc;
  ASSERT_EQ(1, ov_radiosity(&args));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(doc->radiosity_event, INFINITE));
  // Each patch holds reflected light on the lit side and transmitted light on the other, and the
  // unshot total counts each side's power once.
  double total = 0.0;
  int patches = 0;
  std::vector<_OV3_RMESH_ELEMENT*> todo;
  for (_OV3_RMESH_ELEMENT_NODE* n = doc->group_a.rmeshes->elements; n; n = n->next) todo.push_back(n->element);
  while (!todo.empty()) {
    _OV3_RMESH_ELEMENT* e = todo.back();
    todo.pop_back();
    if (!(e->flags & OV3_ELEMENT_PATCH)) {
      for (_OV3_RMESH_ELEMENT* c : e->children)
        if (c) todo.push_back(c);
      continue;
    }
    const float* front = reinterpret_cast<const float*>(e->patch);
    const float* back = front + 3;
    ASSERT_GT(front[1], 0.0f);
    EXPECT_NEAR(back[1], front[1] * 0.3 / 0.4, 1e-4 * front[1]);
    total += (luminance(front) + luminance(back)) * e->area;
    ++patches;
  }
  EXPECT_GT(patches, 1);
  EXPECT_NEAR(total, luminance(doc->rad_unshot_power), 1e-4 * total);
  doc->lights = nullptr;
  ov_close_document(doc);
  ref.material = nullptr;
  free_material(m);
  ovw::kernel_set_processor_count(0);
}

TEST(RadiositySolver, TheIlluminanceAnalysisColoursTheVerticesOnItsScale) {
  Room room(0.5);
  ASSERT_TRUE(room.ok);
  room.light(5.0, 5.0, 7.5, 30.0);
  ASSERT_TRUE(room.run(1));
  HWND window = CreateWindowExW(0, u"Static", u"", WS_OVERLAPPEDWINDOW, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
  _OV3_RENDER_VIEW* view = &room.doc->views[1];
  InitializeCriticalSection(&view->row_lock);
  view->kind = 2;
  view->display_type = 5;
  room.doc->current_view = 1;
  ASSERT_NE(0, ov_init_display(room.doc, view, window));
  ASSERT_EQ(1, ov_change_display_type(0, 8));
  EXPECT_EQ(8, view->display_type);
  const double top = room.doc->rad_max_irradiance;
  ASSERT_GT(top, 0.0);
  // The brightest vertex shows the top of the scale (red), every vertex a colour of the scale.
  float red[3];
  ov_pseudocolor_rgb(1.0, red);
  bool saw_top = false;
  for (_OV3_RMESH_VERTEX* v = room.mesh()->vertices; v; v = v->next) {
    saw_top |= std::fabs(v->front[0] - red[0]) < 1e-4f && std::fabs(v->front[1] - red[1]) < 1e-4f;
    EXPECT_GT(v->front[0] + v->front[1] + v->front[2], 0.0f);
  }
  EXPECT_TRUE(saw_top);
  EXPECT_EQ(1, room.doc->rad_vertices_current);
  ASSERT_EQ(1, ov_change_display_type(0, 6));
  EXPECT_EQ(6, view->display_type);
  EXPECT_EQ(0, ov_change_display_type(0, 3));
  ov_term_display();
  DeleteCriticalSection(&view->row_lock);
  DestroyWindow(window);
}

TEST(RadiositySolver, MaximumWorkers) {
  ov_set_max_rad_threads(3);
  EXPECT_EQ(3, ov_set_max_rad_threads(0));
  EXPECT_EQ(8, ov_set_max_rad_threads(-1));
  ov_set_max_rad_threads(2);
  EXPECT_EQ(8, ov_set_max_rad_threads(20));
  EXPECT_EQ(8, ov_set_max_rad_threads(-5));
}

}  // namespace
