// The previous version's interface in a drawing of the CAD stand-in with the application started
// and the render host's own AutoLISP functions defined in it: the automatic-saving modes mapped
// both ways, material pairs by layer, colour index and object, plant data, the keyed values with
// their nested value node, the render view and the view-motion stubs.
#include <browser2/OV3API.h>

#include "lisp_functions.h"
#include "lisp_test_support.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/settings_store.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ov4lisp::eval;

struct HostFunction {
  const char16_t* name;
  int (*handler)();
};
// The render host's functions the interface calls, and a recorder of the colour queries.
int g_colourQueries = 0;
int count_colour_query() {
  ++g_colourQueries;
  return ov4::ads_ov3_getcolor();
}
const HostFunction kHost[] = {
    {u"ov3_getvar", ov4::ads_ov3_getvar},         {u"ov3_setvar", ov4::ads_ov3_setvar},
    {u"ov3_getent", ov4::ads_ov3_getent},         {u"ov3_setent", ov4::ads_ov3_setent},
    {u"ov3_getcolor", count_colour_query},        {u"ov3_setcolor", ov4::ads_ov3_setcolor},
    {u"ov3_getlayer", ov4::ads_ov3_get_layermat}, {u"ov3_setlayer", ov4::ads_ov3_set_layermat},
    {u"ov3_getview", ov4::ads_ov3_getview},       {u"ov3_setview", ov4::ads_ov3_setview},
    {u"ov3_ignore_changes", ov4::ads_ov3_ignore_changes}};
constexpr int kFirstCode = 9301;

class Ov3Api : public ov4lisp::PlugInDrawing {
 protected:
  void SetUp() override {
    ov4lisp::PlugInDrawing::SetUp();
    if (HasFatalFailure()) return;
    ac_read_doc(host_get_current_doc(), 0);  // the render host's settings block
    for (int i = 0; i < int(std::size(kHost)); ++i) {
      ASSERT_EQ(acedDefun(kHost[i].name, kFirstCode + i), RTNORM);
      ASSERT_EQ(acedRegFunc(kHost[i].handler, kFirstCode + i), RTNORM);
    }
    g_colourQueries = 0;
  }
  void TearDown() override {
    for (int i = 0; i < int(std::size(kHost)); ++i) acedRegFunc(nullptr, kFirstCode + i);
    ov4lisp::PlugInDrawing::TearDown();
  }
  // The first entity of model space, as an entity name.
  static void first_entity(ads_name out) { ASSERT_EQ(acdbEntNext(nullptr, out), RTNORM); }
};

}  // namespace

// The previous version's mode numbers against the render host's values, both ways; an unknown
// mode stores 5, an unknown host value reads 1.
TEST_F(Ov3Api, AutosaveModesMapBothWays) {
  COV3API api(drawing);
  const struct {
    int mode, host;
  } table[] = {{0, 0}, {1, 5}, {2, 2}, {3, 4}, {4, 3}, {5, 1}, {7, 5}, {-1, 5}};
  for (const auto& row : table) {
    api.SetAutosaveMode(row.mode);
    EXPECT_EQ(eval("(ov3_getvar 1510)"), std::to_string(row.host)) << row.mode;
  }
  for (const auto& row : {std::pair{0, 0}, {5, 1}, {2, 2}, {4, 3}, {3, 4}, {1, 5}, {1, 9}}) {
    eval("(ov3_setvar 1510 " + std::to_string(row.second) + ")");
    EXPECT_EQ(api.GetAutosaveMode(), row.first) << row.second;
  }
}

// The image name without folder and extension; without a host answer, the drawing's own name.
TEST_F(Ov3Api, AutosaveNameIsTheFileTitle) {
  COV3API api(drawing);
  api.SetAutosaveName(CNKTString(u"C:\\Renders\\hall.final.png"));
  EXPECT_EQ(eval("(ov3_getvar 1511)"), "\"C:\\\\Renders\\\\hall.final.png\"");
  CNKTString name;
  EXPECT_EQ(api.GetAutosaveName(name), 1);
  EXPECT_EQ(std::u16string(name.Wide()), u"hall.final");
  acedRegFunc(nullptr, kFirstCode);  // ov3_getvar answers nothing now
  EXPECT_EQ(api.GetAutosaveName(name), 1);
  EXPECT_EQ(std::u16string(name.Wide()), u"box-on-floor");
}

