// Settings files: the bytes a block is written as, each block read back to the values written, the
// readers' rules (later keys win, short lines, handles of another drawing, colour numbers, layer
// names with blanks, a locked tone operator), the file pickers' header check, and scheme files
// saved from the control window's menu and loaded with a choice of sections.
#include "acad_test_util.h"
#include "doc_materials.h"
#include "host_parts.h"
#include "light_drawing.h"
#include "ov3/environment.h"
#include "ov3/exposure.h"
#include "ov3/sunsky_data.h"
#include "ov4acad/light_defaults.h"
#include "ov4acad/lights.h"
#include "ov4acad/materials.h"
#include "ov4acad/plants.h"
#include "ov4acad/rt_settings.h"
#include "ov4acad/settings_files.h"
#include "ov4acad/settings_store.h"
#include "ov4acad/units.h"
#include "ov4acad/zones.h"

#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

using namespace acadtest;

namespace {

// ASCII text as the files hold it: UTF-16 little-endian units.
std::string utf16(const std::string& text) {
  std::string out;
  for (char c : text) out += c, out += '\0';
  return out;
}

std::string ascii(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) out += bytes[i];
  return out;
}

FILE* open_file(const std::string& path, const WCHAR* mode) { return ac_wfopen(wpath(path).c_str(), mode); }

// What a writer writes, as text.
std::string written(int (*write)(FILE*)) {
  const std::string path = temp_path("written.bin");
  FILE* f = open_file(path, u"wb");
  EXPECT_EQ(write(f), 1);
  std::fclose(f);
  return ascii(read_file(path));
}

// A file holding the text, opened for reading after its first line when skip_header is set.
FILE* text_file(const std::string& text, bool skip_header = false) {
  const std::string path = temp_path("read.bin");
  write_file(path, utf16(text));
  FILE* f = open_file(path, u"rb");
  if (skip_header) {
    WCHAR line[512];
    u16fgets(line, 512, f);
  }
  return f;
}

// The rest of an open file as text.
std::string rest_of(FILE* f) {
  std::string bytes;
  int c;
  while ((c = std::fgetc(f)) != EOF) bytes += char(c);
  return ascii(bytes);
}

// A core writer's block text for the document (environment, exposure, sun and sky).
std::string core_block(_OV3_DOCUMENT* doc, int which) {
  const std::string path = temp_path("core_block.bin");
  FILE* f = open_file(path, u"wb");
  if (which == 0) save_environment_config_info(f, doc);
  if (which == 1) save_exposure_config_info(f, doc, &doc->views[1]);
  if (which == 2) save_sunsky_config_info(f, doc);
  std::fclose(f);
  return ascii(read_file(path));
}

class SettingsFiles : public ov4test::LightDrawing {
 protected:
  void SetUp() override {
    LightDrawing::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(acdbRegApp(u"OV3_PLANT"), RTNORM);
    ac_install_new_findfile(ov4test::find_light_symbol);
    resources = ov_LoadLibrary(wpath(OV3ACRES_MODULE).c_str());
    ASSERT_NE(resources, nullptr);
    ov4::set_resource_module(resources);
    ov4::reset_host_parts();
    ac_read_doc(doc, 0);
    ac_rt_settings = ac_rt_settings_record{};
    ov4::scheme_section_mask() = AC_SCHEME_ALL;
  }
  void TearDown() override {
    ov4::free_colour_table_names();
    ac_free_module_zones();
    *ac_module_zones() = ac_zone_list{};
    ac_free_settings_layers();
    ov4::forget_doc_settings(doc);
    ov4::set_resource_module(nullptr);
    FreeLibrary(resources);
    ovw::script_clear();
    ac_install_new_findfile(nullptr);
    LightDrawing::TearDown();
  }

