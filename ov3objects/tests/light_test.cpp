// Lights: defaults and photometry, the lamp table's refusals, frames and units, the nine kinds with
// their areas and corners, records written and read back (and refused when cut short), the core's
// sheets run by name, a scene in inches against the same in metres, a light seen in a rendering, and
// luminaire definitions kept in a lighting library.
#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3/library_file.h"
#include "ov3/light_library.h"
#include "ov3objects/document.h"
#include "ov3objects/light.h"
#include "ov3objects/mesh.h"
#include "ov3objects/scene.h"
#include "ov3objects/toolkit.h"
#include "ov3objects/utility.h"
#include "ov3objects/view.h"
#include "ov_test_files.h"

#include <gtest/gtest.h>
#include <win32/paths.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using ov_test::sandbox;

// Gives the core's record behind the light. Writing through it bypasses the setters, so no unit
// conversion, clamping or derived value is applied.
_OV3_LIGHT* rec(COv3Light& l) { return static_cast<_OV3_LIGHT*>(l.Data()); }

// Dividing by an efficacy of zero would leave an infinity or a NaN in one of these three fields,
// which is what the lamp tests look for.
bool finite_outputs(const _OV3_LIGHT* r) {
  return std::isfinite(r->Flux) && std::isfinite(r->Intensity) && std::isfinite(r->Elec);
}

// Every kind, as the document reader would make it.
struct Kind {
  const char* name;
  std::function<COv3Light*(COv3Doc*)> make;
  // What COv3Light::Type() answers. It is not unique: linear and cylindrical lights share 4.
  int code;
  // The Type field of the core record, which is a different numbering from the code above: a spot
  // has code 2 but geometry 6.
  int geometry;
  int distribution;
};
// The table is built once and shared. The point light must stay first, because a test below picks
// it as kinds()[0].
const std::vector<Kind>& kinds() {
  static const std::vector<Kind> all = {
      {"point", [](COv3Doc* d) { return new COv3PointLight(d, 0); }, 1, 1, 5},
      {"spot", [](COv3Doc* d) { return new COv3SpotLight(d, 0); }, 2, 6, 2},
      {"linear", [](COv3Doc* d) { return new COv3LinearLight(d, 0); }, 4, 3, 5},
      {"cylindrical", [](COv3Doc* d) { return new COv3CylindricalLight(d, 0); }, 4, 3, 5},
      {"rectangular", [](COv3Doc* d) { return new COv3RectangularLight(d, 0); }, 3, 2, 6},
      {"goniometric", [](COv3Doc* d) { return new COv3GoniometricLight(d, 0); }, 6, 1, 4},
      {"parallel", [](COv3Doc* d) { return new COv3ParallelLight(d, 0); }, 5, 4, 1},
      {"daylight", [](COv3Doc* d) { return new COv3DaylightSource(d, 0); }, 7, 5, 1},
      {"luminaire", [](COv3Doc* d) { return new COv3Luminaire(d, 0); }, 999, 999, 1},
  };
  return all;
}

// Widens one byte to one character, which is right for ASCII paths only.
std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// One fixture: 3 vertical angles and 2 horizontal ones, 1000 lm lamp.
std::u16string write_ies(const std::string& name) {
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before a test opens it by name. The last two lines are the candelas at 0 and 90 degrees
  // horizontally; the largest is 200.
  std::ofstream(sandbox(name), std::ios::binary) << "IESNA:LM-63-1995\nTILT=NONE\n"
                                                    "1 1000 1.0 3 2 1 1 0.5 0.5 0.1\n1.0 1.0 100\n"
                                                    "0 45 90\n0 90\n200 150 20\n100 80 10\n";
  return wide(sandbox(name));
}

// Writes into a fresh buffer, where the byte count returned must equal the offset reached, and
// copies the bytes out because the buffer dies with this function.
std::vector<unsigned char> written(COv3Light& light) {
  COv3WriteBuffer buffer;
  const int n = light.Write(&buffer);
  EXPECT_GT(n, 0);
  EXPECT_EQ(n, buffer.Offset());
  const auto* b = static_cast<const unsigned char*>(buffer.Buffer());
  return std::vector<unsigned char>(b, b + (n > 0 ? n : 0));
}

}  // namespace

// ---- Photometry ------------------------------------------------------------------------------------------
TEST(Light, NewLightIsOnAndAimedOneUnitDown) {
  COv3Toolkit toolkit;
  COv3Doc doc;
  doc.SetScale(2.0);
  for (const Kind& k : {kinds()[0]}) {
    std::unique_ptr<COv3Light> plain(new COv3Light(&doc, 0));
    std::unique_ptr<COv3Light> point(k.make(&doc));
    for (COv3Light* l : {plain.get(), point.get()}) {
      EXPECT_EQ(1, l->On());
      EXPECT_EQ(1, l->Visibility());
      // The three outputs describe one state: 1700 lumens over a full sphere are 1700 / 12.566 =
      // 135.28 candela, and at the 17 lumens per watt of lamp type 1 they are 100 watts.
      EXPECT_FLOAT_EQ(1700.0f, l->OutputInLumens());
      EXPECT_NEAR(135.2817f, l->OutputInMaxCandelas(), 1e-3f);
      EXPECT_FLOAT_EQ(100.0f, l->OutputInWatts(1));
      EXPECT_EQ(1, rec(*l)->LampType);
      EXPECT_EQ(5000.0f, l->LampColor());
      float filter[3];
      l->ColorFilter(filter);
      EXPECT_EQ(1.0f, filter[0] * filter[1] * filter[2]);
      double at[3], target[3], z[3];
      l->Location(at);
      l->Target(target);
      l->ZAxis(z);
      // One core unit below: half a model unit at scale 2.
      EXPECT_DOUBLE_EQ(at[2] - 0.5, target[2]);
      EXPECT_EQ(-1.0, z[2]);
      EXPECT_EQ(0, l->AutoDelete());
    }
  }
}

