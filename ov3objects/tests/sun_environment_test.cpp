// The sun and the three environment classes over a document's records: where each property lives,
// colours kept linear, and the settings texts written and read back.
#include "ov3/background.h"
#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3/strings.h"
#include "ov3objects/document.h"
#include "ov3objects/scene.h"
#include "ov3objects/toolkit.h"
#include "ov3objects/utility.h"
#include "ov3objects/view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Kept as a double and narrowed at each use, so the float defaults checked further down are each
// rounded once, from the full value.
constexpr double kPi = 3.14159265358979323846;

// Takes the byte count that a Write returned and halves it, as each UTF-16 unit is two bytes. The
// length has to be given because the text holds a null after each line: building the string from
// the pointer alone would stop at the end of the first line. It reads from the start of the
// buffer, so the text must be the first thing written there.
std::u16string text_of(COv3WriteBuffer& buffer, int bytes) {
  return std::u16string(static_cast<const char16_t*>(buffer.Buffer()), size_t(bytes) / 2);
}

// The names of a settings text's lines, in order, without the version and the end line.
std::vector<std::u16string> names_in(const std::u16string& text) {
  std::vector<std::u16string> names;
  size_t at = 0;
  while (at < text.size()) {
    // Every line, the last included, has to end in a null, because the next line is taken to start
    // one past it.
    const size_t end = text.find(u'\0', at);
    const std::u16string line = text.substr(at, end - at);
    // The name is what stands before the first tab, so "Env:Cloud Seed\t1234\n" gives "Env:Cloud
    // Seed". The value and its newline are dropped.
    const std::u16string name = line.substr(0, line.find(u'\t'));
    if (name != u"Version" && name != u"STOP") names.push_back(name);
    at = end + 1;
  }
  return names;
}

// Builds a settings text by hand in the layout Write produces: each line carries its own newline
// and gets a null behind it. The line "Version\t1.0\n" is 12 units and takes 13 here, or 26 bytes.
// The lengths handed to Read therefore include the last null.
std::u16string lines(std::initializer_list<const char16_t*> each) {
  std::u16string out;
  for (const char16_t* l : each) {
    out += l;
    out += u'\0';
  }
  return out;
}

// ---- The sun ------------------------------------------------------------------------------------

