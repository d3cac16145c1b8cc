// Lights in the drawing: every key of a light through DXF (read by ezdxf) and our drawing file,
// the defaults and the old axis convention, block placement and scale from the record and the
// record's axes from the block, the photometric byte block and the older photometric group (sound
// and damaged), the luminaire's second source, tags, writing back and the light lists.
#include "acad_test_util.h"
#include "acdocman.h"
#include "aced.h"
#include "host_parts.h"
#include "host_strings.h"
#include "keyed_entries.h"
#include "light_drawing.h"
#include "ov3/document.h"
#include "ov3/memory.h"
#include "ov3/strings.h"
#include "ov4acad/binary_data.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/light_defaults.h"
#include "ov4acad/model_load.h"
#include "ov4acad/lights.h"

#include <win32/text.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>


using namespace acadtest;

namespace {

const double kOrigin[3] = {0, 0, 0};

std::string g3(double v) {
  char b[40];
  snprintf(b, sizeof b, "%.9g", v);
  return b;
}
std::string p3(const double* p) { return g3(p[0]) + " " + g3(p[1]) + " " + g3(p[2]); }
std::string p3(const float* p) { return g3(p[0]) + " " + g3(p[1]) + " " + g3(p[2]); }


// Every field of the record this part reads and writes, one "name=value" line each.
std::string record_text(const ac_light& light, bool with_id = true) {
  const _OV3_LIGHT& l = light.core;
  std::string s;
  auto line = [&](const char* name, const std::string& v) { s += std::string(name) + "=" + v + "\n"; };
  line("Type", std::to_string(l.Type));
  line("Flags", std::to_string(l.Flags));
  line("Name", s8(l.Name));
  line("Location", p3(l.Location));
  line("Target", p3(l.Target));
  line("AxisX", p3(l.AxisX));
  line("AxisY", p3(l.AxisY));
  line("AxisZ", p3(l.AxisZ));
  line("Radius", g3(l.Radius));
  line("Length", g3(l.Length));
  line("Width", g3(l.Width));
  line("BrightnessType", std::to_string(l.BrightnessType));
  line("Flux", g3(l.Flux));
  line("LampType", std::to_string(l.LampType));
  line("Intensity", g3(l.Intensity));
  line("Elec", g3(l.Elec));
  line("Rheostat", g3(l.Rheostat));
  line("Luminance", g3(l.Luminance));
  line("LampColor", g3(l.LampColor));
  line("Color", p3(l.Color));
  line("Distribution", std::to_string(l.Distribution));
  line("Beam", g3(l.Beam));
  line("Field", g3(l.Field));
  line("CosField", g3(l.CosField));
  line("GoniometryName", s8(l.GoniometryName));
  line("Goniometry", l.Goniometry ? "yes" : "no");
  line("FalloffExponent", g3(l.FalloffExponent));
  line("ShadowDarkness", g3(l.ShadowDarkness));
  line("Accuracy", g3(l.Accuracy));
  line("Obstructed", g3(l.Obstructed));
  line("Azimuth", g3(l.Azimuth));
  line("Altitude", g3(l.Altitude));
  line("ShadowSamples", std::to_string(l.ShadowSamples));
  line("ShadowJitter", g3(l.ShadowJitter));
  line("ShadowSoftness", g3(l.ShadowSoftness));
  line("LuminaireName", s8(light.LuminaireName));
  line("LuminaireLib", s8(light.LuminaireLib));
  line("LuminaireMaterial", s8(light.LuminaireMaterial));
  line("LuminaireMaterialLibrary", s8(light.LuminaireMaterialLibrary));
  line("ZoneID", std::to_string(light.ZoneID));
  line("SourceOffset", p3(light.SourceOffset));
  line("OutputForSimpleRaytracing", g3(light.OutputForSimpleRaytracing));
  if (with_id) line("Id", std::string(reinterpret_cast<const char*>(l.IdData), size_t(l.IdLen)));
  return s;
}

void cross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
void set3(double* d, double x, double y, double z) { d[0] = x, d[1] = y, d[2] = z; }
void normalise(double* v) {
  const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  for (int i = 0; i < 3; ++i) v[i] /= n;
}
// A right-handed frame with the given Z and an X made perpendicular to it.
void frame(ac_light& l, const double z[3], const double x_hint[3]) {
  std::copy(z, z + 3, l.core.AxisZ);
  normalise(l.core.AxisZ);
  double y[3];
  cross(l.core.AxisZ, x_hint, y);
  normalise(y);
  cross(y, l.core.AxisZ, l.core.AxisX);
  cross(l.core.AxisZ, l.core.AxisX, l.core.AxisY);
}

// A 19 x 5 distribution with distinct values.
_OV3_GONIOMETRY* distribution() {
  _OV3_GONIOMETRY* g = ov_new_goniometry();
  g->lumens = 1234.5f;
  g->max_candela = 321.25f;
  g->lumens_per_max_cd = 3.75f;
  g->vertical_count = 19;
  g->horizontal_count = 5;
  g->symmetry = 2;
  g->vertical_angles = static_cast<float*>(ov_calloc(19, sizeof(float)));
  g->horizontal_angles = static_cast<float*>(ov_calloc(5, sizeof(float)));
  g->rows = static_cast<float**>(ov_calloc(5, sizeof(float*)));
  for (int i = 0; i < 19; ++i) g->vertical_angles[i] = float(i * M_PI / 18);
  for (int j = 0; j < 5; ++j) {
    g->horizontal_angles[j] = float(j * M_PI / 8);
    g->rows[j] = static_cast<float*>(ov_calloc(19, sizeof(float)));
    for (int i = 0; i < 19; ++i) g->rows[j][i] = float(1.0 / (1 + i + 19 * j));
  }
  return g;
}

std::string goniometry_text(const _OV3_GONIOMETRY* g) {
  if (!g) return "none";
  std::string s = g3(g->lumens) + " " + g3(g->max_candela) + " " + g3(g->lumens_per_max_cd) + " " +
                  std::to_string(g->vertical_count) + "x" + std::to_string(g->horizontal_count) + " " +
                  std::to_string(g->symmetry) + ":";
  for (int i = 0; i < g->vertical_count; ++i) s += " " + g3(g->vertical_angles[i]);
  s += " |";
  for (int j = 0; j < g->horizontal_count; ++j) s += " " + g3(g->horizontal_angles[j]);
  for (int j = 0; j < g->horizontal_count; ++j) {
    s += " |";
    for (int i = 0; i < g->vertical_count; ++i) s += " " + g3(g->rows[j][i]);
  }
  return s;
}

// The insert carries the tag: the "OV3_LIGHT" items 1070 2000, 1070 1.
bool tagged(const ads_name e) {
  resbuf* apps = acutBuildList(RTSTR, u"OV3_LIGHT", RTNONE);
  resbuf* chain = acdbEntGetX(e, apps);
  acutRelRb(apps);
  std::string items;
  bool in = false;
  for (const resbuf* r = chain; r; r = r->rbnext) {
    if (r->restype == 1001) in = std::u16string(r->resval.rstring) == u"OV3_LIGHT";
    else if (in) items += std::to_string(r->restype) + ":" + std::to_string(r->resval.rint) + " ";
  }
  acutRelRb(chain);
  return items == "1070:2000 1070:1 ";
}

// Block names compare without regard to case.
std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

class Lights : public ov4test::LightDrawing {
 protected:
  void SetUp() override {
    LightDrawing::SetUp();
    if (HasFatalFailure()) return;
    ac_install_new_findfile(ov4test::find_light_symbol);
  }
  void TearDown() override {
    ac_install_new_findfile(nullptr);
    ac_set_toolkit_request(0);
    ov4::light_tagging_read() = 0;
    LightDrawing::TearDown();
  }
  void set_scale(double s) {
    doc->scale = s;
    doc->inverse_scale = 1 / s;
  }
  // An insert of a small block "LAMP" (made once) with the given scales and the extended data
  // given (taken), under the "Orvista3" application.
  void insert(ads_name e, resbuf* keyed = nullptr, const double scales[3] = nullptr, const WCHAR* block = u"LAMP") {
    ASSERT_NO_FATAL_FAILURE(define_block(block));
    static const double ones[3] = {1, 1, 1};
    const double* s = scales ? scales : ones;
    resbuf* i = acutBuildList(RTDXF0, u"INSERT", 8, u"0", 2, block, 10, kOrigin, 41, s[0], 42, s[1], 43, s[2], 50,
                              0.0, RTNONE);
    if (keyed) {
      resbuf* t = i;
      while (t->rbnext) t = t->rbnext;
      t->rbnext = acutBuildList(-3, 1001, u"Orvista3", RTNONE);
      t->rbnext->rbnext->rbnext = keyed;
    }
    ASSERT_EQ(acdbEntMake(i), RTNORM);
    acutRelRb(i);
    acdbEntLast(e);
  }
  // Stores the record on the insert as the light code's callers do: fetch, store, write.
  void store(const ac_light& light, const ads_name e, bool adjust = false) {
    resbuf* chain = acdbEntGetX(e, RegappRb());
    ASSERT_NE(chain, nullptr);
    ASSERT_EQ(store_basic_light_info(&light, chain), 1);
    if (adjust) ASSERT_EQ(adjust_light_block(&light, chain), 1);
    ASSERT_EQ(acdbEntMod(chain), RTNORM);
    acutRelRb(chain);
  }
  std::string entries(const ads_name e) {
    resbuf* chain = acdbEntGetX(e, RegappRb());
    std::string s = ov4test::stored_entries(chain);
    acutRelRb(chain);
    return s;
  }
  ac_light read(const ads_name e, int* result = nullptr) {
    ac_light l;
    setup_default_light_params(&l);
    const int r = ac_get_basic_light_info(&l, e);
    if (result) *result = r;
    return l;
  }
  // A light with a value of its own in every field that is stored.
  ac_light every_key_light() {
    ac_light l;
    setup_default_light_params(&l);
    _OV3_LIGHT& c = l.core;
    c.Type = OV3_LIGHT_PARALLEL;
    c.Flags = 0x10 | 0x100 | 0x1000;
    std::u16string(u"Lamp \u00e9t\u00e9 \U0001F600").copy(c.Name, 255);
    std::u16string(u"Downlight 12").copy(l.LuminaireName, 511);
    std::u16string(u"office.olb").copy(l.LuminaireLib, 259);
    set3(c.Location, 1.5, -2.25, 3.125);
    set3(c.Target, 4.5, 5.5, -6.5);
    c.Radius = 0.0625;
    c.Length = 2.5;
    c.Width = 0.75;
    c.BrightnessType = 3;
    c.Flux = 2500.5f;
    c.LampType = 4;
    c.Intensity = 210.75f;
    c.Elec = 60.5f;
    c.Rheostat = 0.375f;
    c.Luminance = 2.5f;
    c.LampColor = 2700;
    c.Color[0] = 0.25f, c.Color[1] = 0.5f, c.Color[2] = 0.75f;
    c.Azimuth = 1.25;
    c.Altitude = 0.5;
    c.Distribution = OV3_DISTRIBUTION_SPOT;
    c.Beam = 0.3f;
    c.Field = 0.6f;
    c.CosField = float(std::cos(c.Field));
    const double z[3] = {0.3, -0.4, -0.866}, x[3] = {1, 0.2, 0};
    frame(l, z, x);
    l.OutputForSimpleRaytracing = 0.625f;
    c.Obstructed = 0.125f;
    c.Accuracy = 0.5;
    c.FalloffExponent = 1.5;
    c.ShadowDarkness = 0.25;
    c.ShadowSamples = 16;
    c.ShadowJitter = 0.5f;
    c.ShadowSoftness = 0.0625f;
    l.ZoneID = 7;
    return l;
  }
};

// Every key a light stores: the stored items in the order of the key table, the same groups as ezdxf
// reads them from a DXF, and the same record read back after reopening the DXF and our file.
TEST_F(Lights, EveryKeyIsStoredAndReadsBackThroughDxfAndOurFile) {
  set_scale(0.001);  // millimetres: sizes are stored in drawing units
  const ac_light light = every_key_light();
  ads_name e;
  insert(e);
  ASSERT_EQ(tag_insert_as_light(e), 1);
  store(light, e);

  const _OV3_LIGHT& c = light.core;
  const struct {
    int key;
    std::string value;
  } table[] = {
      {2000, "4"}, {2001, s8(c.Name)}, {2020, "Downlight 12"}, {2024, "office.olb"}, {2003, p3(c.Location)},
      {2002, std::to_string(0x1110)}, {2004, "62.5"}, {2005, "2500"}, {2006, "750"}, {2010, "3"},
      {2011, "2500.5"}, {2012, "4"}, {2013, "210.75"}, {2014, "60.5"}, {2015, "0.375"}, {2017, "2.5"},
      {2030, "2700"}, {2031, "0.25 0.5 0.75"}, {2050, p3(c.Target)}, {2051, "1.25"}, {2052, "0.5"},
      {2070, "2"}, {2071, g3(0.3f)}, {2072, g3(0.6f)}, {2075, p3(c.AxisZ)}, {2076, p3(c.AxisX)}, {2077, "1"},
      {2078, "0.625"}, {2080, "0.125"}, {2090, "0.5"}, {2095, "1.5"}, {2096, "0.25"}, {2097, "16"},
      {2098, "0.5"}, {2099, "0.0625"}, {2100, "7"},
  };
  std::string expected;
  for (const auto& row : table) expected += std::to_string(row.key) + "=" + row.value + "\n";
  EXPECT_EQ(entries(e), expected);

  int result = 0;
  const ac_light first = read(e, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(record_text(first, false), record_text(light, false));
  resbuf* own = acdbEntGet(e);
  const std::string handle = s8(find_rb(own, 5)->resval.rstring);
  acutRelRb(own);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.core.IdData), size_t(first.core.IdLen)), handle);

  const std::string dxf = temp_path("light.dxf"), dwg = temp_path("light.dwg");
  AcDbDatabase* db = curDoc()->database();
  ASSERT_EQ(db->dxfOut(wpath(dxf).c_str()), Acad::eOk);
  ASSERT_EQ(db->saveAs(wpath(dwg).c_str()), Acad::eOk);
  int status = -1;
  const std::string ez = ezdxf_script("light_xdata.py", dxf + " " + handle, &status);
  ASSERT_EQ(status, 0) << ez;
  EXPECT_EQ(ez, "tag=1070:2000 1070:1\n" + expected);

  for (const std::string& file : {dxf, dwg}) {
    ASSERT_EQ(acDocManagerPtr()->appContextOpenDocument(wpath(file).c_str()), Acad::eOk) << file;
    ads_name again;
    ASSERT_EQ(acdbHandEnt(utf8_to_utf16(handle).c_str(), again), RTNORM);
    EXPECT_EQ(record_text(read(again)), record_text(first)) << file;
    acDocManagerPtr()->closeDocument(curDoc());
  }
}