TEST(Light, WattsLumensAndCandelasStayConsistent) {
  COv3Toolkit toolkit;
  COv3Doc doc;
  COv3Light light(&doc, 1);
  ASSERT_EQ(1, light.SetOutputInWatts(60.0f, 2));
  // Lamp type 2 gives 75 lumens per watt: 60 * 75 = 4500. Asked in lamp type 1, the same flux is
  // 4500 / 17, about 264.7 watts, and the record must then hold type 1.
  EXPECT_EQ(4500.0f, rec(light)->Flux);
  EXPECT_FLOAT_EQ(4500.0f / 17.0f, light.OutputInWatts(1));
  EXPECT_EQ(1, rec(light)->LampType);
  EXPECT_EQ(4500.0f, light.OutputInLumens());

  // Candelas and lumens through the core's candela per lumen of a plain sphere.
  ASSERT_EQ(1, light.SetOutputInLumens(1000.0f));
  EXPECT_EQ(2, rec(light)->BrightnessType);
  EXPECT_NEAR(1000.0 / 12.566370614, light.OutputInMaxCandelas(), 1e-3);
  ASSERT_EQ(1, light.SetOutputInMaxCandelas(10.0f));
  EXPECT_NEAR(10.0 * 12.566370614, light.OutputInLumens(), 1e-3);

  ASSERT_EQ(1, light.SetDirectNormalIlluminance(100000.0f));
  EXPECT_EQ(1.0f, light.Output());
  EXPECT_EQ(100000.0f, light.DirectNormalIlluminance());
  // The dimmer is not proportional to the output: 6250 is a sixteenth of 100000, and 0.5 is the
  // fourth root of 1/16.
  ASSERT_EQ(1, light.SetDirectNormalIlluminance(6250.0f));
  EXPECT_FLOAT_EQ(0.5f, light.Dimmer());
}

// Lamp type 0 has no efficacy and 7 lies past the table: every conversion through watts refuses them
// and leaves every kind's record as it was.
TEST(Light, LampTypesOutsideTheTableAreRefused) {
  COv3Toolkit toolkit;
  COv3Doc doc;
  const std::u16string ies = write_ies("lamp.ies");
  for (const Kind& k : kinds()) {
    for (int lamp : {0, 7, -1}) {
      std::unique_ptr<COv3Light> l(k.make(&doc));
      // A parallel light is not driven by watts: it answers 1 and ignores the call, where the
      // other kinds answer 0. In both cases the record must not change by a single byte.
      const bool parallel = k.code == 5;
      _OV3_LIGHT before;
      std::memcpy(&before, rec(*l), sizeof before);
      EXPECT_EQ(parallel ? 1 : 0, l->SetOutputInWatts(60.0f, lamp)) << k.name << " " << lamp;
      EXPECT_EQ(0, std::memcmp(&before, rec(*l), sizeof before)) << k.name << " " << lamp;
      EXPECT_EQ(0.0f, l->OutputInWatts(lamp)) << k.name;
      EXPECT_EQ(0, std::memcmp(&before, rec(*l), sizeof before)) << k.name << " " << lamp;
      // A record that already holds such a type (read from a file) never divides by it.
      rec(*l)->LampType = lamp;
      // The answers are dropped on purpose. These calls go through the conversions that use the
      // lamp type, and only the finiteness of the record afterwards is checked.
      l->OutputInLumens();
      l->OutputInMaxCandelas();
      l->SetOutputInLumens(800.0f);
      l->SetOutputInMaxCandelas(80.0f);
      l->OutputForSimpleRaytracing();
      EXPECT_TRUE(finite_outputs(rec(*l))) << k.name << " " << lamp;
      if (k.code == 6) {
        auto* g = static_cast<COv3GoniometricLight*>(l.get());
        // The snapshot is taken again because the setters above have changed the record. Loading
        // photometry derives the watts from the lumens, so a lamp type without an efficacy must
        // refuse a good file too.
        std::memcpy(&before, rec(*l), sizeof before);
        EXPECT_EQ(0, g->LoadPhotometryFile(ies.c_str(), 1));
        EXPECT_EQ(0, std::memcmp(&before, rec(*l), sizeof before));
      }
    }
  }
}

TEST(Light, ParallelLightIsDrivenByItsOutputAndAngles) {
  COv3Toolkit toolkit;
  COv3Doc doc;
  COv3ParallelLight sun(&doc, 0);
  // The defaults are three quarters of pi and a quarter of pi, compared exactly because they are
  // stored as given.
  EXPECT_EQ(2.356194490125, sun.Azimuth());
  EXPECT_EQ(0.785398163375, sun.Altitude());
  const _OV3_LIGHT before = *rec(sun);
  // Both calls report success, yet the watts, flux and brightness type must stay as they were.
  EXPECT_EQ(1, sun.SetOutputInWatts(60.0f, 2));
  EXPECT_EQ(1, sun.SetOutputInLumens(5.0f));
  EXPECT_EQ(before.Elec, rec(sun)->Elec);
  EXPECT_EQ(before.Flux, rec(sun)->Flux);
  EXPECT_EQ(before.BrightnessType, rec(sun)->BrightnessType);

  // Angles out of range are clamped, not wrapped: 4.0 becomes pi and -2.0 becomes minus half pi.
  sun.SetAzimuth(4.0);
  sun.SetAltitude(-2.0);
  EXPECT_EQ(3.1415926535, sun.Azimuth());
  EXPECT_EQ(-1.57079632675, sun.Altitude());
  // Straight from below: the light travels up.
  double z[3];
  sun.ZAxis(z);
  EXPECT_NEAR(1.0, z[2], 1e-9);
  sun.SetAltitude(0.5);
  sun.SetAzimuth(0.0);  // from the north, travelling south
  sun.ZAxis(z);
  // The axis points the way the light travels, away from the sun. At altitude 0.5 and azimuth 0 it
  // is (0, -0.878, -0.479).
  EXPECT_NEAR(-std::cos(0.5), z[1], 1e-12);
  EXPECT_NEAR(-std::sin(0.5), z[2], 1e-12);

  EXPECT_EQ(1, sun.SetDirectNormalIlluminance(100000.0f));
  EXPECT_EQ(1.0f, sun.Output());
  EXPECT_EQ(100000.0f, sun.DirectNormalIlluminance());
  sun.SetOutputForSimpleRaytracing(0.25f);
  EXPECT_EQ(0.25f, sun.OutputForSimpleRaytracing());
}

