// Lights of the scene bound to drawing entities: kinds and their codes, photometric files and the
// watts they give, stores and loads in model and core units, the sky dome's lights, and the
// drawing left alone when it cannot be locked.
#include "ov3/document.h"
#include "ov3/light.h"
#include "ov4acobjects/light.h"
#include "scene_fixture.h"

#include "aced.h"

#include <fstream>

using namespace acadtest;

namespace {

class SceneLights : public scenetest::SceneObjects {
 protected:
  void SetUp() override {
    SceneObjects::SetUp();
    if (HasFatalFailure()) return;
    open();
    start();
    doc = toolkit->CurrentAcadDoc(nullptr);
    ASSERT_NE(doc, nullptr);
    acdbRegApp(u"Orvista3");
    acdbRegApp(u"OV3_LIGHT");
  }
  COv4AcDoc* doc = nullptr;
};

TEST_F(SceneLights, KindsRoundTripAndAnUnknownKindChangesNothing) {
  COv4AcLight light(doc, 0);
  for (int kind : {1, 2, 3, 4, 5, 6, 7, 999}) {
    ASSERT_EQ(light.SetType(kind), 1) << kind;
    EXPECT_EQ(light.Type(), kind) << kind;
  }
  ASSERT_EQ(light.SetType(2), 1);
  EXPECT_EQ(light.SetType(8), 0);
  EXPECT_EQ(light.Distribution(), 2);
  EXPECT_EQ(light.Geometry(), 6);
  light.SetLuminaireHasMaterialOverride(1);
  EXPECT_EQ(light.LuminaireHasMaterialOverride(), 0x200);
  static_cast<_OV3_LIGHT*>(light.Data())->Flags |= 0x80;
  EXPECT_EQ(light.LuminaireUpsideDown(), 0x80);
}

TEST_F(SceneLights, APhotometricFileGivesTheWattsOfItsLampType) {
  const std::string path = temp_path("lamp.ies");
  std::ofstream(path, std::ios::binary) << "IESNA:LM-63-1995\nTILT=NONE\n1 1000 1.0 3 2 1 1 0.5 0.5 0.1\n1.0 1.0 100\n"
                                           "0 45 90\n0 90\n200 150 20\n100 80 10\n";
  COv4AcLight light(doc, 0);
  auto* l = static_cast<_OV3_LIGHT*>(light.Data());
  const struct {
    int lamp;
    float efficacy;  // 0: the watts stay
  } cases[] = {{2, 75}, {6, 60}, {9, 0}, {0, 0}};
  for (const auto& k : cases) {
    light.SetLampType(k.lamp);
    l->Elec = 7;
    ASSERT_EQ(light.LoadPhotometryFile(wpath(path).c_str(), 1), 1);
    ASSERT_GT(l->Flux, 0);
    EXPECT_EQ(l->Flux, l->Goniometry->lumens);
    EXPECT_FLOAT_EQ(l->Elec, k.efficacy > 0 ? l->Flux / k.efficacy : 7.0f) << k.lamp;
  }
  // Without setting the output the outputs stay; an unreadable file changes nothing.
  l->Flux = 1;
  ASSERT_EQ(light.LoadPhotometryFile(wpath(path).c_str(), 0), 1);
  EXPECT_EQ(l->Flux, 1);
  _OV3_GONIOMETRY* kept = l->Goniometry;
  EXPECT_EQ(light.LoadPhotometryFile(wpath(temp_path("missing.ies")).c_str(), 1), 0);
  EXPECT_EQ(l->Goniometry, kept);
  WCHAR file[260];
  light.PhotometryFile(file);
  EXPECT_EQ(std::u16string(file), wpath(path));
}

TEST_F(SceneLights, AStoredLightKeepsItsCoreLocationAndTheDomeStoresEveryLight) {
  doc->Data()->scale = 0.001;  // millimetres
  doc->Data()->inverse_scale = 1000;
  const double at[3] = {1500, 2500, 3000};
  AcDbObjectId id = block_insert(u"LAMP", at);
  COv4AcLight light(doc, 0);
  light.SetType(1);
  const double model[3] = {1500, 2500, 3000};
  light.SetLocation(model);  // model units in, core units kept
  auto* l = static_cast<_OV3_LIGHT*>(light.Data());
  ASSERT_EQ(p6(l->Location), "1.5 2.5 3");
  ASSERT_EQ(light.Tag(&id, 0, 0), 1);
  EXPECT_EQ(p6(l->Location), "1.5 2.5 3");
  COv4AcLight back(doc, 0);
  ASSERT_EQ(back.Load(&id), 1);
  EXPECT_EQ(p6(static_cast<_OV3_LIGHT*>(back.Data())->Location), "1.5 2.5 3");
  // Untagging takes the tag away and leaves the record alone.
  ASSERT_EQ(light.Tag(&id, 0, 1), 1);
  EXPECT_EQ(p6(l->Location), "1.5 2.5 3");
  resbuf* tag = acutBuildList(RTSTR, u"OV3_LIGHT", 0);
  ads_name e;
  acdbGetAdsName(e, id);
  resbuf* data = acdbEntGetX(e, tag);
  bool tagged = false;
  for (const resbuf* x = data; x; x = x->rbnext) tagged = tagged || x->restype == 1001;
  EXPECT_FALSE(tagged);
  acutRelRb(data);
  acutRelRb(tag);

  COv4AcSkyDome dome(doc);
  EXPECT_EQ(dome.Store(), 0);  // no lights yet
  const int n = dome.Horz() * dome.Vert() + dome.UpHorz() * dome.UpVert();
  ASSERT_EQ(n, 16);
  std::vector<COv4AcLight*> lights;
  for (int i = 0; i < n; ++i) {
    const double p[3] = {double(i), 0, 0};
    auto* l = new COv4AcLight(doc, 0);
    l->SetType(5);
    AcDbObjectId lid = block_insert(u"LAMP", p);
    l->SetObjectId(lid);
    lights.push_back(l);
  }
  ASSERT_EQ(dome.SetLightArray(lights.data()), 1);
  ASSERT_EQ(dome.Store(), 1);
  resbuf* filter = acutBuildList(-3, 1001, u"Orvista3", RTNONE);
  ads_name ss;
  ASSERT_EQ(acedSSGet(u"_X", nullptr, nullptr, filter, ss), RTNORM);
  acutRelRb(filter);
  int32_t stored = 0;
  acedSSLength(ss, &stored);
  acedSSFree(ss);
  EXPECT_EQ(stored, 16 + 1);  // and the untagged light keeps its keys
  for (COv4AcLight* l : lights) delete l;
}

TEST_F(SceneLights, ARefusedLockLeavesTheDrawingAsItWas) {
  const double at[3] = {0, 0, 0};
  AcDbObjectId id = block_insert(u"LAMP", at);
  AcDbDatabase* db = curDoc()->database();
  ASSERT_EQ(db->saveAs(wpath(temp_path("before.dwg")).c_str()), Acad::eOk);
  ovacad_refuse_document_locks(true);
  COv4AcLight light(doc, 0);
  light.SetType(1);
  EXPECT_EQ(light.Store(&id), 0);
  EXPECT_EQ(light.Tag(&id, 1, 0), 0);
  AcDbObjectId made;
  EXPECT_EQ(light.Insert(&made), 0);
  ovacad_refuse_document_locks(false);
  ASSERT_EQ(db->saveAs(wpath(temp_path("after.dwg")).c_str()), Acad::eOk);
  EXPECT_EQ(read_file(temp_path("before.dwg")), read_file(temp_path("after.dwg")));
  // Placing a new light asks the user for its location: nobody answers, nothing is placed.
  EXPECT_EQ(light.Insert(&made), 0);
}

}  // namespace
