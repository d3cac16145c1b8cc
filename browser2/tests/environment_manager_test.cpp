// The environments panel over a drawing of the CAD stand-in with the application started, worked
// by the scriptable user: the tree of environments and their parts, new environments blank and
// from the templates of the common application data folder, copies, renaming, deleting, switching
// parts by their icons, the panel disabled while its drawing renders, and the scheme files the
// templates are.
#include <aced.h>
#include <acdocman.h>
#include <browser2/AcadDictionaryMgr.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EnvironmentManager.h>
#include <browser2/OV4EnvironmentStorage.h>
#include <browser2/OV4HDRBackgroundDialog.h>
#include <browser2/OV4HDRBackgroundDlg.h>
#include <browser2/OV4SchemeFileParsing.h>
#include <browser2/OV4View.h>
#include <browser2/Utility.h>

#include "acad_test_util.h"
#include "ov_test_env.h"
#include "ov_test_programs.h"
#include "ov4_fixture.h"
#include "scene_fixture.h"
#include "tree_list_person.h"

#include <ov3objects/scene.h>
#include <win32/commctrl_tree.h>
#include <win32/messagebox.h>
#include <win32/user_script.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using M = COV4EnvironmentManager;

class PlugInToolkit : public COv4AcToolkit {
 public:
  COv4AcDoc* AllocateNewDocument() override { return new COV4Doc; }
};

const WCHAR kTemplates[] = u"C:\\ProgramData\\Orvista\\Environment Templates\\";

struct Entry {
  AcDbObjectId id;
  std::u16string name;
  bool current = false;
};

std::vector<Entry> entries() {
  std::vector<Entry> out;
  AcDbDictionary* dict = CAcadDictionaryMgr(nullptr, u"OV4ENVIRONMENTSTORAGEDICT").GetDictionary(AcDb::kForRead, false);
  if (!dict) return out;
  AcDbDictionaryIterator* it = dict->newIterator();
  for (; !it->done(); it->next()) {
    AcDbObject* o = nullptr;
    if (it->getObject(o, AcDb::kForRead) != Acad::eOk) continue;
    if (auto* e = COV4EnvironmentStorage::cast(o)) out.push_back({it->objectId(), e->GetName(), e->IsCurrent() != FALSE});
    o->close();
  }
  delete it;
  dict->close();
  return out;
}

std::vector<std::u16string> names() {
  std::vector<std::u16string> out;
  for (const Entry& e : entries()) out.push_back(e.name);
  return out;
}

std::u16string current_name() {
  for (const Entry& e : entries())
    if (e.current) return e.name;
  return u"<none>";
}