  // A light insert tagged and stored with the kind, switch and outputs given; its handle.
  std::string make_light(int type, bool on, float rheostat, float watts, float lumens, float candela) {
    define_block(u"LAMP");
    static const double origin[3] = {0, 0, 0};
    resbuf* i = acutBuildList(RTDXF0, u"INSERT", 8, u"0", 2, u"LAMP", 10, origin, RTNONE);
    EXPECT_EQ(acdbEntMake(i), RTNORM);
    acutRelRb(i);
    ads_name e;
    acdbEntLast(e);
    EXPECT_EQ(tag_insert_as_light(e), 1);
    ac_light l;
    setup_default_light_params(&l);
    l.core.Type = type;
    l.core.Flags = on ? (l.core.Flags | 0x10) : (l.core.Flags & ~0x10);
    l.core.Rheostat = rheostat;
    l.core.Elec = watts;
    l.core.Flux = lumens;
    l.core.Intensity = candela;
    resbuf* chain = acdbEntGetX(e, RegappRb());
    EXPECT_EQ(store_basic_light_info(&l, chain), 1);
    EXPECT_EQ(acdbEntMod(chain), RTNORM);
    acutRelRb(chain);
    return handle_of(e);
  }
  static ac_light light_at(const std::string& handle) {
    ads_name e;
    EXPECT_EQ(acdbHandEnt(utf8_to_utf16(handle).c_str(), e), RTNORM);
    ac_light l;
    setup_default_light_params(&l);
    EXPECT_GE(ac_get_basic_light_info(&l, e), 1);
    return l;
  }
  // "on rheostat watts lumens candela" of the light.
  static std::string light_text(const std::string& handle) {
    const _OV3_LIGHT& l = light_at(handle).core;
    char b[160];
    std::snprintf(b, sizeof b, "%s %g %g %g %g", (l.Flags & 0x10) ? "on" : "off", l.Rheostat, l.Elec, l.Flux,
                  l.Intensity);
    return b;
  }

  // A block insert of the user's own made a plant instance with the flags; its handle.
  std::string make_plant(int flags) {
    define_block(u"TREE");
    static const double at[3] = {4, 4, 0};
    resbuf* i = acutBuildList(RTDXF0, u"INSERT", 8, u"0", 2, u"TREE", 10, at, RTNONE);
    EXPECT_EQ(acdbEntMake(i), RTNORM);
    acutRelRb(i);
    ac_plant_instance p{};
    std::u16string(u"Oak").copy(p.plant_name, 511);
    p.flags = AC_PLANT_TAGGED_BLOCK | flags;
    acdbEntLast(p.ename);
    EXPECT_EQ(ac_tag_plant(&p), 1);
    return handle_of(p.ename);
  }
  static int plant_flags(const std::string& handle) {
    ads_name e;
    EXPECT_EQ(acdbHandEnt(utf8_to_utf16(handle).c_str(), e), RTNORM);
    resbuf* chain = acdbEntGetX(e, RegappRb());
    ac_plant_instance p{};
    EXPECT_EQ(ac_get_plant_info(&p, chain), 1);
    acutRelRb(chain);
    return p.flags & (AC_PLANT_OFF | AC_PLANT_LOD_LOW | AC_PLANT_LOD_HIGH);
  }

  static void make_layer(const WCHAR* name) {
    resbuf* l = acutBuildList(RTDXF0, u"LAYER", 2, name, 70, 0, 62, 3, 6, u"Continuous", RTNONE);
    ASSERT_EQ(acdbEntMake(l), RTNORM);
    acutRelRb(l);
  }
  static std::string layer_material(const char* layer) {
    WCHAR name[1024], library[256];
    host_get_layer_material(layer, name, library);
    return s8(name) + "/" + s8(library);
  }
  // The drawing's colour table cell, read from the drawing.
  static std::string colour_material(int c) {
    ac_material_assignment table[256] = {};
    host_get_color_table(table);
    const std::string s = s8(table[c].material_name) + "/" + s8(table[c].library);
    for (auto& cell : table) ov_free(cell.material_name), ov_free(cell.library);
    return s;
  }
  static void set_colour_material(int c, const WCHAR* name, const WCHAR* library) {
    ac_material_assignment* table = ac_module_colour_table();
    ov_free(table[c].material_name);
    ov_free(table[c].library);
    table[c].flags = 1;
    table[c].material_name = ov4::dup_wide(name);
    table[c].library = ov4::dup_wide(library);
    ASSERT_EQ(host_save_color_table(table), 1);
  }

  HMODULE resources = nullptr;
};

// ---- RENDER ---------------------------------------------------------------------------------------

