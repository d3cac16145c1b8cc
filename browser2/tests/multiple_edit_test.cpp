// The editors of several lights or plants at once over a drawing open in the CAD stand-in with the
// plug-in started, driven as a person would: typing, Tab and clicks; what the entities hold
// afterwards is read back through fresh working objects.
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4CommandHelpers.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4HDRBackgroundDialog.h>
#include <browser2/OV4HDRBackgroundDlg.h>
#include <browser2/OV4Light.h>
#include <browser2/OV4LightDomePS.h>
#include <browser2/OV4SkyDome.h>
#include <browser2/OV4MultipleLightEditDlg.h>
#include <browser2/OV4MultiplePlantEditDlg.h>
#include <browser2/OV4PlantInstance.h>
#include <nkt/color_button.h>
#include <nkt/registry.h>

#include "dialog_look.h"
#include "plant_library.h"
#include "ov4_fixture.h"
#include "scene_fixture.h"

#include <win32/messagebox.h>
#include <win32/prsht.h>
#include <win32/user_script.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class MultipleEdit : public scenetest::SceneObjects {
 protected:
  void SetUp() override {
    SceneObjects::SetUp();
    if (HasFatalFailure()) return;
    open();
    app_ = std::make_unique<ov4test::AppObject>(
        std::vector<std::pair<int, std::u16string>>{
            {14, u"Orvista"}, {20, u"The image file could not be found."}, {21, u"Choose an .hdr or .ovi image."},
            {34, u"As stored in the image"}, {20050, u"Photographic"}, {20051, u"Linear"}, {345, u"Default"}, {1601, u"Latitude-longitude"},
            {1602, u"Angular map"}, {1605, u"Low"}, {1606, u"Medium"}, {1607, u"High"}, {32100, u"Sky Dome"},
            {32101, u"General"}, {32102, u"Colour"}, {32200, u"Custom"}, {32201, u"Incandescent (3000 K)"},
            {32202, u"Halogen (3500 K)"}, {32203, u"Cool white (4100 K)"}, {32204, u"Daylight (5000 K)"},
            {32205, u"Overcast sky (6500 K)"}, {32206, u"The image %s could not be found."}});
    const fs::path lights = ov4test::host(ov4test::root_path(u"Libraries\\Lights"));
    fs::create_directories(lights);
    for (const char* name : {"lt_point", "lt_spot"})
      fs::copy_file(std::string(OV3_INSTALL_TREE_DIR) + "/Libraries/Lights/" + name + ".dwg", lights / (std::string(name) + ".dwg"),
                    fs::copy_options::overwrite_existing);
    g_pOV4->SetLoadWithoutUI(TRUE);
    g_pOV4->Start();
    host = g_pOV4->GetToolkitObject();
    ASSERT_NE(host, nullptr);
    doc = dynamic_cast<COV4Doc*>(host->CurrentAcadDoc(nullptr));
    ASSERT_NE(doc, nullptr);
    localized.emplace(true);
  }
  void TearDown() override {
    localized.reset();
    ovw::script_clear();
    app_.reset();
    SceneObjects::TearDown();
  }
  // A light of the kind on a new reference of the installation's block, set up and stored.
  AcDbObjectId add_light(int kind, const std::function<void(COV4Light&)>& set) {
    COV4Light light(doc);
    light.SetType(kind);
    AcDbObjectId id;
    auto* ref = new AcDbBlockReference(AcGePoint3d(1, 2, 3), light.GetLightBlockDefId(kind == 2 ? u"lt_spot" : u"lt_point"));
    EXPECT_TRUE(AddEntityToDwg(ref, id));
    ref->close();
    EXPECT_EQ(light.Tag(&id, 1), 1);
    set(light);
    EXPECT_EQ(light.Store(&id), 1);
    return id;
  }
  std::unique_ptr<COV4Light> light_of(AcDbObjectId id) {
    auto light = std::make_unique<COV4Light>(doc);
    EXPECT_GT(light->Load(&id), 0);
    return light;
  }
  static void enter(int id, const std::u16string& text) {
    ovw::script_type(id, text);
    ovw::script_key(VK_TAB);
  }
  static int check_of(HWND d, int id) { return int(SendMessageW(GetDlgItem(d, id), BM_GETCHECK, 0, 0)); }
  static std::u16string text_of(HWND d, int id) {
    WCHAR text[260] = {};
    GetDlgItemTextW(d, id, text, 260);
    return text;
  }

  CMyOv3Toolkit* host = nullptr;
  COV4Doc* doc = nullptr;
  std::optional<COV4ResourceOverride> localized;

 private:
  std::unique_ptr<ov4test::AppObject> app_;
};

}  // namespace

