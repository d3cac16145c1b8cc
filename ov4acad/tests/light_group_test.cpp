// The light group dialog as a person uses it: the values the lights share, the three-state boxes
// of lights that disagree, the controls of spots and luminaires greyed without them, the library
// entries the luminaires share, a library browser cancelled, and the dialog's texts.
#define OV3_INSTALL_TREE OV3_INSTALL_TREE_DIR
#include "dialog_test_support.h"
#include "light_drawing.h"
#include "ov3/memory.h"
#include "ov4acad/light_defaults.h"
#include "ov4acad/light_group.h"
#include "ov4acad/units.h"

#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace acadtest;

namespace {

// The buffer holds 599 characters and a terminator, so a longer text comes back cut. A control
// without text gives an empty string.
std::string text_of(HWND dialog, int id) {
  WCHAR text[600] = u"";
  GetDlgItemTextW(dialog, id, text, 600);
  return utf16_to_utf8(text);
}
// An id the dialog does not have also reads as disabled, because IsWindowEnabled answers FALSE for
// a null window. An EXPECT_FALSE on a mistyped id would therefore pass unnoticed.
bool enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)); }

const int kSpotControls[] = {1479, 1228, 1012, 1480, 1481};
const int kLuminaireControls[] = {1486, 1485, 1487};

// The fixture owns the list in `lights`: tests add to its front, hand it to the dialog, and
// TearDown frees it.
class LightGroup : public ov4test::LightDrawing {
 protected:
  void SetUp() override {
    LightDrawing::SetUp();
    if (HasFatalFailure()) return;
    use_core_resources();  // the library browsers and the colour controls are the core's
    resources = LoadLibraryW(wpath(OV3ACRES_MODULE).c_str());
    ASSERT_NE(resources, nullptr);
    ov4::set_resource_module(resources);
  }
  void TearDown() override {
    // Script steps a failed test left unused are dropped so that they cannot answer the next
    // test's dialogs. The resource module is unset before FreeLibrary, so the library code is not
    // left holding a freed handle.
    ovw::script_clear();
    ac_free_light_nodes(lights);
    ov4::set_resource_module(nullptr);
    if (resources) FreeLibrary(resources);
    LightDrawing::TearDown();
  }
  // Each light goes in front of the others, so the list runs from the last added to the first. The
  // reference returned points into the node and dies with ac_free_light_nodes. The default flags
  // 0x30 are on (0x10) plus visible (0x20).
  ac_light& add(int type, int distribution, float kelvin, int flags = 0x30) {
    auto* c = static_cast<ac_light_context*>(ov_calloc(1, sizeof(ac_light_context)));
    setup_default_light_params(&c->light);
    c->light.core.Type = type;
    c->light.core.Distribution = distribution;
    c->light.core.LampColor = kelvin;
    c->light.core.Flags = flags;
    c->next = lights;
    lights = c;
    return c->light;
  }
  // The string copies write no terminator, so they count on the fields already being zero past the
  // text. The limits keep one place free for it. All luminaires made here share both libraries, so
  // two of them can differ only in entry names.
  ac_light& luminaire(const char16_t* name, const char16_t* material) {
    ac_light& l = add(AC_LIGHT_TYPE_LUMINAIRE, 1, 3000);
    std::u16string(name).copy(l.LuminaireName, 511);
    std::u16string(u"office.llib").copy(l.LuminaireLib, 259);
    std::u16string(material).copy(l.LuminaireMaterial, 511);
    std::u16string(u"metals.mlib").copy(l.LuminaireMaterialLibrary, 259);
    return l;
  }

  HMODULE resources = nullptr;
  ac_light_context* lights = nullptr;
};

TEST_F(LightGroup, DifferingTemperaturesOpenAt5000AndAMixedOnBoxIsThreeState) {
  // All three values are exact in binary, so the plain equality checks on the filter below need no
  // tolerance.
  const float colour[3] = {1.0f, 0.5f, 0.25f};
  std::memcpy(add(OV3_LIGHT_SPHERICAL, 1, 3000, 0x30).core.Color, colour, sizeof colour);
  std::memcpy(add(OV3_LIGHT_SPHERICAL, 1, 6500, 0x20).core.Color, colour, sizeof colour);
  // Taken before the dialog runs, so the looks below can watch the record change while the dialog
  // is still open.
  ac_light_group_edit* r = ac_light_group_record();
  // Steps are only queued here; they run in this order once ac_edit_light_group opens the dialog.
  ovw::script_look([&](HWND d) {
    EXPECT_EQ(text_of(d, 1457), "5000");
    EXPECT_FALSE(enabled(d, 1483));  // the temperature is not ticked yet
    EXPECT_EQ(IsDlgButtonChecked(d, 1151), UINT(BST_INDETERMINATE));
    EXPECT_EQ(IsDlgButtonChecked(d, 1181), UINT(BST_CHECKED));  // both visible: a plain box
    EXPECT_EQ(r->flags & AC_GROUP_ON, 0);
    for (int id : kSpotControls) EXPECT_FALSE(enabled(d, id)) << id;
    for (int id : kLuminaireControls) EXPECT_FALSE(enabled(d, id)) << id;
    EXPECT_TRUE(enabled(d, 1274));
  });
  ovw::script_click(1151);
  ovw::script_look([&](HWND d) {
    EXPECT_NE(IsDlgButtonChecked(d, 1151), UINT(BST_INDETERMINATE));
    EXPECT_EQ(r->flags & AC_GROUP_ON, AC_GROUP_ON);
    // Compared with the box itself, so this holds whichever plain state the first click leads to.
    EXPECT_EQ(r->on, IsDlgButtonChecked(d, 1151) == BST_CHECKED ? 1 : 0);
  });
  ovw::script_click(1151);
  ovw::script_click(1482);
  ovw::script_look([&](HWND d) {
    EXPECT_EQ(IsDlgButtonChecked(d, 1151), UINT(BST_CHECKED));
    EXPECT_TRUE(enabled(d, 1483));
    EXPECT_TRUE(enabled(d, 1457));
  });
  ovw::script_click(IDOK);
  EXPECT_EQ(ac_edit_light_group(nullptr, lights), 1);
  EXPECT_EQ(ovw::script_pending(), 0u);
  // The visible box was ticked but not clicked, so its flag stays out: agreement among the lights
  // is not a choice.
  EXPECT_EQ(r->flags, AC_GROUP_LAMP_COLOUR | AC_GROUP_ON);
  EXPECT_EQ(r->on, 1);
  EXPECT_EQ(r->lamp_colour, 5000.0f);
  EXPECT_EQ(ac_light_group_temperature(), 5000.0f);
  EXPECT_EQ(r->availability, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r->filter[i], colour[i]) << i;  // common colour
  EXPECT_EQ(r->output_factor, 1.0f);
  EXPECT_EQ(r->beam_factor, 1.0f);
  EXPECT_EQ(r->lights, lights);
}