// ---- Frame, units and plain properties ---------------------------------------------------------------
TEST(Light, FrameUnitsNameAndColour) {
  COv3Toolkit toolkit;
  COv3Doc doc;
  doc.SetScale(0.5);
  COv3SpotLight spot(&doc, 0);
  const double at[3] = {2, 4, 6}, aim[3] = {2, 4, 0};
  spot.SetLocation(at);
  // Scale 0.5 turns the model coordinate 2 into 1.0 in the core record. The record is always in
  // core units, while the accessors take and give model units.
  EXPECT_EQ(1.0, rec(spot)->Location[0]);
  EXPECT_EQ(1, spot.SetTarget(aim));
  EXPECT_EQ(-1.0, rec(spot)->AxisZ[2]);
  const double side[3] = {8, 4, 6};
  // The new target lies six units along +x at the same height, so z becomes the x axis. The other
  // two axes must be turned with it to stay perpendicular.
  spot.SetTarget(side);
  const double* x = rec(spot)->AxisX;
  const double* y = rec(spot)->AxisY;
  const double* z = rec(spot)->AxisZ;
  EXPECT_NEAR(1.0, z[0], 1e-12);
  EXPECT_NEAR(0.0, x[0] * z[0] + x[1] * z[1] + x[2] * z[2], 1e-12);
  EXPECT_NEAR(0.0, y[0] * z[0] + y[1] * z[1] + y[2] * z[2], 1e-12);
  // The spot keeps aiming at its target as it moves; the distance to it stays on SetTargetFromAxis.
  const double moved[3] = {8, 4, 10};
  // The light now stands directly above its target, four model units up, so it has to look
  // straight down again.
  spot.SetLocation(moved);
  EXPECT_NEAR(-1.0, rec(spot)->AxisZ[2], 1e-12);
  spot.SetTargetFromAxis();
  double target[3];
  spot.Target(target);
  // From height 10, four units along the downward axis end at 6.
  EXPECT_NEAR(6.0, target[2], 1e-12);

  // Aimed at itself: default axes, and the setter still answers 1.
  EXPECT_EQ(1, spot.SetTarget(moved));
  // With location and target equal there is no direction to normalise, so the call answers 0 and
  // puts the default axes in place rather than dividing by a zero length.
  EXPECT_EQ(0, spot.SetAxesFromLocationAndTarget());
  EXPECT_EQ(-1.0, rec(spot)->AxisY[1]);
  EXPECT_EQ(1.0, rec(spot)->AxisX[0]);

  const double zero[3] = {0, 0, 0}, tilted[3] = {3, 0, 4};
  // A zero vector must be stored as zeros; normalising it would fill the axis with NaN. The tilted
  // vector has length 5, so its x becomes 3 / 5 = 0.6.
  spot.SetXAxis(zero);
  EXPECT_EQ(0.0, rec(spot)->AxisX[0]);
  spot.SetYAxis(tilted);
  EXPECT_DOUBLE_EQ(0.6, rec(spot)->AxisY[0]);

  spot.SetRadius(0.1);
  EXPECT_DOUBLE_EQ(0.05, rec(spot)->Radius);
  EXPECT_DOUBLE_EQ(0.1, spot.Radius());

  // The name field holds 255 characters and a terminator, so the 300 given are cut and the 256
  // characters of the reading buffer are just enough.
  std::u16string long_name(300, u'n');
  spot.SetName(long_name.c_str());
  WCHAR name[256];
  spot.Name(name);
  EXPECT_EQ(std::u16string(255, u'n'), std::u16string(name));

  const float display[3] = {0.5f, 1.0f, 0.0f};
  // The filter is given in display values and kept linear: 0.5 is stored as 0.5 to the power 2.2,
  // about 0.218, and the getter applies the inverse. A round trip alone would not show a missing
  // conversion, so the record is checked as well.
  spot.SetColorFilter(display);
  EXPECT_NEAR(std::pow(0.5, 2.2), rec(spot)->Color[0], 1e-6);
  float back[3];
  spot.ColorFilter(back);
  EXPECT_NEAR(0.5f, back[0], 1e-6f);
  spot.FinalColor(back);
  EXPECT_NEAR(0.5f, back[0], 1e-5f);  // 5000 K is white

  // Any non-zero value counts as set: 7 must raise just the one flag bit and read back as 1, not
  // as 7.
  for (auto [set, get, bit] : {std::make_tuple(&COv3Light::SetOn, &COv3Light::On, 0x10),
                               std::make_tuple(&COv3Light::SetVisibility, &COv3Light::Visibility, 0x20),
                               std::make_tuple(&COv3Light::SetNoHighlight, &COv3Light::NoHighlight, 0x1000)}) {
    (spot.*set)(7);
    EXPECT_EQ(1, (spot.*get)());
    EXPECT_EQ(bit, rec(spot)->Flags & bit);
    (spot.*set)(0);
    EXPECT_EQ(0, (spot.*get)());
  }
}