// A light of 60 W and one of 800 lm, one on and one off, at 3000 K and 5000 K: the dimmer at 0.5
// halves each in its own brightness type, while the grey on box and the blank lamp colour leave
// each light's own value.
TEST_F(MultipleEdit, TheDimmerScalesEachLightInItsOwnUnitAndBlanksKeepEachValue) {
  OV_TEST_IN_FRESH_PROCESS();
  const AcDbObjectId watts = add_light(1, [](COV4Light& l) {
    l.SetBrightnessType(1);
    l.SetOutputInWatts(60, 1);
    l.SetOn(1);
    l.SetLampColor(3000);
  });
  const AcDbObjectId lumens = add_light(1, [](COV4Light& l) {
    l.SetBrightnessType(2);
    l.SetOutputInLumens(800);
    l.SetOn(0);
    l.SetLampColor(5000);
  });
  int on = -1, visible = -1;
  std::u16string kelvin;
  bool beamOpen = true, materialOpen = true, lampVaries = false;
  ovw::script_look([&](HWND d) {
    EXPECT_EQ(ov4test::clipped_texts(d), std::vector<std::u16string>{});
    EXPECT_TRUE(ovw::save_png(d, ov4test::png_path("multiple_lights")));
    on = check_of(d, COV4MultipleLightEditDlg::kOn);
    visible = check_of(d, COV4MultipleLightEditDlg::kVisible);
    kelvin = text_of(d, COV4MultipleLightEditDlg::kLampColor);
    beamOpen = IsWindowEnabled(GetDlgItem(d, COV4MultipleLightEditDlg::kBeamFactor)) != FALSE;
    materialOpen = IsWindowEnabled(GetDlgItem(d, COV4MultipleLightEditDlg::kMaterialButton)) != FALSE;
    auto* swatch = dynamic_cast<CNKTColorButton*>(CWnd::FromHandlePermanent(GetDlgItem(d, COV4MultipleLightEditDlg::kLampSwatch)));
    lampVaries = swatch && swatch->IsVaries();
  });
  enter(COV4MultipleLightEditDlg::kDimmer, u"0.5");
  ovw::script_click(IDOK);
  ASSERT_EQ(OV4CommandDialogs().multipleLightEditDialog({watts, lumens}, nullptr), IDOK);
  EXPECT_EQ(on, BST_INDETERMINATE);
  EXPECT_EQ(visible, BST_CHECKED);
  EXPECT_EQ(kelvin, u"");
  EXPECT_TRUE(lampVaries);
  EXPECT_FALSE(beamOpen);  // no spot among them
  EXPECT_FALSE(materialOpen);  // no luminaire
  auto a = light_of(watts), b = light_of(lumens);
  EXPECT_FLOAT_EQ(a->OutputInWatts(1), 30.0f);
  EXPECT_FLOAT_EQ(b->OutputInLumens(), 400.0f);
  EXPECT_EQ(a->On(), 1);
  EXPECT_EQ(b->On(), 0);
  EXPECT_FLOAT_EQ(a->LampColor(), 3000.0f);
  EXPECT_FLOAT_EQ(b->LampColor(), 5000.0f);

  // A temperature typed and the on box clicked out of grey reach both; the beam factor, open with
  // a spot among them, scales the spot's beam.
  const AcDbObjectId spot = add_light(2, [](COV4Light& l) { l.SetBeamAngle(0.5f); });
  ovw::script_look([&](HWND d) { beamOpen = IsWindowEnabled(GetDlgItem(d, COV4MultipleLightEditDlg::kBeamFactor)) != FALSE; });
  enter(COV4MultipleLightEditDlg::kLampColor, u"4000");
  enter(COV4MultipleLightEditDlg::kBeamFactor, u"1.5");
  ovw::script_click(COV4MultipleLightEditDlg::kOn);  // grey -> unchecked (auto three-state)
  ovw::script_click(COV4MultipleLightEditDlg::kOn);  // -> checked
  ovw::script_click(IDOK);
  ASSERT_EQ(OV4CommandDialogs().multipleLightEditDialog({watts, lumens, spot}, nullptr), IDOK);
  EXPECT_TRUE(beamOpen);
  for (AcDbObjectId id : {watts, lumens, spot}) {
    auto l = light_of(id);
    EXPECT_FLOAT_EQ(l->LampColor(), 4000.0f);
    EXPECT_EQ(l->On(), 1);
  }
  EXPECT_FLOAT_EQ(light_of(spot)->BeamAngle(), 0.75f);
  EXPECT_FLOAT_EQ(light_of(watts)->OutputInWatts(1), 30.0f);  // the dimmer left at 1

  // Cancel writes nothing.
  enter(COV4MultipleLightEditDlg::kDimmer, u"2");
  ovw::script_click(IDCANCEL);
  ASSERT_EQ(OV4CommandDialogs().multipleLightEditDialog({watts, lumens}, nullptr), IDCANCEL);
  EXPECT_FLOAT_EQ(light_of(watts)->OutputInWatts(1), 30.0f);
}

