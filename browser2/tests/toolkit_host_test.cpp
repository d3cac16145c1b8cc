// The toolkit host as the application object makes it, over drawings open in the CAD stand-in
// with the render host's documents: which drawings have a document, the searches for content and
// library files, help topics and the material browser.
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4EventSink.h>
#include <browser2/OV4SSLibraryEnumerator.h>

#include <nkt/file_utils.h>

#include "ov3/search_paths.h"
#include "ov4acad/model_load.h"
#include "ov3objects/utility.h"
#include "ov4_fixture.h"
#include "ov_test_env.h"
#include "scene_fixture.h"

#include <win32/files.h>
#include <win32/shellapi.h>
#include <win32/user_script.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const WCHAR kLibPaths[] = u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Paths";

void put(const std::u16string& windowsPath) { ov4test::write_text(windowsPath, "x"); }

class ToolkitHost : public scenetest::SceneObjects {
 protected:
  // The application object started without its user interface, as a plug-in load makes it.
  CMyOv3Toolkit* start_plugin() {
    app_ = std::make_unique<ov4test::AppObject>(std::vector<std::pair<int, std::u16string>>{}, false);
    g_pOV4->SetLoadWithoutUI(TRUE);
    g_pOV4->Start();
    return g_pOV4->GetToolkitObject();
  }
  void TearDown() override {
    app_.reset();
    SceneObjects::TearDown();
  }
  std::unique_ptr<ov4test::AppObject> app_;
};

std::vector<std::u16string> items(COv3FileList& list) {
  std::vector<std::u16string> out;
  for (const WCHAR* p = list.FirstItem(); p; p = list.NextItem()) out.emplace_back(p);
  return out;
}

}  // namespace

// Two drawings: a document only for one the toolkit took as current, none once its end was
// announced (its view deleted too), and one again when it is current again.
TEST_F(ToolkitHost, ADrawingHasItsDocumentOnlyBetweenBeingCurrentAndItsEnd) {
  OV_TEST_IN_FRESH_PROCESS();  // the start brings the toolkit up for the process
  AcApDocument* a = open();
  AcApDocument* b = open();
  CMyOv3Toolkit* host = start_plugin();
  ASSERT_NE(host, nullptr);
  COV4DocumentManager* manager = g_pOV4->GetDocumentManager();
  EXPECT_EQ(host->SpecificAcadDoc(nullptr), nullptr);
  EXPECT_EQ(host->SpecificAcadDoc(a), nullptr);
  EXPECT_EQ(host->SpecificAcadDoc(b), nullptr);
  COv4AcDoc* current = host->CurrentAcadDoc(nullptr);
  ASSERT_NE(current, nullptr);
  COV4Doc* docB = host->SpecificAcadDoc(b);
  EXPECT_EQ(docB, current);
  EXPECT_EQ(host->SpecificAcadDoc(a), nullptr);
  ASSERT_NE(manager->GetViewForDocument(b), nullptr);

  struct Ends : IOV4EventSink {
    std::vector<int> heard;
    void OnDocumentDeactivated(AcApDocument*) override { heard.push_back(7); }
    void OnDocumentWillBeDestroyed(AcApDocument*) override { heard.push_back(5); }
  } ends;
  ends.RegisterEventSink(b);
  EXPECT_EQ(host->AcadDocToBeDestroyed(docB, b), -1);
  EXPECT_EQ(ends.heard, (std::vector<int>{7, 5}));
  ends.UnregisterEventSink();
  EXPECT_EQ(host->SpecificAcadDoc(b), nullptr);
  EXPECT_TRUE(manager->IsDocumentDestroyed(b));
  EXPECT_EQ(manager->GetViewForDocument(b), nullptr);

  ASSERT_EQ(acDocManagerPtr()->setCurDocument(a), Acad::eOk);
  ASSERT_NE(host->CurrentAcadDoc(nullptr), nullptr);
  EXPECT_NE(host->SpecificAcadDoc(a), nullptr);
  ASSERT_EQ(acDocManagerPtr()->setCurDocument(b), Acad::eOk);
  host->CurrentAcadDoc(nullptr);
  EXPECT_EQ(host->SpecificAcadDoc(b), docB);  // the render host kept it with the drawing
}