TEST(Sun, NewDocumentsSettingsAndWhereEachPropertyLives) {
  // Declared before the document, so it is destroyed after it.
  COv3Toolkit toolkit;
  COv3Doc doc;
  COv3Sun& sun = *doc.Sun();
  // A direct view of the record behind the sun object. Values set through the class are checked
  // here too, so a setter and getter that agree on a wrong field still fail.
  _OV3_SUNSKY& r = *doc.Data()->sunsky;
  EXPECT_EQ(180, sun.SunDate());
  EXPECT_EQ(840, sun.SunTime());
  EXPECT_EQ(1, sun.SunDaylightTime());
  EXPECT_EQ(-8.0, sun.SunTimeZone());
  EXPECT_EQ(47.6, sun.SunLatitude());
  EXPECT_EQ(-122.3, sun.SunLongitude());
  EXPECT_EQ(5000.0f, sun.SunColorTempAtNoon());
  EXPECT_EQ(2000.0f, sun.SunColorTempAtSunriseSunset());
  EXPECT_EQ(10000.0f, sun.SkyColorTempAtNoon());
  EXPECT_EQ(3500.0f, sun.SkyColorTempAtSunriseSunset());
  EXPECT_EQ(6000.0f, sun.CloudySkyColorTemp());
  EXPECT_EQ(1.0f, sun.SunIntensity());
  EXPECT_EQ(1.0f, sun.SkyIntensity());

  // Each float property lands in its own field of the record and reads back from it.
  struct Float {
    // Pointers to members let one loop drive every property. The stored value is returned as a
    // double whether the record's field is a float or a double; widening a float is exact, so a
    // single equality check suits both.
    int (COv3Sun::*set)(float);
    float (COv3Sun::*get)();
    double (*stored)(const _OV3_SUNSKY&);
  };
  const Float floats[] = {
      {&COv3Sun::SetSunIntensity, &COv3Sun::SunIntensity, [](const _OV3_SUNSKY& s) { return double(s.sun_intensity); }},
      {&COv3Sun::SetSkyIntensity, &COv3Sun::SkyIntensity, [](const _OV3_SUNSKY& s) { return double(s.sky_intensity); }},
      {&COv3Sun::SetCloudiness, &COv3Sun::Cloudiness, [](const _OV3_SUNSKY& s) { return s.cloudiness; }},
      {&COv3Sun::SetSoftShadows, &COv3Sun::SoftShadows, [](const _OV3_SUNSKY& s) { return s.soft_shadow; }},
      {&COv3Sun::SetShadowJitter, &COv3Sun::ShadowJitter, [](const _OV3_SUNSKY& s) { return double(s.shadow_jitter); }},
      {&COv3Sun::SetNorth, &COv3Sun::North, [](const _OV3_SUNSKY& s) { return s.north; }},
      {&COv3Sun::SetSunColorTempAtNoon, &COv3Sun::SunColorTempAtNoon, [](const _OV3_SUNSKY& s) { return double(s.sun_color_temp[0]); }},
      {&COv3Sun::SetSunColorTempAtSunriseSunset, &COv3Sun::SunColorTempAtSunriseSunset, [](const _OV3_SUNSKY& s) { return double(s.sun_color_temp[1]); }},
      {&COv3Sun::SetSkyColorTempAtNoon, &COv3Sun::SkyColorTempAtNoon, [](const _OV3_SUNSKY& s) { return double(s.sky_color_temp[0]); }},
      {&COv3Sun::SetSkyColorTempAtSunriseSunset, &COv3Sun::SkyColorTempAtSunriseSunset, [](const _OV3_SUNSKY& s) { return double(s.sky_color_temp[1]); }},
      {&COv3Sun::SetCloudySkyColorTemp, &COv3Sun::CloudySkyColorTemp, [](const _OV3_SUNSKY& s) { return double(s.cloudy_color_temp); }},
      {&COv3Sun::SetAzimuth, &COv3Sun::Azimuth, [](const _OV3_SUNSKY& s) { return double(s.azimuth); }},
      {&COv3Sun::SetAltitude, &COv3Sun::Altitude, [](const _OV3_SUNSKY& s) { return double(s.altitude); }},
  };
  // Each row gets its own value, from 0.3 in the first to 12.3 in the thirteenth. A getter that
  // reads a field filled by an earlier row therefore returns a different number and fails.
  for (size_t i = 0; i < std::size(floats); ++i) {
    // 0.3 and its neighbours are not exact: doubles in the record hold the nearest float's value.
    const float v = 0.3f + float(i);
    EXPECT_EQ(1, (sun.*floats[i].set)(v)) << i;
    EXPECT_EQ(double(v), floats[i].stored(r)) << i;
    // Exact equality holds even where the field is a double, since a float widened to double and
    // narrowed again is unchanged.
    EXPECT_EQ(v, (sun.*floats[i].get)()) << i;
  }
  // Four different integers, so two setters writing each other's fields would show.
  sun.SetSunDate(3);
  sun.SetSunTime(5);
  sun.SetShadowSamples(7);
  sun.SetFlags(2);
  EXPECT_EQ(3, r.date);
  EXPECT_EQ(5, r.time);
  EXPECT_EQ(7, r.shadow_samples);
  EXPECT_EQ(2, r.flags);

  // Colours are given and read as display values and kept linear.
  const float grey[3] = {0.5f, 0.5f, 0.5f};
  // Display values are raised to the power 2.2 on the way in: 0.5 becomes about 0.2176.
  EXPECT_EQ(1, sun.SetSunRGBColor(grey));
  // Unequal channels catch a swapped order: 0.25 is stored as about 0.0474, while 1.0 maps to
  // itself.
  const float sky[3] = {0.25f, 0.5f, 1.0f};
  sun.SetSkyRGBColor(sky);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(0.2176, r.sun_rgb[c], 1e-4);
  EXPECT_NEAR(std::pow(0.25, 2.2), r.sky_rgb[0], 1e-6);
  // Reading applies the inverse power, and the small tolerance covers the float rounding of the
  // two conversions.
  float back[3];
  EXPECT_EQ(1, sun.SunRGBColor(back));
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(0.5, back[c], 1e-5);
  sun.SkyRGBColor(back);
  EXPECT_NEAR(0.25, back[0], 1e-5);
  EXPECT_NEAR(1.0, back[2], 1e-5);
}