TEST_F(Lights, MissingKeysTakeTheirDefaultsAndOldDrawingsTheirXAxisNegated) {
  ads_name e;
  insert(e, acutBuildList(1070, 2000, 1070, 4, RTNONE));
  int result = 0;
  ac_light l = read(e, &result);
  EXPECT_EQ(result, 1);
  const _OV3_LIGHT& c = l.core;
  EXPECT_EQ(s8(c.Name), "Unnamed light");  // string 2927
  EXPECT_EQ(c.Flags, 48);
  EXPECT_EQ(c.Radius, 0.1);
  EXPECT_EQ(c.Length, 1.2);
  EXPECT_EQ(c.Width, 0.6);
  EXPECT_EQ(c.BrightnessType, 2);
  EXPECT_EQ(c.LampColor, 3500.0f);
  EXPECT_EQ(c.Distribution, 1);
  EXPECT_FLOAT_EQ(c.CosField, float(std::cos(1.57079632675f)));
  EXPECT_EQ(c.Azimuth, 2.356194490125);  // read for a parallel light
  EXPECT_EQ(c.Altitude, 0.785398163375);
  EXPECT_EQ(c.Goniometry, nullptr);
  // Without the marker the stored X axis is the opposite one; Y follows from Z and X.
  EXPECT_EQ(p3(c.AxisZ), "0 0 1");
  EXPECT_EQ(p3(c.AxisX), "-1 -0 -0");
  EXPECT_EQ(p3(c.AxisY), "0 -1 0");
  EXPECT_EQ(p3(c.Target), "0 0 1");  // Location + AxisZ
  // A light being tagged reads its axes as stored.
  ov4::light_tagging_read() = 1;
  EXPECT_EQ(p3(read(e).core.AxisX), "1 0 0");
  ov4::light_tagging_read() = 0;

  // Another type keeps the record's azimuth; an empty name is stored as string 2825.
  ac_light point;
  setup_default_light_params(&point);
  point.core.Azimuth = 0.5;
  point.core.Name[0] = 0;
  ads_name p;
  insert(p);
  store(point, p);
  const std::string stored = entries(p);
  EXPECT_NE(stored.find("2001=Light\n"), std::string::npos) << stored;
  EXPECT_EQ(stored.find("2051="), std::string::npos);
  EXPECT_EQ(stored.find("2020="), std::string::npos);  // luminaire strings only when given
  ac_light back = read(p);
  EXPECT_EQ(s8(back.core.Name), "Light");
  EXPECT_EQ(back.core.Azimuth, 0.0);
  EXPECT_EQ(p3(back.core.AxisX), "1 0 0");  // written with the marker
}

