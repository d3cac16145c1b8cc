// The scheme-file commands and the helpers the commands share, in a drawing with the plug-in
// started: a whole scheme saved and loaded back by the command-line forms, single sections by the
// option chosen, a missing file, a drawing without a current environment, the purge of the stored
// environments' images, and a point picked with the insertion-height dialog.
#include <browser2/AcadDictionaryMgr.h>
#include <browser2/OV4CommandHelpers.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4ObjectManager.h>
#include <browser2/OV4SchemeFileParsing.h>
#include <browser2/Utility.h>
#include <browser2/browser2Commands.h>
#include <ov3objects/image_map.h>
#include <ov3objects/scene.h>

#include "command_test_support.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class SchemeCommands : public ov4cmd::CommandDrawing {
 protected:
  void SetUp() override {
    CommandDrawing::SetUp();
    if (HasFatalFailure()) return;
    add_strings({{90088, u"ov4_saveschemefile"}, {90089, u"ov4_loadschemefile"},
                 {90106, u"ov4_purgeenvironmentimages"}, {50860, u"Scheme file to write"},
                 {50790, u"The file could not be written."}, {71050, u"Scheme file to load"},
                 {71051, u"The scheme file could not be read."}, {71052, u"Render"}, {71053, u"Materials"},
                 {71054, u"Environment"}, {71055, u"Lights"}, {71056, u"Plants"}, {71057, u"Exposure"},
                 {71058, u"All"}, {71065, u"Sections to load"}, {90093, u"ov4_LoadPlanting"},
                 {90101, u"ov4_LoadRaytraceSettings"}, {90103, u"ov4_LoadExposure"}, {90104, u"ov4_SaveExposure"}});
    add_command(90088, ov4_ov4_SaveSchemeFile);
    add_command(90089, ov4_ov4_LoadSchemeFile);
    add_command(90106, ov4_purgeenvironmentimages);
    add_command(90093, ov4_LoadPlanting);
    add_command(90101, ov4_LoadRaytraceSettings);
    add_command(90103, ov4_LoadExposure);
    add_command(90104, ov4_SaveExposure);
    use_folder("schemes");
  }
  // A stored environment with the background images named (empty: none).
  static AcDbObjectId add_environment(const WCHAR* name, const WCHAR* background, const WCHAR* reflected, bool current) {
    COV4Doc source;
    source.Environment()->BackgroundImageMap()->SetFileName(background);
    source.ReflectedEnvironment()->BackgroundImageMap()->SetFileName(reflected);
    COV4EnvironmentExtensions extensions;
    auto* environment = new COV4EnvironmentStorage(name, u"", 1);
    EXPECT_TRUE(environment->ReadFromDocument(&source, &extensions));
    environment->SetCurrent(current ? TRUE : FALSE);
    AcDbObjectId id;
    AcDbDictionary* dict = CAcadDictionaryMgr(nullptr, u"OV4ENVIRONMENTSTORAGEDICT").GetDictionary(AcDb::kForWrite, true);
    EXPECT_NE(dict, nullptr);
    if (!dict) return id;
    EXPECT_EQ(dict->setAt(u"*", environment, id), Acad::eOk);
    environment->close();
    dict->close();
    return id;
  }
  // The stored environment's background and reflected background image names.
  static std::pair<std::u16string, std::u16string> images(AcDbObjectId id) {
    COV4EnvironmentStorage* storage = nullptr;
    EXPECT_EQ(acdbOpenObject(storage, id, AcDb::kForRead), Acad::eOk);
    if (!storage) return {};
    COV4Doc doc;
    COV4EnvironmentExtensions extensions;
    storage->WriteToDocument(&doc, &extensions);
    storage->close();
    WCHAR background[260] = {}, reflected[260] = {};
    doc.Environment()->BackgroundImageMap()->FileName(background);
    doc.ReflectedEnvironment()->BackgroundImageMap()->FileName(reflected);
    return {background, reflected};
  }
  COV4ObjectManager* panel(int kind) {
    return g_pOV4->GetDockerManager()->GetObjectManagerList(kind)->GetRecordForDocument(drawing);
  }

};