// Checks the text unit by unit, nulls included, then that Read applies values just when it reaches
// the "STOP" line.
TEST(Sun, SettingsTextIsTheFlagsAndReadsOnlyWhole) {
  COv3Toolkit toolkit;
  COv3Doc doc;
  COv3WriteBuffer buffer;
  const int bytes = doc.Sun()->Write(&buffer);
  // The expected number comes from the object, so the test does not depend on which flags a new
  // document has. The digits are ASCII, which lets them be widened one by one to UTF-16.
  const std::string number = std::to_string(doc.Sun()->Flags());
  const std::u16string flags = u"Sun:Flags\t" + std::u16string(number.begin(), number.end()) + u"\n";
  const std::u16string expected = lines({u"Version\t1.0\n", flags.c_str(), u"STOP\t\n"});
  ASSERT_EQ(int(expected.size() * 2), bytes);
  // In a fresh buffer the offset equals the count returned, so the text begins at 0, where text_of
  // reads it.
  EXPECT_EQ(bytes, buffer.Offset());
  EXPECT_EQ(expected, text_of(buffer, bytes));

  COv3Doc other;
  const std::u16string three = lines({u"Version\t1.0\n", u"Sun:Flags\t3\n", u"STOP\t\n"});
  EXPECT_GT(other.Sun()->Read(three.data(), int(three.size() * 2)), 0);
  EXPECT_EQ(3, other.Sun()->Flags());
  // The flags line itself is well formed and would give 1. The value 3 from the whole text has to
  // survive, which shows that lines are gathered first and stored after the end line is seen.
  const std::u16string cut = lines({u"Version\t1.0\n", u"Sun:Flags\t1\n"});
  EXPECT_EQ(0, other.Sun()->Read(cut.data(), int(cut.size() * 2)));
  EXPECT_EQ(3, other.Sun()->Flags());
}

// ---- Environments -------------------------------------------------------------------------------

// Distinct values that are not what a new document has, in every field a settings text carries.
void fill(_OV3_ENVIRONMENT& e, float base) {
  // Each index from 0 to 46 is used once below, so two fields mixed up in a text cannot hold equal
  // values. With base 0.3, f(12) is about 1.5. A newly added field should take an unused index, 47
  // onwards.
  auto f = [&](int k) { return base + 0.1f * float(k); };
  e.color_mode = 3;
  for (int i = 0; i < 3; ++i) {
    e.color[i] = f(i);
    e.lower_color[i] = f(3 + i);
    e.middle_color[i] = f(6 + i);
    // 0.25, 0.5 and 0.75, which binary floating point holds exactly.
    e.gradient_angles[i] = 0.25 * (i + 1);
    e.cloud_offset[i] = f(9 + i);
    e.cu_color[i] = f(12 + i);
    e.cu_scale[i] = f(15 + i);
    e.ci_color[i] = f(18 + i);
    e.ci_scale[i] = f(21 + i);
    e.mask_color[i] = f(24 + i);
  }
  e.cloud_flags = 5;
  e.cloud_rotation = f(27);
  e.cloud_seed = 1234;
  e.cu_scale_variation = f(28);
  e.cu_number = 77;
  e.ci_density = f(29);
  e.ci_transparency = f(30);
  e.ci_horizon = f(31);
  e.image_flags = 6;
  e.image_projection = 1;
  std::u16string name = u"C:\\pictures\\sky.png";
  // The extra character is the terminating null, which the later comparison relies on: 19
  // characters and the null make 40 bytes. The name has to fit the record's array, as nothing here
  // limits the copy.
  std::memcpy(e.image_file, name.c_str(), (name.size() + 1) * 2);
  e.image_opacity = f(32);
  e.mask_type = 2;
  e.mask_flags = 9;
  e.mask_range = f(33);
  e.mask_blur = f(34);
  for (int i = 0; i < 2; ++i) {
    e.planar_scale[i] = f(35 + i);
    e.planar_offset[i] = f(37 + i);
  }
  for (int i = 0; i < 4; ++i) {
    e.cylindrical_angles[i] = f(39 + i);
    e.spherical_angles[i] = f(43 + i);
  }
  // Not part of any text.
  e.brightness = 7.0f;
  e.luminance_rotation = 3.0f;
}

