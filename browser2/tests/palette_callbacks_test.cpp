// The Properties palette's buttons as the palette module calls them (found by name in the process)
// on the objects selected in the drawing, and the material assignment by object on the command
// line.
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4API.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4Light.h>
#include <browser2/OV4PaletteCallbacks.h>
#include <browser2/OV4SkyDome.h>
#include <browser2/Utility.h>

#include "acdocman.h"
#include "ov4_fixture.h"
#include "scene_fixture.h"
#include "core/core_state.h"

#include <win32/paths.h>
#include <win32/user.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using PaletteEntry = int (*)();
PaletteEntry palette_entry(const char* name) { return reinterpret_cast<PaletteEntry>(dlsym(RTLD_DEFAULT, name)); }

class PaletteCallbacks : public scenetest::SceneObjects {
 protected:
  void SetUp() override {
    SceneObjects::SetUp();
    if (HasFatalFailure()) return;
    open();
    app_ = std::make_unique<ov4test::AppObject>(
        std::vector<std::pair<int, std::u16string>>{{70750, u"Material library: "},
                                                    {70751, u"No material library of that name was found."}},
        false);
    const fs::path lights = ov4test::host(ov4test::root_path(u"Libraries\\Lights"));
    fs::create_directories(lights);
    for (const char* name : {"lt_point", "lt_spot", "lt_domesource"})
      fs::copy_file(std::string(OV3_INSTALL_TREE_DIR) + "/Libraries/Lights/" + name + ".dwg", lights / (std::string(name) + ".dwg"),
                    fs::copy_options::overwrite_existing);
    g_pOV4->SetLoadWithoutUI(TRUE);
    g_pOV4->Start();
    // The core's dialog templates, as the installation's start-up loads them.
    saved_resources_ = ov_resource_module;
    ov_resource_module = LoadLibraryW(ovw_windows_path(std::string(OV3_INSTALL_TREE_DIR) + "/common/bin/libov3res.so").c_str());
    ASSERT_NE(ov_resource_module, nullptr);
    // The shell support library as the loader loads it: its dialogs' templates are its own.
    shell_support_ = LoadLibraryW(u"OV4ShellSupport90.dll");
    ASSERT_NE(shell_support_, nullptr);
    doc = dynamic_cast<COV4Doc*>(g_pOV4->GetToolkitObject()->CurrentAcadDoc(nullptr));
    ASSERT_NE(doc, nullptr);
  }
  void TearDown() override {
    acedSSSetFirst(nullptr, nullptr);
    ovw::script_clear();
    ov_resource_module = saved_resources_;
    if (shell_support_) FreeLibrary(shell_support_);
    app_.reset();
    SceneObjects::TearDown();
  }
  // A point light of a new block reference with the lamp's colour temperature.
  AcDbObjectId light(float kelvin) {
    const double at[3] = {next_x_++, 0, 0};
    AcDbObjectId id = block_insert(u"PLAIN", at);
    COV4Light l(doc);
    EXPECT_EQ(l.SetType(1), 1);
    l.SetLampColor(kelvin);
    EXPECT_GE(l.Tag(&id, 1), 1);
    return id;
  }
  float lamp(AcDbObjectId id) {
    COV4Light l(doc);
    return l.Load(&id) >= 1 ? l.LampColor() : -1.0f;
  }
  static void preselect(std::initializer_list<AcDbObjectId> ids) {
    COV4ObjectCollection c;
    for (AcDbObjectId id : ids) c.Add(id);
    ASSERT_TRUE(c.SetPickfirst());
  }

  COV4Doc* doc = nullptr;

 private:
  std::unique_ptr<ov4test::AppObject> app_;
  HMODULE saved_resources_ = nullptr, shell_support_ = nullptr;
  double next_x_ = 0;
};

}  // namespace

