// The layout control of a drawing of the CAD stand-in with the plug-in started: which commands may
// run on the plug-in's layouts, the switch to model space for the others, the host's layout
// settings kept while the plug-in's layouts are current, and saved drawings without those layouts.
#include "acad_test_util.h"
#include "ov4_fixture.h"
#include "ov_test_env.h"

#include <acdocman.h>
#include <aced.h>
#include <browser2/OV4.h>
#include <browser2/OV4CommandList.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4LayoutControl.h>
#include <browser2/browser2Commands.h>
#include <gtest/gtest.h>

#include <filesystem>

using namespace acadtest;

namespace {

const std::vector<std::pair<int, std::u16string>> kStrings = {
    {5000, u"Walk View"}, {5001, u"Trace View"}, {5002, u"Walk Old"}, {5003, u"Trace Old"}, {5050, u"Removed:"}, {90029, u"ov4_render"},
    {90017, u"ov4_switchtomodel"}, {90018, u"ov4_switchtowalkabout"}, {90020, u"ov4_switchtoraytrace"}};

void Nothing() {}

std::string Active() {
  resbuf rb{};
  if (acedGetVar(u"CTAB", &rb) != RTNORM || rb.restype != RTSTR) return {};
  std::string s = utf16_to_utf8(rb.resval.rstring);
  acutDelString(rb.resval.rstring);
  return s;
}

int TileMode() {
  resbuf rb{};
  return acedGetVar(u"TILEMODE", &rb) == RTNORM ? rb.resval.rint : -1;
}

AcApLayoutManager* Layouts() { return COV4::LayoutManager(); }

bool Exists(const char16_t* name) { return !Layouts()->findLayoutNamed(name).isNull(); }

// The plug-in started over one drawing, the drawing's documents initialized, the switch commands
// registered as the plug-in registers them.
struct Started {
  ov4test::AppObject app{kStrings};
  Started() {
    EXPECT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    g_pOV4->SetLoadWithoutUI(TRUE);
    g_pOV4->Start();
    g_pOV4->GetDocumentManager()->MarkDocumentInitialized(curDoc());
    control = g_pOV4->GetLayoutControlManager(curDoc());
    RegisterOV4Command(u"H40_SWITCHES", 90017, ACRX_CMD::kMODAL, ov4_switchtomodel);
    RegisterOV4Command(u"H40_SWITCHES", 90018, ACRX_CMD::kMODAL, ov4_switchtowalkabout);
    RegisterOV4Command(u"H40_SWITCHES", 90020, ACRX_CMD::kMODAL, ov4_switchtoraytrace);
  }
  ~Started() {
    acedRegCmds->removeGroup(u"H40_SWITCHES");
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  }
  // Sent commands run at the next prompt.
  void Run(const char16_t* script) {
    if (*script) ovacad_run_script(script);
    else ovacad_run_pending_input();
  }
  COV4LayoutControl* control = nullptr;
};

}  // namespace

TEST(LayoutControl, CommandsAllowedOnThePlugInsLayouts) {
  OV_TEST_IN_FRESH_PROCESS();  // the plug-in's command group is registered for the process
  ov4test::AppObject app(kStrings);
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  // Host commands told apart by their flags alone: transparent only, and transparent with more.
  ASSERT_EQ(acedRegCmds->addCommand(u"H40_FLAGS", u"H40TRANSPARENT", u"H40TRANSPARENT", ACRX_CMD::kTRANSPARENT, Nothing),
            Acad::eOk);
  ASSERT_EQ(acedRegCmds->addCommand(u"H40_FLAGS", u"H40PICKING", u"H40PICKING",
                                    ACRX_CMD::kTRANSPARENT | ACRX_CMD::kUSEPICKSET, Nothing),
            Acad::eOk);
  // The plug-in's own command, transparent and with the pickfirst set: allowed as its own.
  RegisterOV4Command(u"H40_OWN", 90029, ACRX_CMD::kTRANSPARENT | ACRX_CMD::kUSEPICKSET, Nothing);
  COV4LayoutControl control(curDoc());
  const struct {
    const char16_t* command;
    int allowed;
  } cases[] = {
      {u"REGEN", 1},       {u"regen", 1},          {u"_.-LAYER", 1},          {u"*_.QSAVE", 1},
      {u"(setq a 1)", 1},  {u"\x05LINE", 1},       {u"H40TRANSPARENT", 1},    {u"_H40PICKING", 0},
      {u"LINE", 0},        {u"EXPORTLAYOUT", 1},   {u"LAYOUT_CONTROL", 1},    {u"ov4_render", 1},
      {u"_.-ov4_render", 1}, {u"OV4_NOT_A_COMMAND", 0}, {u"REGENX", 0},
  };
  for (const auto& c : cases) {
    int out = 7;
    EXPECT_EQ(control.IsAllowedCommand(c.command, &out), c.allowed) << utf16_to_utf8(c.command);
    EXPECT_EQ(out, c.allowed ? 7 : 0) << utf16_to_utf8(c.command);  // only a refusal writes it
  }
  acedRegCmds->removeGroup(u"H40_FLAGS");
  acedRegCmds->removeGroup(u"H40_OWN");
  while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
}