TEST_F(SettingsFiles, RenderBlockIsWrittenAsItsGoldenBytesAndReadsBackToTheRecord) {
  ac_rt_settings_record& r = ac_rt_settings;
  r.width = 640, r.height = 480, r.flags = 128, r.projection = 3, r.aspect = 1.5f, r.quality = 4;
  r.reflections = 3, r.refractions = 2, r.jitter = 0.125f, r.shadows = 0.85f, r.focal_distance = 12.5;
  r.f_stop = 8, r.viewport = 0, r.autosave_format = 3;
  const std::string path = temp_path("golden.rs");
  FILE* f = open_file(path, u"wb");
  ASSERT_EQ(ac_write_render_block(f), 1);
  std::fclose(f);
  // No byte-order mark, LF alone, six decimals, no FILENAME while the name is empty, nothing after #END.
  EXPECT_EQ(read_file(path), read_file(data_dir() + "/render_block.rs"));

  // With a name, read back into a cleared record: every field as written.
  ac_copy_wstring(u"C:\\Images\\hall", r.autosave_name, 260);
  r.width = -2, r.height = -2, r.viewport = 1, r.aspect = 0.333333f;
  const ac_rt_settings_record before = r;
  const std::string text = written(ac_write_render_block);
  EXPECT_NE(text.find("\nFILENAME=C:\\Images\\hall\n#END"), std::string::npos);
  r = ac_rt_settings_record{};
  FILE* in = text_file(text, true);
  EXPECT_EQ(ac_read_render_block(in), 1);
  EXPECT_EQ(rest_of(in), "");
  std::fclose(in);
  EXPECT_EQ(written(ac_write_render_block), text);
  EXPECT_EQ(r.width, before.width);
  EXPECT_EQ(s8(r.autosave_name), "C:\\Images\\hall");
  EXPECT_NEAR(r.aspect, before.aspect, 1e-6);
}

TEST_F(SettingsFiles, RenderReaderTakesTheLaterKeyTruncatesIntegersAndLeavesMissingFields) {
  struct Case {
    const char* body;
    const char* field;
    double want;
  } cases[] = {
      {"QUALITY=2\nQUALITY=5\n", "quality", 5},
      {"RES=800\n", "width", 800},
      {"RES=800\n", "height", 480},  // one value sets the width only
      {"REFLECTIONS=3.9\nREFRACTIONS=-2.7\n", "reflections", 3},
      {"REFLECTIONS=3.9\nREFRACTIONS=-2.7\n", "refractions", -2},
      {"FOCAL DISTANCE=12.5 metres\n", "focal", 12.5},
      {"focal distance=99\nQuality=1\nSTRANGE=4\n\n\t\n", "quality", 3},  // keys compared exactly
      {"FSTOP=11\r\n", "fstop", 11},                                       // a foreign CR is ignored
      {"QUALITY=4\n#END\nQUALITY=1\n", "quality", 4},                     // the block ends at #END
      {"AUTOSAVE=2\n", "name", 1},  // no FILENAME: the name stays
  };
  for (const Case& c : cases) {
    ac_rt_settings_record& r = ac_rt_settings;
    r = ac_rt_settings_record{};
    r.width = 640, r.height = 480, r.quality = 3;
    ac_copy_wstring(u"kept", r.autosave_name, 260);
    FILE* f = text_file(std::string("#OV3 RENDER\n") + c.body + "#END", true);
    EXPECT_EQ(ac_read_render_block(f), 1);
    std::fclose(f);
    const std::string field = c.field;
    const double got = field == "quality"       ? r.quality
                       : field == "width"       ? r.width
                       : field == "height"      ? r.height
                       : field == "reflections" ? r.reflections
                       : field == "refractions" ? r.refractions
                       : field == "focal"       ? r.focal_distance
                       : field == "fstop"       ? r.f_stop
                                                : double(s8(r.autosave_name) == "kept");
    EXPECT_EQ(got, c.want) << c.body;
  }
}