namespace {

class MultiplePlants : public MultipleEdit {
 protected:
  void SetUp() override {
    MultipleEdit::SetUp();
    if (HasFatalFailure()) return;
    acdbRegApp(u"OV3_PLANT");
    ASSERT_NO_FATAL_FAILURE(ov4test::stage_user_plant_library(u"Garden", u"Oak"));
    u16cpy(ov_support_dir, u"C:\\libs\\user\\");
    host->HoseCache();
  }
  void TearDown() override {
    ov_support_dir[0] = 0;
    MultipleEdit::TearDown();
  }
  // An oak of the library in the drawing, set up and stored.
  AcDbObjectId add_plant(const std::function<void(COV4PlantInstance&)>& set) {
    COV4PlantInstance plant(doc);
    plant.SetLibrary(u"Garden");
    plant.SetName(u"Oak");
    EXPECT_EQ(plant.GetInfo(), 1);
    const double at[3] = {4, 5, 0};
    plant.SetLocation(at);
    AcDbObjectId id;
    EXPECT_EQ(plant.COv4AcPlantInstance::Insert(&id, 0), 1);
    set(plant);
    plant.Store(&id, 1);
    return id;
  }
  std::unique_ptr<COV4PlantInstance> plant_of(AcDbObjectId id) {
    auto plant = std::make_unique<COV4PlantInstance>(doc);
    EXPECT_GT(plant->Load(&id), 0);
    return plant;
  }
};

}  // namespace

