#pragma once
// The file, camera and edit commands at the command line of a drawing with the plug-in started:
// the commands registered under their names (and their "-" forms), the texts they print added to
// the string table, what the command line printed, and the notifications the panels would get.
#include <browser2/OV4EventSink.h>
#include <browser2/OV4Light.h>
#include <browser2/Utility.h>

#include "lisp_test_support.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace ov4cmd {

// Counts the notifications of the drawing that the commands raise.
struct EventCounter : IOV4EventSink {
  int settings = 0, environment = 0, document = 0;
  void Reset() { settings = environment = document = 0; }
  void OnRaytraceSettingsChanged(AcApDocument*) override { ++settings; }
  void OnEnvironmentSettingsChanged(AcApDocument*) override { ++environment; }
  void OnDocumentChange(AcApDocument*) override { ++document; }
};

class CommandDrawing : public ov4lisp::PlugInDrawing {
 protected:
  static constexpr const WCHAR* kGroup = u"OV4_FILE_COMMAND_TESTS";

  // The texts of the ids join the plug-in's table (in both languages: the table is English).
  static void add_strings(const std::vector<std::pair<int, std::u16string>>& texts) {
    const std::u16string file = ov4test::root_path(u"Languages\\commands_test.xml");
    ov4test::write_table(file, texts);
    ASSERT_TRUE(g_pOV4->GetOV4StringTable()->Load(file.c_str()));
    for (const auto& [id, said] : texts) ASSERT_EQ(text(id), utf16_to_utf8(said)) << id;
  }
  // The command of the id under its name and its "-" name.
  static void add_command(int id, AcRxFunctionPtr handler) { RegisterOV4Command(kGroup, id, ACRX_CMD::kMODAL, handler); }

  void SetUp() override {
    ov4lisp::PlugInDrawing::SetUp();
    if (!HasFatalFailure()) events.RegisterEventSink(drawing);
  }
  void TearDown() override {
    events.UnregisterEventSink();
    acedRegCmds->removeGroup(kGroup);
    ov4lisp::PlugInDrawing::TearDown();
  }
  // What the command line printed while the script ran.
  std::string run(const std::u16string& script) {
    const size_t before = drawing->transcript().size();
    ovacad_run_script(script);
    return utf16_to_utf8(drawing->transcript().substr(before));
  }
  static std::string text(int id) { return utf16_to_utf8(g_pOV4->GetOV4String(id, false).Wide()); }
  // A folder of the test's sandbox for the files the commands write, and a file in it.
  void use_folder(const char* name) {
    dir = std::filesystem::path(ov_test_sandbox()) / name;
    std::filesystem::create_directories(dir);
  }
  std::u16string path(const char* name) const {
    const std::string p = (dir / name).string();
    return std::u16string(p.begin(), p.end());
  }

  // A point light: the light block's reference in model space, tagged as a light (the block comes
  // from the installation's lights folder).
  AcDbObjectId light() {
    const std::filesystem::path lights = ov4test::host(ov4test::root_path(u"Libraries\\Lights"));
    std::filesystem::create_directories(lights);
    std::filesystem::copy_file(std::string(OV3_INSTALL_TREE_DIR) + "/Libraries/Lights/lt_point.dwg", lights / "lt_point.dwg",
                               std::filesystem::copy_options::overwrite_existing);
    COV4Light lamp(rdoc);
    AcDbObjectId id;
    auto* ref = new AcDbBlockReference(AcGePoint3d(1, 2, 3), lamp.GetLightBlockDefId(u"lt_point"));
    EXPECT_TRUE(AddEntityToDwg(ref, id));
    ref->close();
    lamp.SetType(5);
    EXPECT_EQ(lamp.Tag(&id, 1), 1);
    return id;
  }

  std::filesystem::path dir;
  EventCounter events;
};

}  // namespace ov4cmd