// The picker: the extension typed is replaced by the block's, and the file must start with the
// block's header (a prefix; a byte-order mark in front fails it).
TEST_F(SettingsFiles, RenderPickerForcesTheExtensionAndChecksTheHeaderPrefix) {
  struct Case {
    std::string bytes;
    int result;
  } cases[] = {
      {utf16("#OV3 RENDER v2\nQUALITY=5\n#END"), 1},
      {std::string("\xff\xfe") + utf16("#OV3 RENDER\nQUALITY=5\n#END"), 0},
      {utf16("#OV3 RENDE\nQUALITY=5\n#END"), 0},
      {utf16("#OV3 render\nQUALITY=5\n#END"), 0},
  };
  for (const Case& c : cases) {
    ac_rt_settings.quality = 3;
    write_file(temp_path("pick.rs"), c.bytes);
    ovw::script_file_answer(wpath(temp_path("pick")));
    EXPECT_EQ(ac_open_render_file(nullptr) != 0, c.result == 1) << ascii(c.bytes);
    EXPECT_EQ(ac_rt_settings.quality, c.result ? 5 : 3) << ascii(c.bytes);
  }
  // Saving writes "pick.rs" in place of the name typed; a cancelled dialog writes nothing.
  std::remove(temp_path("saved.rs").c_str());
  ovw::script_file_answer(wpath(temp_path("saved.doc")));
  EXPECT_NE(ac_save_render_file(nullptr), 0);
  EXPECT_EQ(ascii(read_file(temp_path("saved.rs"))).substr(0, 16), "#OV3 RENDER\nRES=");
  ovw::script_file_cancel();
  EXPECT_EQ(ac_open_render_file(nullptr), 0);
}

// ---- MATERIALS ------------------------------------------------------------------------------------

TEST_F(SettingsFiles, MaterialsReadBackAndColourLinesOutsideTheTableAreIgnored) {
  make_layer(u"Walls");
  make_layer(u"Outer Wall = north");
  ASSERT_EQ(host_attach_material_to_layer("Walls", u"Brick", u"WALLS"), 1);
  ASSERT_EQ(host_attach_material_to_layer("Outer Wall = north", u"Stone Grey", u"MASONRY"), 1);
  set_colour_material(7, u"Gold", u"METALS");
  const std::string text = written(ac_write_materials_block);
  EXPECT_EQ(text,
            "#OV3 MATERIALS\nOuter Wall = north\tStone Grey\tMASONRY\nWalls\tBrick\tWALLS\n##007\tGold\tMETALS\n#END");

  // Cleared, then read back: the same assignments.
  ASSERT_EQ(host_attach_material_to_layer("Walls", u"", u""), 1);
  ASSERT_EQ(host_attach_material_to_layer("Outer Wall = north", u"", u""), 1);
  set_colour_material(7, u"", u"");
  FILE* f = text_file(text, true);
  EXPECT_EQ(ac_read_materials_block(f), 1);
  std::fclose(f);
  EXPECT_EQ(layer_material("Walls"), "Brick/WALLS");
  EXPECT_EQ(layer_material("Outer Wall = north"), "Stone Grey/MASONRY");
  EXPECT_EQ(colour_material(7), "Gold/METALS");

  // Colour numbers outside 1-255 and short lines are ignored; libraries are upper-cased, material
  // names kept; an unknown layer changes nothing.
  f = text_file(
      "#OV3 MATERIALS\n##000\tZero\tlib\n##256\tBig\tlib\n##012\tSilver\tmetals\nWalls\tPlaster\n"
      "Nowhere\tGlass\tlib\nWalls\tPlaster\tinterior\n#END",
      true);
  EXPECT_EQ(ac_read_materials_block(f), 1);
  std::fclose(f);
  EXPECT_EQ(colour_material(12), "Silver/METALS");
  EXPECT_EQ(colour_material(0), "/");
  EXPECT_EQ(layer_material("Walls"), "Plaster/INTERIOR");
  EXPECT_EQ(layer_material("Nowhere"), "/");

  // The layer whose name has blanks and "=" keeps it whole in the drawing ezdxf reads.
  const std::string dxf = temp_path("materials.dxf");
  ASSERT_EQ(curDoc()->database()->dxfOut(wpath(dxf).c_str()), Acad::eOk);
  int status = -1;
  const std::string ez = ezdxf_script("layer_materials.py", dxf, &status);
  ASSERT_EQ(status, 0) << ez;
  EXPECT_NE(ez.find("[Outer Wall = north]\n10000=Stone Grey\n10001=MASONRY\n"), std::string::npos) << ez;
}

// ---- LIGHTS ---------------------------------------------------------------------------------------

