// The panel, layout, insertion and transport commands run at the command line of a drawing of the
// CAD stand-in with the plug-in started: the start command's setting, the layout switches, the
// camera repair on the model layout only, the insertion frame given back when the command ends
// early, and the transport of a drawing's content through the services that pack it.
#include <browser2/AcadDocLock.h>
#include <browser2/OV4LayoutControl.h>
#include <browser2/OV4ObjectCommandServices.h>
#include <browser2/Utility.h>
#include <browser2/browser2Commands.h>
#include <nkt/registry.h>

#include "lisp_test_support.h"

#include <win32/user_script.h>

#include <string>
#include <vector>

namespace {

const WCHAR kGroup[] = u"H60_COMMANDS";

std::u16string active_layout() {
  const WCHAR* active = COV4::LayoutManager()->findActiveLayout(true);
  return active ? active : u"";
}

// What the packing services were asked.
bool g_zipable = false;
BOOL g_written = TRUE;
std::vector<std::u16string> g_zips;
BOOL zipable(COV4ContentUsage*) { return g_zipable ? TRUE : FALSE; }
BOOL write_zip(COV4ContentUsage*, const WCHAR* path) {
  g_zips.push_back(path);
  return g_written;
}

class ObjectCommands : public ov4lisp::PlugInDrawing {
 protected:
  void SetUp() override {
    ov4lisp::PlugInDrawing::SetUp();
    RegisterOV4Command(kGroup, 90009, ACRX_CMD::kMODAL, ov4_OV4_TRANSPORT);
    RegisterOV4Command(kGroup, 90016, ACRX_CMD::kMODAL, ov4_cameraregen);
    RegisterOV4Command(kGroup, 90033, ACRX_CMD::kTRANSPARENT | ACRX_CMD::kUSEPICKSET, ov4_ov4_camera);
    RegisterOV4Command(kGroup, 90017, ACRX_CMD::kMODAL, ov4_switchtomodel);
    RegisterOV4Command(kGroup, 90018, ACRX_CMD::kMODAL, ov4_switchtowalkabout);
    RegisterOV4Command(kGroup, 90020, ACRX_CMD::kMODAL, ov4_switchtoraytrace);
    RegisterOV4Command(kGroup, 90021, ACRX_CMD::kTRANSPARENT, ov4_ov4);
    OV4ObjectCommandServices services{};
    services.isZipableContent = zipable;
    services.writeZipFile = write_zip;
    OV4SetObjectCommandServices(&services);
    g_zips.clear();
    // The plug-in's two layouts, as the layout control makes them.
    for (const WCHAR* name : {u"Walkabout", u"Raytrace"}) {
      AcDbObjectId layout, block;
      ASSERT_EQ(COV4::LayoutManager()->createLayout(name, layout, block), Acad::eOk);
    }
  }
  void TearDown() override {
    OV4SetObjectCommandServices(nullptr);
    acedRegCmds->removeGroup(kGroup);
    ov4lisp::PlugInDrawing::TearDown();
  }
  std::string run(const std::u16string& script) {
    const size_t before = drawing->transcript().size();
    ovacad_run_script(script);
    return utf16_to_utf8(drawing->transcript().substr(before));
  }
  // A camera in model space looking from eye to target.
  AcDbObjectId add_camera(const AcGePoint3d& eye, const AcGePoint3d& target) {
    auto* camera = new ov4_OvCamera(eye, target, 40.0, AcGeVector3d(0, 0, 1), u"Sick", false);
    AcDbObjectId id;
    EXPECT_TRUE(AddEntityToDwg(camera, id));
    camera->close();  // added open, as every new entity
    return id;
  }
  AcGePoint3d target_of(AcDbObjectId id) {
    AcDbObject* o = nullptr;
    AcGePoint3d target;
    EXPECT_EQ(acdbOpenAcDbObject(o, id, AcDb::kForRead), Acad::eOk);
    if (!o) return target;
    ov4_OvCamera::cast(o)->target(target);
    o->close();
    return target;
  }
};

}  // namespace

