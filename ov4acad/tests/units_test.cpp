// The drawing's units and the elevation dialogs, answered by the scriptable user: the first choice
// (by LUNITS or through the dialog with the registry defaults), editing, the defaults kept in the
// registry, and elevations shown and typed against the floor elevation.
#include "acad_test_util.h"
#include "acdocman.h"
#include "aced.h"
#include "host_parts.h"
#include "host_strings.h"
#include "ov3/document.h"
#include "ov3/strings.h"
#include "ov3/sys.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/settings_store.h"
#include "ov4acad/units.h"

#include <win32/modules.h>
#include <win32/registry.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <unistd.h>

using namespace acadtest;

namespace {

const WCHAR kMisc[] = u"SOFTWARE\\Halvek\\Orvista\\Version 3.0\\Miscellaneous";

void set_registry(const WCHAR* name, const std::u16string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(ov_RegCreateKeyEx(HKEY_LOCAL_MACHINE, kMisc, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
  ASSERT_EQ(ov_RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(2 * (value.size() + 1))), 0);
  RegCloseKey(key);
}

std::u16string registry(const WCHAR* name) {
  HKEY key = nullptr;
  if (ov_RegOpenKeyEx(HKEY_LOCAL_MACHINE, kMisc, 0, KEY_READ, &key) != 0) return u"(none)";
  WCHAR text[64] = u"";
  DWORD type = 0, size = sizeof text - 2;
  const bool found = ov_RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(text), &size) == 0;
  RegCloseKey(key);
  return found ? std::u16string(text) : u"(none)";
}

void set_lunits(int v) {
  resbuf r{};
  r.restype = RTSHORT;
  r.resval.rint = short(v);
  ASSERT_EQ(acedSetVar(u"LUNITS", &r), RTNORM);
}

class Units : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    ASSERT_TRUE(strings.load());
    resources = ov_LoadLibrary(wpath(OV3ACRES_MODULE).c_str());
    ASSERT_NE(resources, nullptr);
    ov4::set_resource_module(resources);
    ov4::reset_host_parts();
    doc = ov_open_document();
    ASSERT_NE(doc, nullptr);
    acad_set_ac_main_doc(doc);
    ac_read_doc(doc, 0);
    set_lunits(2);
  }
  void TearDown() override {
    acad_set_ac_main_doc(nullptr);
    ov4::forget_doc_settings(doc);
    ov_close_document(doc);
    ov4::set_resource_module(nullptr);
    FreeLibrary(resources);
    strings.release();
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
    ovw::script_clear();
    // A choice is kept in the registry as the next dialog's default: gone again with the test.
    HKEY key = nullptr;
    if (ov_RegOpenKeyEx(HKEY_LOCAL_MACHINE, kMisc, 0, KEY_ALL_ACCESS, &key) == 0) {
      RegDeleteValueW(key, u"UNITS_TYPE");
      RegDeleteValueW(key, u"UNITS_QUANTITY");
      RegCloseKey(key);
    }
  }
  double& floor() { return ov4::doc_settings(doc)->floor_elevation; }
  ov4test::HostStrings strings;
  HMODULE resources = nullptr;
  _OV3_DOCUMENT* doc = nullptr;
};

TEST_F(Units, EngineeringAndArchitecturalUnitsAreInchesWithoutAQuestion) {
  for (int lu : {3, 4}) {
    set_lunits(lu);
    doc->units = -1;
    EXPECT_EQ(ac_choose_units(nullptr, doc), 1);
    EXPECT_EQ(ovw::script_pending(), 0u);
    EXPECT_EQ(doc->units, 3);
    EXPECT_DOUBLE_EQ(doc->scale, 0.0254);
    EXPECT_NEAR(doc->inverse_scale, 39.37007874016, 1e-9);
    EXPECT_NE(english_units(doc), 0);
  }
}

