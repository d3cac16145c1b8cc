// Plants and content objects of the scene bound to drawing entities: the toolkit's state and the
// render host's records in both directions, stores and loads through the drawing, and the drawing
// left alone when it cannot be locked.
#include "core/core_state.h"
#include "ov3/document.h"
#include "ov3/host_callbacks.h"
#include "ov3/plant.h"
#include "ov4acad/plants.h"
#include "ov4acad/rpc_objects.h"
#include "ov4acad/units.h"
#include "ov4acobjects/plant_instance.h"
#include "scene_fixture.h"

#include "aced.h"
#include "dbmain.h"

#include <win32/user_script.h>

#include <cstring>

using namespace acadtest;

namespace {

// Fixture for the tests that bind plants and content objects to block inserts. SetUp opens a
// drawing, starts the toolkit and takes the drawing's scene document, then writes a one-tree
// library, Oak in Grow, that the tests look up by those names. Each test builds its objects on
// doc, sends values to the render host's record or to an insert's extended data, and reads them
// back, often into a second object. The folder paths are globals, so TearDown empties them.
class ScenePlants : public scenetest::SceneObjects {
 protected:
  void SetUp() override {
    SceneObjects::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be asked for
    // here before a drawing is opened.
    if (HasFatalFailure()) return;
    open();
    start();
    doc = toolkit->CurrentAcadDoc(nullptr);
    ASSERT_NE(doc, nullptr);
    // Extended data can only be attached under an application name registered in the drawing.
    acdbRegApp(u"Orvista3");
    acdbRegApp(u"OV3_PLANT");
    acdbRegApp(u"OV3_VIEW_DEPENDENT_PLANE");
    // A tree that may be up to 10 core units across.
    CreateDirectoryW(u"C:\\Support", nullptr);
    u16cpy(ov_support_dir, u"C:\\Support\\");
    u16cpy(ov_home_dir, u"C:\\home\\");
    HANDLE file = ov_plantfile_open(u"C:\\Support\\Grow.plib", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    _OV3_PLANT* tree = pl_standard_tree_template();
    // The diameters set below stay within this limit: 1.5 at scale 2 is 3 core units, and 4 at
    // scale 1 is 4.
    tree->max_radius = 5;
    ov_plantfile_add_record(file, u"Oak", tree);
    ov_free_plant(tree);
    CloseHandle(file);
  }
  void TearDown() override {
    ov_support_dir[0] = ov_home_dir[0] = 0;
    SceneObjects::TearDown();
  }
  // A plain block insert to bind objects to.
  static AcDbObjectId plain_insert() {
    const double at[3] = {0, 0, 0};
    return block_insert(u"PLAIN", at);
  }
  COv4AcDoc* doc = nullptr;
};

TEST_F(ScenePlants, FlagsDetailAndGroundcoverTilesTranslateBothWays) {
  COv4AcPlantInstance plant(doc);
  auto* r = static_cast<ac_plant_instance*>(plant.Data());
  // The record does not hold the flags as they are: 0x17 with detail level 3 becomes 0x74.
  const struct {
    int flags, lod, record;
  } cases[] = {{0, 2, 0x1}, {0x17, 3, 0x74}, {0x1, 1, 0x2}};
  for (const auto& k : cases) {
    plant.SetFlags(k.flags);
    plant.SetLOD(k.lod);
    ASSERT_EQ(plant.SetInternalData(), 1);
    EXPECT_EQ(r->flags, k.record) << k.flags;
    // Flips each flag bit the cases use, 0x1 becoming 0x16 for instance, so the flags can only
    // match again if they are read from the record.
    plant.SetFlags(k.flags ^ 0x17);
    plant.SetLOD(2);
    ASSERT_EQ(plant.GetInternalData(), 1);
    EXPECT_EQ(plant.Flags(), k.flags) << k.flags;
    EXPECT_EQ(plant.LOD(), k.lod) << k.flags;
  }
  const double origin[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  plant.SetLocation(origin);
  plant.SetAxes(x, y);
  plant.SetGroundcoverTileType(4);
  plant.SetGroundcoverTileSizeX(2);
  plant.SetGroundcoverTileSizeY(3);
  ASSERT_EQ(plant.SetInternalData(), 1);
  // The tile is kept as corners, not sizes: 2 along x and 3 along y from the origin give (2,0,0),
  // (2,3,0) and (0,3,0).
  EXPECT_EQ(p6(r->points[1]) + " " + p6(r->points[2]) + " " + p6(r->points[3]), "2 0 0 2 3 0 0 3 0");
  plant.SetGroundcoverTileSizeX(9);
  plant.SetGroundcoverTileSizeY(9);
  ASSERT_EQ(plant.GetInternalData(), 1);
  EXPECT_EQ(plant.GroundcoverTileSizeX(), 2);
  EXPECT_EQ(plant.GroundcoverTileSizeY(), 3);

  // A name that is too long is cut to 255 characters and still accepted.
  const std::u16string longer(300, u'n');
  ASSERT_EQ(plant.SetInstanceName(longer.c_str()), 1);
  EXPECT_EQ(std::u16string(plant.InstanceName()), longer.substr(0, 255));
}

TEST_F(ScenePlants, StoredPlantsAndContentObjectsLoadBackInTheirOwnUnits) {
  // The two factors are separate fields and must stay reciprocal. The diameter of 1.5 is therefore
  // stored as 1.5 * 2 = 3.0 and loads back as 3.0 * 0.5 = 1.5.
  doc->Data()->scale = 2;
  doc->Data()->inverse_scale = 0.5;
  AcDbObjectId id = plain_insert();
  COv4AcPlantInstance plant(doc);
  plant.SetName(u"Oak");
  plant.SetLibrary(u"Grow");
  ASSERT_EQ(plant.GetInfo(), 1);
  plant.SetDiameter(1.5);
  ASSERT_EQ(plant.Tag(&id, 0), 1);
  ASSERT_EQ(plant.Store(&id, 0), 1);
  ads_name e;
  acdbGetAdsName(e, id);
  resbuf* data = acdbEntGetX(e, RegappRb());
  double stored = 0;
  ac_xd_get_real(3210, data, &stored, 0);
  acutRelRb(data);
  EXPECT_EQ(stored, 3.0);
  COv4AcPlantInstance back(doc);
  ASSERT_EQ(back.Load(&id), 1);
  EXPECT_EQ(back.Diameter(), 1.5);
  // Untagged, the insert is no plant: the load says so.
  ASSERT_EQ(plant.Tag(&id, 1), 1);
  EXPECT_EQ(back.Load(&id), -1);

  AcDbObjectId content = plain_insert();
  acdbGetAdsName(e, content);
  data = acdbEntGetX(e, RegappRb());
  ac_xd_set(8000, data, acutBuildList(1070, short(0), RTNONE));
  ac_xd_set(8001, data, acutBuildList(1070, short(1), RTNONE));
  ASSERT_EQ(acdbEntMod(data), RTNORM);
  acutRelRb(data);
  COv4AcRpc rpc(doc);
  const double offset[3] = {1, 2, 3};
  rpc.SetOffset(offset);
  rpc.SetWidth(4);
  rpc.SetFileName(u"C:\\people\\walker.rpc");
  ASSERT_EQ(rpc.Store(&content), 1);
  COv4AcRpc loaded(doc);
  ASSERT_EQ(loaded.Load(&content), 1);
  double o[3];
  loaded.Offset(o);
  // Of the offset 1, 2, 3 only the x part is expected back.
  EXPECT_EQ(p6(o), "1 0 0");
  EXPECT_EQ(loaded.Width(), 4);
  EXPECT_EQ(std::u16string(loaded.FileName()), u"C:\\people\\walker.rpc");
  EXPECT_EQ(loaded.Parameters(), nullptr);
  EXPECT_EQ(loaded.ParameterLength(), 0);
}

TEST_F(ScenePlants, ARefusedLockLeavesTheDrawingAsItWas) {
  AcDbObjectId id = plain_insert();
  const std::u16string first = wpath(temp_path("before.dwg")), second = wpath(temp_path("after.dwg"));
  AcDbDatabase* db = curDoc()->database();
  ASSERT_EQ(db->saveAs(first.c_str()), Acad::eOk);
  // The refusal outlasts the objects below. The checks up to its reset are EXPECT, not ASSERT, so
  // a failing one cannot return with locks still refused.
  ovacad_refuse_document_locks(true);
  COv4AcPlantInstance plant(doc);
  plant.SetName(u"Oak");
  EXPECT_EQ(plant.Tag(&id, 0), 0);
  EXPECT_EQ(plant.Store(&id, 1), 0);
  AcDbObjectId made;
  EXPECT_EQ(plant.Insert(&made, 0), 0);
  COv4AcRpc rpc(doc);
  EXPECT_EQ(rpc.Store(&id), 0);
  ovacad_refuse_document_locks(false);
  ASSERT_EQ(db->saveAs(second.c_str()), Acad::eOk);
  // Comparing whole files catches a change anywhere in the drawing, not just on the insert.
  EXPECT_EQ(read_file(temp_path("before.dwg")), read_file(temp_path("after.dwg")));
}

// The scene object's Edit opens the plant dialog on the object's plant, and what the person sets
// there comes back to the object.
TEST_F(ScenePlants, EditOpensThePlantDialogOnTheObjectsPlant) {
  HMODULE resources = LoadLibraryW(wpath(OV3ACRES_MODULE).c_str());
  ASSERT_NE(resources, nullptr);
  ov4::set_resource_module(resources);
  ov_host.host_format_io = host_format_io;  // lengths in the drawing's units, as the render host shows them
  doc->Data()->scale = doc->Data()->inverse_scale = 1;
  COv4AcPlantInstance plant(doc);
  plant.SetName(u"Oak");
  plant.SetLibrary(u"Grow");
  ASSERT_EQ(plant.GetInfo(), 1);
  plant.SetDiameter(1.5);
  WCHAR shown[256] = {};
  // The script is set up before Edit, which returns only once the dialog closes. The look comes
  // first, so it reads the text before anything is typed.
  ovw::script_look([&](HWND d) { GetDlgItemTextW(d, 1441, shown, 256); });
  ovw::script_type(1466, u"4");
  ovw::script_type(1018, u"Corner oak");
  ovw::script_click(IDOK);
  EXPECT_EQ(plant.Edit(nullptr), 1);
  EXPECT_EQ(std::u16string(shown), u"Grow\\\\Oak");
  EXPECT_DOUBLE_EQ(plant.Diameter(), 4.0);
  ovw::script_clear();
  ov_host.host_format_io = nullptr;
  // The module is unset before it is freed, so no handle to an unloaded library stays behind.
  ov4::set_resource_module(nullptr);
  FreeLibrary(resources);
}

}  // namespace