// Colour indices outside 0 to 255 never reach the host; a pair with an empty library fills both
// outputs and answers 0; a set pair reads back as (library, material).
TEST_F(Ov3Api, MaterialPairsByColourAndLayer) {
  COV3API api(drawing);
  CNKTString library(u"keep"), material(u"keep");
  for (int colour : {256, -1}) {
    EXPECT_EQ(api.GetACIMaterialAssignment(colour, library, material), 0);
    EXPECT_EQ(api.SetACIMaterialAssignment(colour, CNKTString(u"L"), CNKTString(u"M")), 0);
  }
  EXPECT_EQ(g_colourQueries, 0);
  EXPECT_EQ(std::u16string(library.Wide()), u"keep");

  EXPECT_EQ(api.SetACIMaterialAssignment(7, CNKTString(u"Walls"), CNKTString(u"Brick")), 1);
  EXPECT_EQ(api.GetACIMaterialAssignment(7, library, material), 1);
  EXPECT_EQ(std::u16string(library.Wide()), u"Walls");
  EXPECT_EQ(std::u16string(material.Wide()), u"Brick");

  EXPECT_EQ(api.SetLayerMaterialAssignment(CNKTString(u"0"), CNKTString(u""), CNKTString(u"Oak")), 1);
  library = u"keep";
  EXPECT_EQ(api.GetLayerMaterialAssignment(CNKTString(u"0"), library, material), 0);
  EXPECT_EQ(std::u16string(material.Wide()), u"Oak");
  EXPECT_EQ(std::u16string(library.Wide()), u"");
}

// Keyed values go as one nested node and read back by type; an object's material counts only
// when assigned by object; plant data is library (3201) then name (3202).
TEST_F(Ov3Api, KeyedValuesOfTheDrawingAndItsEntities) {
  COV3API api(drawing);
  EXPECT_EQ(api.SetVar(1511, CNKTVariant(u"C:\\x\\y.bmp")), 1);
  CNKTVariant v;
  EXPECT_EQ(api.GetVar(1511, v), 1);
  EXPECT_EQ(std::u16string(v.AsString().Wide()), u"C:\\x\\y.bmp");
  EXPECT_EQ(api.SetVar(1510, CNKTVariant(3)), 1);
  EXPECT_EQ(api.GetVar(1510, v), 1);
  EXPECT_EQ(v.Type(), UINT(NKTVT_INT));
  EXPECT_EQ(v.AsInteger(), 3);

  ads_name entity;
  first_entity(entity);
  CNKTString library(u"keep"), material(u"keep");
  EXPECT_EQ(api.SetByObjectMaterialAssignment(entity, CNKTString(u"Lib"), CNKTString(u"Glass")), 1);
  EXPECT_EQ(api.GetByObjectMaterialAssignment(entity, library, material), 0);  // not by object yet
  EXPECT_EQ(std::u16string(library.Wide()), u"keep");
  EXPECT_EQ(api.SetEnt(entity, 3010, CNKTVariant(3)), 1);
  EXPECT_EQ(api.GetByObjectMaterialAssignment(entity, library, material), 1);
  EXPECT_EQ(std::u16string(library.Wide()), u"Lib");
  EXPECT_EQ(std::u16string(material.Wide()), u"Glass");
}

// The view's five values go out and come back; the stubs answer true and leave their outputs.
TEST_F(Ov3Api, ViewAndStubs) {
  COV3API api(drawing);
  OV3VIEW out{{1, 2, 3}, {4, 5, 6}, 50.0, 1, 0.25};
  EXPECT_EQ(api.SetView(&out), 1);
  OV3VIEW back{};
  EXPECT_EQ(api.GetView(back), 1);
  for (int k = 0; k < 3; ++k) {
    EXPECT_DOUBLE_EQ(back.eye[k], out.eye[k]);
    EXPECT_DOUBLE_EQ(back.target[k], out.target[k]);
  }
  EXPECT_DOUBLE_EQ(back.lens, 50.0);
  EXPECT_EQ(back.projection, 1);
  EXPECT_DOUBLE_EQ(back.rotation, 0.25);

  double dolly = 42.0;
  EXPECT_TRUE(api.GetDolly(dolly));
  EXPECT_EQ(dolly, 42.0);
  EXPECT_TRUE(api.SetPanMultiplier(3.0));
}