// The counterpart of fill: a field added there has to be added here as well, or its loss in a text
// goes unnoticed. Floats are compared exactly, so the text must carry enough digits to rebuild the
// same float.
void expect_same_text_fields(const _OV3_ENVIRONMENT& a, const _OV3_ENVIRONMENT& b) {
  EXPECT_EQ(a.color_mode, b.color_mode);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(a.color[i], b.color[i]);
    EXPECT_EQ(a.lower_color[i], b.lower_color[i]);
    EXPECT_EQ(a.middle_color[i], b.middle_color[i]);
    EXPECT_EQ(a.gradient_angles[i], b.gradient_angles[i]);
    EXPECT_EQ(a.cloud_offset[i], b.cloud_offset[i]);
    EXPECT_EQ(a.cu_color[i], b.cu_color[i]);
    EXPECT_EQ(a.cu_scale[i], b.cu_scale[i]);
    EXPECT_EQ(a.ci_color[i], b.ci_color[i]);
    EXPECT_EQ(a.ci_scale[i], b.ci_scale[i]);
    EXPECT_EQ(a.mask_color[i], b.mask_color[i]);
  }
  EXPECT_EQ(a.cloud_flags, b.cloud_flags);
  EXPECT_EQ(a.cloud_rotation, b.cloud_rotation);
  EXPECT_EQ(a.cloud_seed, b.cloud_seed);
  EXPECT_EQ(a.cu_scale_variation, b.cu_scale_variation);
  EXPECT_EQ(a.cu_number, b.cu_number);
  EXPECT_EQ(a.ci_density, b.ci_density);
  EXPECT_EQ(a.ci_transparency, b.ci_transparency);
  EXPECT_EQ(a.ci_horizon, b.ci_horizon);
  EXPECT_EQ(a.image_flags, b.image_flags);
  EXPECT_EQ(a.image_projection, b.image_projection);
  // Compared as strings up to the null, so whatever lies behind the name in the array does not
  // matter.
  EXPECT_EQ(std::u16string(a.image_file), std::u16string(b.image_file));
  EXPECT_EQ(a.image_opacity, b.image_opacity);
  EXPECT_EQ(a.mask_type, b.mask_type);
  EXPECT_EQ(a.mask_flags, b.mask_flags);
  EXPECT_EQ(a.mask_range, b.mask_range);
  EXPECT_EQ(a.mask_blur, b.mask_blur);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(a.planar_scale[i], b.planar_scale[i]);
    EXPECT_EQ(a.planar_offset[i], b.planar_offset[i]);
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(a.cylindrical_angles[i], b.cylindrical_angles[i]);
    EXPECT_EQ(a.spherical_angles[i], b.spherical_angles[i]);
  }
}

// Gives the names in the order Write puts them, so a missing, extra or moved key fails the
// comparison. The two switches cover the differences between the classes: 39 names for the
// document's environment, 32 for a local one, which lacks ground and haze, and 31 for the
// reflected one, which also lacks the flags.
std::vector<std::u16string> keys(const char16_t* prefix, bool flags, bool groundAndHaze) {
  std::vector<std::u16string> names;
  auto add = [&](std::initializer_list<const char16_t*> each) {
    for (const char16_t* n : each) names.push_back(prefix + std::u16string(n));
  };
  if (flags) add({u"Flags"});
  add({u"Background Mode", u"Background Color0", u"Background Color1", u"Background Color2", u"Background Angles"});
  if (groundAndHaze)
    add({u"GP Height", u"GP Material Name", u"GP Material Lib", u"Fog Type", u"Fog Color", u"Fog Distance",
         u"Fog Strength"});
  add({u"Cloud Flags", u"Cloud Rotation", u"Cloud Offset", u"Cloud Seed", u"Cloud Cumulus Color",
       u"Cloud Cumulus Scale", u"Cloud Cumulus Scale +/-", u"Cloud Cumulus Count", u"Cloud Cirrus Color",
       u"Cloud Cirrus Scale", u"Cloud Cirrus Density", u"Cloud Cirrus Transparency", u"Cloud Cirrus Horizon",
       u"Image Flags", u"Image Projection", u"Image Name", u"Image Opacity", u"Image Mask Type", u"Image Mask Flags",
       u"Image Mask Color", u"Image Mask Sensitivity", u"Image Mask Blend", u"Image Planar Scale",
       u"Image Planar Offset", u"Image Cylindrical Angles", u"Image Spherical Angles"});
  return names;
}