// A scheme saved by the command-line form reads back by option: each option restores its own
// sections only, refreshes the panels of what it read, and keeps the drawing's current
// environment in step with the file.
TEST_F(SchemeCommands, SavedSchemesLoadBackSectionBySection) {
  const AcDbObjectId sky = add_environment(u"Sky", u"C:\\images\\sky.jpg", u"", true);
  view->SetBrightness(0.625f);
  view->SetResolution(640, 480);
  const std::u16string file = path("hall.sc");
  run(u"-ov4_saveschemefile\n" + file + u"\n");
  ASSERT_TRUE(fs::exists(dir / "hall.sc"));

  struct Case {
    const char16_t* option;
    bool exposure, render, environment, lights, plants;
  } cases[] = {
      {u"Render", false, true, false, false, false},   {u"Exposure", true, false, false, false, false},
      {u"Environment", false, false, true, false, false}, {u"Lights", false, false, false, true, false},
      {u"Plants", false, false, false, false, true},  {u"All", true, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf16_to_utf8(c.option));
    view->SetBrightness(0.125f);
    view->SetResolution(10, 10);
    {
      COV4EnvironmentStorage* storage = nullptr;
      ASSERT_EQ(acdbOpenObject(storage, sky, AcDb::kForWrite), Acad::eOk);
      COV4Doc other;
      other.Environment()->BackgroundImageMap()->SetFileName(u"C:\\images\\other.jpg");
      COV4EnvironmentExtensions extensions;
      storage->ReadFromDocument(&other, &extensions);
      storage->close();
    }
    panel(3)->SetDirtyFlag(0, FALSE, FALSE);
    panel(4)->SetDirtyFlag(0, FALSE, FALSE);
    events.Reset();

    const std::string printed = run(u"-ov4_loadschemefile\n" + file + u"\n" + c.option + u"\n");
    EXPECT_NE(printed.find(text(71065) + " [Render/Materials/Environment/Lights/Plants/Exposure/All]: "), std::string::npos)
        << printed;
    EXPECT_FLOAT_EQ(view->Brightness(), c.exposure ? 0.625f : 0.125f);
    int width = 0, height = 0;
    view->Resolution(width, height);
    EXPECT_EQ(width, c.render ? 640 : 10);
    EXPECT_EQ(images(sky).first, c.environment ? u"C:\\images\\sky.jpg" : u"C:\\images\\other.jpg");
    EXPECT_EQ(panel(3)->DirtyFlag(), c.lights ? TRUE : FALSE);
    EXPECT_EQ(panel(4)->DirtyFlag(), c.plants ? TRUE : FALSE);
    EXPECT_EQ(events.settings, 1);
    EXPECT_EQ(events.environment, c.environment ? 1 : 0);
  }
}

// A missing file is said with the message and no section is asked for; loaded directly it
// leaves the drawing's settings and raises nothing.
TEST_F(SchemeCommands, MissingFilesAreSaid) {
  add_environment(u"Sky", u"", u"", true);
  std::string printed = run(u"-ov4_loadschemefile\n" + path("missing.sc") + u"\n");
  EXPECT_NE(printed.find(text(71051) + "\n"), std::string::npos) << printed;
  EXPECT_EQ(printed.find(text(71065)), std::string::npos) << printed;

  view->SetBrightness(0.25f);
  const size_t before = drawing->transcript().size();
  EXPECT_FALSE(LoadSchemeFile(CNKTString(path("missing.sc").c_str()), OV4_SCHEME_ALL));
  EXPECT_EQ(utf16_to_utf8(drawing->transcript().substr(before)), text(71051) + "\n");
  EXPECT_FLOAT_EQ(view->Brightness(), 0.25f);
  EXPECT_EQ(events.settings, 0);
}

// Without a current environment nothing is written, nothing asked and nothing printed.
TEST_F(SchemeCommands, NoCurrentEnvironmentWritesNothing) {
  add_environment(u"Sky", u"", u"", false);
  const std::string printed = run(u"-ov4_saveschemefile\n" + path("none.sc") + u"\n");
  EXPECT_EQ(printed.find(text(50860)), std::string::npos) << printed;
  EXPECT_FALSE(fs::exists(dir / "none.sc"));
  EXPECT_FALSE(LoadSchemeFile(CNKTString(path("hall.sc").c_str()), OV4_SCHEME_ALL));
}

