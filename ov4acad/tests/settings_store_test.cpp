// The drawing's render settings on the block "OV3_INFO": making the store, every key through our
// drawing file (read back in another process) and DXF (read by ezdxf), unit-dependent defaults, the
// last view, the units and background operations, and drawings whose data another program wrote.
#include "acad_test_util.h"
#include "acdocman.h"
#include "aced.h"
#include "host_parts.h"
#include "keyed_entries.h"
#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3/memory.h"
#include "ov3/sys.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/settings_store.h"
#include "settings_dump.h"
#include "settings_keys.h"

#include <win32/registry.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <string>

using namespace acadtest;

namespace {

const double kOrigin[3] = {0, 0, 0};


std::map<int, int> key_counts(const std::string& entries) {
  std::map<int, int> n;
  for (size_t at = 0; at < entries.size(); at = entries.find('\n', at) + 1) ++n[std::stoi(entries.substr(at))];
  return n;
}


class SettingsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    new_drawing();
    db = curDoc()->database();
    doc = ov_open_document();
    ASSERT_NE(doc, nullptr);
    acad_set_ac_main_doc(doc);
    ov4::reset_host_parts();
  }
  void TearDown() override {
    acad_set_ac_main_doc(nullptr);
    ov4::forget_doc_settings(doc);
    ov_close_document(doc);
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
    // Units asked for are kept in the registry as the next question's default: gone with the test.
    HKEY key = nullptr;
    if (ov_RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Halvek\\Orvista\\Version 3.0\\Miscellaneous", 0,
                        KEY_ALL_ACCESS, &key) == 0) {
      RegDeleteValueW(key, u"UNITS_TYPE");
      RegDeleteValueW(key, u"UNITS_QUANTITY");
      RegCloseKey(key);
    }
  }
  // A new drawing, current in the editor.
  static void new_drawing() { ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk); }
  // A store as another program left it: the block with the given entries after the application.
  void make_store(resbuf* entries, bool with_insert = true) {
    ASSERT_EQ(acdbRegApp(u"Orvista3"), RTNORM);
    resbuf* b = acutBuildList(RTDXF0, u"BLOCK", 2, u"OV3_INFO", 70, 0, 10, kOrigin, -3, 1001, u"Orvista3", RTNONE);
    ac_rb_append(b, entries);
    ASSERT_EQ(acdbEntMake(b), RTNORM);
    acutRelRb(b);
    resbuf* e = acutBuildList(RTDXF0, u"ENDBLK", RTNONE);
    ASSERT_EQ(acdbEntMake(e), RTNORM);
    acutRelRb(e);
    if (!with_insert) return;
    resbuf* i = acutBuildList(RTDXF0, u"INSERT", 8, u"0", 2, u"OV3_INFO", 10, kOrigin, RTNONE);
    ASSERT_EQ(acdbEntMake(i), RTNORM);
    acutRelRb(i);
  }
  std::string entries() {
    resbuf* chain = ac_get_info_block();
    std::string s = ov4test::stored_entries(chain);
    acutRelRb(chain);
    return s;
  }
  double value(int key) {
    double v[3] = {};
    EXPECT_EQ(ov4::setting_values(*ov4::settings_row(key), doc, v), 1) << key;
    return v[0];
  }
  AcDbDatabase* db = nullptr;
  _OV3_DOCUMENT* doc = nullptr;
};