// The first switch makes both layouts (and removes those of the old names); a command refused on
// the raytrace layout runs in model space, an allowed one leaves the layout as it is.
TEST(LayoutControl, ARefusedCommandRunsInModelSpace) {
  OV_TEST_IN_FRESH_PROCESS();
  Started s;
  AcDbObjectId id, block;
  ASSERT_EQ(Layouts()->createLayout(u"Walk Old", id, block), Acad::eOk);
  ASSERT_FALSE(s.control->AreLayoutsReady());
  // On the model layout nothing switches.
  s.Run(u"LINE\n0,0\n1,1\n\n");
  EXPECT_EQ(Active(), "Model");

  s.control->SwitchToRaytrace();
  s.Run(u"");
  EXPECT_TRUE(s.control->AreLayoutsReady());
  EXPECT_TRUE(Exists(u"Walk View"));
  EXPECT_FALSE(Exists(u"Walk Old"));
  EXPECT_EQ(Active(), "Trace View");
  EXPECT_EQ(s.control->CurrentViewType(), OV4_VIEW_RAYTRACE);
  EXPECT_TRUE(s.control->IsCurrentLayout(OV4_VIEW_RAYTRACE));
  EXPECT_EQ(TileMode(), 0);

  s.Run(u"REGEN\n");
  EXPECT_EQ(Active(), "Trace View");
  s.Run(u"LINE\n0,0\n1,1\n\n");
  EXPECT_EQ(Active(), "Model");
  EXPECT_EQ(TileMode(), 1);
  EXPECT_EQ(s.control->CurrentViewType(), OV4_VIEW_MODEL);

  // Whatever landed on the raytrace layout meanwhile is cleared off it when it is entered again.
  AcDbLayout* layout = nullptr;
  ASSERT_EQ(acdbOpenObject(layout, Layouts()->findLayoutNamed(u"Trace View"), AcDb::kForRead), Acad::eOk);
  AcDbBlockTableRecord* paper = nullptr;
  ASSERT_EQ(acdbOpenObject(paper, layout->getBlockTableRecordId(), AcDb::kForWrite), Acad::eOk);
  layout->close();
  auto* line = new AcDbLine;
  line->setEndPoint(AcGePoint3d(1, 1, 0));
  AcDbObjectId lineId;
  paper->appendAcDbEntity(lineId, line);
  line->close();
  paper->close();
  const size_t before = curDoc()->transcript().size();
  s.Run(u"ov4_switchtoraytrace\n");
  EXPECT_EQ(Active(), "Trace View");
  AcDbEntity* gone = nullptr;
  EXPECT_NE(acdbOpenObject(gone, lineId, AcDb::kForRead), Acad::eOk);
  EXPECT_NE(curDoc()->transcript().find(u"Removed: AcDbLine\n", before), std::u16string::npos);
}

// Entering the plug-in's layouts from a paper layout of the user keeps the host's page-setup and
// viewport switches and turns them off; moving between the two layouts keeps nothing again;
// leaving gives the user's values back.
TEST(LayoutControl, TheHostsLayoutSwitchesAreKeptWhileOnThePlugInsLayouts) {
  OV_TEST_IN_FRESH_PROCESS();
  Started s;
  AcApLayoutManager* m = Layouts();
  // Distinct values, so that a swap or a second keeping shows.
  m->setShowPageSetup(false);
  m->setCreateViewports(true);
  ASSERT_EQ(m->setCurrentLayout(u"Layout1"), Acad::eOk);
  EXPECT_EQ(s.control->CurrentViewType(), OV4_VIEW_OTHER);
  s.control->SwitchToRaytrace();
  s.Run(u"");
  ASSERT_EQ(Active(), "Trace View");
  EXPECT_FALSE(m->showPageSetup());
  EXPECT_FALSE(m->createViewports());
  s.control->SwitchToRenderPreview();
  s.Run(u"");
  ASSERT_EQ(Active(), "Walk View");
  EXPECT_FALSE(m->createViewports());
  ASSERT_EQ(m->setCurrentLayout(u"Layout1"), Acad::eOk);
  EXPECT_EQ(s.control->CurrentViewType(), OV4_VIEW_OTHER);
  EXPECT_FALSE(m->showPageSetup());
  EXPECT_TRUE(m->createViewports());
}