TEST_F(LightGroup, SpotsAndLuminairesOfferTheirControlsAndSharedEntries) {
  // `second_same` matters only for the luminaire cases; a spot case ignores it.
  struct Case {
    const char* what;
    bool spot, second_same;
    int availability;
    const char* luminaire_text;
    const char* material_text;
  } cases[] = {
      {"a spot and a point light", true, false, AC_GROUP_HAS_SPOT, "", ""},
      {"two luminaires alike", false, true, AC_GROUP_HAS_LUMINAIRE, "office.llib\\Downlight", "metals.mlib\\Brass"},
      {"two luminaires apart", false, false, AC_GROUP_HAS_LUMINAIRE, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ac_free_light_nodes(lights);
    // Cleared at once, because add links each new node to this pointer and TearDown frees it
    // again.
    lights = nullptr;
    if (c.spot) {
      add(OV3_LIGHT_SPHERICAL, OV3_DISTRIBUTION_SPOT, 3000);
      add(OV3_LIGHT_SPHERICAL, 1, 3000);
    } else {
      luminaire(u"Downlight", u"Brass");
      luminaire(c.second_same ? u"Downlight" : u"Pendant", c.second_same ? u"Brass" : u"Steel");
    }
    ovw::script_look([&](HWND d) {
      for (int id : kSpotControls) EXPECT_EQ(enabled(d, id), c.spot) << id;
      for (int id : kLuminaireControls) EXPECT_EQ(enabled(d, id), !c.spot) << id;
      EXPECT_EQ(text_of(d, 1478), c.luminaire_text);
      EXPECT_EQ(text_of(d, 1379), c.material_text);
      EXPECT_EQ(text_of(d, 1457), "3000");  // all at 3000 K
    });
    ovw::script_click(IDCANCEL);
    EXPECT_EQ(ac_edit_light_group(nullptr, lights), 0);
    // Availability describes the lights given, so it is filled in even though the dialog was
    // cancelled.
    EXPECT_EQ(ac_light_group_record()->availability, c.availability);
  }
}

TEST_F(LightGroup, ACancelledBrowserUnticksItsBox) {
  luminaire(u"Downlight", u"Brass");
  // Box 1487 goes with the material (1379 and 1380), box 1485 with the luminaire (1478 and 1104).
  for (int box : {1487, 1485}) {
    SCOPED_TRACE(box);
    // Ticking the box opens the browser on top, so the next queued click lands there and the look
    // after it is back in the group dialog.
    ovw::script_click(box);
    ovw::script_click(IDCANCEL);  // in the browser
    ovw::script_look([&](HWND d) {
      EXPECT_EQ(IsDlgButtonChecked(d, box), UINT(BST_UNCHECKED));
      EXPECT_FALSE(enabled(d, box == 1487 ? 1379 : 1478));
      EXPECT_FALSE(enabled(d, box == 1487 ? 1380 : 1104));
    });
    ovw::script_click(IDOK);
    EXPECT_EQ(ac_edit_light_group(nullptr, lights), 1);
    EXPECT_EQ(ovw::script_pending(), 0u);
    EXPECT_EQ(ac_light_group_record()->flags & (AC_GROUP_MATERIAL | AC_GROUP_LUMINAIRE), 0);
    EXPECT_EQ(utf16_to_utf8(ac_light_group_record()->material_name), "Brass");  // the entry stays
  }
}

TEST_F(LightGroup, TheDialogShowsItsTextsWhole) {
  luminaire(u"Downlight", u"Brass");
  // A spot beside the luminaire brings both groups of controls into use for the check.
  add(OV3_LIGHT_SPHERICAL, OV3_DISTRIBUTION_SPOT, 3000);
  // Starts at 0 so that the final check fails if the look did not run.
  int looked = 0;
  ovw::script_look([&](HWND d) { looked = check_dialog_look(d, temp_path("light_group.png")); });
  ovw::script_click(IDCANCEL);
  ac_edit_light_group(nullptr, lights);
  EXPECT_GE(looked, 17);
}

}  // namespace