// Saved from drawing A, applied to drawing B: only B's lights whose handles A's file names change,
// each to A's values, and the document is marked for reloading its lights.
TEST_F(SettingsFiles, LightsFromAnotherDrawingChangeOnlyTheLightsWithTheirHandles) {
  std::set<std::string> saved;
  for (int i = 0; i < 3; ++i) saved.insert(make_light(1, i != 1, 1, 60.0f + i, 700, 55));
  doc->daylight |= 1;
  const std::string text = written(ac_write_lights_block);
  EXPECT_EQ(text.substr(0, 15), "#OV3 LIGHTS\nON\n");
  EXPECT_NE(text.find("\tD\t60.000000\t700.000000\t55.000000\n"), std::string::npos) << text;

  // Drawing B: lines first, up to A's first light's handle, so that B's three lights fall on A's
  // second and third handles and on one A does not have.
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  ASSERT_EQ(acdbRegApp(u"Orvista3"), RTNORM);
  ASSERT_EQ(acdbRegApp(u"OV3_LIGHT"), RTNORM);
  define_block(u"LAMP");
  const unsigned long first = std::stoul(*saved.begin(), nullptr, 16);
  for (int i = 0; i < 100; ++i) {
    static const double a[3] = {0, 0, 0}, b[3] = {1, 1, 0};
    resbuf* line = acutBuildList(RTDXF0, u"LINE", 10, a, 11, b, RTNONE);
    ASSERT_EQ(acdbEntMake(line), RTNORM);
    acutRelRb(line);
    ads_name e;
    acdbEntLast(e);
    if (std::stoul(handle_of(e), nullptr, 16) >= first) break;
  }
  std::vector<std::string> lights;
  for (int i = 0; i < 3; ++i) lights.push_back(make_light(1, false, 1, 5, 6, 7));
  int matching = 0;
  for (const std::string& h : lights) matching += saved.count(h) ? 1 : 0;
  ASSERT_GT(matching, 0);
  ASSERT_LT(matching, 3);

  doc->daylight &= ~1;
  doc->flags = 0;
  FILE* f = text_file(text, true);
  EXPECT_EQ(ac_read_lights_block(f), 1);
  std::fclose(f);
  EXPECT_EQ(doc->daylight & 1, 1);
  EXPECT_EQ(doc->flags & 0x40, 0x40);
  for (const std::string& h : lights) {
    const std::string now = light_text(h);
    if (saved.count(h))
      EXPECT_NE(now, "off 1 5 6 7") << h;
    else
      EXPECT_EQ(now, "off 1 5 6 7") << h;
  }
}

TEST_F(SettingsFiles, LightLinesWithModeNOrTooFewValuesChangeNothing) {
  const std::string point = make_light(1, true, 1, 10, 20, 30);
  const std::string parallel = make_light(4, true, 0.5f, 0, 0, 0);
  const std::string portal = make_light(5, true, 1, 0, 0, 0);
  EXPECT_EQ(written(ac_write_lights_block),
            "#OV3 LIGHTS\nOFF\n" + portal + "\tON\tN\t1.0\t1.0\t1.0\n" + parallel +
                "\tON\tR\t0.500000\t0.500000\t0.500000\n" + point + "\tON\tD\t10.000000\t20.000000\t30.000000\n#END");
  struct Case {
    std::string line;
    std::string handle;
    std::string want;
  } cases[] = {
      {point + "\tOFF\tN\t1\t2\t3", point, "on 1 10 20 30"},
      {point + "\tOFF\tD\t1\t2", point, "on 1 10 20 30"},
      {point + "\tOFF", point, "on 1 10 20 30"},
      {point + "\tOFF\tD\t1\t2\t3", point, "off 1 1 2 3"},
      {point + "\toff\tX\t4\t5\t6", point, "on 1 4 5 6"},  // only "OFF" switches off; any letter but R, N
      {parallel + "\tOFF\tR\t0.25", parallel, "off 0.25 0 0 0"},
      {parallel + "\tON\tR", parallel, "off 0.25 0 0 0"},
  };
  for (const Case& c : cases) {
    FILE* f = text_file("#OV3 LIGHTS\nOFF\n" + c.line + "\n#END", true);
    EXPECT_EQ(ac_read_lights_block(f), 1);
    std::fclose(f);
    EXPECT_EQ(light_text(c.handle), c.want) << c.line;
  }
  // A first line without a field: nothing applied, 0, and the block still read to its end.
  FILE* f = text_file("#OV3 LIGHTS\n\n" + point + "\tON\tD\t7\t8\t9\n#END\nafter", true);
  EXPECT_EQ(ac_read_lights_block(f), 0);
  EXPECT_EQ(rest_of(f), "after");
  std::fclose(f);
  EXPECT_EQ(light_text(point), "on 1 4 5 6");
}