// Saved on the walkabout layout, neither the DXF (as another program reads it) nor our drawing
// file (reopened) holds the plug-in's layouts; afterwards both are back and the walkabout layout
// is current. A save that fails is mended at the next lazy tick.
TEST(LayoutControl, SavedDrawingsHoldNeitherOfThePlugInsLayouts) {
  OV_TEST_IN_FRESH_PROCESS();
  Started s;
  s.control->SwitchToRenderPreview();
  s.Run(u"");
  ASSERT_EQ(Active(), "Walk View");
  const std::string dxf = temp_path("walkabout.dxf"), dwg = temp_path("walkabout.dwg");
  for (const std::string& file : {dxf, dwg}) {
    ASSERT_EQ(ovacad_save_document(curDoc(), wpath(file)), Acad::eOk) << file;
    EXPECT_EQ(Active(), "Walk View") << file;
    EXPECT_TRUE(Exists(u"Walk View") && Exists(u"Trace View")) << file;
    EXPECT_TRUE(s.control->AreLayoutsReady());
    EXPECT_FALSE(s.control->IsProtectingSave());
    EXPECT_EQ(g_pOV4->CurrentlySavingDocument(), nullptr);
  }
  int status = -1;
  const std::string names = ezdxf_layout_names(dxf, "|", &status);
  ASSERT_EQ(status, 0) << names;
  EXPECT_EQ(names, "Model|Layout1\n");
  {
    AcDbDatabase back(false, true);
    ASSERT_EQ(back.readDwgFile(wpath(dwg).c_str()), Acad::eOk);
    EXPECT_EQ(Layouts()->countLayouts(&back), 2);
    EXPECT_TRUE(Layouts()->findLayoutNamed(u"Trace View", &back).isNull());
  }

  ovacad_refuse_saves(true);
  EXPECT_EQ(ovacad_save_document(curDoc(), wpath(temp_path("refused.dwg"))), Acad::eFileAccessErr);
  ovacad_refuse_saves(false);
  EXPECT_TRUE(s.control->IsProtectingSave());
  EXPECT_FALSE(Exists(u"Walk View"));
  EXPECT_EQ(Active(), "Model");
  s.control->OnLazyTimer();
  EXPECT_FALSE(s.control->IsProtectingSave());
  EXPECT_EQ(g_pOV4->CurrentlySavingDocument(), nullptr);
  EXPECT_TRUE(Exists(u"Walk View") && Exists(u"Trace View"));
  EXPECT_EQ(Active(), "Walk View");
  EXPECT_TRUE(s.control->AreLayoutsReady());
}

// A layout block changed in the drawing announces its layout's view, not while the drawing is
// being saved; a loaded drawing's control follows the active tab and makes the known layouts again.
TEST(LayoutControl, ChangedLayoutBlocksAndALoadedDrawing) {
  OV_TEST_IN_FRESH_PROCESS();
  Started s;
  s.control->SwitchToRenderPreview();
  s.Run(u"");
  ASSERT_EQ(s.control->CurrentViewType(), OV4_VIEW_WALKABOUT);
  auto block_of = [](const char16_t* name) {
    AcDbLayout* layout = nullptr;
    EXPECT_EQ(acdbOpenObject(layout, Layouts()->findLayoutNamed(name), AcDb::kForRead), Acad::eOk);
    const AcDbObjectId id = layout->getBlockTableRecordId();
    layout->close();
    AcDbBlockTableRecord* block = nullptr;
    EXPECT_EQ(acdbOpenObject(block, id, AcDb::kForRead), Acad::eOk);
    return block;
  };
  AcDbDatabase* db = curDoc()->database();
  AcDbBlockTableRecord* trace = block_of(u"Trace View");
  g_pOV4->SetCurrentlySavingDocument(curDoc());
  s.control->OnDatabaseChanged(db, trace);
  EXPECT_EQ(s.control->CurrentViewType(), OV4_VIEW_WALKABOUT);
  g_pOV4->SetCurrentlySavingDocument(nullptr);
  s.control->OnDatabaseChanged(db, trace);
  EXPECT_EQ(s.control->CurrentViewType(), OV4_VIEW_RAYTRACE);
  trace->close();

  // Loaded again: the layouts that were known are made again and the active tab decides the view.
  ASSERT_EQ(s.control->RemoveLayouts(), 1);
  EXPECT_FALSE(Exists(u"Trace View"));
  ASSERT_EQ(Layouts()->setCurrentLayout(u"Layout1"), Acad::eOk);
  EXPECT_EQ(s.control->OnDocumentLoad(), 1);
  EXPECT_TRUE(Exists(u"Trace View") && Exists(u"Walk View"));
  EXPECT_TRUE(s.control->AreLayoutsReady());
  EXPECT_EQ(s.control->CurrentViewType(), OV4_VIEW_OTHER);
}