// Every key of each class's text carries its value into a new document; brightness and luminance
// stay out of it.
TEST(Environment, EveryKeyOfEachTextReadsBackIntoANewDocument) {
  COv3Toolkit toolkit;
  {
    // Two documents, so a value found in the second can only have come through the text.
    COv3Doc from, to;
    _OV3_DOCUMENT& d = *from.Data();
    fill(d.environment, 0.3f);
    // A mix of set and clear bits. It includes 0x80 and 0x100, which the reflected environment
    // edits, so the flags line must carry the whole word and not just this class's own switches.
    d.env_flags = 0x5AB;
    from.Environment()->SetGroundPlaneMaterial(u"Grass", u"Outdoor");
    d.ground_height = -2.5;
    d.fog_type = 2;
    for (int i = 0; i < 3; ++i) d.fog_color[i] = 0.2f + 0.1f * float(i);
    d.fog_distance = 12.75;
    d.fog_strength = 0.45f;
    COv3WriteBuffer buffer;
    const int bytes = from.Environment()->Write(&buffer);
    ASSERT_GT(bytes, 0);
    EXPECT_EQ(bytes, buffer.Offset());
    const std::u16string text = text_of(buffer, bytes);
    // The version line is checked here because names_in leaves it out.
    EXPECT_EQ(0u, text.find(u"Version\t1.0\n"));
    EXPECT_EQ(keys(u"Env:", true, true), names_in(text));
    EXPECT_EQ(1, to.Environment()->Read(buffer.Buffer(), bytes));
    _OV3_DOCUMENT& r = *to.Data();
    expect_same_text_fields(d.environment, r.environment);
    EXPECT_EQ(0x5AB, r.env_flags);
    EXPECT_EQ(-2.5, r.ground_height);
    WCHAR name[OV3_ENV_NAME_CHARS], library[OV3_ENV_NAME_CHARS];
    to.Environment()->GroundPlaneMaterial(name, library);
    EXPECT_EQ(std::u16string(u"Grass"), name);
    EXPECT_EQ(std::u16string(u"Outdoor"), library);
    EXPECT_EQ(2, r.fog_type);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(d.fog_color[i], r.fog_color[i]);
    EXPECT_EQ(12.75, r.fog_distance);
    EXPECT_EQ(0.45f, r.fog_strength);
    // Here 7 and 3 are the values fill gave the source, so finding either in the new document
    // would mean the text had carried it.
    EXPECT_NE(7.0f, r.environment.brightness);
    EXPECT_NE(3.0f, r.environment.luminance_rotation);
  }
  {
    COv3Doc from, to;
    fill(from.Data()->reflected_environment, 0.6f);
    // The three switches of the reflected environment, 0x40, 0x80 and 0x100 together. They are set
    // in the source so that a flags value slipping into the text could show in the target.
    from.Data()->env_flags = 0x1C0;
    COv3WriteBuffer buffer;
    const int bytes = from.ReflectedEnvironment()->Write(&buffer);
    EXPECT_EQ(keys(u"RefEnv:", false, false), names_in(text_of(buffer, bytes)));
    const int flagsBefore = to.Data()->env_flags;
    EXPECT_EQ(1, to.ReflectedEnvironment()->Read(buffer.Buffer(), bytes));
    expect_same_text_fields(from.Data()->reflected_environment, to.Data()->reflected_environment);
    EXPECT_EQ(flagsBefore, to.Data()->env_flags) << "the reflected text has no switches";
  }
  {
    COv3Doc doc;
    // One document serves both objects, since each local environment holds a record of its own.
    COv3LocalReflectedEnv from(&doc), to(&doc);
    fill(*from.Data(), 0.9f);
    // The switches go through the setters because fill leaves local_flags alone. The word becomes
    // 0x44, and the image switch checked at the end stays clear.
    from.SetOn(1);
    from.SetCloudsOn(1);
    COv3WriteBuffer buffer;
    const int bytes = from.Write(&buffer);
    EXPECT_EQ(keys(u"LocEnv:", true, false), names_in(text_of(buffer, bytes)));
    EXPECT_EQ(1, to.Read(buffer.Buffer(), bytes));
    expect_same_text_fields(*from.Data(), *to.Data());
    EXPECT_EQ(1, to.On());
    EXPECT_EQ(1, to.CloudsOn());
    EXPECT_EQ(0, to.BackgroundImageOn());
  }
}