TEST_F(SettingsStore, AFirstReadMakesTheBlockAndItsInsertAndReadsTheDefaults) {
  ov4::remembered_image_sizes() = {{640, 480}, {1, 1}, {2, 2}, {3, 3}};
  ASSERT_EQ(ac_read_doc(doc, 0), 1);
  EXPECT_EQ(entries(), "1000=1\n");
  EXPECT_EQ(ov4test::count_inserts(u"OV3_INFO"), 1);
  resbuf* found = acdbTblSearch(u"BLOCK", u"OV3_INFO", 0);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(find_rb(found, -2), nullptr);  // no entities
  acutRelRb(found);

  EXPECT_EQ(doc->units, -1);
  EXPECT_EQ(doc->scale, 1.0);
  EXPECT_EQ(doc->inverse_scale, 1.0);
  EXPECT_EQ(doc->radiosity_steps, 100);
  EXPECT_EQ(doc->radiosity_steps_copy, 100);
  EXPECT_EQ(doc->sensitivity, 0.9);  // quality 2
  EXPECT_EQ(doc->raytrace_flags, 10240);
  EXPECT_FLOAT_EQ(doc->environment.spherical_angles[3], 6.283185307f);
  EXPECT_EQ(doc->sunsky->date, 180);
  EXPECT_EQ(std::u16string(doc->sunsky->city), u"");
  EXPECT_EQ(doc->ground_material, nullptr);
  EXPECT_EQ(value(1022), 1.65);
  EXPECT_EQ(value(1042), -1);
  // No last view: the views and the remembered image sizes start over.
  EXPECT_EQ(ac_is_last_view_present(), 0);
  EXPECT_EQ(doc->flags & 0x80, 0);
  EXPECT_EQ(doc->views[0].projection, 2);
  EXPECT_EQ(doc->views[1].projection, 2);
  EXPECT_EQ(doc->views[1].width, 0);
  EXPECT_EQ(doc->views[1].tone_scale, 1.0f);
  EXPECT_EQ(ov4::doc_settings(doc)->view_aspect, -1);
  const ac_image_sizes& sizes = ov4::remembered_image_sizes();
  EXPECT_EQ(sizes.plain[0], -1);
  EXPECT_EQ(sizes.viewport[1], -1);
  EXPECT_EQ(sizes.projection4[0], 2000);
  EXPECT_EQ(sizes.projection5[1], 700);
}

// Every key the store writes and reads gets a value of its own; the drawing is saved in our file
// and as DXF; another process reads the same settings from both, and ezdxf finds on the block
// record the entries the store made.
TEST_F(SettingsStore, EveryKeyRoundTripsThroughOurFileInAnotherProcessAndThroughDxf) {
  int n = 0;
  for (auto rows : {ov4::settings_rows(), ov4::last_view_rows()}) {
    for (const ov4::SettingRow& row : rows) {
      if ((row.flags & (ov4::kSettingNoRead | ov4::kSettingNoWrite)) || !row.field) continue;
      ++n;
      if (row.kind == ov4::SettingKind::Text || row.kind == ov4::SettingKind::OwnedText) {
        const std::u16string text = u"Stra\u00dfe \U0001F600 " + utf8_to_utf16(std::to_string(row.key));
        ov4::set_setting_text(row, doc, text.c_str());
        continue;
      }
      double v[3];
      for (int j = 0; j < 3; ++j) v[j] = row.dflt[j] + 1.3 * (j + 1) + 0.01 * n;
      // The radiosity steps at the top of their range, past what a 16-bit item holds.
      if (row.kind == ov4::SettingKind::Int) v[0] = row.key == 1051 ? 5 : row.key == 1201 ? 100000 : row.dflt[0] + 3 + n;
      ov4::set_setting_values(row, doc, v);
    }
  }
  for (int i = 0; i < 3; ++i) doc->views[0].model_eye[i] = doc->views[0].eye[i], doc->views[0].model_target[i] = doc->views[0].target[i];
  doc->flags |= 0x80;
  const std::string expected = settings_dump(doc);
  ASSERT_EQ(ac_store_doc(doc), 1);

  // Each key once, and the last view written as kept in drawing units.
  const std::string stored = entries();
  const std::map<int, int> counts = key_counts(stored);
  for (auto rows : {ov4::settings_rows(), ov4::last_view_rows()})
    for (const ov4::SettingRow& row : rows)
      if (!(row.flags & ov4::kSettingNoWrite)) EXPECT_EQ(counts.count(row.key) ? counts.at(row.key) : 0, 1) << row.key;
  EXPECT_EQ(counts.count(1042), 0u);
  EXPECT_NE(stored.find("1100=3\n"), std::string::npos);

  const std::string dwg = temp_path("settings.dwg"), dxf = temp_path("settings.dxf");
  ASSERT_EQ(db->saveAs(wpath(dwg).c_str()), Acad::eOk);
  ASSERT_EQ(db->dxfOut(wpath(dxf).c_str()), Acad::eOk);
  for (const std::string& file : {dwg, dxf}) {
    int status = -1;
    const std::string out = run(std::string(OV4_SETTINGS_DUMP) + " " + file, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, expected + "last view present=1\n") << file;
  }
  int status = -1;
  EXPECT_EQ(ezdxf_script("info_xdata.py", dxf, &status), stored);
  EXPECT_EQ(status, 0);
}

