// The statistics panel over a started drawing, and the render manager's panorama section with its
// node dialog over a drawing holding panorama networks.
#include <browser2/OV4CommandHelpers.h>
#include <rxmfcapi.h>
#include <browser2/OV4PanoramaControl.h>
#include <browser2/OV4PanoramaNodeSelectionDlg.h>
#include <browser2/OV4StatisticsManager.h>
#include <browser2/browser2Commands.h>
#include <ov3/memory.h>
#include <ov4acad/lifecycle.h>
#include "core/core_state.h"
#include <ov4acad/panorama.h>
#include <ov4acad/panorama_entity.h>
#include <ov4acobjects/panorama.h>
#include <win32/clock.h>
#include <win32/commctrl.h>
#include <win32/list_view_checks.h>
#include <win32/crt.h>
#include <win32/paths.h>
#include <win32/user_script.h>

#include "command_test_support.h"
#include "frame_recorder.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::u16string U(const CString& s) { return std::u16string(LPCWSTR(s)); }
using Lines = std::vector<std::u16string>;

// ---- Statistics over the started drawing -------------------------------------------------------

class StatisticsOverDrawing : public ov4cmd::CommandDrawing {};

// The figures come from the current drawing's document and view: the view's stamps give the spans
// on the test clock, and the panel's refresh rewrites the value column.
TEST_F(StatisticsOverDrawing, FiguresFollowTheCurrentDrawingsViewAndTheRefreshRewritesThem) {
  ovw::clock_set_test_mode(true);
  add_strings({{41000, u"Statistics"}, {41117, u"Ray trace time"}, {41052, u"Ray trace"}});
  ASSERT_EQ(COV4StatisticsManager::RegisteredStatistics().size(), 30u);
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"dock", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 500), nullptr, 0));
  {
    COV4StatisticsManager panel;
    ASSERT_TRUE(panel.Create(OV4_STATISTICS_MANAGER_TEMPLATE, &parent));
    EXPECT_EQ(U(COV4Statistic(16).GetFormattedValue()), u"12672Kb");
    EXPECT_EQ(U(COV4Statistic(18).GetFormattedValue()), u"N/A");  // never traced
    EXPECT_EQ(U(COV4Statistic(24).GetFormattedValue()), u"N/A");
    view->SetRenderTime(1, _time64(nullptr) - 3725);
    view->SetRenderTime(2, 0);
    EXPECT_EQ(U(COV4Statistic(18).GetFormattedValue()), u"0:01:02:05");  // running
    ovw::clock_advance(10 * 1000);
    view->SetRenderTime(2, _time64(nullptr));
    ovw::clock_advance(60 * 1000);
    EXPECT_EQ(U(COV4Statistic(18).GetFormattedValue()), u"0:01:02:15");  // finished: fixed
    panel.UpdateStatistics();
    CObjectTreeList& tree = panel.Tree();
    std::u16string shown;
    for (CTreeListItem* zone = tree.GetChildItem(tree.GetRootItem()); zone; zone = tree.GetNextSiblingItem(zone))
      for (CTreeListItem* item = tree.GetChildItem(zone); item; item = tree.GetNextSiblingItem(item))
        if (tree.GetItemData(item) == 18) shown = tree.GetItemText(item, 1);
    EXPECT_EQ(shown, u"0:01:02:15");
  }
  parent.DestroyWindow();
}

// ---- The panorama section ----------------------------------------------------------------------

// The networks the rendering command's node dialog was opened on, by name; the dialog is
// cancelled so nothing renders.
std::vector<std::u16string> g_asked;
int RecordNodeDialog(COv4AcPanorama* panorama, CWnd*, std::vector<CString>&) {
  g_asked.emplace_back(panorama->Name() ? panorama->Name() : u"");
  return IDCANCEL;
}