// Files named in a drawing: the SEARCH folders to the stored depth (created as 10, held to 20), a
// list with empty entries, the drawing's own folder; a found path is remembered until its file
// goes; without a current drawing nothing is searched and the core hears "not found".
TEST_F(ToolkitHost, FindsContentFilesThroughTheSearchFoldersAndRemembersThem) {
  OV_TEST_IN_FRESH_PROCESS();
  open(scenetest::sample_drawing("box-on-floor.dxf"));
  CMyOv3Toolkit* host = start_plugin();
  CNKTRegistry reg;
  put(u"C:\\one\\a\\b\\c\\three.bmp");
  std::u16string deep = u"C:\\deep";
  for (int i = 0; i < 20; ++i) deep += u"\\d";
  put(deep + u"\\twenty.bmp");
  put(deep + u"\\d\\twentyone.bmp");
  put(u"C:\\two\\second.bmp");
  struct Case {
    const WCHAR* search;
    DWORD depth;  // 0xFFFFFFFF: value missing
    const WCHAR* name;
    const char16_t* found;  // null: not found
  } cases[] = {
      {u"C:\\one", 0xFFFFFFFF, u"three.bmp", u"C:\\one\\a\\b\\c\\three.bmp"},
      {u"C:\\one", 2, u"three.bmp", nullptr},
      {u"C:\\one", 3, u"THREE.BMP", u"C:\\one\\a\\b\\c\\THREE.BMP"},
      {u";;C:\\one;C:\\two", 0, u"second.bmp", u"C:\\two\\second.bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(CNKTString(c.name).Ansi()) + " in " + CNKTString(c.search).Ansi());
    host->HoseFilesCache();
    reg.WriteString(HKEY_CURRENT_USER, kLibPaths, u"SEARCH", c.search);
    if (c.depth == 0xFFFFFFFF) reg.DeleteValue(HKEY_CURRENT_USER, OV4_LIBRARIES_SETTINGS_KEY, u"MaxRecursiveSearchDepth");
    else reg.WriteDWORD(HKEY_CURRENT_USER, OV4_LIBRARIES_SETTINGS_KEY, u"MaxRecursiveSearchDepth", c.depth);
    WCHAR path[260] = u"unset";
    EXPECT_EQ(host->OV4FindFile(c.name, path), c.found ? 1 : 0);
    if (c.found) EXPECT_EQ(std::u16string(path), c.found);
    if (c.depth == 0xFFFFFFFF) {
      DWORD stored = 0;
      EXPECT_TRUE(reg.ReadDWORD(HKEY_CURRENT_USER, OV4_LIBRARIES_SETTINGS_KEY, u"MaxRecursiveSearchDepth", stored));
      EXPECT_EQ(stored, 10u);
    }
  }
  // Depth 25 searches as 20 does: the file 20 levels down is found, the one 21 down is not.
  host->HoseFilesCache();
  reg.WriteString(HKEY_CURRENT_USER, kLibPaths, u"SEARCH", u"C:\\deep");
  reg.WriteDWORD(HKEY_CURRENT_USER, OV4_LIBRARIES_SETTINGS_KEY, u"MaxRecursiveSearchDepth", 25);
  EXPECT_EQ(host->OV4FindFile(u"twenty.bmp", nullptr), 1);
  EXPECT_EQ(host->OV4FindFile(u"twentyone.bmp", nullptr), 0);

  // The drawing's folder comes after the SEARCH folders.
  const std::u16string drawingFolder = NKTGetFolder(curDoc()->fileName()).Wide();
  reg.WriteString(HKEY_CURRENT_USER, kLibPaths, u"SEARCH", u"C:\\two");
  WCHAR path[260];
  EXPECT_EQ(host->OV4FindFile(u"box-on-floor.dxf", path), 1);
  EXPECT_EQ(std::u16string(path), drawingFolder + u"\\box-on-floor.dxf");

  // Remembered: found again with SEARCH gone, forgotten once the file is deleted.
  reg.WriteDWORD(HKEY_CURRENT_USER, OV4_LIBRARIES_SETTINGS_KEY, u"MaxRecursiveSearchDepth", 10);
  EXPECT_EQ(host->OV4FindFile(u"three.bmp", nullptr), 0);
  reg.WriteString(HKEY_CURRENT_USER, kLibPaths, u"SEARCH", u"C:\\one");
  EXPECT_EQ(host->OV4FindFile(u"three.bmp", nullptr), 1);
  reg.DeleteValue(HKEY_CURRENT_USER, kLibPaths, u"SEARCH");
  EXPECT_EQ(host->OV4FindFile(u"three.bmp", path), 1);
  fs::remove(ov4test::host(u"C:\\one\\a\\b\\c\\three.bmp"));
  EXPECT_EQ(host->OV4FindFile(u"three.bmp", path), 0);

  ovw::debug_output_clear();
  EXPECT_EQ(host->OV4FindFile(u"nowhere.bmp", nullptr), 0);
  const auto said = ovw::debug_output();
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.back(), u"\nFind Files failed - nowhere.bmp\n");

  // No current drawing: -1 from the host, a miss for the core.
  reg.WriteString(HKEY_CURRENT_USER, kLibPaths, u"SEARCH", u"C:\\two");
  while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  EXPECT_EQ(host->OV4FindFile(u"second.bmp", nullptr), -1);
  WCHAR core[MAX_PATH] = u"";
  EXPECT_EQ(ov_findfile(nullptr, u"second.bmp", core), 0);
}