TEST_F(SettingsStore, StoringTwiceWritesTheSameEntriesAndAnEmptySaveNameRemovesItsKey) {
  ac_read_doc(doc, 0);
  WCHAR* name = ov4::doc_settings(doc)->auto_save_name;
  ov4::set_setting_text(*ov4::settings_row(1511), doc, u"render.png");
  ASSERT_EQ(ac_store_doc(doc), 1);
  const std::string once = entries();
  ASSERT_EQ(ac_store_doc(doc), 1);
  EXPECT_EQ(entries(), once);
  EXPECT_NE(once.find("1511=render.png\n"), std::string::npos);

  name[0] = 0;
  ASSERT_EQ(ac_store_doc(doc), 1);
  EXPECT_EQ(entries().find("1511="), std::string::npos);
  ov4::set_setting_text(*ov4::settings_row(1511), doc, u"stale");
  ac_read_doc(doc, 0);
  EXPECT_EQ(std::u16string(name), u"");
}

// The ground plane's material and library, cleared after being stored, stay cleared in the store,
// in the saved drawing and when it is opened again.
TEST_F(SettingsStore, AClearedGroundMaterialStaysClearedAcrossSaveAndReopen) {
  ac_read_doc(doc, 0);
  const ov4::SettingRow& material = *ov4::settings_row(1361);
  const ov4::SettingRow& library = *ov4::settings_row(1362);
  ov4::set_setting_text(material, doc, u"Gras");
  ov4::set_setting_text(library, doc, u"Natur");
  ASSERT_EQ(ac_store_doc(doc), 1);
  ASSERT_NE(entries().find("1361=Gras\n"), std::string::npos);
  ov4::set_setting_text(material, doc, nullptr);
  ov4::set_setting_text(library, doc, nullptr);
  ASSERT_EQ(ac_store_doc(doc), 1);
  EXPECT_EQ(entries().find("1361="), std::string::npos);
  EXPECT_EQ(entries().find("1362="), std::string::npos);

  const std::string dwg = temp_path("cleared.dwg");
  ASSERT_EQ(db->saveAs(wpath(dwg).c_str()), Acad::eOk);
  ASSERT_EQ(acDocManagerPtr()->appContextOpenDocument(wpath(dwg).c_str()), Acad::eOk);
  ov4::set_setting_text(material, doc, u"stale");
  ov4::set_setting_text(library, doc, u"stale");
  ASSERT_EQ(ac_read_doc(doc, 0), 1);
  EXPECT_EQ(doc->ground_material, nullptr);
  EXPECT_EQ(doc->ground_library, nullptr);
  // An empty name is a value of its own and is kept.
  ov4::set_setting_text(material, doc, u"");
  ASSERT_EQ(ac_store_doc(doc), 1);
  ASSERT_EQ(ac_read_doc(doc, 0), 1);
  ASSERT_NE(doc->ground_material, nullptr);
  EXPECT_EQ(doc->ground_material[0], 0);
}

TEST_F(SettingsStore, UnitDependentDefaultsFollowTheStoredUnits) {
  struct Case {
    int type;
    double scale;
    double eye;
    double haze;
  } cases[] = {
      {1, 0.001, 1650, 50000},         // millimetres
      {3, 0.0254, 65, 50 / 0.0254},    // inches: 65 units of eye height
      {0, 1.0, 1.65, 50},              // metres
      {4, 0.3048, 1.651 / 0.3048, 50 / 0.3048},
  };
  for (const Case& c : cases) {
    new_drawing();
    make_store(acutBuildList(1070, 1001, 1070, c.type, 1070, 1003, 1040, c.scale, RTNONE));
    ac_read_doc(doc, 0);
    EXPECT_EQ(doc->units, c.type);
    EXPECT_DOUBLE_EQ(doc->inverse_scale, 1 / c.scale);
    EXPECT_DOUBLE_EQ(value(1022), c.eye) << c.type;
    EXPECT_DOUBLE_EQ(doc->fog_distance, c.haze) << c.type;
  }
}

