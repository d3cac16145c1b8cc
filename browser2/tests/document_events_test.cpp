// The application object following the drawings: a drawing without the product's data gets the
// defaults and the model-scale question once (never with "ScaleDontAsk"), a loaded one gets the
// main zones of every kind but lighting, and the previous version's lighting zones become this
// version's zones once.
#include <browser2/AcadDictionaryMgr.h>
#include <browser2/OV4ObjectCommandServices.h>
#include <browser2/OV4ZoneStorage.h>
#include <browser2/Utility.h>
#include <nkt/registry.h>
#include <ov3objects/scene.h>

#include "lisp_test_support.h"
#include "old_zones.h"

#include <string>
#include <vector>

namespace {

// What the model-scale dialog was asked.
struct Asked {
  int units;
  BOOL mustChoose;
};
std::vector<Asked> g_asked;
int model_scale(CWnd*, int units, BOOL mustChoose) {
  g_asked.push_back({units, mustChoose});
  return IDOK;
}

// The zone storages of a kind's dictionary: name and value, in the dictionary's order.
std::vector<std::pair<std::u16string, double>> zones(const WCHAR* dictionary) {
  std::vector<std::pair<std::u16string, double>> out;
  AcDbDictionary* dict = CAcadDictionaryMgr(nullptr, dictionary).GetDictionary(AcDb::kForRead, false);
  if (!dict) return out;
  AcDbDictionaryIterator* it = dict->newIterator();
  for (; !it->done(); it->next()) {
    AcDbObject* o = nullptr;
    if (it->getObject(o, AcDb::kForRead) != Acad::eOk) continue;
    if (auto* z = COV4LightingZoneStorage::cast(o)) out.emplace_back(z->GetName(), z->GetValue());
    else if (auto* p = COV4PlantZoneStorage::cast(o)) out.emplace_back(p->GetName(), p->GetValue());
    else out.emplace_back(u"?", 0.0);
    o->close();
  }
  delete it;
  dict->close();
  return out;
}

class DocumentEvents : public ov4lisp::PlugInDrawing {
 protected:
  void SetUp() override {
    OV4RegisterZoneStorageClasses();
    acrxBuildClassHierarchy();
    ov4lisp::PlugInDrawing::SetUp();
    OV4ObjectCommandServices services{};
    services.modelScaleDialog = model_scale;
    OV4SetObjectCommandServices(&services);
    g_asked.clear();
    CNKTRegistry registry;
    registry.DeleteValue(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ScaleDontAsk");
    registry.DeleteValue(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"DefaultUnitsType");
    g_pOV4->SetLoadWithoutUI(FALSE);
  }
  void TearDown() override {
    OV4SetObjectCommandServices(nullptr);
    ov4lisp::PlugInDrawing::TearDown();
  }
};

}  // namespace

// A new drawing is virgin: the defaults and the storage object; a drawing without scale gets the
// compulsory scale question with the units of LUNITS (decimal: 1), one that has its scale none.
TEST_F(DocumentEvents, ANewDrawingGetsTheDefaultsAndTheScaleQuestionOnce) {
  AcApDocument* fresh = open();
  resbuf units{};
  units.restype = RTSHORT;
  units.resval.rint = 2;
  acedSetVar(u"LUNITS", &units);
  g_pOV4->ProcessVirginDocument(fresh);
  COV4Doc* scene = g_pOV4->GetToolkitObject()->SpecificAcadDoc(fresh);
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->Environment()->AlphaChannelOn(), 1);
  EXPECT_EQ(scene->Environment()->CloudsWithoutSunOn(), 1);
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(fresh, FALSE);
  ASSERT_NE(storage, nullptr);
  storage->close();

  ASSERT_EQ(g_asked.size(), 1u);
  EXPECT_EQ(g_asked[0].units, 1);
  EXPECT_TRUE(g_asked[0].mustChoose);
  // A drawing with its scale is not asked.
  scene->SetScaleType(3);
  g_pOV4->SetUnitsType(fresh);
  EXPECT_EQ(g_asked.size(), 1u);
}