// A text that ends before its "STOP" line is refused whole: nothing read so far reaches the
// document, and its texts are not kept.
TEST(Environment, ATextWithoutItsEndLineReadsNothing) {
  COv3Toolkit toolkit;
  COv3Doc doc;
  // Remembered rather than assumed, so the test holds whatever mode a new document starts with.
  const int mode = doc.Environment()->BackgroundColorMode();
  // Both settings lines are valid, so a reader that stored values as it went would leave mode 3
  // and a material name behind.
  const std::u16string cut =
      lines({u"Version\t1.0\n", u"Env:Background Mode\t3\n", u"Env:GP Material Name\tStone\n"});
  EXPECT_EQ(0, doc.Environment()->Read(cut.data(), int(cut.size() * 2)));
  EXPECT_EQ(mode, doc.Environment()->BackgroundColorMode());
  EXPECT_EQ(nullptr, doc.Data()->ground_material);
  EXPECT_EQ(0, doc.ReflectedEnvironment()->Read(cut.data(), int(cut.size() * 2)));
  // A text naming the ground twice, then whole: the last names are kept, the first freed.
  const std::u16string twice = lines({u"Env:GP Material Name\tStone\n", u"Env:GP Material Name\tSand\n", u"STOP\t\n"});
  // The text below names a material but no library, so "Outdoor" must survive the read while
  // "Grass" is replaced.
  doc.Environment()->SetGroundPlaneMaterial(u"Grass", u"Outdoor");
  EXPECT_EQ(1, doc.Environment()->Read(twice.data(), int(twice.size() * 2)));
  WCHAR name[OV3_ENV_NAME_CHARS], library[OV3_ENV_NAME_CHARS];
  doc.Environment()->GroundPlaneMaterial(name, library);
  EXPECT_EQ(std::u16string(u"Sand"), name);
  EXPECT_EQ(std::u16string(u"Outdoor"), library);
}

// Each switch is its own bit of the flags word the class edits.
TEST(Environment, SwitchesAreTheirBits) {
  COv3Toolkit toolkit;
  COv3Doc doc;
  COv3Environment& env = *doc.Environment();
  COv3GlobalReflectedEnv& ref = *doc.ReflectedEnvironment();
  COv3LocalReflectedEnv local(&doc);
  struct Switch {
    const char* name;
    std::function<int(int)> set;
    std::function<int()> get;
    // Points at the live word, so the bits are checked in storage and not through the getter.
    const int* word;
    int bit;
  };
  int* flags = &doc.Data()->env_flags;
  const Switch switches[] = {
      {"image", [&](int on) { return env.SetBackgroundImageOn(on); }, [&] { return env.BackgroundImageOn(); }, flags, 0x1},
      {"haze", [&](int on) { return env.SetHazeOn(on); }, [&] { return env.HazeOn(); }, flags, 0x2},
      {"clouds", [&](int on) { return env.SetCloudsOn(on); }, [&] { return env.CloudsOn(); }, flags, 0x4},
      {"ground", [&](int on) { return env.SetGroundPlaneOn(on); }, [&] { return env.GroundPlaneOn(); }, flags, 0x8},
      {"alpha", [&](int on) { return env.SetAlphaChannelOn(on); }, [&] { return env.AlphaChannelOn(); }, flags, 0x10},
      {"auto sky", [&](int on) { return env.SetAutoSkyWithoutSunOn(on); }, [&] { return env.AutoSkyWithoutSunOn(); }, flags, 0x200},
      {"clouds without sun", [&](int on) { return env.SetCloudsWithoutSunOn(on); }, [&] { return env.CloudsWithoutSunOn(); }, flags, 0x400},
      {"reflected on", [&](int on) { return ref.SetOn(on); }, [&] { return ref.On(); }, flags, 0x40},
      {"reflected image", [&](int on) { return ref.SetBackgroundImageOn(on); }, [&] { return ref.BackgroundImageOn(); }, flags, 0x80},
      {"reflected clouds", [&](int on) { return ref.SetCloudsOn(on); }, [&] { return ref.CloudsOn(); }, flags, 0x100},
      {"local image", [&](int on) { return local.SetBackgroundImageOn(on); }, [&] { return local.BackgroundImageOn(); }, &local.Data()->local_flags, 0x1},
      {"local clouds", [&](int on) { return local.SetCloudsOn(on); }, [&] { return local.CloudsOn(); }, &local.Data()->local_flags, 0x4},
      {"local on", [&](int on) { return local.SetOn(on); }, [&] { return local.On(); }, &local.Data()->local_flags, 0x40},
  };
  for (const Switch& s : switches) {
    *flags = 0;
    // Both words are cleared, as the table mixes switches of the document with those of the local
    // record.
    local.Data()->local_flags = 0;
    EXPECT_EQ(1, s.set(1)) << s.name;
    // Starting from all clear, just this bit may appear; starting from all set, just this bit may
    // go. For haze the word goes from 0 to 0x2, then from ~0 to ~0x2. Together the two passes
    // catch a setter that touches a neighbour.
    EXPECT_EQ(s.bit, *s.word) << s.name;
    EXPECT_EQ(1, s.get()) << s.name;
    *const_cast<int*>(s.word) = ~0;
    s.set(0);
    EXPECT_EQ(~s.bit, *s.word) << s.name;
    EXPECT_EQ(0, s.get()) << s.name;
  }
  // Background reflection is kept as the opposite switch.
  *flags = 0;
  // A word of 0 reads as on and 0x20 means off. That is why this switch is not in the table, whose
  // rows expect switching on to raise the bit.
  EXPECT_EQ(1, env.BackgroundReflectionOn());
  env.SetBackgroundReflectionOn(0);
  EXPECT_EQ(0x20, *flags);
  EXPECT_EQ(0, env.BackgroundReflectionOn());
  env.SetBackgroundReflectionOn(1);
  EXPECT_EQ(0, *flags);
}