// ---- Kinds -----------------------------------------------------------------------------------------------
TEST(LightKinds, CodesAreasAndCorners) {
  COv3Toolkit toolkit;
  COv3Doc doc;
  const double pi = 3.1415926535;
  for (const Kind& k : kinds()) {
    std::unique_ptr<COv3Light> l(k.make(&doc));
    EXPECT_EQ(k.code, l->Type()) << k.name;
    EXPECT_EQ(k.geometry, rec(*l)->Type) << k.name;
    EXPECT_EQ(k.distribution, rec(*l)->Distribution) << k.name;
    l->SetRadius(0.5);
    l->SetLength(2.0);
    l->SetWidth(1.0);
    // The unique_ptr owns the light, so the document must drop it at the end of the pass, before
    // the light is freed.
    doc.AddLight(l.get(), 0);
    const double r = 0.5;
    const std::string n = k.name;
    // With radius 0.5, length 2 and width 1 the expected areas are about 3.14 for point and
    // goniometric, 0.785 for spot, 1.571 for linear, 1 for cylindrical and 2 for rectangular and
    // daylight.
    const double want = n == "point" || n == "goniometric"   ? 12.566370614 * r * r
                        : n == "spot"                        ? pi * r * r
                        : n == "linear"                      ? pi * r * r * 2.0
                        : n == "cylindrical"                 ? 2.0 * 2.0 * r * r
                        : n == "rectangular" || n == "daylight" ? 2.0
                                                             : 0.0;  // parallel and luminaire: none
    EXPECT_DOUBLE_EQ(want, rec(*l)->Area) << k.name;
    doc.RemoveAllLights();
  }
  // The goniometric light's area follows its geometry.
  COv3GoniometricLight g(&doc, 0);
  g.SetRadius(0.5);
  g.SetLength(2.0);
  g.SetWidth(1.0);
  // Geometries 2, 3 and 6 use the rectangle, linear and spot formulas; 9 matches none of them and
  // falls back to the sphere. SetGeometry alone is not enough: SetArea is called to bring the area
  // up to date. The type code stays 6 throughout.
  for (auto [geometry, area] : {std::pair{2, 2.0}, {3, pi * 0.25 * 2.0}, {6, pi * 0.25}, {9, 12.566370614 * 0.25}}) {
    g.SetGeometry(geometry);
    g.SetArea();
    EXPECT_DOUBLE_EQ(area, rec(g)->Area) << geometry;
    EXPECT_EQ(6, g.Type());
  }
  // A cylindrical light has no area until a size changes.
  COv3CylindricalLight c(&doc, 0);
  EXPECT_EQ(0.0, rec(c)->Area);
}

TEST(LightKinds, RectangleCornersAndLinearLimits) {
  COv3Toolkit toolkit;
  COv3Doc doc;
  COv3RectangularLight rect(&doc, 0);
  rect.SetLength(2.0);
  rect.SetWidth(1.0);
  // These point into the light's own record. The rectangle is centred on its location, so length 2
  // gives x of -1 and 1 and width 1 gives y of 0.5 and -0.5, in the order the corners are stored.
  const double* v[4] = {rec(rect)->V0, rec(rect)->V1, rec(rect)->V2, rec(rect)->V3};
  const double want[4][3] = {{-1, 0.5, 0}, {1, 0.5, 0}, {1, -0.5, 0}, {-1, -0.5, 0}};
  for (int i = 0; i < 4; ++i)
    for (int a = 0; a < 3; ++a) EXPECT_EQ(want[i][a], v[i][a]) << i << " " << a;
  EXPECT_EQ(4, rec(rect)->NumSides);
  EXPECT_EQ(2.0, rec(rect)->Area);

  // The limits, 0.75 for the radius and 2.0 for the length, are in core units. Dividing by the
  // scale asks for the same core size both times, so a limit applied before the conversion would
  // fail at 0.0254. A radius of 0.1 lies within the limit and is kept.
  for (double scale : {1.0, 0.0254}) {
    doc.SetScale(scale);
    COv3LinearLight tube(&doc, 0);
    EXPECT_DOUBLE_EQ(0.0127, rec(tube)->Radius);
    tube.SetRadius(1.0 / scale);
    tube.SetLength(3.0 / scale);
    EXPECT_NEAR(0.75, rec(tube)->Radius, 1e-12);
    EXPECT_NEAR(2.0, rec(tube)->Length, 1e-12);
    tube.SetRadius(0.1 / scale);
    EXPECT_NEAR(0.1, rec(tube)->Radius, 1e-12);
  }
}

TEST(LightKinds, DaylightSourceEdgesHoldTheSunDirection) {
  COv3Toolkit toolkit;
  COv3Doc doc;
  COv3DaylightSource window(&doc, 0);
  window.SetLength(2.0);
  window.SetWidth(1.0);
  doc.AddLight(&window, 0);
  const _OV3_LIGHT* r = rec(window);
  const double* s = doc.Data()->sunsky->sun_direction;
  // With a zero sun direction the perpendicularity check below would pass for any normal, so a
  // real direction is required first.
  ASSERT_GT(std::fabs(s[0]) + std::fabs(s[1]) + std::fabs(s[2]), 0.5);
  const double* corners[4] = {r->V0, r->V1, r->V2, r->V3};
  // The plane stored for an edge contains that edge and runs along the sun direction: its normal
  // is of unit length and perpendicular to the sun, and both ends of the edge lie at the stored
  // offset. The modulo joins the last corner to the first.
  for (int i = 0; i < 4; ++i) {
    const double* n = r->EdgeNormals[i];
    EXPECT_NEAR(1.0, std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1e-12);
    EXPECT_NEAR(0.0, n[0] * s[0] + n[1] * s[1] + n[2] * s[2], 1e-12);
    for (const double* p : {corners[i], corners[(i + 1) % 4]})
      EXPECT_NEAR(r->EdgeOffsets[i], n[0] * p[0] + n[1] * p[1] + n[2] * p[2], 1e-12);
  }
  EXPECT_EQ(1, window.PreProcess(&doc));
  window.SetObstructed(0.25f);
  EXPECT_EQ(0.25f, window.Obstructed());
  // The window is a local declared after the document and is destroyed before it, so the document
  // has to let go of it here.
  doc.RemoveAllLights();
}