// Levels 1 and 3 leave the level list blank and OK keeps each; a diameter factor of 2 doubles a
// small oak and stops a large one at the oak's largest diameter; the grey on box keeps each switch.
TEST_F(MultiplePlants, FactorsAreClampedPerPlantAndBlanksKeepEachValue) {
  OV_TEST_IN_FRESH_PROCESS();
  double low = 0, high = 0;
  {
    COV4PlantInstance probe(doc);
    probe.SetLibrary(u"Garden");
    probe.SetName(u"Oak");
    ASSERT_EQ(probe.GetInfo(), 1);
    low = probe.MinDiameter(), high = probe.MaxDiameter();
  }
  ASSERT_LT(low * 2, high);
  const double small = low, large = high * 0.75;
  const AcDbObjectId a = add_plant([&](COV4PlantInstance& p) {
    p.SetLOD(1);
    p.SetDiameter(small);
    p.SetOn(TRUE);
  });
  const AcDbObjectId b = add_plant([&](COV4PlantInstance& p) {
    p.SetLOD(3);
    p.SetDiameter(large);
    p.SetOn(FALSE);
  });
  const double smallBefore = plant_of(a)->Diameter(), pruneBefore = plant_of(a)->Prune();
  int selected = 0, on = -1;
  std::u16string type;
  ovw::script_look([&](HWND d) {
    EXPECT_EQ(ov4test::clipped_texts(d), std::vector<std::u16string>{});
    EXPECT_TRUE(ovw::save_png(d, ov4test::png_path("multiple_plants")));
    selected = int(SendDlgItemMessageW(d, COV4MultiplePlantEditDlg::kLOD, CB_GETCURSEL, 0, 0));
    on = check_of(d, COV4MultiplePlantEditDlg::kOn);
    type = text_of(d, COV4MultiplePlantEditDlg::kType);
  });
  enter(COV4MultiplePlantEditDlg::kDiameter, u"2");
  ovw::script_click(IDOK);
  ASSERT_EQ(OV4CommandDialogs().multiplePlantEditDialog({a, b}, nullptr), IDOK);
  EXPECT_EQ(selected, CB_ERR);
  EXPECT_EQ(on, BST_INDETERMINATE);
  EXPECT_EQ(type, u"Garden\\Oak");
  auto pa = plant_of(a), pb = plant_of(b);
  EXPECT_DOUBLE_EQ(pa->Diameter(), smallBefore * 2);
  EXPECT_DOUBLE_EQ(pb->Diameter(), high);
  EXPECT_DOUBLE_EQ(pa->Prune(), pruneBefore);
  EXPECT_EQ(pa->LOD(), 1);
  EXPECT_EQ(pb->LOD(), 3);
  EXPECT_TRUE(pa->IsOn());
  EXPECT_FALSE(pb->IsOn());

  // New seeds differ from plant to plant and from click to click, but live only in the dialog:
  // Cancel leaves the stored seeds.
  const int seedA = pa->Seed(), seedB = pb->Seed();
  COV4MultiplePlantEditDlg dialog;
  ASSERT_EQ(dialog.AddPlant(a), 1);
  ASSERT_EQ(dialog.AddPlant(b), 1);
  EXPECT_EQ(dialog.AddPlant(AcDbObjectId()), 0);
  std::vector<int> seeds;
  ovw::script_look([&](HWND) {
    for (int click = 0; click < 2; ++click) {
      dialog.OnBnClickedNewSeeds();
      for (int i = 0; i < dialog.PlantCount(); ++i) seeds.push_back(dialog.Plant(i)->Seed());
    }
  });
  ovw::script_click(IDCANCEL);
  ASSERT_EQ(dialog.DoModal(), IDCANCEL);
  ASSERT_EQ(seeds.size(), 4u);
  EXPECT_NE(seeds[0], seeds[1]);
  EXPECT_NE(std::vector<int>(seeds.begin(), seeds.begin() + 2), std::vector<int>(seeds.begin() + 2, seeds.end()));
  EXPECT_EQ(plant_of(a)->Seed(), seedA);
  EXPECT_EQ(plant_of(b)->Seed(), seedB);

  // A level chosen and the box clicked out of grey reach both.
  ovw::script_look([](HWND d) { SendDlgItemMessageW(d, COV4MultiplePlantEditDlg::kLOD, CB_SETCURSEL, 1, 0); });
  ovw::script_click(COV4MultiplePlantEditDlg::kOn);
  ovw::script_click(IDOK);
  ASSERT_EQ(OV4CommandDialogs().multiplePlantEditDialog({a, b}, nullptr), IDOK);
  for (AcDbObjectId id : {a, b}) {
    EXPECT_EQ(plant_of(id)->LOD(), 2);
    EXPECT_FALSE(plant_of(id)->IsOn());  // grey -> unchecked
  }
}