// "ScaleDontAsk" set, or loaded without user interface: no question. Asked or not, the drawing
// takes the default units.
TEST_F(DocumentEvents, NoScaleQuestionWhenTheUserSaidSoOrWithoutUserInterface) {
  COV4Doc* scene = g_pOV4->GetToolkitObject()->SpecificAcadDoc(drawing);
  ASSERT_NE(scene, nullptr);
  scene->SetScaleType(-1);
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ScaleDontAsk", 1);
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"DefaultUnitsType", 4);
  g_pOV4->SetUnitsType(drawing);
  EXPECT_TRUE(g_asked.empty());
  EXPECT_EQ(scene->ScaleType(), 4);
  scene->SetScaleType(-1);
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ScaleDontAsk", 0);
  g_pOV4->SetLoadWithoutUI(TRUE);
  g_pOV4->SetUnitsType(drawing);
  EXPECT_TRUE(g_asked.empty());
  g_pOV4->SetLoadWithoutUI(FALSE);
  g_pOV4->SetUnitsType(drawing);
  EXPECT_EQ(g_asked.size(), 1u);
}

// The previous version's two zones become two lighting-zone storages under "*" with their dimmers;
// a second conversion finds the dictionary holding zones and adds none. The load adds the main zone
// of every other kind, once.
TEST_F(DocumentEvents, OldLightingZonesAreConvertedOnceAndTheLoadAddsTheOtherMainZones) {
  ASSERT_EQ(store_old_lighting_zones(), 1);
  g_pOV4->ConvertLightingZones();
  const std::vector<std::pair<std::u16string, double>> converted = {{u"Hall", 0.25}, {u"Stage", 0.5}};
  EXPECT_EQ(zones(u"OV4LIGHTINGZONESTORAGEDICT"), converted);
  g_pOV4->ConvertLightingZones();
  EXPECT_EQ(zones(u"OV4LIGHTINGZONESTORAGEDICT"), converted);

  g_pOV4->OnDocumentLoad(drawing);
  for (const WCHAR* kind : {u"OV4PLANTZONESTORAGEDICT", u"OV4RPCZONESTORAGEDICT", u"OV4CAMERAZONESTORAGEDICT",
                            u"OV4CLIPPINGPLANEZONESTORAGEDICT"})
    EXPECT_EQ(zones(kind).size(), 1u) << utf16_to_utf8(kind);
  EXPECT_EQ(zones(u"OV4PLANTZONESTORAGEDICT")[0].first, u"Default");
  EXPECT_EQ(zones(u"OV4LIGHTINGZONESTORAGEDICT"), converted);
  g_pOV4->OnDocumentLoad(drawing);
  EXPECT_EQ(zones(u"OV4PLANTZONESTORAGEDICT").size(), 1u);
}

// A save's start keeps the drawing being saved and stores its view's projection in its storage;
// its end clears the drawing; a database of no drawing changes nothing.
TEST_F(DocumentEvents, ASaveStoresTheViewsProjection) {
  view->SetProjection(2);
  view->SaveCurrentRaytraceSettings();
  g_pOV4->OnBeginSave(drawing->database(), u"C:\\a.dwg");
  EXPECT_EQ(g_pOV4->CurrentlySavingDocument(), drawing);
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(drawing, FALSE);
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(storage->GetProjection(), 2);
  storage->close();
  g_pOV4->OnSaveComplete(drawing->database(), u"C:\\a.dwg");
  EXPECT_EQ(g_pOV4->CurrentlySavingDocument(), nullptr);
  AcDbDatabase loose;
  g_pOV4->OnBeginSave(&loose, u"C:\\b.dwg");
  EXPECT_EQ(g_pOV4->CurrentlySavingDocument(), nullptr);
}
