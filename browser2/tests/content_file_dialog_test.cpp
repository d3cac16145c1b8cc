// The plug-in's content file dialog, the library file dialog over the content-library namespace, as
// the material browser of the toolkit host and the material assignment by object use it, in a
// drawing open in the CAD stand-in with the plug-in started: the material a person picks comes back
// as its library and path, and a cancelled dialog changes nothing.
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4API.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4PaletteCallbacks.h>
#include <browser2/OV4SSPidlMgr.h>
#include <browser2/Utility.h>
#include <shellsupport/OV4ShellUtilities.h>

#include "ov3/material_library.h"
#include "ov4_fixture.h"
#include "scene_fixture.h"
#include "shell_namespace.h"

#include <nkt/registry.h>
#include <ov3objects/material.h>
#include <win32/user_script.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

class ContentFileDialog : public scenetest::SceneObjects {
 protected:
  void SetUp() override {
    SceneObjects::SetUp();
    if (HasFatalFailure()) return;
    open();
    app_ = std::make_unique<ov4test::AppObject>(std::vector<std::pair<int, std::u16string>>{}, false);
    // The user's material library "Masonry" with "Brick\Red", listed by the namespace.
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
      CNKTRegistry().WriteString(root, u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Paths", u"UserLibraries",
                                 u"C:\\libs\\user");
    fs::create_directories(ov4test::host(u"C:\\libs\\user"));
    HANDLE made = ov_matfile_open(u"C:\\libs\\user\\Masonry.mlib", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    CloseHandle(made);
    // The extension starts the core with a toolkit of its own as it loads: loaded before the
    // plug-in starts, the plug-in's start is the one in force.
    ss_test::stage_namespace();
    COV4SSPidlMgr::Delete(COV4SSPidlMgr::GetFullyQualifiedPidl(0, u"", u""));
    g_pOV4->SetLoadWithoutUI(TRUE);
    g_pOV4->Start();
    host = g_pOV4->GetToolkitObject();
    ASSERT_NE(host, nullptr);
    host->HoseCache();
    COv3Material red;
    ASSERT_GT(red.Save(u"Brick\\Red", u"Masonry", nullptr), 0);
    doc = dynamic_cast<COV4Doc*>(host->CurrentAcadDoc(nullptr));
    ASSERT_NE(doc, nullptr);
    // The shell support library as the loader loads it, for its file dialog (its locks, its template).
    shell_support_ = LoadLibraryW(u"OV4ShellSupport90.dll");
    ASSERT_NE(shell_support_, nullptr);
  }
  void TearDown() override {
    acedSSSetFirst(nullptr, nullptr);
    ovw::script_clear();
    if (shell_support_) FreeLibrary(shell_support_);
    app_.reset();
    SceneObjects::TearDown();
  }
  // The red brick by its parse name in the namespace, as a person finds it in the dialog.
  static std::u16string red_brick() { return std::u16string(COV4ShellUtilities::GetRootPath(0)) + u"\\Masonry\\Brick\\Red"; }

  CMyOv3Toolkit* host = nullptr;
  COV4Doc* doc = nullptr;

 private:
  std::unique_ptr<ov4test::AppObject> app_;
  HMODULE shell_support_ = nullptr;
};

}  // namespace

// The material browser: a cancelled dialog keeps the caller's texts; a material picked gives its
// library and its path inside the library (the dialog's list starts with the shell's own items).
TEST_F(ContentFileDialog, TheMaterialBrowserGivesTheLibraryAndPathPicked) {
  WCHAR material[260] = u"kept", library[260] = u"kept";
  ovw::script_file_cancel();
  EXPECT_EQ(host->BrowseMaterial(material, library, nullptr), 0);
  EXPECT_EQ(std::u16string(material), u"kept");
  EXPECT_EQ(std::u16string(library), u"kept");
  ovw::script_file_answer(red_brick());
  EXPECT_EQ(host->BrowseMaterial(material, library, nullptr), 1);
  EXPECT_EQ(std::u16string(library), u"Masonry");
  EXPECT_EQ(std::u16string(material), u"Brick\\Red");
  EXPECT_EQ(ovw::script_pending(), 0u);
}

// The material picked goes to every selected object; a cancelled dialog assigns nothing.
TEST_F(ContentFileDialog, AssignmentByObjectTakesTheMaterialPicked) {
  const double at[3] = {0, 0, 0}, beside[3] = {2, 0, 0};
  const AcDbObjectId first = block_insert(u"PLAIN", at), second = block_insert(u"PLAIN", beside);
  COV4ObjectCollection selected;
  selected.Add(first);
  selected.Add(second);
  ASSERT_TRUE(selected.SetPickfirst());
  COV4API api;
  WCHAR lib[MAX_PATH] = {}, material[MAX_PATH] = {};
  ovw::script_file_cancel();
  AssignMaterialByObject(false);
  EXPECT_FALSE(api.GetByObjectMaterialAssignment(curDoc(), first, lib, material));
  ovw::script_file_answer(red_brick());
  AssignMaterialByObject(false);
  for (AcDbObjectId id : {first, second}) {
    ASSERT_TRUE(api.GetByObjectMaterialAssignment(curDoc(), id, lib, material));
    EXPECT_EQ(std::u16string(lib), u"Masonry");
    EXPECT_EQ(std::u16string(material), u"Brick\\Red");
  }
}