// What the user does in the units dialog and what the document gets. A factor above 1 names the
// units in the plural: choosing by the other form finds nothing and the type stays.
TEST_F(Units, TheFirstChoiceTakesTheDialogsTypeAndFactor) {
  struct Case {
    const char* name;
    std::function<void()> user;
    int result;
    int type;
    double factor;
  } cases[] = {
      {"plain OK", [] { ovw::script_click(IDOK); }, 1, 0, 1},
      {"millimetres x10",
       [] {
         ovw::script_type(1231, u"10");
         ovw::script_key(VK_TAB);
         ovw::script_choose(1232, u"Millimeters");
         ovw::script_click(IDOK);
       },
       1, 1, 10},
      {"singular after 0.5",
       [] {
         ovw::script_type(1231, u"0.5");
         ovw::script_key(VK_TAB);
         ovw::script_choose(1232, u"Feet");
         ovw::script_choose(1232, u"Inch");
         ovw::script_click(IDOK);
       },
       1, 3, 0.5},
      {"negative factor",
       [] {
         ovw::script_type(1231, u"-3");
         ovw::script_key(VK_TAB);
         ovw::script_choose(1232, u"Centimeter");
         ovw::script_click(IDOK);
       },
       1, 2, 1},
      {"cancel keeps what was shown", [] { ovw::script_click(IDCANCEL); }, 0, 0, 1},
  };
  for (const Case& c : cases) {
    doc->units = -1;
    c.user();
    EXPECT_EQ(ac_choose_units(nullptr, doc), c.result) << c.name;
    EXPECT_EQ(ovw::script_pending(), 0u) << c.name;
    EXPECT_EQ(doc->units, c.type) << c.name;
    EXPECT_EQ(ov4::doc_settings(doc)->unit_factor, c.factor) << c.name;
    EXPECT_DOUBLE_EQ(doc->scale, ov4::unit_metres(c.type) * c.factor) << c.name;
    ovw::script_clear();
  }
  // Millimetres times 10: 0.01 metres per drawing unit, 100 drawing units per metre.
  ovw::script_type(1231, u"10");
  ovw::script_key(VK_TAB);
  ovw::script_choose(1232, u"Millimeters");
  ovw::script_click(IDOK);
  ac_choose_units(nullptr, doc);
  EXPECT_DOUBLE_EQ(doc->scale, 0.01);
  EXPECT_DOUBLE_EQ(doc->inverse_scale, 100);
}

TEST_F(Units, RegistryDefaultsPrefillTheDialogAndTheBoxKeepsNewOnes) {
  set_registry(u"UNITS_TYPE", u"9");
  set_registry(u"UNITS_QUANTITY", u"2.5");
  ovw::script_click(IDOK);
  ASSERT_EQ(ac_choose_units(nullptr, doc), 1);
  EXPECT_EQ(doc->units, 0);  // a type outside the table: metres
  EXPECT_EQ(ov4::doc_settings(doc)->unit_factor, 2.5);

  set_registry(u"UNITS_TYPE", u"4");
  set_registry(u"UNITS_QUANTITY", u"0");
  ovw::script_click(IDOK);
  ASSERT_EQ(ac_choose_units(nullptr, doc), 1);
  EXPECT_EQ(doc->units, 4);
  EXPECT_EQ(ov4::doc_settings(doc)->unit_factor, 1);

  ovw::script_choose(1232, u"Centimeter");
  ovw::script_click(1292);
  ovw::script_click(IDOK);
  ASSERT_EQ(ac_choose_units(nullptr, doc), 1);
  EXPECT_EQ(registry(u"UNITS_TYPE"), u"2");
  EXPECT_EQ(registry(u"UNITS_QUANTITY"), u"1.000000");

  // A registry that cannot be written: the units still apply and the command line says so.
  const std::string blocker = std::string(std::getenv("OV_REGISTRY")) + "." + std::to_string(getpid()) + ".tmp";
  std::filesystem::create_directory(blocker);
  const size_t said = curDoc()->transcript().size();
  ovw::script_choose(1232, u"Foot");
  ovw::script_click(1292);
  ovw::script_click(IDOK);
  ASSERT_EQ(ac_choose_units(nullptr, doc), 1);
  std::filesystem::remove(blocker);
  EXPECT_EQ(doc->units, 4);
  EXPECT_EQ(registry(u"UNITS_TYPE"), u"2");
  EXPECT_NE(curDoc()->transcript().find(u"The default units could not be saved.", said), std::u16string::npos);
}