TEST_F(SettingsFiles, ZoneFactorsApplyOnlyWhileZonesAreInUse) {
  const std::string point = make_light(1, true, 1, 10, 20, 30);
  ac_zone_list* zones = ac_module_zones();
  zones->zones = ov4test::new_zone(u"Main", 0, 1.0f, ov4test::new_zone(u"Hall", 3, 1.0f));
  zones->next_id = 4;
  const std::string body = "#OV3 LIGHTS\nOFF\n" + point + "\tON\tD\t1\t2\t3\n[ZONES]\n3\t0.250000\n9\t0.5\n#END";
  // Not in use: ignored, and nothing written into the drawing.
  FILE* f = text_file(body, true);
  EXPECT_EQ(ac_read_lights_block(f), 1);
  std::fclose(f);
  EXPECT_EQ(ac_find_zone(zones, 3)->dimmer, 1.0f);
  EXPECT_EQ(light_text(point), "on 1 1 2 3");
  ac_zone_list stored{};
  EXPECT_EQ(host_get_lighting_zones(&stored), 0);
  free_zone_list(stored.zones);
  EXPECT_EQ(written(ac_write_lights_block).find("[ZONES]"), std::string::npos);

  // In use: zone 3 takes its factor, the unknown zone 9 is ignored, the list is stored.
  zones->flags = 1;
  f = text_file(body, true);
  EXPECT_EQ(ac_read_lights_block(f), 1);
  std::fclose(f);
  EXPECT_EQ(ac_find_zone(zones, 3)->dimmer, 0.25f);
  EXPECT_EQ(ac_find_zone(zones, 9), nullptr);
  stored = ac_zone_list{};
  EXPECT_EQ(host_get_lighting_zones(&stored), 1);
  EXPECT_EQ(ac_find_zone(&stored, 3)->dimmer, 0.25f);
  free_zone_list(stored.zones);
  EXPECT_NE(written(ac_write_lights_block).find("\n[ZONES]\n0\t1.000000\n3\t0.250000\n#END"), std::string::npos);
}

// ---- PLANTS and EXPOSURE --------------------------------------------------------------------------

TEST_F(SettingsFiles, PlantLinesSetEachInstancesSwitchAndLevel) {
  const std::string first = make_plant(AC_PLANT_OFF | AC_PLANT_LOD_LOW);
  const std::string second = make_plant(AC_PLANT_LOD_HIGH);
  const std::string text = written(ac_write_plants_block);
  EXPECT_NE(text.find(first + "\tOFF\tL\n"), std::string::npos) << text;
  EXPECT_NE(text.find(second + "\tON\tH\n"), std::string::npos) << text;

  FILE* f = text_file("#OV3 PLANTS\n" + first + "\tON\tH\n" + second + "\tOFF\tM\nFFFFF\tOFF\tL\n" + first + "\tOFF\n#END",
                      true);
  EXPECT_EQ(ac_read_plants_block(f), 1);
  std::fclose(f);
  EXPECT_EQ(plant_flags(first), AC_PLANT_LOD_HIGH);
  EXPECT_EQ(plant_flags(second), AC_PLANT_OFF);

  f = text_file(text, true);
  EXPECT_EQ(ac_read_plants_block(f), 1);
  std::fclose(f);
  EXPECT_EQ(plant_flags(first), AC_PLANT_OFF | AC_PLANT_LOD_LOW);
  EXPECT_EQ(plant_flags(second), AC_PLANT_LOD_HIGH);
}

TEST_F(SettingsFiles, ExposureStoresWhatEachLineHasAndIsSkippedWhileTheToneOperatorIsLocked) {
  _OV3_RENDER_VIEW& v = doc->views[1];
  v.brightness = 0.5f, v.contrast = 0.5f, v.indirect = 1, v.tone_operator = 1;
  doc->rad_ambient_factor = 1;
  const std::string text = core_block(doc, 1);
  v.tone_operator = 0;
  FILE* f = text_file("#OV3 EXPOSURE\n0.25\t0.75\n#END\nnext", true);
  EXPECT_EQ(ac_read_exposure_block(f, doc), 1);
  EXPECT_EQ(rest_of(f), "next");
  std::fclose(f);
  EXPECT_EQ(v.brightness, 0.25f);
  EXPECT_EQ(v.contrast, 0.75f);
  EXPECT_EQ(v.tone_operator, 0);
  f = text_file(text, true);
  EXPECT_EQ(ac_read_exposure_block(f, doc), 1);
  std::fclose(f);
  EXPECT_EQ(core_block(doc, 1), text);

  v.tone_flags |= 1;
  f = text_file("#OV3 EXPOSURE\n0.1\t0.2\t0.3\t0.4\t0.5\t2\n#END\nnext", true);
  EXPECT_EQ(ac_read_exposure_block(f, doc), 0);
  EXPECT_EQ(rest_of(f), "next");
  std::fclose(f);
  EXPECT_EQ(core_block(doc, 1), text);
}