// The lights' common colour temperature, or 5000 K when they differ, is the dialog's start; OK
// sets the dialog's value on every light; nothing selected shows no dialog.
TEST_F(PaletteCallbacks, ColourTemperatureStartsFromTheLightsCommonValue) {
  PaletteEntry colorTemperature = palette_entry("ColorTemperature");
  ASSERT_NE(colorTemperature, nullptr);
  // OK takes the dialog's value as it opened: the start value.
  const AcDbObjectId warm = light(3200), cold = light(6500), warm2 = light(3200), warm3 = light(3200);
  ASSERT_FLOAT_EQ(lamp(cold), 6500.0f);
  const struct {
    std::initializer_list<AcDbObjectId> lights;
    float start;
  } cases[] = {{{warm, cold}, 5000.0f}, {{warm2, warm3}, 3200.0f}};
  for (const auto& c : cases) {
    preselect(c.lights);
    ovw::script_click(IDOK);
    EXPECT_EQ(colorTemperature(), 1);
    for (AcDbObjectId id : c.lights) EXPECT_FLOAT_EQ(lamp(id), c.start);
  }
  acedSSSetFirst(nullptr, nullptr);
  ovw::script_cad_answer(ovw::CadAnswer{});  // nothing picked
  EXPECT_EQ(colorTemperature(), 0);
}

// A cancelled picture choice changes no dome and answers 0; a chosen picture goes to the selected
// domes only; the plant button does nothing.
TEST_F(PaletteCallbacks, SkyDomePictureCancelledChangesNothing) {
  PaletteEntry selectSkyDomeBitmap = palette_entry("SelectSkyDomeBitmap"), plantName = palette_entry("PlantName");
  ASSERT_NE(selectSkyDomeBitmap, nullptr);
  ASSERT_NE(plantName, nullptr);
  const double at[3] = {0, 0, 0};
  AcDbObjectId marker = block_insert(u"MARKER", at);
  {
    COV4SkyDome dome(doc, nullptr);
    dome.SetImageMapFilename(u"C:\\Sky\\old.tif");
    ASSERT_EQ(dome.StoreToMarker(&marker), 1);
  }
  const AcDbObjectId point = light(3200);
  auto dome_picture = [&] {
    COV4SkyDome dome(doc, nullptr);
    AcDbObjectId id = marker;
    EXPECT_EQ(dome.LoadFromMarker(&id), 1);
    CNKTString name;
    dome.ImageMapFilename(name);
    return std::u16string(name.Wide());
  };
  preselect({marker, point});
  ovw::script_file_cancel();
  EXPECT_EQ(selectSkyDomeBitmap(), 0);
  EXPECT_EQ(dome_picture(), u"C:\\Sky\\old.tif");

  ov4test::write_text(u"C:\\Sky\\studio.HDR", "#?RADIANCE\n");
  ovw::script_file_answer(u"C:\\Sky\\studio.HDR");
  EXPECT_EQ(selectSkyDomeBitmap(), 1);
  EXPECT_EQ(dome_picture(), u"C:\\Sky\\studio.HDR");
  COV4Light l(doc);
  AcDbObjectId id = point;
  ASSERT_GE(l.Load(&id), 1);
  EXPECT_EQ(l.Type(), 1);
  EXPECT_EQ(plantName(), 0);
}

// A cancelled content dialog changes nothing (a material picked in it is the content file dialog's
// test, over the content namespace). On the command line a library that is not found is said so
// and nothing is assigned.
TEST_F(PaletteCallbacks, MaterialAssignmentByObject) {
  const AcDbObjectId first = light(3200), second = light(3200), target = light(3200);
  COV4API api;
  WCHAR lib[MAX_PATH] = {}, material[MAX_PATH] = {};
  preselect({first, second});
  ovw::script_file_cancel();
  AssignMaterialByObject(false);
  EXPECT_FALSE(api.GetByObjectMaterialAssignment(curDoc(), first, lib, material));

  preselect({target});
  ovw::CadAnswer library;
  library.kind = ovw::CadAnswer::Text;
  library.text = u"Nowhere";
  ovw::script_cad_answer(library);
  const size_t from = curDoc()->transcript().size();
  AssignMaterialByObject(true);
  const std::u16string said = curDoc()->transcript().substr(from);
  EXPECT_NE(said.find(u"Material library: "), std::u16string::npos) << CNKTString(said.c_str()).Ansi();
  EXPECT_NE(said.find(u"No material library of that name was found."), std::u16string::npos);
  EXPECT_FALSE(api.GetByObjectMaterialAssignment(curDoc(), target, lib, material));
}