class PanoramaSection : public ov4cmd::CommandDrawing {
 protected:
  void SetUp() override {
    CommandDrawing::SetUp();
    if (HasFatalFailure()) return;
    add_strings({{90043, u"ov4_pn"}, {20810, u"That name cannot be rendered."}, {24, u"Orvista:"}});
    // The panorama entity's class and the core's way to the drawing being rendered, as the render
    // host's start installs them.
    ov_init_panorama_object();
    acrxBuildClassHierarchy();
    ov_host.host_get_current_doc = host_get_current_doc;
    g_asked.clear();
    recorder = std::make_unique<ov4test::FrameRecorder>();
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"dock", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
    section = std::make_unique<COV4PanoramaControl>(nullptr);
    COV4ResourceOverride localized(true);
    ASSERT_TRUE(section->Create(OV4_PANORAMA_SECTION_TEMPLATE, &parent));
  }
  void TearDown() override {
    section.reset();
    parent.DestroyWindow();
    recorder.reset();
    OV4SetCommandDialogServices(nullptr);
    ov_host.host_get_current_doc = nullptr;
    CommandDrawing::TearDown();
  }
  // A network of the name with the vistas given, stored in the drawing.
  AcDbObjectId store(const std::u16string& name, std::vector<std::u16string> vistas = {u"view"}) {
    COv4AcPanorama pan(rdoc);
    pan.SetName(name.c_str());
    ac_pan* r = pan.Data();
    r->kind = 1;
    const std::u16string target = u"C:\\pans\\" + std::u16string(u"hall") + u".ivr";
    std::copy(target.begin(), target.end(), r->output_path);
    ac_init_panorama_settings(&r->settings);
    r->settings.width = 32, r->settings.height = 16, r->settings.quality = 1;
    r->settings.first_bounces = r->settings.second_bounces = 1;
    int n = 0;
    for (const std::u16string& vista : vistas) {
      auto* v = static_cast<ac_pan_node*>(ov_calloc(1, sizeof(ac_pan_node)));
      std::copy(vista.begin(), vista.end(), v->name);
      v->position[0] = 2.0 * n++, v->position[1] = -3, v->position[2] = 1.5;
      v->hfov = 1.5, v->vfov = 1.0;
      ac_pan_node** at = &r->nodes;
      while (*at) at = &(*at)->next;
      *at = v;
      ++r->node_count;
    }
    AcDbObjectId id;
    EXPECT_EQ(pan.Store(&id), 1);
    return id;
  }
  CListBox& list() { return *static_cast<CListBox*>(section->GetDlgItem(COV4PanoramaControl::kList)); }
  std::vector<std::u16string> lines() {
    std::vector<std::u16string> out;
    for (int row = 0; row < list().GetCount(); ++row) {
      CString t;
      list().GetText(row, t);
      out.push_back(U(t));
    }
    return out;
  }
  void select(const std::u16string& name) {
    const Lines now = lines();
    const auto at = std::find(now.begin(), now.end(), name);
    ASSERT_NE(at, now.end());
    list().SetCurSel(int(at - now.begin()));
    section->OnLbnSelchangeListNetworks();
  }
  bool enabled(int id) { return section->GetDlgItem(id)->IsWindowEnabled() != FALSE; }

  std::unique_ptr<ov4test::FrameRecorder> recorder;
  CWnd parent;
  std::unique_ptr<COV4PanoramaControl> section;
};

// Drawing changes only mark the list (the drawing's own reactor reports a new network); the next
// lazy tick rebuilds it in the drawing's order, keeping the selected name.
TEST_F(PanoramaSection, TheListFollowsTheDrawingOnTheNextTickAndKeepsTheSelectionByName) {
  EXPECT_EQ(lines(), Lines{});
  for (int id : {COV4PanoramaControl::kEdit, COV4PanoramaControl::kDelete, COV4PanoramaControl::kRender})
    EXPECT_FALSE(enabled(id)) << id;
  EXPECT_TRUE(enabled(COV4PanoramaControl::kAdd));
  section->SetDirtyFlag(FALSE);
  store(u"Hall A");
  store(u"Yard");
  EXPECT_TRUE(section->DirtyFlag());
  EXPECT_EQ(lines(), Lines{});
  section->OnLazyTimer();
  EXPECT_EQ(lines(), (Lines{u"Yard", u"Hall A"}));
  EXPECT_FALSE(section->DirtyFlag());
  section->OnLazyTimer();  // nothing marked: nothing read
  select(u"Yard");
  EXPECT_TRUE(enabled(COV4PanoramaControl::kRender));
  store(u"Attic");
  section->SetDirtyFlag(FALSE);
  section->OnDocumentBecameCurrent(drawing);
  section->OnLazyTimer();
  EXPECT_EQ(lines(), (Lines{u"Attic", u"Yard", u"Hall A"}));
  EXPECT_EQ(list().GetCurSel(), 1);
  section->OnDocumentChange(drawing);
  EXPECT_TRUE(section->DirtyFlag());
  section->SetDirtyFlag(FALSE);
  // A change of a panorama entity marks the list; any other object does not.
  AcDbObjectId yard = section->GetSelectedPanorama();
  ASSERT_FALSE(yard.isNull());
  AcDbObject* object = nullptr;
  ASSERT_EQ(acdbOpenObject(object, yard, AcDb::kForRead), Acad::eOk);
  section->OnDatabaseChanged(nullptr, object);
  EXPECT_TRUE(section->DirtyFlag());
  section->SetDirtyFlag(FALSE);
  AcDbObject* layer = nullptr;
  ASSERT_EQ(acdbOpenObject(layer, drawing->database()->layerTableId(), AcDb::kForRead), Acad::eOk);
  section->OnDatabaseChanged(nullptr, layer);
  EXPECT_FALSE(section->DirtyFlag());
  layer->close();
  object->close();
  // The add button sends the command that makes a network.
  section->OnBnClickedButtonAddNetwork();
  EXPECT_EQ(recorder->sent, Lines{u"_.ov4_panorama "});
  // Delete erases the selected network's entity and the list loses it at once.
  section->OnBnClickedButtonDeleteNetwork();
  EXPECT_EQ(lines(), (Lines{u"Attic", u"Hall A"}));
  EXPECT_NE(acdbOpenObject(object, yard, AcDb::kForRead), Acad::eOk);
}