class EnvironmentPanel : public scenetest::SceneObjects {
 protected:
  void SetUp() override {
    COV4DocumentStorage::rxInit();
    COV4EnvironmentStorage::rxInit();
    acrxBuildClassHierarchy();
    scenetest::SceneObjects::SetUp();
    drawing = open(scenetest::sample_drawing("box-on-floor.dxf"));
    app = std::make_unique<ov4test::AppObject>(std::vector<std::pair<int, std::u16string>>{
        {14, u"Orvista"}, {250, u"Environments"}, {251, u"Drawing environment"}, {252, u"First"}, {253, u"Sun"},
        {254, u"Colour"}, {255, u"Image"}, {256, u"Clouds"}, {257, u"Haze"}, {258, u"Ground"}, {259, u"Reflected"},
        {260, u"HDR"}, {265, u"New environment"}, {266, u"Made here"}, {267, u"Copy of "}, {268, u"Blank"},
        {270, u"Bad name"}, {271, u"Name"}, {272, u"Delete it?"}, {273, u"Delete"}, {274, u"Last one"},
        {345, u"Default"}, {5000, u"Walkabout"}, {5001, u"Raytrace"}, {25000, u"Walkabout Camera"}});
    g_pOV4->SetLoadWithoutUI(TRUE);
    g_pOV4->Start();
    start(new PlugInToolkit);
    g_pOV4->GetDocumentManager()->MarkDocumentInitialized(drawing);
    rdoc = g_pOV4->GetToolkitObject()->SpecificAcadDoc(drawing);
    ASSERT_NE(rdoc, nullptr);
    g_pOV4->SetLoadWithoutUI(FALSE);  // the panel's questions are the person's to answer
    std::filesystem::remove_all(ov4test::host(kTemplates));
    ovw::msgbox_clear();
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"dock", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 500), nullptr, 0));
  }
  void TearDown() override {
    OV4SetHDRBackgroundDialog(nullptr);
    panel.reset();
    parent.DestroyWindow();
    g_pOV4->SetCurrentlyRenderingDocument(nullptr);
    app.reset();
    ovw::script_clear();
    ovw::msgbox_clear();
    scenetest::SceneObjects::TearDown();
  }
  M& make(int width = 260) {
    panel = std::make_unique<M>(drawing);
    EXPECT_TRUE(panel->Create(OV4_ENVIRONMENT_MANAGER_TEMPLATE, &parent));
    panel->SetWindowPos(nullptr, 0, 0, width, 400, SWP_NOZORDER | SWP_SHOWWINDOW);
    tree = ::GetDlgItem(panel->m_hWnd, M::kTree);
    return *panel;
  }
  // A template file holding the render document's environment with its haze as given.
  void write_template(const std::u16string& title, bool hazeOn) {
    std::filesystem::create_directories(ov4test::host(kTemplates));
    COV4Doc doc;
    doc.Environment()->SetHazeOn(hazeOn);
    COv3View view(&doc, u"t");
    COV4EnvironmentExtensions record;
    COV4SchemeFileParsing writer(&doc, &view);
    writer.SetEnvironmentExtensions(&record);
    ASSERT_EQ(writer.Write((kTemplates + title + u".en4").c_str(), nullptr, OV4_SCHEME_ENVIRONMENT), 1);
  }
  HTREEITEM next(UINT code, HTREEITEM item) {
    return reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
  }
  std::vector<HTREEITEM> children(HTREEITEM item) {
    std::vector<HTREEITEM> out;
    for (HTREEITEM c = next(TVGN_CHILD, item); c; c = next(TVGN_NEXT, c)) out.push_back(c);
    return out;
  }
  HTREEITEM node(const std::u16string& name) {
    for (HTREEITEM c : children(panel->GetRootItem()))
      if (label(c) == name) return c;
    return nullptr;
  }
  std::u16string label(HTREEITEM item) {
    WCHAR buf[128] = {};
    TVITEMW it{};
    it.mask = TVIF_TEXT;
    it.hItem = item;
    it.pszText = buf;
    it.cchTextMax = 128;
    ::SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    return buf;
  }
  UINT state(HTREEITEM item) {
    TVITEMW it{};
    it.mask = TVIF_STATE;
    it.hItem = item;
    it.stateMask = 0xFFFF;
    ::SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    return it.state;
  }
  // The person's pointer on an item: on its label, or on its icon.
  void click(HTREEITEM item, bool onIcon = false, ovw::PointerButton button = ovw::PointerButton::Left) {
    ::SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    RECT r{};
    std::memcpy(&r, &item, sizeof item);
    ASSERT_TRUE(::SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
    const int x = onIcon ? r.left - 10 : r.left + 3;
    ovw::script_pointer_click(ovw::at_control(M::kTree, x, (r.top + r.bottom) / 2), button);
    tree_list_person(parent.m_hWnd);
  }
  void press(int button) {
    ovw::script_click(button);
    tree_list_person(parent.m_hWnd);
  }
  bool enabled(int id) { return ::IsWindowEnabled(::GetDlgItem(panel->m_hWnd, id)) != FALSE; }
  bool shown(int id) { return ::IsWindowVisible(::GetDlgItem(panel->m_hWnd, id)) != FALSE; }
  HWND editing() { return reinterpret_cast<HWND>(::SendMessageW(tree, TVM_GETEDITCONTROL, 0, 0)); }
  void end_edit() { ::SendMessageW(tree, TVM_ENDEDITLABELNOW, TRUE, 0); }

  std::unique_ptr<ov4test::AppObject> app;
  AcApDocument* drawing = nullptr;
  COV4Doc* rdoc = nullptr;
  CWnd parent;
  std::unique_ptr<M> panel;
  HWND tree = nullptr;
};

}  // namespace

