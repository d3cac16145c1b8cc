// A new light's defaults field by field (the zone with zones off and on, the radius in an inch
// drawing) and the output texts of the lighting dialogs' lists.
#include "light_drawing.h"
#include "ov4acad/light_defaults.h"
#include "ov4acad/zones.h"

#include <win32/text.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks the record that setup_default_light_params fills and the text that ac_format_light_output
// makes from it. Each test sets the drawing's units or render method and, where it matters, the
// module's zone state, then compares the results with fixed values. Zone flags and the current
// zone belong to the module and outlive a test, so the fixture puts the flags back and sets the
// zone to 0 before the base class tears down.
class LightDefaults : public ov4test::LightDrawing {
 protected:
  void TearDown() override {
    ac_module_zones()->flags = saved_flags;
    ac_set_current_light_zone(0);
    LightDrawing::TearDown();
  }
  // A record full of garbage first: every field the defaults leave alone must come out 0.
  ac_light fresh() {
    ac_light l;
    std::memset(&l, 0x5A, sizeof l);
    setup_default_light_params(&l);
    return l;
  }
  // Read while the fixture is constructed, before the test body changes the flags; gtest builds a
  // new fixture for each test.
  int saved_flags = ac_module_zones()->flags;
};

TEST_F(LightDefaults, ANewLightTakesTheTableFieldByField) {
  doc->units = 2;  // metres
  ac_module_zones()->flags = 0;
  // A zone other than 0 is current, so the 0 expected in ZoneID can only come from the flag being
  // off.
  ac_set_current_light_zone(3);
  const ac_light l = fresh();
  const _OV3_LIGHT& c = l.core;
  EXPECT_EQ(c.Flags, 0x30);
  EXPECT_EQ(c.Type, 1);
  EXPECT_EQ(c.Distribution, 1);
  EXPECT_EQ(utf16_to_utf8(c.Name), "Light");  // string 2825
  EXPECT_EQ(l.ZoneID, 0);                     // zones off: the current zone is not taken
  EXPECT_EQ(c.BrightnessType, 1);
  EXPECT_EQ(c.LampType, 1);
  struct Field {
    const char* name;
    double value, expected;
  } fields[] = {
      {"watts", c.Elec, 100.0},
      {"lumens", c.Flux, 1700.0},
      {"candela", c.Intensity, double(135.2817f)},
      {"dimmer", c.Rheostat, 1.0},
      {"luminance", c.Luminance, 1.0},
      {"lamp colour", c.LampColor, 5000.0},
      {"filter r", c.Color[0], 1.0},
      {"filter g", c.Color[1], 1.0},
      {"filter b", c.Color[2], 1.0},
      {"beam", c.Beam, double(0.2617994f)},
      {"field", c.Field, double(1.5707964f)},
      {"falloff", c.FalloffExponent, 2.0},
      {"shadow darkness", c.ShadowDarkness, 1.0},
      {"radiosity contrast", c.Accuracy, 0.8},
      {"shadow samples", double(c.ShadowSamples), 1.0},
      {"shadow jitter", c.ShadowJitter, 0.125},
      {"simple output", l.OutputForSimpleRaytracing, 1.0},
      {"radius", c.Radius, 0.025},
  };
  // The comparison is exact. Float fields are widened to double, so an expected value that a float
  // can't hold exactly is written as a float first, such as double(135.2817f).
  for (const Field& f : fields) EXPECT_EQ(f.value, f.expected) << f.name;
  // The axes form a right-handed frame: X (1,0,0) cross Y (0,-1,0) gives Z (0,0,-1).
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(c.AxisX[i], i == 0 ? 1.0 : 0.0) << i;
    EXPECT_EQ(c.AxisY[i], i == 1 ? -1.0 : 0.0) << i;
    EXPECT_EQ(c.AxisZ[i], i == 2 ? -1.0 : 0.0) << i;
  }
  // The rest stays 0: location, target, photometric file, distribution, luminaire names.
  for (double v : {c.Location[0], c.Location[1], c.Location[2], c.Target[0], c.Target[1], c.Target[2]}) EXPECT_EQ(v, 0.0);
  EXPECT_EQ(c.Goniometry, nullptr);
  EXPECT_EQ(c.GoniometryName[0], 0);
  EXPECT_EQ(l.LuminaireName[0], 0);
  EXPECT_EQ(l.LuminaireChanged, 0);
}

TEST_F(LightDefaults, ZonesOnGiveTheCurrentZoneAndAnInchDrawingAnInchRadius) {
  ac_module_zones()->flags = 1;
  // The zone is read at each call: 3 now, and 0 after the next change.
  ac_set_current_light_zone(3);
  EXPECT_EQ(fresh().ZoneID, 3);
  ac_set_current_light_zone(0);
  EXPECT_EQ(fresh().ZoneID, 0);
  for (int units : {3, 4}) {
    doc->units = units;
    EXPECT_EQ(fresh().core.Radius, 0.0254) << units;
  }
}

TEST_F(LightDefaults, OutputTextsByKindModeAndRenderMethod) {
  struct Case {
    int type, brightness, method;
    float dimmer, simple;
    const char* expected;
    int result;
  } cases[] = {
      {OV3_LIGHT_PARALLEL, 1, 0, 0.5f, 1.0f, "0.500", 1},
      {AC_LIGHT_TYPE_LUMINAIRE, 2, 2, 0.25f, 3.0f, "0.250", 1},  // the dimmer even in method 2
      {OV3_LIGHT_PORTAL, 1, 0, 1.0f, 1.0f, "", 0},
      {OV3_LIGHT_PORTAL, 1, 2, 1.0f, 1.0f, "", 0},
      {OV3_LIGHT_SPHERICAL, 2, 0, 1.0f, 1.0f, "1700.0Lm", 1},
      {OV3_LIGHT_SPHERICAL, 1, 0, 1.0f, 1.0f, "100.0W", 1},
      {OV3_LIGHT_AREA, 3, 0, 1.0f, 1.0f, "135.3Cd", 1},
      {OV3_LIGHT_SPHERICAL, 1, 2, 1.0f, 0.375f, "0.38", 1},
      {OV3_LIGHT_CYLINDRICAL, 3, 2, 1.0f, 2.0f, "2.00", 1},
  };
  for (const Case& k : cases) {
    ac_light l;
    // Must come before the overrides, since it writes the whole record.
    setup_default_light_params(&l);
    l.core.Type = k.type;
    l.core.BrightnessType = k.brightness;
    l.core.Rheostat = k.dimmer;
    l.OutputForSimpleRaytracing = k.simple;
    doc->render_method = k.method;
    WCHAR text[32];
    // Filled with non-zero characters, so the empty text expected for a portal shows that a
    // terminator was written even when the result is 0.
    std::memset(text, 0x41, sizeof text);
    EXPECT_EQ(ac_format_light_output(&l, text, 32), k.result) << k.expected;
    EXPECT_EQ(utf16_to_utf8(text), k.expected) << k.type << " " << k.brightness << " " << k.method;
  }
  // A short buffer gets a cut, terminated text.
  ac_light l;
  setup_default_light_params(&l);
  l.core.Elec = 12345.0f;
  // The last case left method 2, which would print the simple output instead of the watts.
  doc->render_method = 0;
  WCHAR small[4];
  // The size counts characters, not bytes: 12345 watts is cut to three digits plus the terminator.
  ac_format_light_output(&l, small, 4);
  EXPECT_EQ(utf16_to_utf8(small), "123");
}

}  // namespace
