// A measured downlight: its photometric file gives 1000 cd straight down, falling off toward the
// horizon. The floor straight under it gets what its neighbours' trend leads to, in the radiosity
// solution, in the ray tracer's reading of that solution and in the ray tracer's own direct light.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>

#include "ov3/light.h"
#include "ov3/radiosity_mesh.h"
#include "ov3/shading.h"
#include "ov_test_files.h"
#include "shading_scene.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Type C, rotationally symmetric: 1000 cd at 0 degrees down to 0 at the horizon.
const double kAngles[] = {0, 15, 30, 45, 60, 75, 90};
const double kCandela[] = {1000, 990, 940, 820, 600, 300, 0};

double table_candela(double degrees) {
  for (int i = 0; i + 1 < 7; ++i)
    if (degrees <= kAngles[i + 1])
      return kCandela[i] + (degrees - kAngles[i]) / 15.0 * (kCandela[i + 1] - kCandela[i]);
  return 0.0;
}

struct Downlight {
  _OV3_GONIOMETRY* table = ov_new_goniometry();
  _OV3_LIGHT* light = nullptr;

  Downlight(double x, double y, double z) {
    std::ofstream(ov_test::sandbox("downlight.ies"), std::ios::binary)
        << "IESNA:LM-63-1995\n[TEST] downlight\nTILT=NONE\n"
           "1 -1 1.0 7 1 1 2 0 0 0\n1.0 1.0 20\n0 15 30 45 60 75 90\n0\n1000 990 940 820 600 300 0\n";
    const std::string path = ov_test::sandbox("downlight.ies");
    EXPECT_EQ(1, ov_read_ies_file(std::u16string(path.begin(), path.end()).c_str(), table));
    _OV3_LIGHT d{};
    d.Type = OV3_LIGHT_SPHERICAL;
    d.Flags = OV3_LIGHT_ON;
    d.Distribution = OV3_DISTRIBUTION_GONIOMETRIC;
    d.Goniometry = table;
    d.BrightnessType = 3;
    d.Intensity = 1000.0f;
    d.Rheostat = 1.0f;
    d.LampColor = 5000.0f;
    d.Color[0] = d.Color[1] = d.Color[2] = 1.0f;
    d.FalloffExponent = 2.0;
    d.ShadowDarkness = 1.0;
    d.ShadowSamples = 1;
    d.Location[0] = x, d.Location[1] = y, d.Location[2] = z;
    // Aimed straight down: 0 degrees is -z.
    d.AxisX[0] = 1, d.AxisY[1] = -1, d.AxisZ[2] = -1;
    light = ov_create_light(&d, nullptr);
  }
  ~Downlight() {
    ov_light_free(light);
    ov_free_goniometry(table);
  }
  // The irradiance (green) the light gives a floor point at (x, y, 0).
  double irradiance(double x, double y) const {
    const double dx = light->Location[0] - x, dy = light->Location[1] - y, h = light->Location[2];
    const double r2 = dx * dx + dy * dy + h * h, cosine = h / std::sqrt(r2);
    return light->ColorIntensity[1] * table_candela(std::acos(cosine) * 180.0 / kPi) / 1000.0 * cosine / r2;
  }
};

TEST(Downlight, TheRadiositySolutionLightsTheFloorStraightUnderIt) {
  OvReferenceRoom room(0.5);
  ASSERT_TRUE(room.ok);
  // The floor vertex nearest the room's middle, and the light 7.5 above it.
  const _OV3_RMESH_VERTEX* under = nullptr;
  for (_OV3_RMESH_VERTEX* v = room.mesh()->vertices; v; v = v->next)
    if (v->position[2] == 0.0f && v->normal[2] > 0.99f &&
        (!under || std::hypot(v->position[0] - 5.0, v->position[1] - 5.0) <
                       std::hypot(under->position[0] - 5.0, under->position[1] - 5.0)))
      under = v;
  ASSERT_NE(nullptr, under);
  Downlight lamp(under->position[0], under->position[1], 7.5);
  ASSERT_NE(nullptr, lamp.light);
  room.doc->lights = lamp.light;
  room.doc->light_count = 1;
  ASSERT_TRUE(room.run(1));

  int floor_vertices = 0;
  for (_OV3_RMESH_VERTEX* v = room.mesh()->vertices; v; v = v->next) {
    if (v->position[2] != 0.0f || v->normal[2] < 0.99f) continue;
    ++floor_vertices;
    float got[3];
    ov_unpack_color(v->sides[0].direct, got);
    const double want = lamp.irradiance(v->position[0], v->position[1]);
    EXPECT_NEAR(want, got[1], 0.02 * want + 1e-6) << v->position[0] << "," << v->position[1]
                                                  << (v == under ? " (under the light)" : "");
  }
  EXPECT_GT(floor_vertices, 20);

  // The ray tracer reads the solution at a hit beside that vertex: the same light, not a dark spot.
  _OV3_RAY r{};
  r.origin[0] = under->position[0] + 0.02, r.origin[1] = under->position[1] + 0.01, r.origin[2] = 1.0;
  r.direction[2] = -1.0;
  r.t = OV3_NO_HIT;
  r.tmax = 1e12;
  for (double& w : r.weights) w = 1.0;
  for (_OV3_PRIM* p = room.doc->group_a.prims; p; p = p->next) p->vft->intersect(&r, p, 0.0, 1e12);
  ASSERT_NE(nullptr, r.hit);
  for (int a = 0; a < 3; ++a) r.shading_normal[a] = r.normal[a];
  _OV3_SURFACE matte = shading_scene::matte(1.0f);
  float seen[3];
  ov_radiosity_at_hit(room.doc, &matte, &r, seen, 1, nullptr, nullptr);
  const double want = lamp.irradiance(r.hit_point[0], r.hit_point[1]) / kPi;
  EXPECT_NEAR(want, seen[1], 0.02 * want);
  room.doc->lights = nullptr;
}

TEST(Downlight, TheRayTracersDirectLightReachesTheFloorStraightUnderIt) {
  shading_scene::Scene s;
  const float reflectance = 0.8f;
  s.floor(0, 0, 0, 20, shading_scene::matte(reflectance));
  Downlight lamp(0.0, 0.0, 3.0);
  ASSERT_NE(nullptr, lamp.light);
  s.doc->lights = lamp.light;
  s.doc->light_count = 1;
  s.ready();
  // Straight under the light and along the floor beside it, by rays that arrive low from the side.
  for (const double x : {0.0, 0.25, 0.5, 1.0, 2.0}) {
    const double from[3] = {x + 2.0, 0.0, 0.5}, dir[3] = {-2.0, 0.0, -0.5};
    _OV3_RAY r = s.ray(from, dir);
    ASSERT_EQ(1, s.trace(&r));
    const double want = lamp.irradiance(r.hit_point[0], r.hit_point[1]) * reflectance / kPi;
    EXPECT_NEAR(want, r.color[1], 0.02 * want) << x;
  }
}

}  // namespace