TEST_F(Units, EditingClearsTheNearClippingOnlyWhenTheScaleChangesAndStoresTheSettings) {
  ac_set_document_units(doc, 1, 1);
  doc->views[0].near_clip = doc->views[1].near_clip = 0.5;
  ovw::script_click(IDOK);
  ASSERT_EQ(ac_edit_units(nullptr, doc), 1);
  EXPECT_EQ(doc->views[0].near_clip, 0.5);
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(ac_edit_units(nullptr, doc), 0);

  ovw::script_type(1231, u"2");
  ovw::script_key(VK_TAB);
  ovw::script_click(IDOK);
  ASSERT_EQ(ac_edit_units(nullptr, doc), 1);
  EXPECT_EQ(doc->views[0].near_clip, 0);
  EXPECT_EQ(doc->views[1].near_clip, 0);
  EXPECT_DOUBLE_EQ(doc->scale, 0.002);
  // The settings went into the drawing: a fresh read finds them.
  _OV3_DOCUMENT* other = ov_open_document();
  ac_read_doc(other, 0);
  EXPECT_EQ(other->units, 1);
  EXPECT_EQ(ov4::doc_settings(other)->unit_factor, 2);
  ov4::forget_doc_settings(other);
  ov_close_document(other);

  // A script that changed the unit keys: the scale follows and the geometry is reloaded.
  resbuf* chain = ac_get_info_block();
  ac_xd_set(1002, chain, acutBuildList(1040, 4.0, RTNONE));
  acutRelRb(chain);
  ov4::doc_settings(doc)->unit_factor = 4;
  ac_store_doc(doc);
  doc->flags = 0;
  EXPECT_EQ(ac_apply_document_units(), 1);
  EXPECT_DOUBLE_EQ(doc->scale, 0.004);
  EXPECT_EQ(doc->flags & 4, 4);
  doc->units = -1;
  ac_store_doc(doc);
  EXPECT_EQ(ac_apply_document_units(), 0);
}

// With floor elevation 3 an elevation of 5 is shown as 2: leaving the field unchanged keeps 5,
// typing 4 gives 7, a text that is no distance keeps the value, a picked point gives its height;
// Cancel gives back the elevation the dialog was shown.
TEST_F(Units, ElevationsAreShownAndTypedAgainstTheFloorElevation) {
  floor() = 3;
  auto pick = [] {
    ovw::CadAnswer a;
    a.kind = ovw::CadAnswer::Point;
    a.v[0] = 1, a.v[1] = 2, a.v[2] = 9.5;
    ovw::script_cad_answer(a);
    ovw::script_click(1419);
  };
  struct Case {
    const char* name;
    std::function<void()> user;
    int result;
    double elevation;
  } cases[] = {
      {"left alone", [] { ovw::script_type(1230, u""), ovw::script_key(VK_TAB), ovw::script_click(IDOK); }, 1, 5},
      {"typed 4", [] { ovw::script_type(1230, u"4"), ovw::script_key(VK_TAB), ovw::script_click(IDOK); }, 1, 7},
      {"typed 4, cancelled",
       [] { ovw::script_type(1230, u"4"), ovw::script_key(VK_TAB), ovw::script_click(IDCANCEL); }, 0, 5},
      {"not a distance", [] { ovw::script_type(1230, u"abc"), ovw::script_key(VK_TAB), ovw::script_click(IDOK); }, 1, 5},
      {"picked", [&] { pick(), ovw::script_click(IDOK); }, 1, 9.5},
      {"picked, cancelled", [&] { pick(), ovw::script_click(IDCANCEL); }, 0, 5},
  };
  for (const Case& c : cases) {
    double elevation = 5;
    c.user();
    EXPECT_EQ(ac_ask_elevation(nullptr, &elevation, u"Light"), c.result) << c.name;
    EXPECT_EQ(elevation, c.elevation) << c.name;
    EXPECT_EQ(ovw::script_pending(), 0u) << c.name;
    ovw::script_clear();
  }

  // The dimensions dialog: an elevation and a first dimension typed, the second picked, then OK;
  // the same again with other values and Cancel leaves all three as OK gave them.
  double elevation = 5, width = 1, length = 2;
  auto fill = [](const char16_t* height, const char16_t* first, int pick_button, int close) {
    ovw::CadAnswer d;
    d.kind = ovw::CadAnswer::Real;
    d.v[0] = 6.25;
    ovw::script_cad_answer(d);
    ovw::script_type(1230, height);
    ovw::script_type(1231, first);
    ovw::script_key(VK_TAB);
    ovw::script_click(pick_button);
    ovw::script_click(close);
  };
  for (const int close : {IDOK, IDCANCEL}) {
    if (close == IDOK) fill(u"1", u"3.5", 1422, IDOK);
    else fill(u"8", u"7", 1421, IDCANCEL);
    EXPECT_EQ(ac_ask_elevation_and_dimensions_default(nullptr, &elevation, &width, &length, u"Plane"),
              close == IDOK ? 1 : 0);
    EXPECT_EQ(elevation, 4);
    EXPECT_EQ(width, 3.5);
    EXPECT_EQ(length, 6.25);
    EXPECT_EQ(ovw::script_pending(), 0u);
  }
}

}  // namespace