TEST(LightKinds, LuminaireKeepsItsMembersNewestFirstAndLeavesThemAlone) {
  COv3Toolkit toolkit;
  COv3Doc doc;
  // The members are declared outside the inner block so that they outlive the luminaire; one that
  // deleted its members would free stack objects.
  COv3PointLight a(&doc, 0), b(&doc, 0);
  {
    COv3Luminaire fixture(&doc, 0);
    EXPECT_EQ(1700.0f, rec(fixture)->Intensity);
    EXPECT_EQ(1700.0f, rec(fixture)->ColorIntensity[2]);
    fixture.AddLight(&a);
    fixture.AddLight(&b);
    // Members are a chain linked through the lights themselves, with a new one put at the head:
    // after adding a and then b it reads b, a.
    EXPECT_EQ(&b, fixture.Members());
    EXPECT_EQ(&a, b.Next());
  }
  EXPECT_EQ(1, a.On());  // still alive after the fixture went
}

// ---- Editing -------------------------------------------------------------------------------------------
TEST(LightKinds, UnreadablePhotometryKeepsTheDistributionAndName) {
  COv3Toolkit toolkit;
  COv3Doc doc;
  COv3GoniometricLight g(&doc, 0);
  const std::u16string ies = write_ies("good.ies");
  ASSERT_EQ(1, g.LoadPhotometryFile(ies.c_str(), 1));
  // The pointer is kept to show later that a failed load leaves this very distribution in place,
  // not an equal copy.
  const _OV3_GONIOMETRY* kept = rec(g)->Goniometry;
  ASSERT_NE(nullptr, kept);
  // Loading takes the flux and the peak intensity from the file's distribution and derives the
  // watts at 17 lumens per watt, the light's lamp being of type 1.
  EXPECT_EQ(kept->lumens, rec(g)->Flux);
  EXPECT_EQ(kept->max_candela, rec(g)->Intensity);
  EXPECT_FLOAT_EQ(kept->lumens / 17.0f, rec(g)->Elec);
  std::ofstream(sandbox("bad.ies")) << "not a photometric file\n";
  // A malformed file and a missing one are both refused, and neither may replace the stored file
  // name.
  EXPECT_EQ(0, g.LoadPhotometryFile(wide(sandbox("bad.ies")).c_str(), 1));
  EXPECT_EQ(0, g.LoadPhotometryFile(wide(sandbox("missing.ies")).c_str(), 0));
  EXPECT_EQ(kept, rec(g)->Goniometry);
  WCHAR name[260];
  g.PhotometryFile(name);
  EXPECT_EQ(ies, std::u16string(name));
}

// ---- Records ------------------------------------------------------------------------------------------
TEST(LightRecords, EveryKindReadsBackToTheSameText) {
  COv3Toolkit toolkit;
  COv3Doc doc;
  doc.SetScale(0.0254);
  const std::u16string ies = write_ies("record.ies");
  for (const Kind& k : kinds()) {
    std::unique_ptr<COv3Light> l(k.make(&doc));
    const double at[3] = {10, 20, 30}, aim[3] = {10, 25, 0};
    l->SetLocation(at);
    l->SetTarget(aim);
    l->SetRadius(2.0);
    l->SetName(u"Hall lamp");
    l->SetOutputInLumens(1234.5f);
    if (k.code == 6) {
      ASSERT_EQ(1, static_cast<COv3GoniometricLight*>(l.get())->LoadPhotometryFile(ies.c_str(), 0));
    }
    const std::vector<unsigned char> text = written(*l);
    std::unique_ptr<COv3Light> fresh(k.make(&doc));
    // Read answers how many bytes it used, which must be the whole record. Writing the fresh light
    // again and comparing the bytes covers all the written fields without naming them.
    EXPECT_EQ(static_cast<int>(text.size()), fresh->Read(text.data(), static_cast<int>(text.size()))) << k.name;
    EXPECT_EQ(text, written(*fresh)) << k.name;
    EXPECT_EQ(k.code, fresh->Type()) << k.name;
  }
  // A cylindrical light is written and read as a linear one.
  COv3CylindricalLight tube(&doc, 0);
  const std::vector<unsigned char> text = written(tube);
  COv3LinearLight linear(&doc, 0);
  EXPECT_GT(linear.Read(text.data(), static_cast<int>(text.size())), 0);
  EXPECT_EQ(4, linear.Type());
  // The text starts with the first key and ends with the STOP line.
  const std::u16string start = u"Flags\t48\n";
  EXPECT_EQ(0, std::memcmp(text.data(), start.data(), start.size() * 2));
  // A terminating zero character follows the STOP line and counts as part of the record.
  const std::u16string stop = std::u16string(u"STOP\t\n") + u'\0';
  EXPECT_EQ(0, std::memcmp(text.data() + text.size() - stop.size() * 2, stop.data(), stop.size() * 2));
}