// A last view in metres (1100 = 1) is taken into drawing units; one in drawing units (3) as it is.
// Its aspect follows the default size read with it.
TEST_F(SettingsStore, TheLastViewTakesItsPointsByItsFlagsAndItsAspectFromThisRead) {
  const double eye[3] = {1, 2, 3}, target[3] = {1, 0, 3};
  for (int flags : {1, 3}) {
    new_drawing();
    doc->image_width = doc->image_height = -1;  // what an earlier read left
    make_store(acutBuildList(1070, 1001, 1070, 1, 1070, 1003, 1040, 0.001, 1070, 1100, 1070, flags, 1070, 1101, 1010,
                             eye, 1070, 1102, 1010, target, 1070, 1105, 1070, 4, 1070, 1301, 1070, 800, 1070, 1302,
                             1070, 600, RTNONE));
    ac_read_doc(doc, 0);
    const _OV3_RENDER_VIEW& v = doc->views[0];
    const double k = flags == 1 ? 1000 : 1;
    EXPECT_EQ(p6(v.model_eye), p6(std::array<double, 3>{k, 2 * k, 3 * k}.data())) << flags;
    EXPECT_EQ(p6(v.eye), p6(eye));
    EXPECT_EQ(p6(v.back), "0 1 0");
    EXPECT_EQ(p6(v.across), "-1 0 0");
    EXPECT_EQ(v.projection, 4);
    EXPECT_EQ(doc->views[1].projection, 4);
    EXPECT_EQ(ov4::doc_settings(doc)->view_aspect, 0.75);
    EXPECT_EQ(ac_is_last_view_present(), 1);
    EXPECT_EQ(doc->flags & 0x80, 0x80);
  }
  // A script's re-read keeps the axes.
  doc->views[0].across[0] = 7;
  new_drawing();
  make_store(acutBuildList(1070, 1100, 1070, 3, 1070, 1101, 1010, eye, RTNONE));
  ac_read_doc(doc, 1);
  EXPECT_EQ(doc->views[0].across[0], 7);
}

TEST_F(SettingsStore, ErasingTheInsertOrTheBlockKeepsOrRemakesTheStore) {
  ac_read_doc(doc, 0);
  doc->season = 3;
  ASSERT_EQ(ac_store_doc(doc), 1);
  resbuf* filter = acutBuildList(RTDXF0, u"INSERT", 2, u"OV3_INFO", RTNONE);
  ads_name ss, ins;
  ASSERT_EQ(acedSSGet(u"_X", nullptr, nullptr, filter, ss), RTNORM);
  acutRelRb(filter);
  acedSSName(ss, 0, ins);
  acedSSFree(ss);
  ASSERT_EQ(acdbEntDel(ins), RTNORM);
  EXPECT_EQ(ov4test::count_inserts(u"OV3_INFO"), 0);
  doc->season = 1;
  ac_read_doc(doc, 0);
  EXPECT_EQ(ov4test::count_inserts(u"OV3_INFO"), 1);
  EXPECT_EQ(doc->season, 3);

  // A block erased under the store is made again by the next store.
  ads_name rec;
  ASSERT_EQ(acdbTblObjName(u"BLOCK", u"OV3_INFO", rec), RTNORM);
  AcDbObjectId id;
  acdbGetObjectId(id, rec);
  AcDbObject* obj = nullptr;
  ASSERT_EQ(acdbOpenObject(obj, id, AcDb::kForWrite), Acad::eOk);
  ASSERT_EQ(obj->erase(), Acad::eOk);
  obj->close();
  ASSERT_NE(acdbTblObjName(u"BLOCK", u"OV3_INFO", rec), RTNORM);
  doc->season = 2;
  ASSERT_EQ(ac_store_doc(doc), 1);
  doc->season = 1;
  ac_read_doc(doc, 0);
  EXPECT_EQ(doc->season, 2);
}