// ---- Scheme files ---------------------------------------------------------------------------------

class Schemes : public SettingsFiles {
 protected:
  void SetUp() override {
    SettingsFiles::SetUp();
    if (HasFatalFailure()) return;
    make_layer(u"Walls");
    ASSERT_EQ(host_attach_material_to_layer("Walls", u"Brick", u"WALLS"), 1);
    light = make_light(1, true, 1, 60, 700, 55);
    plant = make_plant(AC_PLANT_LOD_LOW);
    doc->quality = 4;
    doc->views[1].brightness = 0.3f;
    state = snapshot();
  }
  // What each of the seven sections holds in the drawing and the document.
  std::vector<std::string> snapshot() {
    return {layer_material("Walls"), light_text(light), std::to_string(plant_flags(plant)), core_block(doc, 0),
            core_block(doc, 1), core_block(doc, 2), std::to_string(doc->quality)};
  }
  // Every section changed from the saved state.
  void change_all() {
    ASSERT_EQ(host_attach_material_to_layer("Walls", u"Glass", u"CLEAR"), 1);
    FILE* f = text_file("#OV3 LIGHTS\nOFF\n" + light + "\tOFF\tD\t1\t2\t3\n#END", true);
    ac_read_lights_block(f);
    std::fclose(f);
    f = text_file("#OV3 PLANTS\n" + plant + "\tOFF\tH\n#END", true);
    ac_read_plants_block(f);
    std::fclose(f);
    f = text_file("#OV3 ENVIRONMENT\nMODE=2\nCOLOR0=0.1\t0.2\t0.3\n#END", true);
    ov_read_environment_config_info(f, doc);
    std::fclose(f);
    doc->views[1].brightness = 0.9f;
    f = text_file("#OV3 SUNSKY\nLATITUDE=12.5\nCLOUDINESS=0.5\n#END", true);
    read_sunsky_config_info(f, doc);
    std::fclose(f);
    doc->quality = 1;
    const std::vector<std::string> now = snapshot();
    for (size_t i = 0; i < now.size(); ++i) ASSERT_NE(now[i], state[i]) << "section " << i;
  }
  std::vector<std::string> changed_sections() {
    const std::vector<std::string> now = snapshot();
    std::vector<std::string> names = {"materials", "lights", "plants", "environment", "exposure", "sunsky", "render"};
    std::vector<std::string> out;
    for (size_t i = 0; i < now.size(); ++i)
      if (now[i] == state[i]) out.push_back(names[i]);
    return out;
  }

  std::string light, plant;
  std::vector<std::string> state;
};