TEST(LightRecords, DistributionBlockFollowsTheTextAndIsCheckedAgainstTheLength) {
  COv3Toolkit toolkit;
  COv3Doc doc;
  COv3GoniometricLight g(&doc, 0);
  ASSERT_EQ(1, g.LoadPhotometryFile(write_ies("block.ies").c_str(), 0));
  const _OV3_GONIOMETRY* d = rec(g)->Goniometry;
  const int v = d->vertical_count, h = d->horizontal_count;
  std::vector<unsigned char> text = written(g);
  const std::u16string tag = u"GONIOMETRY";
  // The block is a 24-byte header and then four-byte values: the vertical angles, the horizontal
  // angles and one candela for each pair. Counts of 3 and 2 give 24 + 4 * (3 + 2 + 6) = 68 bytes,
  // after a tag of ten characters, or 20 bytes.
  const size_t block = 24 + 4 * (v + h + h * v);
  const size_t at = text.size() - block - 20;
  ASSERT_EQ(0, std::memcmp(text.data() + at, tag.data(), 20));

  COv3GoniometricLight back(&doc, 0);
  ASSERT_EQ(static_cast<int>(text.size()), back.Read(text.data(), static_cast<int>(text.size())));
  const _OV3_GONIOMETRY* r = rec(back)->Goniometry;
  ASSERT_NE(nullptr, r);
  ASSERT_EQ(v, r->vertical_count);
  ASSERT_EQ(h, r->horizontal_count);
  EXPECT_EQ(d->lumens, r->lumens);
  EXPECT_EQ(d->max_candela, r->max_candela);
  EXPECT_EQ(d->lumens_per_max_cd, r->lumens_per_max_cd);
  EXPECT_EQ(d->symmetry, r->symmetry);
  for (int i = 0; i < v; ++i) EXPECT_EQ(d->vertical_angles[i], r->vertical_angles[i]);
  for (int j = 0; j < h; ++j) {
    EXPECT_EQ(d->horizontal_angles[j], r->horizontal_angles[j]);
    for (int i = 0; i < v; ++i) EXPECT_EQ(d->rows[j][i], r->rows[j][i]);
  }

  // Cut anywhere inside the block (or its tag), the record is refused and nothing is read past it.
  for (size_t cut = at + 20; cut < text.size(); cut += 3) {
    std::vector<unsigned char> shorter(text.begin(), text.begin() + cut);
    COv3GoniometricLight l(&doc, 0);
    EXPECT_EQ(0, l.Read(shorter.data(), static_cast<int>(shorter.size()))) << cut;
    EXPECT_EQ(nullptr, rec(l)->Goniometry);
  }
  // Counts that claim more than the record holds, or are negative, are refused before they size anything.
  for (int32_t count : {-1, 1 << 30, v + 1}) {
    std::vector<unsigned char> forged = text;
    // Skips the 20 bytes of the tag and 12 bytes of the header to reach one of the counts.
    std::memcpy(forged.data() + at + 20 + 12, &count, 4);
    COv3GoniometricLight l(&doc, 0);
    EXPECT_EQ(0, l.Read(forged.data(), static_cast<int>(forged.size()))) << count;
  }
  // Records follow each other in one buffer: each is appended at the offset and read by its count.
  COv3WriteBuffer both;
  COv3PointLight second(&doc, 0);
  second.SetName(u"Second");
  const int first_bytes = g.Write(&both);
  const int second_bytes = second.Write(&both);
  ASSERT_EQ(first_bytes + second_bytes, both.Offset());
  const auto* bytes = static_cast<const unsigned char*>(both.Buffer());
  COv3GoniometricLight one(&doc, 0);
  COv3PointLight two(&doc, 0);
  // The first read is offered both records and must stop after its own; the count it returns is
  // where the second one begins.
  ASSERT_EQ(first_bytes, one.Read(bytes, both.Offset()));
  ASSERT_EQ(second_bytes, two.Read(bytes + first_bytes, second_bytes));
  WCHAR name[256];
  two.Name(name);
  EXPECT_EQ(u"Second", std::u16string(name));
  EXPECT_NE(nullptr, rec(one)->Goniometry);

  // Fewer than ten characters after STOP end the read there.
  COv3PointLight plain(&doc, 0);
  std::vector<unsigned char> tail = written(plain);
  const size_t text_only = tail.size();
  // Eighteen bytes are nine characters, one short of the whole tag. The read must treat them as
  // not its own and answer with the length of the text alone.
  tail.insert(tail.end(), text.begin() + at, text.begin() + at + 18);
  COv3PointLight l(&doc, 0);
  EXPECT_EQ(static_cast<int>(text_only), l.Read(tail.data(), static_cast<int>(tail.size())));
  // A text without its STOP line is refused.
  EXPECT_EQ(0, l.Read(tail.data(), static_cast<int>(text_only) - 4));
}