// Every named background image of the stored environments is cleared and counted, the reflected
// environment's too; a second purge finds none.
TEST_F(SchemeCommands, PurgeClearsAndCountsTheImages) {
  const AcDbObjectId both = add_environment(u"Both", u"C:\\images\\sky.jpg", u"C:\\images\\mirror.jpg", true);
  const AcDbObjectId none = add_environment(u"None", u"", u"", false);
  EXPECT_NE(run(u"ov4_purgeenvironmentimages\n").find("2 background images removed\n"), std::string::npos);
  EXPECT_EQ(images(both), (std::pair<std::u16string, std::u16string>{u"", u""}));
  EXPECT_EQ(images(none), (std::pair<std::u16string, std::u16string>{u"", u""}));
  EXPECT_NE(run(u"ov4_purgeenvironmentimages\n").find("0 background images removed\n"), std::string::npos);
}

// The section commands ask for their file in the parser's dialog: a file of exposure only leaves
// the render settings alone, its exposure comes back and the panels follow;
// the plant panel is rebuilt even when the dialog is cancelled.
TEST_F(SchemeCommands, SectionCommandsReadTheirOwnSection) {
  view->SetBrightness(0.625f);
  view->SetResolution(640, 480);
  const std::u16string file = path("exposure.sc");
  ovw::script_file_answer(file);
  run(u"ov4_SaveExposure\n");
  ASSERT_TRUE(fs::exists(dir / "exposure.sc"));
  view->SetBrightness(0.125f);
  view->SetResolution(10, 10);
  view->SaveCurrentRaytraceSettings();

  ovw::script_file_answer(file);
  run(u"ov4_LoadRaytraceSettings\n");
  int width = 0, height = 0;
  view->Resolution(width, height);
  EXPECT_EQ(width, 10);
  EXPECT_FLOAT_EQ(view->Brightness(), 0.125f);

  events.settings = 0;
  ovw::script_file_answer(file);
  run(u"ov4_LoadExposure\n");
  EXPECT_FLOAT_EQ(view->Brightness(), 0.625f);
  EXPECT_EQ(events.settings, 1);

  panel(4)->SetDirtyFlag(0, FALSE, FALSE);
  ovw::script_file_cancel();
  run(u"ov4_LoadPlanting\n");
  EXPECT_TRUE(panel(4)->DirtyFlag());
  EXPECT_EQ(ovw::script_pending(), 0u);
}

// ---- A point with its height ----

int g_heightCalls = 0;
int g_heightKind = -1;
bool g_special = false;
BOOL height_dialog(int kind, CWnd*, double* special) {
  ++g_heightCalls;
  g_heightKind = kind;
  if (g_special) *special = 7.5;
  return g_special ? TRUE : FALSE;
}

// In a millimetre drawing on the second floor (3 m), the point stands at the special height when
// the dialog gives one, else at the floor plus the light or view height of the kind, in drawing
// units; a cancelled pick asks no height.
TEST_F(SchemeCommands, PickedPointsTakeTheirHeight) {
  rdoc->SetScaleType(1);
  rdoc->SetScaleMultiplier(1);
  rdoc->GetViewSetupHeight(1.6);
  rdoc->SetLightInsertHeight(2.5);
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(curDoc(), TRUE);
  ASSERT_NE(storage, nullptr);
  ASSERT_EQ(storage->upgradeOpen(), Acad::eOk);
  storage->AddUpperFloorLevel(0.0);
  storage->AddUpperFloorLevel(3.0);
  storage->SetCurrentFloor(2);
  storage->close();
  OV4CommandDialogServices services{};
  services.insertHeightDialog = height_dialog;
  OV4SetCommandDialogServices(&services);

  struct Case {
    int kind;
    bool special;
    double z;
  } cases[] = {{0, false, 5500}, {2, false, 4600}, {1, false, 3000}, {3, false, 3000}, {2, true, 7.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    g_special = c.special;
    g_heightCalls = 0;
    ovw::script_cad_answer({ovw::CadAnswer::Point, {100, 200, 0}});
    AcGePoint3d point;
    ASSERT_TRUE(PickPointWithHeightDialog(c.kind, 10584, point));
    EXPECT_EQ(g_heightCalls, 1);
    EXPECT_EQ(g_heightKind, c.kind);
    EXPECT_TRUE(point.isEqualTo({100, 200, c.z})) << point.x << " " << point.y << " " << point.z;
  }
  g_heightCalls = 0;
  ovw::script_cad_answer({ovw::CadAnswer::Cancel});
  AcGePoint3d point;
  EXPECT_FALSE(PickPointWithHeightDialog(2, 10584, point));
  EXPECT_EQ(g_heightCalls, 0);
  OV4SetCommandDialogServices(nullptr);
}

}  // namespace