TEST_F(Lights, InsertsWithoutReadableLightDataGiveMinusOne) {
  ads_name none, removed, unkeyed, luminaire;
  insert(none);
  insert(removed, acutBuildList(1070, 2000, 1070, -1, RTNONE));
  insert(unkeyed, acutBuildList(1070, 2015, 1040, 0.5, RTNONE));
  insert(luminaire, acutBuildList(1070, 2000, 1070, 1, 1070, 2021, 1070, 2, 1070, 3010, 1070, 3, RTNONE));
  int r = 0;
  for (ads_namep e : {none, removed, unkeyed}) {
    read(e, &r);
    EXPECT_EQ(r, -1);
  }
  ac_light l = read(luminaire, &r);
  EXPECT_EQ(r, 2);  // a second source
  EXPECT_EQ(l.core.Flags & AC_LIGHT_MATERIAL_OVERRIDE, AC_LIGHT_MATERIAL_OVERRIDE);
}

TEST_F(Lights, ASpotInMillimetresGetsBlockScalesOf100KeepingTheOldSigns) {
  set_scale(0.001);
  ac_light spot;
  setup_default_light_params(&spot);
  spot.core.Distribution = OV3_DISTRIBUTION_SPOT;
  spot.core.Radius = 0.1;
  const double old[3] = {-2, 3, -0.5};
  ads_name e;
  insert(e, nullptr, old);
  store(spot, e, true);
  resbuf* chain = acdbEntGet(e);
  EXPECT_DOUBLE_EQ(find_rb(chain, 41)->resval.rreal, -100);
  EXPECT_DOUBLE_EQ(find_rb(chain, 42)->resval.rreal, 100);
  EXPECT_DOUBLE_EQ(find_rb(chain, 43)->resval.rreal, -100);
  acutRelRb(chain);

  // Sizes by type; a parallel light and a tagged block keep their scales.
  struct Case {
    int type, flags;
    double x, y, z;
  } cases[] = {{2, 0, -2000, 500, -1000}, {5, 0, -2000, 500, -1000}, {3, 0, -2000, 100, -100},
               {6, 0, -100, 100, -100},   {4, 0, -2, 3, -0.5},         {1, 0x40, -2, 3, -0.5}};
  for (const Case& k : cases) {
    ac_light l;
    setup_default_light_params(&l);
    l.core.Type = k.type;
    l.core.Flags |= k.flags;
    l.core.Radius = 0.1, l.core.Length = 2, l.core.Width = 0.5;
    ads_name i;
    insert(i, nullptr, old);
    store(l, i, true);
    resbuf* c = acdbEntGet(i);
    EXPECT_EQ(g3(find_rb(c, 41)->resval.rreal) + " " + g3(find_rb(c, 42)->resval.rreal) + " " +
                  g3(find_rb(c, 43)->resval.rreal),
              g3(k.x) + " " + g3(k.y) + " " + g3(k.z))
        << k.type;
    acutRelRb(c);
  }
}