TEST(Environment, ValuesAreKeptInTheDocumentsUnits) {
  COv3Toolkit toolkit;
  COv3Doc doc;
  COv3Environment& env = *doc.Environment();
  // Haze distance in model units outside, core units inside.
  doc.SetScale(0.0254);
  // 10 model units at 0.0254 are stored as 0.254, and the getter divides by the scale again.
  EXPECT_EQ(1, env.SetHazeDistance(10.0));
  EXPECT_NEAR(0.254, doc.Data()->fog_distance, 1e-12);
  EXPECT_NEAR(10.0, env.HazeDistance(), 1e-12);
  // Brightness has a floor of 0, for the reflected environment as well.
  env.SetBackgroundBrightness(-1.0f);
  EXPECT_EQ(0.0f, doc.Data()->environment.brightness);
  doc.ReflectedEnvironment()->SetBackgroundBrightness(2.0f);
  EXPECT_EQ(2.0f, doc.Data()->reflected_environment.brightness);
  // Still 0 after the reflected environment took 2, so the two brightnesses are separate.
  EXPECT_EQ(0.0f, env.BackgroundBrightness());
  // Colours are display values outside; each class edits its own record.
  const float grey[3] = {0.5f, 0.5f, 0.5f}, angles[3] = {0.5f, 0.25f, -0.5f};
  doc.ReflectedEnvironment()->SetBackgroundLowerColor(grey);
  EXPECT_NEAR(0.2176, doc.Data()->reflected_environment.lower_color[1], 1e-4);
  EXPECT_NE(doc.Data()->environment.lower_color[1], doc.Data()->reflected_environment.lower_color[1]);
  env.SetHazeColor(grey);
  EXPECT_NEAR(0.2176, doc.Data()->fog_color[2], 1e-4);
  env.SetBackgroundGradientColorAngles(angles);
  EXPECT_EQ(-0.5, doc.Data()->environment.gradient_angles[2]);
  float back[3];
  env.HazeColor(back);
  EXPECT_NEAR(0.5, back[0], 1e-5);
  // The ground material: copies kept, empty texts when unset.
  WCHAR name[OV3_ENV_NAME_CHARS] = u"x", library[OV3_ENV_NAME_CHARS] = u"y";
  env.GroundPlaneMaterial(name, library);
  EXPECT_EQ(std::u16string(), name);
  EXPECT_EQ(std::u16string(), library);
  std::u16string given = u"Brick";
  env.SetGroundPlaneMaterial(given.c_str(), u"Walls");
  // Changes the caller's string after the call. "Brick" still comes back, so the document holds a
  // copy and not the pointer.
  given[0] = u'X';
  env.GroundPlaneMaterial(name, library);
  EXPECT_EQ(std::u16string(u"Brick"), name);
  // The setter has to copy the new text before it frees the old one, because here both are the
  // same memory. The null library clears the name kept before.
  env.SetGroundPlaneMaterial(doc.Data()->ground_material, nullptr);  // its own text handed back
  env.GroundPlaneMaterial(name, library);
  EXPECT_EQ(std::u16string(u"Brick"), name);
  EXPECT_EQ(std::u16string(), library);
}