TEST_F(Schemes, SavedFromTheMenuAllSevenApplyOrOnlyTheOnesChosenInTheDialog) {
  const std::string path = temp_path("all.sc");
  std::remove(path.c_str());
  ovw::script_file_answer(wpath(temp_path("all")));
  ASSERT_EQ(ov4::host_parts().control_menu_command(nullptr, 4024), 1);
  const std::string bytes = read_file(path);
  ASSERT_FALSE(bytes.empty());
  // Seven blocks, one LF apart, in the file's order.
  int status = -1;
  const std::string text = run("iconv -f UTF-16LE -t UTF-8 " + path, &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(text, ascii(bytes));
  size_t at = 0;
  for (const char* header : {"#OV3 MATERIALS", "#OV3 LIGHTS", "#OV3 PLANTS", "#OV3 ENVIRONMENT", "#OV3 EXPOSURE",
                             "#OV3 SUNSKY", "#OV3 RENDER"}) {
    const size_t found = text.find(header, at);
    ASSERT_NE(found, std::string::npos) << header;
    if (at) EXPECT_EQ(text.substr(found - 5, 5), "#END\n") << header;
    at = found + 1;
  }
  EXPECT_EQ(text.substr(text.size() - 4), "#END");

  change_all();
  std::u16string name = wpath(temp_path("all.txt"));
  name.resize(260);
  EXPECT_EQ(ac_load_scheme_file(name.data(), AC_SCHEME_ALL), 1);
  EXPECT_EQ(s8(name.c_str()), s8(wpath(path).c_str()));  // the extension forced in place
  EXPECT_EQ(changed_sections().size(), 7u);

  // Loaded from the menu with every box but the lights' unticked in the section dialog.
  change_all();
  ovw::script_file_answer(wpath(temp_path("all")));
  for (int box : {1380, 1014, 1013, 1015, 1179, 1185}) ovw::script_click(box);
  ovw::script_click(IDOK);
  ASSERT_EQ(ov4::host_parts().control_menu_command(nullptr, 4238), 1);
  EXPECT_EQ(ov4::scheme_section_mask(), AC_SCHEME_LIGHTS);
  EXPECT_EQ(changed_sections(), std::vector<std::string>{"lights"});
}

// The four sections of the scripting function's save read with the first four chosen: they apply,
// the fifth (not chosen) has no "#END", so the answer is 0. A chosen section missing at the end
// applies nothing, the settings record included.
TEST_F(Schemes, AShortSchemeAppliesWhatItHasAndAnswersZero) {
  const std::string path = temp_path("four.sc");
  FILE* f = open_file(path, u"wb");
  ASSERT_EQ(ac_write_scheme_blocks(f), 1);
  std::fclose(f);
  change_all();
  std::u16string name = wpath(path);
  name.resize(260);
  EXPECT_EQ(ac_load_scheme_file(name.data(), 23), 0);
  EXPECT_EQ(changed_sections(), (std::vector<std::string>{"materials", "lights", "plants", "environment"}));

  change_all();
  ac_rt_settings = ac_rt_settings_record{};
  ac_rt_settings.quality = 2;
  EXPECT_EQ(ac_load_scheme_file(name.data(), AC_SCHEME_ALL), 0);
  EXPECT_EQ(changed_sections(), (std::vector<std::string>{"materials", "lights", "plants", "environment"}));
  EXPECT_EQ(doc->quality, 1);
}

// A LIGHTS section with zones in a drawing without zones: the next section still reads.
TEST_F(Schemes, ZoneLinesWithoutZonesLeaveTheNextSectionInPlace) {
  const std::string path = temp_path("zones.sc");
  write_file(path, utf16("#OV3 MATERIALS\n#END\n#OV3 LIGHTS\nON\n" + light + "\tOFF\tD\t1\t2\t3\n[ZONES]\n0\t0.5\n#END\n" +
                         "#OV3 PLANTS\n" + plant + "\tON\tH\n#END"));
  std::u16string name = wpath(path);
  name.resize(260);
  EXPECT_EQ(ac_load_scheme_file(name.data(), AC_SCHEME_LIGHTS | AC_SCHEME_PLANTS), 0);  // the file ends there
  EXPECT_EQ(light_text(light), "off 1 1 2 3");
  EXPECT_EQ(plant_flags(plant), AC_PLANT_LOD_HIGH);
}

TEST_F(Schemes, TheSectionDialogGreysOkWithTheLastBoxUntickedAndKeepsItsMask) {
  const int boxes[] = {1380, 1177, 1014, 1013, 1015, 1179, 1185};
  std::vector<int> enabled;
  for (int box : boxes) {
    ovw::script_click(box);
    ovw::script_look([&](HWND dialog) { enabled.push_back(IsWindowEnabled(GetDlgItem(dialog, IDOK)) ? 1 : 0); });
  }
  ovw::script_click(1177);
  ovw::script_click(IDOK);
  EXPECT_EQ(ac_choose_scheme_sections(nullptr), 1);
  EXPECT_EQ(enabled, (std::vector<int>{1, 1, 1, 1, 1, 1, 0}));
  EXPECT_EQ(ov4::scheme_section_mask(), AC_SCHEME_LIGHTS);
  // Cancel keeps the mask; the load with the dialog cancelled reads nothing.
  ovw::script_click(1380);
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(ac_choose_scheme_sections(nullptr), 0);
  EXPECT_EQ(ov4::scheme_section_mask(), AC_SCHEME_LIGHTS);
}

}  // namespace