namespace {

class LightDomeSheet : public MultipleEdit {
 protected:
  // A dome on a marker of the installation's dome-source block, its lights generated.
  AcDbObjectId add_dome() {
    COV4Light dome(doc);
    dome.SetType(20);
    AcDbObjectId marker;
    auto* ref = new AcDbBlockReference(AcGePoint3d(0, 0, 0), dome.GetLightBlockDefId(u"lt_domesource"));
    EXPECT_TRUE(AddEntityToDwg(ref, marker));
    ref->close();
    EXPECT_EQ(dome.Store(&marker), 1);
    return marker;
  }
  static size_t model_entities() {
    AcDbBlockTable* table = nullptr;
    acdbHostApplicationServices()->workingDatabase()->getBlockTable(table, AcDb::kForRead);
    AcDbObjectId space;
    table->getAt(u"*Model_Space", space);
    table->close();
    AcDbBlockTableRecord* ms = nullptr;
    EXPECT_EQ(acdbOpenObject(ms, space, AcDb::kForRead), Acad::eOk);
    size_t n = 0;
    for (AcDbObjectId id : ms->entityIds()) n += !id.isErased();
    ms->close();
    return n;
  }
  static void choose_tab(const std::u16string& title) { ovw::script_choose(IDC_PROPSHEET_TAB, title); }
  // The page shown: its picture saved, none of its texts clipped.
  static void look_at_page(const char* name) {
    ovw::script_look([name](HWND sheet) {
      HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(ov4test::clipped_texts(page), std::vector<std::u16string>{}) << name;
      EXPECT_TRUE(ovw::save_png(sheet, ov4test::png_path(name)));
    });
  }
};

}  // namespace

// Horz 0 on the general page comes back as 1 from the dome, whose lights are made again: the
// drawing loses the difference. Both pages are shown as a person sees them.
TEST_F(LightDomeSheet, TheGeneralPageRegeneratesTheLightsWithTheCountsClamped) {
  OV_TEST_IN_FRESH_PROCESS();
  const AcDbObjectId marker = add_dome();
  COV4Light light(doc);
  AcDbObjectId id = marker;
  ASSERT_EQ(light.Load(&id), 1);
  ASSERT_NE(light.SkyDome(), nullptr);
  const int before = light.SkyDome()->NumberOfLights();
  const size_t entities = model_entities();
  ASSERT_EQ(before, 65);
  // A light that knows its entity stores itself at each page's OK.
  light.SetObjectId(marker);
  std::u16string caption, horz;
  look_at_page("dome_general");
  ovw::script_look([&](HWND sheet) {
    WCHAR text[128] = {};
    GetWindowTextW(sheet, text, 128);
    caption = text;
    EXPECT_EQ(GetDlgItem(sheet, ID_APPLY_NOW) && IsWindowVisible(GetDlgItem(sheet, ID_APPLY_NOW)), false);
  });
  choose_tab(u"Colour");
  look_at_page("dome_colour");
  choose_tab(u"General");
  enter(COV4LightDomeGeneralPP::kHorz, u"0");
  ovw::script_click(IDOK);
  ASSERT_EQ(light.SkyDome()->Edit(nullptr), 1);
  EXPECT_EQ(caption, u"Sky Dome");
  COV4Light back(doc);
  id = marker;
  ASSERT_EQ(back.Load(&id), 1);
  ASSERT_NE(back.SkyDome(), nullptr);
  EXPECT_EQ(back.SkyDome()->Horz(), 1);
  EXPECT_EQ(back.SkyDome()->NumberOfLights(), 1 * 6 + 5);
  EXPECT_EQ(model_entities(), entities - 65 + 11);
}