// A local environment has its own record, not the document's reflected one, and starts with usable
// image settings while its switches and colour mode are 0.
TEST(Environment, LocalRecordStartsWithTheImageDefaults) {
  COv3Toolkit toolkit;
  COv3Doc doc;
  COv3LocalReflectedEnv local(&doc);
  const _OV3_ENVIRONMENT& e = *local.Data();
  EXPECT_NE(&doc.Data()->reflected_environment, &e);
  EXPECT_EQ(1.0f, e.image_opacity);
  EXPECT_EQ(0.1f, e.mask_range);
  EXPECT_EQ(2, e.image_projection);
  // Compared exactly, so the defaults must be these angles rounded to float.
  const float cylindrical[4] = {float(kPi / 4), float(-kPi / 4), 0.0f, float(2 * kPi)};
  const float spherical[4] = {float(kPi / 2), float(-kPi / 2), 0.0f, float(2 * kPi)};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(cylindrical[i], e.cylindrical_angles[i]);
    EXPECT_EQ(spherical[i], e.spherical_angles[i]);
  }
  EXPECT_EQ(0, e.color_mode);
  EXPECT_EQ(0, e.local_flags);
  EXPECT_EQ(0, e.cu_number);
  EXPECT_EQ(nullptr, local.BackgroundImageMap());
  EXPECT_EQ(&doc, local.Document());
}

TEST(Environment, ImageMapIsMadeOnceAndFollowsTheDocument) {
  COv3Toolkit toolkit;
  COv3Doc doc;
  COv3BackgroundImageMap* map = doc.Environment()->BackgroundImageMap();
  ASSERT_NE(nullptr, map);
  // Changed after the map was made: the next call must return the same object and show the new
  // mask type, not the one from when it was created.
  doc.Data()->environment.mask_type = 2;
  EXPECT_EQ(map, doc.Environment()->BackgroundImageMap());
  EXPECT_EQ(2, map->MaskType());
  COv3BackgroundImageMap* reflected = doc.ReflectedEnvironment()->BackgroundImageMap();
  ASSERT_NE(nullptr, reflected);
  EXPECT_NE(map, reflected);
  // The reflected environment's map goes by its own record, which the change above did not touch.
  EXPECT_EQ(0, reflected->MaskType());
}

// The document keeps the view it is lit from until switched off or until the view goes.
TEST(Environment, LuminanceViewIsKeptAndForgottenWithTheView) {
  COv3Toolkit toolkit;
  COv3Doc doc;
  COv3Environment& env = *doc.Environment();
  _OV3_DOCUMENT& d = *doc.Data();
  {
    // Lives in an inner block so that it is destroyed before the last checks, while the document
    // is still there.
    COv3View view(&doc, u"Probe");
    view.SetProjection(5);
    EXPECT_EQ(1, env.SetBackgroundLuminanceOn(1, &view, 2.0f));
    EXPECT_EQ(1, env.BackgroundLuminanceOn());
    // The document stores the view's record, not the toolkit object around it.
    EXPECT_EQ(view.Data(), d.environment.luminance_view);
    EXPECT_EQ(2.0f, d.environment.luminance_intensity);
    // Lighting from the view leaves its projection as it was set.
    EXPECT_EQ(5, view.Data()->projection);
    EXPECT_EQ(1, env.SetBackgroundLuminanceOn(0, &view, 1.0f));
    EXPECT_EQ(0, env.BackgroundLuminanceOn());
    EXPECT_EQ(nullptr, d.environment.luminance_view);
    // Switched on again so that the view's destruction has something to clear.
    env.SetBackgroundLuminanceOn(1, &view, 1.0f);
  }
  // Both the switch and the pointer must go with the view; a pointer left behind would refer to a
  // destroyed record.
  EXPECT_EQ(0, d.env_flags & OV3_ENV_LUMINANCE);
  EXPECT_EQ(nullptr, d.environment.luminance_view);
  // Without a view it is switched off.
  env.SetBackgroundLuminanceOn(1, nullptr, 1.0f);
  EXPECT_EQ(0, env.BackgroundLuminanceOn());
}

}  // namespace