// A drawing without environments shows the root with its first one, bold and open, its eight
// parts below; parts that are off are faded, the background colour never. With one environment
// Delete is greyed, as its menu item is.
TEST_F(EnvironmentPanel, TheTreeShowsTheEnvironmentsAndTheirParts) {
  rdoc->Sun()->SetOn(0);
  rdoc->Environment()->SetCloudsOn(1);
  make();
  EXPECT_EQ(label(panel->GetRootItem()), u"Environments");
  const std::vector<HTREEITEM> envs = children(panel->GetRootItem());
  ASSERT_EQ(envs.size(), 1u);
  EXPECT_EQ(label(envs[0]), u"Drawing environment");
  EXPECT_EQ(state(envs[0]) & (TVIS_BOLD | TVIS_EXPANDED), UINT(TVIS_BOLD | TVIS_EXPANDED));
  const std::vector<HTREEITEM> parts = children(envs[0]);
  ASSERT_EQ(parts.size(), 8u);
  std::vector<std::u16string> texts;
  for (HTREEITEM p : parts) texts.push_back(label(p));
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"Sun", u"Colour", u"Image", u"Clouds", u"Haze", u"Ground", u"Reflected", u"HDR"}));
  EXPECT_NE(state(parts[0]) & TVIS_CUT, 0u);  // sun off
  EXPECT_EQ(state(parts[1]) & TVIS_CUT, 0u);  // colour: always on
  EXPECT_EQ(state(parts[3]) & TVIS_CUT, 0u);  // clouds on
  EXPECT_NE(state(parts[7]) & TVIS_CUT, 0u);  // HDR off

  click(envs[0]);
  EXPECT_EQ(panel->GetSelectedItem(), envs[0]);
  EXPECT_FALSE(enabled(M::kDelete));
  EXPECT_TRUE(enabled(M::kCopy));
  EXPECT_FALSE(enabled(M::kProperties));
  ovw::script_menu_pick(M::kDelete);  // greyed: the person cannot pick it
  click(envs[0], false, ovw::PointerButton::Right);
  EXPECT_TRUE(ovw::msgbox_log().empty());
  EXPECT_EQ(entries().size(), 1u);
  click(parts[2]);
  EXPECT_TRUE(enabled(M::kProperties));
  EXPECT_FALSE(enabled(M::kCopy));
}