// The block placement made from a record gives back the record's axes, for every kind of light but
// the daylight portal, whose insert faces the other way.
TEST_F(Lights, BlockAndAxesAreInverseForEveryTypeButThePortal) {
  const double frames[][6] = {{0, 0, -1, 1, 0, 0},     {0, 0, -1, 0.6, 0.8, 0}, {0, 0, 1, 0, 1, 0},
                              {0.3, -0.4, -0.9, 1, 1, 0}, {1, 0, 0, 0, 0, 1},     {0.001, 0.002, 1, -1, 0.5, 0}};
  for (int type : {1, 2, 3, 4, 5, 6, 999}) {
    for (int flags : {0x30, 0x30 | AC_LIGHT_UPSIDE_DOWN}) {
      for (const auto& f : frames) {
        ac_light l;
        setup_default_light_params(&l);
        l.core.Type = type;
        l.core.Flags = flags;
        set3(l.core.Location, 10, -20, 30);
        frame(l, f, f + 3);
        ads_name e;
        insert(e);
        store(l, e, true);
        ac_light back = l;
        std::memset(back.core.AxisX, 0, sizeof back.core.AxisX);
        std::memset(back.core.AxisY, 0, sizeof back.core.AxisY);
        ASSERT_EQ(ac_light_axes_from_insert(e, &back), 1);
        // The insertion point is the location in the object coordinates of the extrusion.
        resbuf* chain = acdbEntGet(e);
        AcDbObjectId id;
        acdbGetObjectId(id, e);
        AcDbBlockReference* ref = nullptr;
        ASSERT_EQ(acdbOpenObject(ref, id, AcDb::kForRead), Acad::eOk);
        const AcGePoint3d at = ref->blockTransform().apply(AcGePoint3d(0, 0, 0));
        ref->close();
        acutRelRb(chain);
        EXPECT_NEAR(at.x, 10, 1e-9);
        EXPECT_NEAR(at.y, -20, 1e-9);
        EXPECT_NEAR(at.z, 30, 1e-9);
        const double sign = type == 5 && !(flags & AC_LIGHT_UPSIDE_DOWN) ? -1 : 1;
        for (int i = 0; i < 3; ++i) {
          EXPECT_NEAR(back.core.AxisZ[i], sign * l.core.AxisZ[i], 1e-9) << type << " " << flags;
          if (sign > 0) {
            EXPECT_NEAR(back.core.AxisX[i], l.core.AxisX[i], 1e-9) << type << " " << flags << " " << p3(f);
            EXPECT_NEAR(back.core.AxisY[i], l.core.AxisY[i], 1e-9) << type << " " << flags;
          }
        }
      }
    }
  }
}