// Data written elsewhere: a number of another kind is taken across, anything else or a broken string
// group reads as the default; a missing place name comes from the registry.
TEST_F(SettingsStore, ForeignItemKindsAndBrokenStringsReadAsDefaultsOrAcrossNumberKinds) {
  HKEY key = nullptr;
  ASSERT_EQ(ov_RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Halvek\\Orvista\\Version 3.0\\Miscellaneous", 0, nullptr,
                              0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            0);
  const std::u16string city = u"Z\u00fcrich";
  ASSERT_EQ(ov_RegSetValueEx(key, u"CITY", 0, REG_SZ, reinterpret_cast<const BYTE*>(city.c_str()), DWORD(2 * (city.size() + 1))), 0);
  // The registry is the process's: the place name goes again with this test.
  struct ForgetCity {
    HKEY key;
    ~ForgetCity() {
      RegDeleteValueW(key, u"CITY");
      RegCloseKey(key);
    }
  } forget{key};

  const double pt[3] = {9, 9, 9};
  ads_binary odd{3, const_cast<char*>("ab\0")};
  make_store(acutBuildList(
      1070, 1010, 1040, 2.9,                                   // real for an int: 2
      1070, 1205, 1070, 4,                                     // int for a real: 4.0
      1070, 1304, 1071, 70000,                                 // 32-bit int
      1070, 1352, 1070, 5,                                     // int for a colour: default
      1070, 1351, 1010, pt,                                    // point for an int: default
      1070, 1051, 1070, 7,                                     // bit value 2 cleared: 5
      1070, 1003, 1040, 0.0,                                   // no scale: 1
      1070, 1376, 1040, 2.0e9,                                 // clouds past the dialog's limit: 10000
      1070, 1330, 1040, 1.4e135,                               // a real past the int range: held to it
      1070, 1410, 1070, 3,                                     // a number for the place: the registry's
      1002, u"{", 1070, 1382, 1070, 1, 1002, u"}",             // a group of no chunks: default
      1002, u"{", 1070, 1361, 1004, &odd, 1002, u"}",          // a 3-byte chunk: one character
      1002, u"{", 1070, 1362, 1004, &odd,                      // never closed: none
      RTNONE));
  ac_read_doc(doc, 0);
  EXPECT_EQ(doc->render_method, 2);
  EXPECT_EQ(doc->radiosity_ambient, 4.0);
  EXPECT_EQ(doc->reflection_bounces, 70000);
  EXPECT_EQ(doc->environment.color[0], 0.6f);
  EXPECT_EQ(doc->environment.color_mode, 0);
  EXPECT_EQ(doc->daylight, 5);
  EXPECT_EQ(doc->scale, 1.0);
  EXPECT_EQ(doc->inverse_scale, 1.0);
  EXPECT_EQ(doc->environment.cu_number, OV3_CU_NUMBER_MAX);
  EXPECT_EQ(doc->reflection_samples, INT32_MAX);
  EXPECT_EQ(std::u16string(doc->sunsky->city), city);
  EXPECT_EQ(std::u16string(doc->environment.image_file), u"");
  ASSERT_NE(doc->ground_material, nullptr);
  EXPECT_EQ(std::u16string(doc->ground_material), u"\u6261");
  EXPECT_EQ(doc->ground_library, nullptr);
}

TEST_F(SettingsStore, UnitsBackgroundAndTheUtilityLayersLookUpsWorkOnTheCurrentDocument) {
  struct Case {
    int type;
    double factor;
    int result;
    double scale;
  } cases[] = {{1, 10, 1, 0.01}, {3, -2, 1, 0.0254}, {-1, 1, 0, 0.0254}, {7, 1, 0, 0.0254}, {4, 2, 1, 0.6096}};
  for (const Case& c : cases) {
    EXPECT_EQ(ac_set_document_units(doc, c.type, c.factor), c.result) << c.type;
    EXPECT_DOUBLE_EQ(doc->scale, c.scale) << c.type;
    EXPECT_DOUBLE_EQ(doc->inverse_scale, 1 / c.scale);
  }
  EXPECT_EQ(ov4::doc_settings(doc)->unit_factor, 2);
  EXPECT_EQ(ov4::host_parts().drawing_scale(), doc->scale);
  ov4::host_parts().set_doc_real(1020, 3.5);
  EXPECT_EQ(ov4::doc_settings(doc)->floor_elevation, 3.5);
  EXPECT_EQ(ov4::host_parts().doc_real(1020, 0), 3.5);
  EXPECT_EQ(ov4::host_parts().doc_real(999, -4), -4);

  // Units not chosen yet: the units are asked for and stored.
  doc->units = -1;
  ASSERT_EQ(ac_ensure_units(doc), 1);
  EXPECT_EQ(doc->units, 0);
  EXPECT_NE(entries().find("1001=0\n"), std::string::npos);

  doc->env_flags = 0x83;
  for (_OV3_ENVIRONMENT* env : {&doc->environment, &doc->reflected_environment}) {
    env->image_flags = 2, env->image_projection = 1, env->image_opacity = 0.5f, env->planar_scale[1] = 4;
    env->spherical_angles[0] = 0;
    env->image_file[0] = u'x', env->image_file[1] = 0;
  }
  ASSERT_EQ(ac_reset_background(), 1);
  EXPECT_EQ(doc->env_flags, 0x2);
  for (_OV3_ENVIRONMENT* env : {&doc->environment, &doc->reflected_environment}) {
    EXPECT_EQ(env->image_flags, 0);
    EXPECT_EQ(env->image_projection, 0);
    EXPECT_EQ(env->image_opacity, 1.0f);
    EXPECT_EQ(env->planar_scale[1], 1.0f);
    EXPECT_FLOAT_EQ(env->spherical_angles[0], float(M_PI / 2));
    EXPECT_EQ(env->image_file[0], 0);
  }
  const std::string stored = entries();
  EXPECT_NE(stored.find("1350=2\n"), std::string::npos);
  EXPECT_NE(stored.find("1383=1\n"), std::string::npos);
}

}  // namespace