// The start command writes a missing "ShowStartManager" as 1; the switch to model space on the
// model layout changes nothing, from a plug-in layout it makes the model current; the switches to
// the plug-in's layouts make them current and set the layout control's flag.
TEST_F(ObjectCommands, StartSettingAndLayoutSwitches) {
  CNKTRegistry registry;
  registry.DeleteValue(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ShowStartManager");
  run(u"ov4\n");
  DWORD show = 0;
  EXPECT_TRUE(registry.ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ShowStartManager", show));
  EXPECT_EQ(show, 1u);

  COV4LayoutControl* control = g_pOV4->GetLayoutControlManager(drawing);
  ASSERT_NE(control, nullptr);
  control->SetSwitchedByCommand(FALSE);
  run(u"ov4_switchtowalkabout\n");
  EXPECT_EQ(active_layout(), u"Walkabout");
  EXPECT_TRUE(control->IsSwitchedByCommand());
  run(u"ov4_switchtomodel\n");
  EXPECT_EQ(active_layout(), std::u16string(GetModelSpaceLayoutName()));
  control->SetSwitchedByCommand(FALSE);
  run(u"ov4_switchtoraytrace\n");
  EXPECT_EQ(active_layout(), u"Raytrace");
  EXPECT_TRUE(control->IsSwitchedByCommand());
}

namespace {
// The names of the lock changes the host announces.
struct LockWitness : AcApDocManagerReactor {
  std::vector<std::u16string> changes;
  void documentLockModeChanged(AcApDocument*, int, int, int, const ACHAR* name) override {
    changes.push_back(name ? name : u"");
  }
};
}  // namespace

// Called as other code calls it (outside a command, where a lock is really taken): on the model
// layout the switch to model space takes no lock at all; from a plug-in layout it locks the drawing
// for the change and gives the lock back.
TEST_F(ObjectCommands, TheSwitchToModelSpaceLocksOnlyWhenItSwitches) {
  LockWitness witness;
  acDocManagerPtr()->addReactor(&witness);
  ASSERT_EQ(active_layout(), std::u16string(GetModelSpaceLayoutName()));
  ov4_switchtomodel();
  EXPECT_TRUE(witness.changes.empty());
  EXPECT_EQ(active_layout(), std::u16string(GetModelSpaceLayoutName()));

  ASSERT_EQ(COV4::LayoutManager()->setCurrentLayout(u"Raytrace"), Acad::eOk);
  witness.changes.clear();
  ov4_switchtomodel();
  EXPECT_EQ(active_layout(), std::u16string(GetModelSpaceLayoutName()));
  EXPECT_EQ(witness.changes, (std::vector<std::u16string>{u"ov4_internal_change", u"#ov4_internal_change"}));
  EXPECT_EQ(drawing->lockMode(), int(AcApDocument::kNotLocked));
  acDocManagerPtr()->removeReactor(&witness);
}

// A camera whose eye and target coincide is repaired (target 500 higher) and redrawn on the model
// layout only; a sound camera is left alone.
TEST_F(ObjectCommands, CamerasAreRepairedOnTheModelLayoutOnly) {
  const AcDbObjectId sick = add_camera(AcGePoint3d(1, 2, 3), AcGePoint3d(1, 2, 3));
  const AcDbObjectId sound = add_camera(AcGePoint3d(0, 0, 0), AcGePoint3d(5, 0, 0));
  run(u"ov4_switchtoraytrace\n");
  ASSERT_EQ(active_layout(), u"Raytrace");
  run(u"ov4_cameraregen\n");
  EXPECT_TRUE(target_of(sick).isEqualTo(AcGePoint3d(1, 2, 3)));
  run(u"ov4_switchtomodel\n");
  const int redrawn = ovacad_graphics_redrawn(drawing);
  run(u"ov4_cameraregen\n");
  EXPECT_TRUE(target_of(sick).isEqualTo(AcGePoint3d(1, 2, 503)));
  EXPECT_TRUE(target_of(sound).isEqualTo(AcGePoint3d(5, 0, 0)));
  EXPECT_GE(ovacad_graphics_redrawn(drawing), redrawn + 2);
  // Repaired once: a second run moves nothing.
  run(u"ov4_cameraregen\n");
  EXPECT_TRUE(target_of(sick).isEqualTo(AcGePoint3d(1, 2, 503)));
}

// An insertion cancelled at its first prompt gives back what its frame took: the layout that was
// current and no guard left counted.
TEST_F(ObjectCommands, TheInsertionFrameIsGivenBackWhenTheCommandEndsEarly) {
  run(u"ov4_switchtoraytrace\n");
  ASSERT_EQ(active_layout(), u"Raytrace");
  run(u"ov4_camera\n\x03");
  EXPECT_EQ(active_layout(), u"Raytrace");
  EXPECT_EQ(CTempDismissDockingPanels::NestingCount(), 0);
  EXPECT_EQ(CAcadGetParallelView::NestingCount(), 0);
}

// Transport: nothing to pack prints strings 786 and 787 and writes nothing; otherwise the path
// answered at the command line is packed, and a zip that cannot be written is said.
TEST_F(ObjectCommands, TransportPacksOnlyWhatThereIs) {
  g_zipable = false;
  const std::string nothing = run(u"-ov4_transport\n");
  EXPECT_NE(nothing.find("\nThe drawing uses nothing to pack.\nNo zip file was written.\n"), std::string::npos) << nothing;
  EXPECT_TRUE(g_zips.empty());
  g_zipable = true;
  g_written = TRUE;
  run(u"-ov4_transport\nC:\\out\\pack.zip\n");
  EXPECT_EQ(g_zips, std::vector<std::u16string>{u"C:\\out\\pack.zip"});
  g_written = FALSE;
  const std::string failed = run(u"-ov4_transport\nC:\\none\\pack.zip\n");
  EXPECT_NE(failed.find("Orvista: C:\\none\\pack.zip could not be written."), std::string::npos) << failed;
}