// The presets list follows the lamp colour typed (4100 K entry 3, 4200 K entry 0); an ".OVI" image
// closes the projection list on its third entry, an ".hdr" opens it; Cancel writes nothing.
TEST_F(LightDomeSheet, TheColourPageFollowsTheLampColourAndTheImageKind) {
  OV_TEST_IN_FRESH_PROCESS();
  EXPECT_EQ(COV4LightDomeColorPP::PresetOf(4100.0f), 3);
  const AcDbObjectId marker = add_dome();
  COV4Light light(doc);
  AcDbObjectId id = marker;
  ASSERT_EQ(light.Load(&id), 1);
  const float kelvin = light.LampColor();
  std::vector<int> entries;
  std::vector<bool> open;
  std::vector<int> counts;
  auto list = [&](HWND sheet) {
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    entries.push_back(int(SendDlgItemMessageW(page, COV4LightDomeColorPP::kPresets, LB_GETCURSEL, 0, 0)));
  };
  auto projection = [&](HWND sheet) {
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    HWND combo = GetDlgItem(page, COV4LightDomeColorPP::kProjection);
    open.push_back(IsWindowEnabled(combo) != FALSE);
    counts.push_back(int(SendMessageW(combo, CB_GETCOUNT, 0, 0)));
    entries.push_back(int(SendMessageW(combo, CB_GETCURSEL, 0, 0)));
  };
  choose_tab(u"Colour");
  enter(COV4LightDomeColorPP::kKelvin, u"4100");
  ovw::script_look(list);
  enter(COV4LightDomeColorPP::kKelvin, u"4200");
  ovw::script_look(list);
  enter(COV4LightDomeColorPP::kImage, u"C:\\skies\\noon.OVI");
  ovw::script_look(projection);
  enter(COV4LightDomeColorPP::kImage, u"C:\\skies\\noon.hdr");
  ovw::script_look(projection);
  ovw::script_click(IDCANCEL);
  ASSERT_EQ(light.SkyDome()->Edit(nullptr), 0);
  EXPECT_EQ(entries, (std::vector<int>{3, 0, 2, 1}));  // the dome's projection 6 is the second entry
  EXPECT_EQ(open, (std::vector<bool>{false, true}));
  EXPECT_EQ(counts, (std::vector<int>{3, 2}));
  COV4Light back(doc);
  id = marker;
  ASSERT_EQ(back.Load(&id), 1);
  EXPECT_FLOAT_EQ(back.LampColor(), kelvin);
}

// With the image in use, the colour page is not left for a file nobody finds: the user is told
// and the sheet stays; with the general page current the check does not run.
TEST_F(LightDomeSheet, AnImageNobodyFindsKeepsTheColourPage) {
  OV_TEST_IN_FRESH_PROCESS();
  const AcDbObjectId marker = add_dome();
  COV4Light light(doc);
  AcDbObjectId id = marker;
  ASSERT_EQ(light.Load(&id), 1);
  ovw::msgbox_clear();
  choose_tab(u"Colour");
  enter(COV4LightDomeColorPP::kImage, u"C:\\skies\\nowhere.hdr");
  ovw::script_click(COV4LightDomeColorPP::kUseBitmap);
  ovw::script_message_box(IDOK);
  ovw::script_click(IDOK);  // refused: the sheet stays open
  std::u16string page;
  ovw::script_look([&](HWND sheet) {
    HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    page = SendMessageW(tabs, TCM_GETCURSEL, 0, 0) == 1 ? u"Colour" : u"General";
  });
  ovw::script_click(IDCANCEL);
  ASSERT_EQ(light.SkyDome()->Edit(nullptr), 0);
  EXPECT_EQ(page, u"Colour");
  ASSERT_FALSE(ovw::msgbox_log().empty());
  EXPECT_EQ(ovw::msgbox_log().back().text, u"The image C:\\skies\\nowhere.hdr could not be found.");
}