// ---- Units: a scene in inches makes the same core records as the same scene in metres ------------------
TEST(LightRecords, InchesAtScaleInchMakeTheRecordsOfMetres) {
  COv3Toolkit toolkit;
  COv3Doc inches, metres;
  inches.SetScale(0.0254);
  metres.SetScale(1.0);
  const double in = 0.0254;
  for (const Kind& k : kinds()) {
    std::unique_ptr<COv3Light> a(k.make(&inches)), b(k.make(&metres));
    // The sizes are chosen to stay within the linear light's limits: 48 inches are 1.2192 metres
    // and a radius of 1.5 inches is 0.0381. Clamping would make both sides equal and hide a wrong
    // conversion.
    const double at[3] = {100, -40, 96}, aim[3] = {120, -40, 0};
    const double at_m[3] = {at[0] * in, at[1] * in, at[2] * in}, aim_m[3] = {aim[0] * in, aim[1] * in, aim[2] * in};
    a->SetLocation(at);
    a->SetTarget(aim);
    a->SetRadius(1.5);
    a->SetLength(48.0);
    a->SetWidth(24.0);
    b->SetLocation(at_m);
    b->SetTarget(aim_m);
    b->SetRadius(1.5 * in);
    b->SetLength(48.0 * in);
    b->SetWidth(24.0 * in);
    inches.AddLight(a.get(), 0);
    metres.AddLight(b.get(), 0);
    a->SetOutputInLumens(900.0f);
    b->SetOutputInLumens(900.0f);
    const _OV3_LIGHT* x = rec(*a);
    const _OV3_LIGHT* y = rec(*b);
    auto same = [&](double p, double q, const char* what) {
      // The tolerance follows the size of the values, so small areas are held to the same nine
      // digits as large fluxes.
      EXPECT_LE(std::fabs(p - q), 1e-9 * std::max(std::fabs(p), std::fabs(q)) + 1e-300) << k.name << " " << what;
    };
    for (int c = 0; c < 3; ++c) {
      same(x->Location[c], y->Location[c], "location");
      same(x->Target[c], y->Target[c], "target");
      same(x->AxisZ[c], y->AxisZ[c], "axis");
      // The unary plus turns the captureless lambdas into plain function pointers, giving the
      // braced list a single element type. Two opposite corners are enough to fix the rectangle.
      for (const double* (*v)(const _OV3_LIGHT*) :
           {+[](const _OV3_LIGHT* l) { return static_cast<const double*>(l->V0); },
            +[](const _OV3_LIGHT* l) { return static_cast<const double*>(l->V2); }})
        same(v(x)[c], v(y)[c], "corner");
      same(x->ColorIntensity[c], y->ColorIntensity[c], "colour intensity");
    }
    same(x->Radius, y->Radius, "radius");
    same(x->Length, y->Length, "length");
    same(x->Width, y->Width, "width");
    same(x->Area, y->Area, "area");
    same(x->Flux, y->Flux, "flux");
    same(x->Intensity, y->Intensity, "intensity");
    // Both documents must forget the lights before the unique_ptrs free them at the end of this
    // pass.
    inches.RemoveAllLights();
    metres.RemoveAllLights();
  }
}

// ---- A light seen in a rendering ----------------------------------------------------------------------
namespace {
std::u16string tree(const char16_t* sub) { return ovw_windows_path(OV3_INSTALL_TREE) + u"\\" + sub; }
}  // namespace

// A floor at z = -1 seen from the origin along +y, lit only by a narrow spot straight down onto the
// floor at y = 5: the floor there is lit, the floor outside its cone is dark.
TEST(LightRender, ASpotLightsTheFloorInsideItsConeOnly) {
  COv3Toolkit toolkit;
  ASSERT_EQ(1, toolkit.Init(tree(u"common\\support").c_str(), tree(u"common\\bin").c_str(), nullptr));
  toolkit.SetMaxRaytraceThreads(-1);
  COv3Doc doc;
  // With the sun off and no ambient light, whatever brightness the floor shows comes from the
  // spot.
  doc.Sun()->SetOn(0);
  doc.SetRaytraceAmbient(0.0f);
  COv3Mesh* floor = doc.NewMesh();
  const double corners[4][3] = {{-10, 0, -1}, {10, 0, -1}, {10, 15, -1}, {-10, 15, -1}};
  // Two triangles sharing the diagonal from corner 0 to corner 2 make up the floor.
  const int faces[2][3] = {{0, 1, 2}, {0, 2, 3}};
  floor->Begin(4, 0);
  floor->AddVertices(0, 4, corners, nullptr, nullptr, nullptr);
  floor->AddFaces(2, faces);
  ASSERT_EQ(1, floor->End());
  auto* spot = new COv3SpotLight(&doc, 1);
  const double at[3] = {0, 5, 3}, aim[3] = {0, 5, -1};
  spot->SetLocation(at);
  spot->SetTarget(aim);
  spot->SetBeamAngle(0.15f);
  // The spot hangs four units above the floor. Even as a half angle in radians, 0.2 reaches only 4
  // * tan(0.2) = 0.81 units from y = 5, so the sample at y = 11 is well outside.
  spot->SetFieldAngle(0.2f);
  spot->SetOutputInLumens(3000.0f);
  ASSERT_EQ(1, doc.AddLight(spot, 1));
  // A plain light has no emitter: it is left out rather than sampled.
  ASSERT_EQ(1, doc.AddLight(new COv3Light(&doc, 1), 1));

  COv3View view(&doc, u"Floor");
  const double eye[3] = {0, 0, 0}, dir[3] = {0, 1, 0};
  view.SetEyePoint(eye);
  view.SetViewDirection(dir);
  const int w = 80, h = 60;
  view.SetResolution(w, h);
  view.SetQualityLevel(1);
  ASSERT_EQ(1, view.StartRaytracing(nullptr, nullptr, 0, nullptr));
  // A positive value is the handle of a rendering thread still to be waited for; reading pixels
  // earlier could find an unfinished image.
  const intptr_t mark = doc.Data()->raytrace_thread;
  if (mark > 0) WaitForSingleObject(reinterpret_cast<HANDLE>(mark), INFINITE);
  // Two lights were added but only the spot counts.
  EXPECT_EQ(1, doc.Data()->light_count);
  auto luminance = [&](double y) {
    const double* plane = view.Data()->plane_size;
    // A floor point at distance y lies one unit below the eye, so it appears at height -1 / y on
    // the image plane: -0.2 for y = 5 and -0.091 for y = 11. Dividing by the plane's height and
    // multiplying by the rows gives the offset from the middle row, with row 0 at the bottom.
    const int py = static_cast<int>(h / 2.0 + (-1.0 / y) / plane[1] * h);
    float rgb[3];
    EXPECT_EQ(1, view.GetImagePixel(w / 2, py, rgb, nullptr, nullptr, nullptr, nullptr, nullptr));
    return 0.3f * rgb[0] + 0.6f * rgb[1] + 0.1f * rgb[2];
  };
  const float lit = luminance(5.0), outside = luminance(11.0);
  // The absolute bound comes first because the ratio alone could be met by two nearly black
  // samples.
  EXPECT_GT(lit, 0.1f);
  EXPECT_GT(lit, 10 * outside);

  // Switched off, the same spot lights nothing.
  spot->SetOn(0);
  ASSERT_EQ(1, view.StartRaytracing(nullptr, nullptr, 0, nullptr));
  const intptr_t again = doc.Data()->raytrace_thread;
  if (again > 0) WaitForSingleObject(reinterpret_cast<HANDLE>(again), INFINITE);
  EXPECT_EQ(0, doc.Data()->light_count);
  EXPECT_LT(luminance(5.0), 0.01f);
}