// Libraries as the content namespace lists them: by name in any case, every library of a kind
// without the internal ones for a '*' pattern (the setting restored after), a remembered name
// listed once; the kind from the pattern's extension.
TEST_F(ToolkitHost, FindsLibrariesByNameAndKind) {
  OV_TEST_IN_FRESH_PROCESS();
  open();
  put(u"C:\\libs\\user\\trees.plib");
  put(u"C:\\libs\\user\\shrubs.plib");
  put(u"C:\\libs\\user\\bricks.mlib");
  put(u"C:\\libs\\internal\\hidden.plib");
  CNKTRegistry reg;
  reg.WriteString(HKEY_LOCAL_MACHINE, kLibPaths, u"UserLibraries", u"C:\\libs\\user");
  reg.WriteString(HKEY_LOCAL_MACHINE, kLibPaths, u"InternalLibraries", u"C:\\libs\\internal");
  CMyOv3Toolkit* host = start_plugin();
  COv3Toolkit* asCore = host;  // the render host's way in

  COv3FileList every;
  EXPECT_EQ(asCore->FindLibraryFiles(u"*.PLIB", &every), -1);
  auto listed = items(every);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::u16string>{u"C:\\libs\\user\\shrubs.plib", u"C:\\libs\\user\\trees.plib"}));
  WCHAR path[260] = u"";
  EXPECT_EQ(host->Ov4FindLibraryFile(u"HIDDEN.PLIB", path), -1);  // internal ones are back
  EXPECT_EQ(std::u16string(path), u"C:\\libs\\internal\\hidden.plib");
  EXPECT_EQ(host->Ov4FindLibraryFile(u"TREES.PLIB", path), -1);
  EXPECT_EQ(std::u16string(path), u"C:\\libs\\user\\trees.plib");
  EXPECT_EQ(host->Ov4FindLibraryFile(u"bricks.MLIB", path), -1);
  EXPECT_EQ(host->Ov4FindLibraryFile(u"trees.xlib", path), 0);
  EXPECT_EQ(host->Ov4FindLibraryFile(u"trees.plibx", path), 0);
  COv3FileList one;
  EXPECT_EQ(asCore->FindLibraryFiles(u"Trees.plib", &one), -1);
  EXPECT_EQ(items(one), std::vector<std::u16string>{u"C:\\libs\\user\\trees.plib"});
  COv3FileList none;
  EXPECT_EQ(asCore->FindLibraryFiles(u"absent.llib", &none), 0);
  EXPECT_TRUE(items(none).empty());

  EXPECT_EQ(host->IsLibraryReadOnly(u"shrubs", u"plib"), 0);
  ASSERT_TRUE(SetFileAttributesW(u"C:\\libs\\user\\shrubs.plib", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(host->IsLibraryReadOnly(u"shrubs", u"plib"), 1);
  EXPECT_EQ(host->IsLibraryReadOnly(u"absent", u"plib"), 0);
}

// Libraries beside the drawing come before the namespace's, only of the kind asked for and without
// its subfolders; a drawing never saved lists the namespace's alone, and no drawing lists nothing.
TEST_F(ToolkitHost, LibrariesBesideTheDrawingComeFirst) {
  OV_TEST_IN_FRESH_PROCESS();
  const std::string site = ov4test::host(u"C:\\site\\house.dxf");
  fs::create_directories(fs::path(site).parent_path());
  fs::copy_file(scenetest::sample_drawing("box-on-floor.dxf"), site, fs::copy_options::overwrite_existing);
  put(u"C:\\site\\garden.plib");
  put(u"C:\\site\\bricks.mlib");
  put(u"C:\\site\\old\\shrubs.plib");
  put(u"C:\\libs\\user\\garden.plib");
  put(u"C:\\libs\\user\\trees.plib");
  CNKTRegistry().WriteString(HKEY_LOCAL_MACHINE, kLibPaths, u"UserLibraries", u"C:\\libs\\user");
  open(site);
  CMyOv3Toolkit* host = start_plugin();
  WCHAR path[260] = u"";
  EXPECT_EQ(host->Ov4FindLibraryFile(u"GARDEN.PLIB", path), -1);
  EXPECT_EQ(std::u16string(path), u"C:\\site\\garden.plib");
  EXPECT_EQ(host->Ov4FindLibraryFile(u"shrubs.plib", path), 0);
  auto listed = [](int type) {
    COV4SSLibraryEnumeratorEx e(FALSE);
    e.Reset(type);
    std::vector<std::u16string> paths;
    CNKTString p;
    while (e.GetNextPath(p)) paths.emplace_back(p.Wide());
    return paths;
  };
  const auto plants = listed(5);
  ASSERT_EQ(plants.size(), 3u);
  EXPECT_EQ(plants[0], u"C:\\site\\garden.plib");
  const auto materials = listed(0);
  EXPECT_EQ(materials, std::vector<std::u16string>{u"C:\\site\\bricks.mlib"});

  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  EXPECT_EQ(listed(5).size(), 2u);
  while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  EXPECT_TRUE(listed(5).empty());
}

// Help ids of the plug-in's table open its help topics; others are the core's. The pick-button
// flag is remembered; the material browser answers the library and the material's path.
TEST_F(ToolkitHost, HelpTopicsPickButtonAndMaterialBrowser) {
  OV_TEST_IN_FRESH_PROCESS();
  open();
  CMyOv3Toolkit* host = start_plugin();
  ov4test::write_text(ov4test::root_path(u"Help\\OV4_1033.chm"), "help");
  ovacad_clear_records();
  ovw::help_requests_clear();
  EXPECT_EQ(host->Help(102), 1);
  EXPECT_EQ(host->Help(1011), 1);
  EXPECT_EQ(host->Help(200), 1);
  const auto topics = ovacad_help_requests();
  ASSERT_EQ(topics.size(), 3u);
  EXPECT_EQ(topics[0].topic, u"idh_welcome");
  EXPECT_EQ(topics[1].topic, u"05_animation_advanced_settings");
  EXPECT_EQ(topics[2].topic, u"Content_Browser/idh_contentbrowser_materials.htm");
  EXPECT_TRUE(ovw::help_requests().empty());
  host->Help(105);
  ASSERT_EQ(ovw::help_requests().size(), 1u);
  EXPECT_EQ(ovw::help_requests()[0].data, 105u);
  EXPECT_EQ(ovacad_help_requests().size(), 3u);

  EXPECT_EQ(host->NoPickButtonState(), 0);
  host->NoPickButton(1);
  EXPECT_EQ(host->NoPickButtonState(), 1);
  host->NoPickButton(0);
  EXPECT_EQ(host->NoPickButtonState(), 0);
  EXPECT_EQ(host->GetClientAppWindow(), nullptr);

  // The material browser's dialog cancelled: the caller's texts are kept. (A material picked in it
  // is the content file dialog's test, over the content namespace.)
  HMODULE shellSupport = LoadLibraryW(u"OV4ShellSupport90.dll");  // as the loader loads it
  ASSERT_NE(shellSupport, nullptr);
  WCHAR material[260] = u"kept", library[260] = u"kept";
  ovw::script_file_cancel();
  EXPECT_EQ(host->BrowseMaterial(material, library, nullptr), 0);
  EXPECT_EQ(std::u16string(material), u"kept");
  FreeLibrary(shellSupport);
}

// The toolkit-request guard marks the application's toolkit for its life; guards do not nest.
TEST_F(ToolkitHost, TheToolkitRequestGuardMarksItsLife) {
  open();
  ASSERT_NE(start_plugin(), nullptr);
  ASSERT_EQ(ac_toolkit_request(), 0);
  {
    CTempToolkitRequest outer;
    EXPECT_EQ(ac_toolkit_request(), 1);
    { CTempToolkitRequest inner; }
    EXPECT_EQ(ac_toolkit_request(), 0);
  }
  EXPECT_EQ(ac_toolkit_request(), 0);
}