// 90 degrees typed store pi/2, the background switched on and the name as typed (a bare name the
// file search finds); an existing ".exr" is refused with its message, a missing file with its own,
// and in both the dialog stays; Cancel leaves the record as it was.
TEST_F(MultipleEdit, TheHDRBackgroundStoresRadiansTheNameAsTypedAndRefusesWrongFiles) {
  OV_TEST_IN_FRESH_PROCESS();
  ov4test::write_text(u"C:\\skies\\noon.hdr", "#?RADIANCE\n");
  ov4test::write_text(u"C:\\skies\\noon.exr", "exr");
  CNKTRegistry().WriteString(HKEY_CURRENT_USER, u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Paths", u"SEARCH",
                             u"C:\\skies");
  host->HoseFilesCache();
  COV4EnvironmentExtensions record;
  record.m_iLuminosityIndex = 1;
  g_pOV4->SetLoadWithoutUI(FALSE);  // the refusals are boxes in front of the user
  ovw::msgbox_clear();
  std::u16string rotation, projection;
  ovw::script_look([&](HWND d) {
    EXPECT_EQ(ov4test::clipped_texts(d), std::vector<std::u16string>{});
    EXPECT_TRUE(ovw::save_png(d, ov4test::png_path("hdr_background")));
    rotation = text_of(d, COV4_HDRBackgroundDlg::kRotation);
  });
  enter(COV4_HDRBackgroundDlg::kFile, u"C:\\skies\\noon.exr");
  ovw::script_click(IDOK);  // refused: not an HDR image
  enter(COV4_HDRBackgroundDlg::kFile, u"C:\\nowhere\\dusk.hdr");
  ovw::script_click(IDOK);  // refused: nobody finds it
  enter(COV4_HDRBackgroundDlg::kFile, u"noon.hdr");
  enter(COV4_HDRBackgroundDlg::kRotation, u"90");
  ovw::script_click(COV4_HDRBackgroundDlg::kFirstLuminosity + 3);
  ovw::script_click(IDOK);
  ASSERT_TRUE(doc->OV4UIEnvironmentHDRBackground(nullptr, &record));
  EXPECT_EQ(rotation, u"0.0");
  const auto boxes = ovw::msgbox_log();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, u"Choose an .hdr or .ovi image.");
  EXPECT_EQ(boxes[1].text, u"The image file could not be found.");
  EXPECT_EQ(boxes[1].caption, u"Orvista");
  EXPECT_DOUBLE_EQ(record.m_dRotation, M_PI / 2);
  EXPECT_EQ(record.m_bOn, 1);
  EXPECT_EQ(std::u16string(record.m_strFilename.Wide()), u"noon.hdr");
  EXPECT_EQ(record.m_iLuminosityIndex, 3);
  EXPECT_EQ(record.m_iProjection, 6);
  EXPECT_EQ(record.m_iToneOperator, 1);

  // An ".ovi" closes the projection list on its third entry; Cancel writes nothing.
  const COV4EnvironmentExtensions confirmed = record;
  bool open = true;
  int entry = -1;
  enter(COV4_HDRBackgroundDlg::kFile, u"C:\\skies\\noon.OVI");
  ovw::script_look([&](HWND d) {
    open = IsWindowEnabled(GetDlgItem(d, COV4_HDRBackgroundDlg::kProjection)) != FALSE;
    entry = int(SendDlgItemMessageW(d, COV4_HDRBackgroundDlg::kProjection, CB_GETCURSEL, 0, 0));
  });
  enter(COV4_HDRBackgroundDlg::kRotation, u"45");
  ovw::script_click(IDCANCEL);
  EXPECT_FALSE(doc->OV4UIEnvironmentHDRBackground(nullptr, &record));
  EXPECT_FALSE(open);
  EXPECT_EQ(entry, 2);
  EXPECT_EQ(record.m_dRotation, confirmed.m_dRotation);
  EXPECT_EQ(std::u16string(record.m_strFilename.Wide()), u"noon.hdr");
}