// Names differing only in letter case select the first network of the name in the drawing's
// order, whichever line is selected.
TEST_F(PanoramaSection, NamesDifferingInCaseSelectTheFirstNetwork) {
  store(u"hall");
  const AcDbObjectId upper = store(u"HALL");
  section->OnLazyTimer();
  ASSERT_EQ(lines(), (Lines{u"HALL", u"hall"}));
  select(u"hall");
  EXPECT_EQ(section->GetSelectedPanorama(), upper);
}

// Render hands the name to the rendering command's handler as it is; a name with a line end is
// refused with a message and nothing reaches the command line.
TEST_F(PanoramaSection, RenderRunsTheHandlerWithTheNameAndRefusesControlCharacters) {
  OV4CommandDialogServices services{};
  services.panoramaNodeDialog = RecordNodeDialog;
  OV4SetCommandDialogServices(&services);
  store(u"Hall A", {u"entry"});
  store(u"Hall\nB", {u"entry"});
  section->SetDirtyFlag(TRUE);
  section->OnLazyTimer();
  select(u"Hall A");
  section->OnBnClickedButtonRenderNetwork();
  EXPECT_EQ(g_asked, Lines{u"Hall A"});
  EXPECT_EQ(recorder->sent, Lines{});
  g_asked.clear();
  select(u"Hall\nB");
  const size_t before = drawing->transcript().size();
  section->OnBnClickedButtonRenderNetwork();
  EXPECT_EQ(g_asked, Lines{});
  EXPECT_EQ(recorder->sent, Lines{});
  EXPECT_NE(drawing->transcript().substr(before).find(u"That name cannot be rendered."), std::u16string::npos);
  for (const char16_t* name : {u"Hall A", u"Caf\u00e9 1"}) EXPECT_TRUE(OV4IsRenderablePanoramaName(name));
  for (const char16_t* name : {u"", u"a\tb", u"a\rb", u"\x1b"}) EXPECT_FALSE(OV4IsRenderablePanoramaName(name));
}

// The node dialog: never shown, every node counts as checked; shown, every node starts checked and
// OK keeps the checked ones; the rendering command then renders exactly those.
TEST_F(PanoramaSection, TheNodeDialogChecksEveryNodeAndUncheckingOneRendersTheOthers) {
  store(u"hall", {u"entry", u"stairs", u"porch"});
  COv4AcPanorama* networks = rdoc->Panoramas();
  ASSERT_NE(networks, nullptr);
  {
    COV4PanoramaNodeSelectionDlg unseen(networks, nullptr);
    for (const char16_t* name : {u"entry", u"anything"}) EXPECT_TRUE(unseen.IsNodeChecked(name));
  }
  std::vector<bool> initiallyChecked;
  ovw::script_look([&](HWND dialog) {
    HWND nodes = GetDlgItem(dialog, COV4PanoramaNodeSelectionDlg::kList);
    for (int row = 0; row < 3; ++row) initiallyChecked.push_back(ListView_GetCheckState(nodes, row) != FALSE);
    ListView_SetCheckState(nodes, 1, FALSE);
  });
  ovw::script_click(IDOK);
  COV4PanoramaNodeSelectionDlg shown(networks, nullptr);
  {
    COV4ResourceOverride localized(true);
    ASSERT_EQ(shown.DoModal(), IDOK);
  }
  EXPECT_EQ(initiallyChecked, (std::vector<bool>{true, true, true}));
  EXPECT_TRUE(shown.IsNodeChecked(u"ENTRY"));
  EXPECT_FALSE(shown.IsNodeChecked(u"stairs"));
  EXPECT_TRUE(shown.IsNodeChecked(u"porch"));
  rdoc->FreePanoramaList(networks);

  // Through the command's handler with the same choice: two frames, the stairs left out.
  const fs::path out = ovw_host_path(u"C:\\pans");
  fs::create_directories(out);
  for (const auto& e : fs::directory_iterator(out)) fs::remove(e.path());
  ovw::script_look([](HWND dialog) { ListView_SetCheckState(GetDlgItem(dialog, COV4PanoramaNodeSelectionDlg::kList), 1, FALSE); });
  ovw::script_click(IDOK);
  section->SetDirtyFlag(TRUE);
  section->OnLazyTimer();
  select(u"hall");
  section->OnBnClickedButtonRenderNetwork();
  std::vector<std::string> frames;
  for (const auto& e : fs::directory_iterator(out))
    if (e.path().extension() == ".jpg") frames.push_back(e.path().filename().string());
  EXPECT_EQ(frames.size(), 2u);
  for (const std::string& f : frames) EXPECT_EQ(f.find("stairs"), std::string::npos) << f;
}

}  // namespace