// The New menu lists the blank entry and the templates in the folder's order. A template gives
// its title, a second time "265 (1)"; each new environment is current with its label being edited.
TEST_F(EnvironmentPanel, NewEnvironmentsComeFromTemplates) {
  write_template(u"Noon", true);
  write_template(u"Dusk", false);
  std::vector<std::u16string> order;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((std::u16string(kTemplates) + u"*.en4").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  do order.push_back(std::u16string(found.cFileName).substr(0, std::u16string(found.cFileName).size() - 4));
  while (FindNextFileW(search, &found));
  FindClose(search);
  ASSERT_EQ(order.size(), 2u);
  make();
  const size_t noon = order[0] == u"Noon" ? 1 : 2;

  ovw::script_menu_pick(noon);
  press(M::kNew);
  EXPECT_EQ(names(), (std::vector<std::u16string>{u"Drawing environment", u"Noon"}));
  EXPECT_EQ(current_name(), u"Noon");
  EXPECT_EQ(rdoc->Environment()->HazeOn(), 1);
  ASSERT_NE(editing(), nullptr);
  EXPECT_EQ(state(node(u"Noon")) & TVIS_BOLD, UINT(TVIS_BOLD));
  end_edit();

  ovw::script_menu_pick(noon);
  press(M::kNew);
  EXPECT_EQ(current_name(), u"New environment (1)");
  EXPECT_NE(editing(), nullptr);
  end_edit();
  ovw::script_menu_pick(3 - noon);
  press(M::kNew);
  EXPECT_EQ(current_name(), u"Dusk");
  EXPECT_EQ(rdoc->Environment()->HazeOn(), 0);
  end_edit();
  ovw::script_menu_pick(UINT_PTR(-1));
  press(M::kNew);
  EXPECT_EQ(current_name(), u"New environment");
  end_edit();
  EXPECT_EQ(entries().size(), 5u);

  // A template that is not there makes nothing.
  std::filesystem::remove(ov4test::host(std::u16string(kTemplates) + u"Dusk.en4"));
  EXPECT_EQ(panel->LoadTemplateEnvironment(UINT(3 - noon)), 1);
  EXPECT_EQ(entries().size(), 5u);
}

// The template that ships with the installation makes an environment of its title: hazy, with
// clouds, without an HDR background.
TEST_F(EnvironmentPanel, TheShippedTemplateMakesAnEnvironment) {
  rdoc->Environment()->SetHazeOn(0);
  std::filesystem::create_directories(ov4test::host(kTemplates));
  std::filesystem::copy_file(std::string(OV3_INSTALL_TREE_DIR) + "/ProgramData/Orvista/Environment Templates/Hazy sky.en4",
                             ov4test::host(std::u16string(kTemplates) + u"Hazy sky.en4"));
  make();
  ovw::script_menu_pick(1);
  press(M::kNew);
  end_edit();
  EXPECT_EQ(current_name(), u"Hazy sky");
  EXPECT_EQ(rdoc->Environment()->HazeOn(), 1);
  EXPECT_EQ(rdoc->Environment()->CloudsOn(), 1);
  COV4EnvironmentExtensions kept;
  ASSERT_EQ(kept.ReadFromDocument(drawing), 1);
  EXPECT_EQ(kept.m_bOn, 0);
}

// A copy is named 267 and the name, a second one gets " (1)"; a copy is current, unedited.
TEST_F(EnvironmentPanel, CopiesAreNamedAfterTheirSource) {
  write_template(u"Noon", true);
  make();
  ASSERT_TRUE(panel->InternalOnEnvmanNew(TRUE, (std::u16string(kTemplates) + u"Noon.en4").c_str()));
  end_edit();
  for (const char16_t* expected : {u"Copy of Noon", u"Copy of Noon (1)"}) {
    click(node(u"Noon"));
    press(M::kCopy);
    EXPECT_EQ(current_name(), expected);
    EXPECT_EQ(editing(), nullptr);
  }
}

// Deleting asks first; the current one of three gives way to the first other entry, and its
// storage object is erased with its entry.
TEST_F(EnvironmentPanel, DeletingTheCurrentEnvironmentErasesIt) {
  make();
  for (int i = 0; i < 2; ++i) {
    ovw::script_menu_pick(UINT_PTR(-1));
    press(M::kNew);
    end_edit();
  }
  ASSERT_EQ(names(), (std::vector<std::u16string>{u"Drawing environment", u"New environment", u"New environment (1)"}));
  const AcDbObjectId doomed = entries()[2].id;
  click(node(u"New environment (1)"));
  EXPECT_TRUE(enabled(M::kDelete));
  ovw::msgbox_push_answer(IDNO);
  press(M::kDelete);
  EXPECT_EQ(entries().size(), 3u);
  ovw::msgbox_push_answer(IDYES);
  click(node(u"New environment (1)"));
  press(M::kDelete);
  ASSERT_EQ(ovw::msgbox_log().size(), 2u);
  EXPECT_EQ(ovw::msgbox_log()[1].text, u"Delete it?");
  EXPECT_EQ(names(), (std::vector<std::u16string>{u"Drawing environment", u"New environment"}));
  EXPECT_EQ(current_name(), u"Drawing environment");
  EXPECT_EQ(children(panel->GetRootItem()).size(), 2u);
  AcDbObject* gone = nullptr;
  EXPECT_EQ(acdbOpenAcDbObject(gone, doomed, AcDb::kForRead), Acad::eWasErased);
  // Nor is it in the drawing as another program reads it.
  const std::string dxf = std::string(ov_test_sandbox()) + "/environments.dxf";
  ASSERT_EQ(drawing->database()->dxfOut(ovw_windows_path(dxf).c_str()), Acad::eOk);
  int status = -1;
  const std::string seen = ov_test_run(
      "/usr/bin/python3 -c \"import ezdxf,sys\nd=ezdxf.readfile(sys.argv[1])\n"
      "e=d.rootdict['OV4ENVIRONMENTSTORAGEDICT']\nprint(len(e), sorted(h for h in d.entitydb.keys()).count('" +
          std::string(CNKTString(GetHandleString(doomed).GetString()).AnsiArray()) + "'))\" " + dxf,
      &status);
  EXPECT_EQ(status, 0) << seen;
  EXPECT_EQ(seen, "2 0\n");
  // Deleting one that is not current keeps the current one.
  ovw::msgbox_push_answer(IDYES);
  click(node(u"New environment"));
  press(M::kDelete);
  EXPECT_EQ(names(), (std::vector<std::u16string>{u"Drawing environment"}));
  EXPECT_EQ(current_name(), u"Drawing environment");
}

// Names of 1 to 50 characters are taken into the storage; others show 270 and keep the old name.
TEST_F(EnvironmentPanel, RenamingKeepsNamesOfOneToFiftyCharacters) {
  make();
  HTREEITEM env = children(panel->GetRootItem())[0];
  click(env);
  const struct {
    std::u16string typed, kept;
  } cases[] = {{std::u16string(50, u'x'), std::u16string(50, u'x')},
               {std::u16string(51, u'y'), std::u16string(50, u'x')},
               {u"", std::u16string(50, u'x')},
               {u"Evening", u"Evening"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.size());
    ovw::msgbox_clear();
    press(M::kRename);
    HWND edit = editing();
    ASSERT_NE(edit, nullptr);
    ::SetWindowTextW(edit, c.typed.c_str());
    ::SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(names(), std::vector<std::u16string>{c.kept});
    EXPECT_EQ(label(env), c.kept);
    const bool refused = c.typed.empty() || c.typed.size() > 50;
    ASSERT_EQ(ovw::msgbox_log().size(), refused ? 1u : 0u);
    if (refused) EXPECT_EQ(ovw::msgbox_log()[0].text, u"Bad name");
  }
  // Parts and the root keep their labels.
  EXPECT_EQ(::SendMessageW(tree, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(children(env)[0])), 0);
  EXPECT_EQ(::SendMessageW(tree, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(panel->GetRootItem())), 0);
}

// A click on a part's icon switches it; the colour part stays as it is; an HDR background whose
// image is missing opens its dialog first and is switched on once the dialog confirms it.
TEST_F(EnvironmentPanel, IconClicksSwitchParts) {
  rdoc->Environment()->SetCloudsOn(0);
  make();
  HTREEITEM env = children(panel->GetRootItem())[0];
  auto part = [&](int n) { return children(env)[size_t(n - 1)]; };
  click(part(4), true);
  EXPECT_EQ(state(part(4)) & TVIS_CUT, 0u);
  EXPECT_EQ(rdoc->Environment()->CloudsOn(), 1);
  click(part(4));  // on the label: selects only
  EXPECT_EQ(rdoc->Environment()->CloudsOn(), 1);
  click(part(4), true);
  EXPECT_NE(state(part(4)) & TVIS_CUT, 0u);
  EXPECT_EQ(rdoc->Environment()->CloudsOn(), 0);
  click(part(2), true);
  EXPECT_EQ(state(part(2)) & TVIS_CUT, 0u);

  static std::string image;
  image = ov4test::host(u"C:\\hdr\\sky.hdr");
  std::filesystem::create_directories(std::filesystem::path(image).parent_path());
  static int asked = 0;
  asked = 0;
  // Cancelled: the part stays off and the stored environment as it was.
  // The HDR background dialog itself, as the user meets it.
  ovw::script_look([](HWND d) {
    ++asked;
    SetDlgItemTextW(d, COV4_HDRBackgroundDlg::kFile, u"C:\\elsewhere.hdr");
  });
  ovw::script_click(IDCANCEL);
  click(part(8), true);
  EXPECT_EQ(asked, 1);
  EXPECT_NE(state(part(8)) & TVIS_CUT, 0u);
  EXPECT_EQ(entries().size(), 1u);
  {
    COV4EnvironmentExtensions stored;
    AcDbObject* o = nullptr;
    ASSERT_EQ(acdbOpenAcDbObject(o, entries()[0].id, AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(COV4EnvironmentStorage::cast(o)->Fields().hdrFilename.empty());
    o->close();
  }
  asked = 0;
  OV4SetHDRBackgroundDialog([](HWND, COV4EnvironmentExtensions* record) -> BOOL {
    ++asked;
    std::ofstream(image) << "#?RADIANCE\n";
    record->m_strFilename = u"C:\\hdr\\sky.hdr";
    return TRUE;
  });
  click(part(8), true);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(state(part(8)) & TVIS_CUT, 0u);
  COV4EnvironmentExtensions kept;
  ASSERT_EQ(kept.ReadFromDocument(drawing), 1);
  EXPECT_EQ(kept.m_bOn, 1);
  EXPECT_EQ(std::u16string(kept.m_strFilename.Wide()), u"C:\\hdr\\sky.hdr");
  click(part(8), true);  // off again: no dialog needed
  EXPECT_EQ(asked, 1);
  EXPECT_NE(state(part(8)) & TVIS_CUT, 0u);
}

// While its drawing renders every button and the tree are disabled; the buttons narrower panels
// cannot show are hidden.
TEST_F(EnvironmentPanel, RenderingDisablesAndWidthHides) {
  make(150);
  const int all[] = {M::kNew, M::kCopy, M::kDelete, M::kRename, M::kSetCurrent, M::kLoad, M::kSave, M::kProperties};
  std::vector<int> visible;
  for (int id : all)
    if (shown(id)) visible.push_back(id);
  EXPECT_EQ(visible, (std::vector<int>{M::kNew, M::kCopy, M::kDelete, M::kRename, M::kProperties}));
  g_pOV4->SetCurrentlyRenderingDocument(drawing);
  panel->OnRenderingStarted(drawing);
  for (int id : all) EXPECT_FALSE(enabled(id)) << id;
  EXPECT_FALSE(::IsWindowEnabled(tree));
  g_pOV4->SetCurrentlyRenderingDocument(nullptr);
  panel->OnRenderingEnded(drawing);
  EXPECT_TRUE(::IsWindowEnabled(tree));
  EXPECT_TRUE(enabled(M::kLoad));
}

// An environment written as a scheme file and read into another document brings its settings and
// its HDR record; only the first of a header twice counts; a header without "#END" is absent.
TEST_F(EnvironmentPanel, SchemeFilesCarryTheEnvironmentGroup) {
  COV4Doc source;
  source.Environment()->SetHazeOn(1);
  source.Environment()->SetCloudsOn(1);
  COv3View view(&source, u"s");
  COV4EnvironmentExtensions record;
  record.m_bOn = 1;
  record.m_strFilename = u"C:\\hdr\\a.hdr";
  record.m_dRotation = 0.25;
  COV4SchemeFileParsing writer(&source, &view);
  writer.SetEnvironmentExtensions(&record);
  const std::u16string path = u"C:\\scheme\\one.en4";
  std::filesystem::create_directories(std::filesystem::path(ov4test::host(path)).parent_path());
  ASSERT_EQ(writer.Write(path.c_str(), nullptr, OV4_SCHEME_ENVIRONMENT), 1);
  std::ifstream in(ov4test::host(path), std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(file.size(), 2u);
  EXPECT_EQ(file.substr(0, 2), "\xFF\xFE");
  const std::u16string written(reinterpret_cast<const char16_t*>(file.data() + 2), (file.size() - 2) / 2);
  size_t at = 0;
  for (const char16_t* piece : {u"#OV4 ENVIRONMENT\n", u"#END#OV4 SUN\n", u"#END#OV4 REFLECTED_ENVIRONMENT\n",
                                u"#END#OV4 ENVIRONMENT_EXTENSIONS\n", u"HDRBackgroundOn=", u"HDRBackgroundRotation=",
                                u"HDRBackgroundFilename=", u"HDRBackgroundToneOperator="}) {
    const size_t found = written.find(piece, at);
    ASSERT_NE(found, std::u16string::npos) << CNKTString(piece).AnsiArray();
    at = found;
  }
  EXPECT_EQ(written.substr(written.size() - 4), u"#END");

  COV4Doc target;
  COv3View targetView(&target, u"t");
  COV4EnvironmentExtensions read;
  COV4SchemeFileParsing reader(&target, &targetView);
  reader.SetEnvironmentExtensions(&read);
  ASSERT_EQ(reader.Read(path.c_str(), nullptr, OV4_SCHEME_ENVIRONMENT), 1);
  EXPECT_EQ(target.Environment()->HazeOn(), 1);
  EXPECT_EQ(target.Environment()->CloudsOn(), 1);
  EXPECT_EQ(read, record);
  EXPECT_EQ(reader.Read(u"C:\\scheme\\none.en4", nullptr, OV4_SCHEME_ENVIRONMENT), 0);

  const std::u16string text = u"#A\nfirst#END#A\nsecond#END#B\nopen";
  int start = 0, chars = 0;
  const int bytes = int(text.size() * 2);
  ASSERT_TRUE(COV4SchemeFileParsing::GetSection(text.c_str(), bytes, u"#A\n", &start, &chars, TRUE));
  EXPECT_EQ(text.substr(size_t(start), size_t(chars)), u"first");
  ASSERT_TRUE(COV4SchemeFileParsing::GetSection(text.c_str(), bytes, u"#A\n", &start, &chars, FALSE));
  EXPECT_EQ(text.substr(size_t(start), size_t(chars)), u"#A\nfirst#END");
  EXPECT_FALSE(COV4SchemeFileParsing::GetSection(text.c_str(), bytes, u"#B\n", &start, &chars, TRUE));
  EXPECT_FALSE(COV4SchemeFileParsing::GetSection(text.c_str(), bytes, u"#a\n", &start, &chars, TRUE));
}

// Saving writes the selected environment to the file the person names; loading a file the person
// picks makes a new environment named 265, current; a cancelled pick makes nothing.
TEST_F(EnvironmentPanel, EnvironmentsAreSavedToAndLoadedFromFiles) {
  rdoc->Environment()->SetHazeOn(1);
  make();
  EXPECT_EQ(panel->SaveSelectedEnvironmentToFile(), 0);  // nothing selected
  click(children(children(panel->GetRootItem())[0])[4]);  // a part saves its environment
  const std::u16string path = u"C:\\scheme\\saved.en4";
  std::filesystem::create_directories(std::filesystem::path(ov4test::host(path)).parent_path());
  ovw::script_file_answer(path);
  EXPECT_EQ(panel->SaveSelectedEnvironmentToFile(), 1);
  ASSERT_TRUE(std::filesystem::exists(ov4test::host(path)));

  rdoc->Environment()->SetHazeOn(0);
  ovw::script_file_cancel();
  EXPECT_FALSE(panel->LoadEnvironmentFromFile());
  EXPECT_EQ(entries().size(), 1u);
  ovw::script_file_answer(path);
  EXPECT_TRUE(panel->LoadEnvironmentFromFile());
  EXPECT_EQ(current_name(), u"New environment");
  EXPECT_EQ(rdoc->Environment()->HazeOn(), 1);
  end_edit();
}
