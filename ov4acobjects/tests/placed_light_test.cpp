// A scene light placed in the drawing by the user's pick, and a luminaire stored into its insert,
// through the render host's placement and write-back.
#include "ov3/document.h"
#include "ov3/light.h"
#include "ov4acad/light_defaults.h"
#include "ov4acad/lights.h"
#include "ov4acobjects/light.h"
#include "scene_fixture.h"

#include "aced.h"

#include <win32/user_script.h>

#include <unistd.h>

using namespace acadtest;

namespace {

#ifdef OV3_INSTALL_TREE_DIR
class PlacedLights : public scenetest::SceneObjects {
 protected:
  void TearDown() override {
    ovw::script_clear();
    SceneObjects::TearDown();
  }
};

TEST_F(PlacedLights, ALightIsInsertedAtThePickAndALuminaireIsStoredIntoIt) {
  open();
  start();
  COv4AcDoc* doc = toolkit->CurrentAcadDoc(nullptr);
  ASSERT_NE(doc, nullptr);
  doc->Data()->scale = doc->Data()->inverse_scale = 1;
  acdbRegApp(u"Orvista3");
  acdbRegApp(u"OV3_LIGHT");
  // The symbol drawings are found in the support folder's lights\ folder, here the staged one.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir((std::string(OV3_INSTALL_TREE_DIR) + "/acad/support").c_str()), 0);

  COv4AcLight light(doc, 0);
  light.SetGeometry(OV3_LIGHT_SPHERICAL);
  light.SetDistribution(OV3_DISTRIBUTION_DEFAULT);
  ovw::CadAnswer pick;
  pick.kind = ovw::CadAnswer::Point;
  pick.v[0] = 1, pick.v[1] = 2, pick.v[2] = 3;
  ovw::script_cad_answer(pick);
  AcDbObjectId made;
  ASSERT_EQ(light.Insert(&made), 1);
  COv4AcLight back(doc, 0);
  ASSERT_EQ(back.Load(&made), 1);
  EXPECT_EQ(p6(static_cast<_OV3_LIGHT*>(back.Data())->Location), "1 2 3");

  // The same insert stored as a luminaire whose definition the libraries lack: its own keys.
  light.SetGeometry(AC_LIGHT_TYPE_LUMINAIRE);
  light.SetLuminaireName(u"Pendant");
  light.SetLuminaireLib(u"NOWHERE");
  ASSERT_EQ(light.Store(&made), 1);
  ads_name e;
  acdbGetAdsName(e, made);
  ac_light stored;
  setup_default_light_params(&stored);
  ASSERT_EQ(ac_get_basic_light_info(&stored, e), 1);
  EXPECT_EQ(stored.core.Type, AC_LIGHT_TYPE_LUMINAIRE);
  EXPECT_EQ(std::u16string(stored.LuminaireName), u"Pendant");
  EXPECT_EQ(p6(stored.core.Location), "1 2 3");
  ov_free_goniometry(stored.core.Goniometry);
  ASSERT_EQ(chdir(cwd), 0);
}
#endif

}  // namespace