TEST_F(Lights, ADistributionIsA500ByteBlockThatReadsBackEqual) {
  ac_light l;
  setup_default_light_params(&l);
  l.core.Distribution = OV3_DISTRIBUTION_GONIOMETRIC;
  l.core.Goniometry = distribution();
  std::u16string(u"downlight.ies").copy(l.core.GoniometryName, 255);
  ads_name e;
  insert(e);
  store(l, e);
  EXPECT_EQ(ac_read_binary_data_from_entity(e, u"OV3_IES", nullptr), 500);
  const std::string stored = entries(e);
  EXPECT_NE(stored.find("2069=1\n"), std::string::npos);
  EXPECT_NE(stored.find("2073=downlight.ies\n"), std::string::npos);
  const std::string expected = goniometry_text(l.core.Goniometry);
  ac_light back = read(e);
  EXPECT_EQ(goniometry_text(back.core.Goniometry), expected);
  EXPECT_EQ(s8(back.core.GoniometryName), "downlight.ies");
  ov_free_goniometry(back.core.Goniometry);

  // Storing again replaces the block; it survives our drawing file.
  store(l, e);
  AcDbObjectId id;
  acdbGetObjectId(id, e);
  AcDbObject* ent = nullptr;
  ASSERT_EQ(acdbOpenAcDbObject(ent, id, AcDb::kForRead), Acad::eOk);
  AcDbDictionary* dict = nullptr;
  const AcDbObjectId dict_id = ent->extensionDictionary();
  ent->close();
  ASSERT_EQ(acdbOpenObject(dict, dict_id, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(dict->numEntries(), 1u);
  dict->close();
  resbuf* own = acdbEntGet(e);
  const std::u16string handle = find_rb(own, 5)->resval.rstring;
  acutRelRb(own);
  // The byte block has no DXF form of its own: the DXF still reads in ezdxf, with the light's keys.
  const std::string dwg = temp_path("ies.dwg"), dxf = temp_path("ies.dxf");
  ASSERT_EQ(curDoc()->database()->dxfOut(wpath(dxf).c_str()), Acad::eOk);
  int status = -1;
  const std::string ez = ezdxf_script("light_xdata.py", dxf + " " + s8(handle.c_str()), &status);
  ASSERT_EQ(status, 0) << ez;
  EXPECT_NE(ez.find("2069=1\n"), std::string::npos) << ez;
  ASSERT_EQ(curDoc()->database()->saveAs(wpath(dwg).c_str()), Acad::eOk);
  ASSERT_EQ(acDocManagerPtr()->appContextOpenDocument(wpath(dwg).c_str()), Acad::eOk);
  ads_name again;
  ASSERT_EQ(acdbHandEnt(handle.c_str(), again), RTNORM);
  back = read(again);
  EXPECT_EQ(goniometry_text(back.core.Goniometry), expected);
  ov_free_goniometry(back.core.Goniometry);
  ov_free_goniometry(l.core.Goniometry);
}

// Damaged photometric data leaves the light without a distribution and the rest is read.
TEST_F(Lights, DamagedPhotometricDataLeavesTheLightWithoutADistribution) {
  _OV3_GONIOMETRY* g = distribution();
  std::vector<BYTE> block(size_t(ac_goniometry_bytes(g, nullptr)));
  ASSERT_EQ(block.size(), 500u);
  ac_goniometry_bytes(g, block.data());
  const std::string sound = goniometry_text(g);
  ov_free_goniometry(g);
  auto with_counts = [&](uint32_t v, uint32_t h) {
    std::vector<BYTE> b = block;
    for (int i = 0; i < 4; ++i) b[12 + i] = BYTE(v >> (8 * i)), b[16 + i] = BYTE(h >> (8 * i));
    return b;
  };
  const struct {
    const char* what;
    std::vector<BYTE> bytes;
  } blocks[] = {
      {"short", std::vector<BYTE>(block.begin(), block.end() - 1)},
      {"long", [&] { auto b = block; b.push_back(0); return b; }()},
      {"counts beyond the block", with_counts(19, 6)},
      {"counts that overflow", with_counts(0x40000000u, 4)},
      {"negative count", with_counts(0xFFFFFFFFu, 5)},
      {"no angles", with_counts(0, 5)},
      {"header only", std::vector<BYTE>(block.begin(), block.begin() + 24)},
  };
  for (const auto& b : blocks) {
    ads_name e;
    insert(e, acutBuildList(1070, 2000, 1070, 1, 1070, 2070, 1070, 4, 1070, 2069, 1070, 1, 1070, 2015, 1040, 0.5,
                            RTNONE));
    ASSERT_EQ(ac_write_binary_data_to_entity(e, u"OV3_IES", int32_t(b.bytes.size()), b.bytes.data()), 1);
    ac_light l = read(e);
    EXPECT_EQ(l.core.Goniometry, nullptr) << b.what;
    EXPECT_EQ(l.core.Rheostat, 0.5f) << b.what;
  }

  // The older group: sound, then with counts its items do not bear out.
  auto legacy = [](int nv, int nh, int values, bool close = true, double symmetry = 1) {
    resbuf* items = acutBuildList(1070, 2000, 1070, 1, 1070, 2070, 1070, 4, 1002, u"{", 1070, 2074, 1040, 100.0, 1040,
                                  50.0, 1040, 2.0, 1070, nv, 1070, nh, RTNONE);
    ac_rb_append(items, symmetry == 1 ? acutBuildList(1070, 1, RTNONE) : acutBuildList(1040, symmetry, RTNONE));
    for (int i = 0; i < values; ++i) ac_rb_append(items, acutBuildList(1040, 0.01 * i, RTNONE));
    if (close) ac_rb_append(items, acutBuildList(1002, u"}", RTNONE));
    ac_rb_append(items, acutBuildList(1070, 2015, 1040, 0.5, RTNONE));
    return items;
  };
  ads_name e;
  insert(e, legacy(3, 2, 3 + 2 + 6));
  ac_light ok = read(e);
  ASSERT_NE(ok.core.Goniometry, nullptr);
  std::string values[11];
  for (int i = 0; i < 11; ++i) values[i] = g3(float(0.01 * i));
  EXPECT_EQ(goniometry_text(ok.core.Goniometry), "100 50 2 3x2 1: " + values[0] + " " + values[1] + " " + values[2] +
                                                     " | " + values[3] + " " + values[4] + " | " + values[5] + " " +
                                                     values[6] + " " + values[7] + " | " + values[8] + " " + values[9] +
                                                     " " + values[10]);
  ov_free_goniometry(ok.core.Goniometry);
  // A symmetry (an int) given as a real beyond the int range or as no number refuses the group as
  // counts that do not fit do.
  struct Bad {
    const char* what;
    int nv, nh, values;
    bool close;
    double symmetry;
  } bad[] = {{"too few", 3, 2, 10, true, 1},   {"too many", 3, 2, 12, true, 1},    {"huge counts", 30000, 30000, 11, true, 1},
             {"negative", -3, -2, 11, true, 1}, {"zero", 0, 2, 2, true, 1},         {"unclosed", 3, 2, 11, false, 1},
             {"symmetry beyond the int range", 3, 2, 11, true, 1.4e135},
             {"symmetry not a number", 3, 2, 11, true, std::nan("")}};
  for (const Bad& b : bad) {
    ads_name i;
    insert(i, legacy(b.nv, b.nh, b.values, b.close, b.symmetry));
    ac_light l = read(i);
    EXPECT_EQ(l.core.Goniometry, nullptr) << b.what;
    EXPECT_EQ(l.core.Type, 1) << b.what;
  }
  (void)sound;
}

TEST_F(Lights, ALuminairesSecondSourceIsPlacedInTheLightsAxes) {
  // A rectangular second source offset in the light's axes; without the upside-down flag y and z
  // of the offset are negated.
  for (int flags : {0x30, 0x30 | AC_LIGHT_UPSIDE_DOWN}) {
    ads_name e;
    const double offset[3] = {1, 2, 3};
    insert(e, acutBuildList(1070, 2000, 1070, 999, 1070, 2021, 1070, 2, 1070, 2022, 1010, offset, RTNONE));
    ac_light l;
    setup_default_light_params(&l);
    l.core.Flags = flags;
    ASSERT_EQ(ac_get_basic_light_info(&l, e), 2);
    l.core.Flags = flags;
    set3(l.core.Location, 10, 20, 30);
    set3(l.core.AxisX, 0, 1, 0);
    set3(l.core.AxisY, -1, 0, 0);
    set3(l.core.AxisZ, 0, 0, 1);
    l.core.Length = 2, l.core.Width = 0.5, l.core.Rheostat = 0.5f;
    l.core.Goniometry = distribution();
    resbuf* chain = acdbEntGetX(e, RegappRb());
    ASSERT_EQ(ac_luminaire_second_source(&l, chain), 1);
    acutRelRb(chain);
    const double s = flags & AC_LIGHT_UPSIDE_DOWN ? 1 : -1;
    EXPECT_EQ(l.core.Type, 2);
    EXPECT_EQ(p3(l.core.Location), p3(std::vector<double>{10 - 2 * s, 21, 30 + 3 * s}.data()));
    EXPECT_FLOAT_EQ(l.core.Flux, 0.5f * 1234.5f);
    EXPECT_EQ(l.core.BrightnessType, 2);
    EXPECT_EQ(l.core.NumSides, 4);
    EXPECT_EQ(l.core.Area, 1.0);
    const double* loc = l.core.Location;
    EXPECT_EQ(p3(l.core.V0), p3(std::vector<double>{loc[0] + 0.25, loc[1] - 1, loc[2]}.data()));
    EXPECT_EQ(p3(l.core.V2), p3(std::vector<double>{loc[0] - 0.25, loc[1] + 1, loc[2]}.data()));
    ov_free_goniometry(l.core.Goniometry);
  }
}

TEST_F(Lights, TagsWritingBackAndTheListsOfLights) {
  ads_name a, b, c;
  insert(a);
  insert(b);
  insert(c);
  intptr_t arg = -1;
  EXPECT_EQ(ac_read_all_lights(&arg), 0);
  EXPECT_EQ(arg, 0);
  for (ads_namep e : {a, b, c}) ASSERT_EQ(tag_insert_as_light(e), 1);
  ASSERT_EQ(untag_insert_as_light(b), 1);
  EXPECT_TRUE(tagged(a));
  EXPECT_FALSE(tagged(b));

  // edit_light writes the keys and places the block.
  ac_light l;
  setup_default_light_params(&l);
  std::u16string(u"first").copy(l.core.Name, 255);
  set3(l.core.Location, 5, 6, 7);
  ASSERT_EQ(edit_light(&l, a), 1);
  std::u16string(u"third").copy(l.core.Name, 255);
  ASSERT_EQ(edit_light(&l, c), 1);
  resbuf* placed = acdbEntGet(a);
  // A new light shines down (its Z axis is -Z), as its symbol does: the block stands upright.
  EXPECT_EQ(p3(find_rb(placed, 10)->resval.rpoint), "5 6 7");
  acutRelRb(placed);

  ASSERT_EQ(ac_read_all_lights(&arg), 1);
  auto* list = reinterpret_cast<ac_light_context*>(arg);
  std::string names;
  for (ac_light_context* k = list; k; k = k->next) {
    names += s8(k->light.core.Name) + "@" + k->handle + " ";
    resbuf* own = acdbEntGet(k->ename);
    EXPECT_EQ(std::string(k->handle), s8(find_rb(own, 5)->resval.rstring));
    acutRelRb(own);
  }
  EXPECT_EQ(names.substr(0, 5), "third");  // the list runs in reverse selection order
  EXPECT_NE(names.find(" first@"), std::string::npos);
  ac_free_light_nodes(list);
}

// A daylight portal made from a block of the user's own keeps its placement and scale, and its
// render flags get bit 0x400.
TEST_F(Lights, ATaggedPortalKeepsItsPlacementAndMarksItsRenderFlags) {
  const double scales[3] = {2, 3, 4};
  ads_name e;
  insert(e, acutBuildList(1070, 3000, 1070, 0x21, RTNONE), scales);
  ac_light l;
  setup_default_light_params(&l);
  l.core.Type = OV3_LIGHT_PORTAL;
  l.core.Flags |= AC_LIGHT_TAGGED_BLOCK;
  set3(l.core.Location, 7, 8, 9);
  set3(l.core.AxisZ, 1, 0, 0);
  set3(l.core.AxisX, 0, 1, 0);
  set3(l.core.AxisY, 0, 0, 1);
  ASSERT_EQ(edit_light(&l, e), 1);
  resbuf* chain = acdbEntGetX(e, RegappRb());
  EXPECT_EQ(p3(find_rb(chain, 10)->resval.rpoint), "0 0 0");
  EXPECT_EQ(find_rb(chain, 210), nullptr);  // as inserted
  EXPECT_EQ(find_rb(chain, 42)->resval.rreal, 3.0);
  int flags = 0;
  EXPECT_EQ(ac_xd_get_int(3000, chain, &flags, 0), 1);
  EXPECT_EQ(flags, 0x421);
  acutRelRb(chain);
  // A portal block without render flags starts from 0.
  ads_name other;
  insert(other);
  ASSERT_EQ(edit_light(&l, other), 1);
  chain = acdbEntGetX(other, RegappRb());
  EXPECT_EQ(ac_xd_get_int(3000, chain, &flags, 0), 1);
  EXPECT_EQ(flags, 0x400);
  acutRelRb(chain);
}

// A goniometric light whose geometry changed gets the symbol of its new kind from the build's light
// drawings, tagged in place of the old insert; not while the scene-object library writes it.
TEST_F(Lights, AGoniometricLightSwapsItsSymbolWhenItsGeometryChanged) {
  WCHAR path[MAX_PATH];
  ASSERT_EQ(ac_find_light_block_file(u"lt_point", path), 1);
  EXPECT_EQ(s8(path).substr(s8(path).size() - 8), "lt_point");
  ads_name e;
  ASSERT_EQ(ac_insert_block(u"ov3_lt_point", path, kOrigin, 0.1, 0.1, 0.1, 0, e), RTNORM);
  ASSERT_EQ(tag_insert_as_light(e), 1);
  ac_light l;
  setup_default_light_params(&l);
  l.core.Distribution = OV3_DISTRIBUTION_GONIOMETRIC;
  l.core.Type = OV3_LIGHT_CYLINDRICAL;
  set3(l.core.Location, 1, 2, 3);

  ac_set_toolkit_request(1);
  ads_name kept;
  ads_name_set(e, kept);
  ASSERT_EQ(edit_light(&l, kept), 1);
  EXPECT_TRUE(ads_name_equal(kept, e));
  ac_set_toolkit_request(0);

  ASSERT_EQ(edit_light(&l, kept), 1);
  EXPECT_FALSE(ads_name_equal(kept, e));
  resbuf* old = acdbEntGet(e);
  EXPECT_EQ(old, nullptr);  // erased
  acutRelRb(old);
  resbuf* fresh = acdbEntGet(kept);
  EXPECT_EQ(upper(s8(find_rb(fresh, 2)->resval.rstring)), "OV3_LT_LINEAR");
  acutRelRb(fresh);
  EXPECT_TRUE(tagged(kept));
  int r = 0;
  EXPECT_EQ(read(kept, &r).core.Type, OV3_LIGHT_CYLINDRICAL);
  EXPECT_EQ(r, 1);
  // A symbol the folder lacks is handed on as the built path.
  EXPECT_EQ(ac_find_light_block_file(u"lt_none", path), 0);
  EXPECT_EQ(s8(path), "lights\\lt_none.dwg");
}

}  // namespace