// ---- Luminaire definitions --------------------------------------------------------------------------------
TEST(LuminaireDef, FlagsScaleAndTexts) {
  COv3Toolkit toolkit;
  COv3LuminaireDef def;
  auto* r = static_cast<_OV3_LUMINAIRE*>(def.Data());
  ASSERT_NE(nullptr, r);
  WCHAR text[512];
  // An unset text answers 0 but must still write an empty string, so the caller's buffer is never
  // left unset.
  EXPECT_EQ(0, def.Model(text));
  EXPECT_EQ(u"", std::u16string(text));
  // The flags are written straight into the record to test the getters alone. The aimed getter
  // answers 2 when set, the upside-down one 1.
  r->flags = OV3_LUMINAIRE_AIMED;
  EXPECT_EQ(2, def.LuminaireAimedOnInsertion());
  EXPECT_EQ(0, def.LuminaireUpsideDown());
  r->flags = OV3_LUMINAIRE_UPSIDE_DOWN;
  EXPECT_EQ(1, def.LuminaireUpsideDown());
  EXPECT_EQ(1, def.SetLuminaireScale(2.5f));
  // Zero and negative scales are refused, and the 2.5 set before must survive both attempts.
  EXPECT_EQ(0, def.SetLuminaireScale(0.0f));
  EXPECT_EQ(0, def.SetLuminaireScale(-1.0f));
  EXPECT_EQ(2.5f, def.LuminaireScale());
  // Texts longer than their buffers are cut to them.
  const std::u16string long_model(400, u'm');
  EXPECT_EQ(1, def.SetModel(long_model.c_str()));
  EXPECT_EQ(1, def.Model(text));
  // 259 characters and a terminator fill a field of 260; the 512 characters of the local buffer
  // ensure that the cut was made by the definition.
  EXPECT_EQ(259u, std::u16string(text).size());

}

TEST(LuminaireDef, SaveAndLoadThroughALightingLibraryKeepTheFourTexts) {
  COv3Toolkit toolkit;
  const std::string support = std::string(ov_test_sandbox()) + "/drives/C/support";
  std::filesystem::create_directories(support);
  // The directory created above on the host is C:\support to the toolkit. Naming it here is what
  // lets a library be given as plain office below.
  ASSERT_EQ(1, toolkit.Init(u"C:\\support", tree(u"common\\bin").c_str(), tree(u"common\\support").c_str()));
  HANDLE made = ov_lightfile_open(u"C:\\support\\office.llib", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(INVALID_HANDLE_VALUE, made);
  // The new library has to be closed before Save and Load open it themselves.
  CloseHandle(made);

  COv3LuminaireDef def;
  def.SetModel(u"downlight.3ds");
  def.SetImage(u"downlight.bmp");
  def.SetMaterial(u"Metals\\Chrome");
  def.SetMaterialLibrary(u"ORVISTA");
  def.SetLuminaireScale(0.5f);
  // The record carries the stamp given; the next save without one is dated now again.
  FILETIME stamp{0x12345678, 0x01c00000};
  ASSERT_GT(def.Save(u"Dated", u"office", &stamp), 0);
  ASSERT_GT(def.Save(u"Downlight", u"office", nullptr), 0);
  // This switch is global, not part of a definition: it must be on before a load for the date to
  // be captured, and it is turned off again below so that later reads are unaffected.
  ov_get_date_during_read(1);
  COv3LuminaireDef dated;
  ASSERT_EQ(1, dated.Load(u"Dated", u"office"));
  EXPECT_EQ(stamp.dwLowDateTime, ov_get_captured_date().dwLowDateTime);
  EXPECT_EQ(stamp.dwHighDateTime, ov_get_captured_date().dwHighDateTime);
  ASSERT_EQ(1, dated.Load(u"Downlight", u"office"));
  EXPECT_NE(stamp.dwHighDateTime, ov_get_captured_date().dwHighDateTime);
  ov_get_date_during_read(0);

  COv3LuminaireDef back;
  // A failed load must leave the object fit for use, as the same one loads the real entry next.
  EXPECT_EQ(0, back.Load(u"Missing", u"office"));
  ASSERT_EQ(1, back.Load(u"Downlight", u"office"));
  WCHAR text[512];
  back.Model(text);
  EXPECT_EQ(u"downlight.3ds", std::u16string(text));
  back.Image(text);
  EXPECT_EQ(u"downlight.bmp", std::u16string(text));
  back.Material(text);
  EXPECT_EQ(u"Metals\\Chrome", std::u16string(text));
  back.MaterialLibrary(text);
  EXPECT_EQ(u"ORVISTA", std::u16string(text));
  EXPECT_EQ(0.5f, back.LuminaireScale());
  // A loaded record's texts are as long as they are: setting a longer one is still safe.
  const std::u16string longer(300, u'x');
  // Loading may leave a text with room for its own length only, 13 characters for downlight.bmp.
  // Setting 300 must make room for the full field and cut at 259, as it does for a definition that
  // was never loaded.
  EXPECT_EQ(1, back.SetImage(longer.c_str()));
  back.Image(text);
  EXPECT_EQ(259u, std::u16string(text).size());
}
