// The object edit commands at the command line of a drawing with the plug-in started: lights and
// plants sorted out of a selection for the one-object editor or the editor of several, objects of
// the wrong kind, the reset of the material assignment and the count of missing materials.
#include <browser2/OV4CommandHelpers.h>
#include <browser2/Utility.h>
#include <browser2/browser2Commands.h>
#include <ov4acobjects/object_properties.h>

#include "command_test_support.h"
#include "dialog_test_support.h"
#include "marked_objects.h"

#include <algorithm>

namespace {

// What the editors of several objects were given.
std::vector<AcDbObjectId> g_lights, g_plants;
int g_lightCalls = 0, g_plantCalls = 0;
int record_lights(const std::vector<AcDbObjectId>& ids, CWnd*) {
  ++g_lightCalls;
  g_lights = ids;
  return IDOK;
}
int record_plants(const std::vector<AcDbObjectId>& ids, CWnd*) {
  ++g_plantCalls;
  g_plants = ids;
  return IDOK;
}

// The objects the database says were changed.
struct ModifiedWitness : AcDbDatabaseReactor {
  std::vector<AcDbObjectId> modified;
  void objectModified(const AcDbDatabase*, const AcDbObject* object) override { modified.push_back(object->objectId()); }
  bool saw(AcDbObjectId id) const { return std::find(modified.begin(), modified.end(), id) != modified.end(); }
};

class EditCommands : public ov4cmd::CommandDrawing {
 protected:
  void SetUp() override {
    CommandDrawing::SetUp();
    if (HasFatalFailure()) return;
    add_strings({{90078, u"ov4_resetmaterialassignment"}, {90081, u"ov4_editlight"}, {90082, u"ov4_editplant"},
                 {90083, u"ov4_editrpc"}, {90091, u"ov4_missingmaterialcount"}, {50701, u"Select objects"},
                 {71000, u"Objects whose material does not load: %d"}});
    add_command(90078, ov4_resetmaterialassignment);
    add_command(90081, ov4_multiplelightedit);
    add_command(90082, ov4_multipleplantedit);
    add_command(90083, ov4_editrpc);
    add_command(90091, ov4_missingmaterialcount);
    OV4CommandDialogServices services{};
    services.multipleLightEditDialog = record_lights;
    services.multiplePlantEditDialog = record_plants;
    OV4SetCommandDialogServices(&services);
    g_lights.clear();
    g_plants.clear();
    g_lightCalls = g_plantCalls = 0;
  }
  void TearDown() override {
    OV4SetCommandDialogServices(nullptr);
    CommandDrawing::TearDown();
  }
  static AcDbObjectId line() { return ov4test::drawn_line(); }
  // An object carrying the application's mark (a plant's, a dome source's ...).
  static AcDbObjectId marked(const WCHAR* application) { return ov4test::marked_object(application); }
  // The objects as the pick-first set.
  static void preselect(std::initializer_list<AcDbObjectId> ids) { ov4test::preselect(ids); }
};

// A light selected with a line goes to the editor of several lights alone, a dome source with it;
// only lines are refused; a plant is no content object.
TEST_F(EditCommands, LightsAreSortedOutOfTheSelection) {
  const AcDbObjectId lamp = light(), other = line();
  preselect({lamp, other});
  EXPECT_EQ(run(u"ov4_editlight\n").find("Invalid object(s).\n"), std::string::npos);
  EXPECT_EQ(g_lightCalls, 1);
  EXPECT_EQ(g_lights, std::vector<AcDbObjectId>{lamp});

  const AcDbObjectId dome = marked(u"OV4_DOMESOURCE");
  preselect({other, dome});
  run(u"ov4_editlight\n");
  EXPECT_EQ(g_lightCalls, 2);
  EXPECT_EQ(g_lights, std::vector<AcDbObjectId>{dome});

  preselect({other, line()});
  EXPECT_NE(run(u"ov4_editlight\n").find("Invalid object(s).\n"), std::string::npos);
  EXPECT_EQ(g_lightCalls, 2);

  const AcDbObjectId plant = marked(u"OV3_PLANT");
  preselect({plant});
  EXPECT_NE(run(u"ov4_editrpc\n").find("Invalid object(s).\n"), std::string::npos);
  preselect({plant, other});
  run(u"ov4_editplant\n");
  EXPECT_EQ(g_plants, std::vector<AcDbObjectId>{plant});
  preselect({lamp});
  EXPECT_NE(run(u"ov4_editplant\n").find("Invalid object(s).\n"), std::string::npos);
}

// One light alone opens the light's own dialog, not the editor of several.
TEST_F(EditCommands, OneLightOpensItsOwnDialog) {
  OV_TEST_IN_FRESH_PROCESS();
  ASSERT_NO_FATAL_FAILURE(use_core_resources());
  const AcDbObjectId lamp = light();
  bool shown = false;
  ovw::script_look([&](HWND) { shown = true; });
  ovw::script_pointer_click(ovw::at_control(IDCANCEL, 3, 3));
  preselect({lamp});
  run(u"ov4_editlight\n");
  EXPECT_TRUE(shown);
  EXPECT_EQ(g_lightCalls, 0);
}

// Only assignments of another type are reset to type 1 and stored; objects already of type 1 and
// objects without properties are not touched.
TEST_F(EditCommands, MaterialAssignmentsAreResetOnlyWhereNeeded) {
  const AcDbObjectId three = line(), one = line(), bare = line();
  for (auto [id, type] : {std::pair{three, 3}, std::pair{one, 1}}) {
    COv4AcObjectProperties properties;
    properties.SetMaterialLibrary(u"Brick");
    properties.SetMaterialName(u"Red");
    properties.SetMaterialAssignmentType(type);
    AcDbObjectId target = id;
    ASSERT_GT(properties.Store(&target), 0);
  }
  {
    COv4AcObjectProperties before;
    AcDbObjectId id = three;
    ASSERT_GT(before.Load(&id), 0);
    ASSERT_EQ(before.MaterialAssignmentType(), 3);
  }
  ModifiedWitness witness;
  curDoc()->database()->addReactor(&witness);
  preselect({three, one, bare});
  run(u"ov4_resetmaterialassignment\n");
  curDoc()->database()->removeReactor(&witness);
  EXPECT_TRUE(witness.saw(three));
  EXPECT_FALSE(witness.saw(one));
  EXPECT_FALSE(witness.saw(bare));
  COv4AcObjectProperties back;
  AcDbObjectId id = three;
  ASSERT_GT(back.Load(&id), 0);
  EXPECT_EQ(back.MaterialAssignmentType(), 1);
}

TEST_F(EditCommands, MissingMaterialsAreCounted) {
  EXPECT_NE(run(u"ov4_missingmaterialcount\n").find("Objects whose material does not load: 0"), std::string::npos);
}

}  // namespace
