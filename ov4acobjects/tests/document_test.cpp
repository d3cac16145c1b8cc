// The scene document of a drawing: its model load, its settings as the drawing stores them, its
// zones, panoramas and materials, the model viewer's passes and the dialogs' environment view.
#include "aced.h"
#include "library_state.h"
#include "ov3/material.h"
#include "ov3/memory.h"
#include "ov3objects/scene.h"
#include "ov3objects/view.h"
#include "ov4acad/materials.h"
#include "ov4acad/model_load.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acad/settings_store.h"
#include "ov4acad/xdata.h"
#include "ov4acad/zones.h"
#include "ov4acobjects/lighting_zone.h"
#include "ov4acobjects/model_viewer.h"
#include "ov4acobjects/panorama.h"
#include "ov4acobjects/view.h"
#include "scene_fixture.h"

#include <win32/text.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace scenetest;

namespace {

// Written by hear, one entry in codes and one in toolkit_mode per call, so the two vectors stay
// the same length and index i describes one call. The default refuse of -1 matches none of the
// codes these tests expect (1, 2 and 100 to 202), so a plain Heard refuses nothing.
struct Heard {
  std::vector<int> codes;
  std::vector<int> toolkit_mode;
  void* user = nullptr;
  int refuse = -1;  // the code answered 0
};
// The call is recorded before it is answered, so a refused code still appears in codes. That is
// why a load refused at its first call leaves exactly {1}. The float argument is ignored.
int hear(int code, float, void* user) {
  auto* heard = static_cast<Heard*>(user);
  heard->codes.push_back(code);
  heard->toolkit_mode.push_back(ac_toolkit_request());
  heard->user = user;
  return code == heard->refuse ? 0 : 1;
}

// Refuses the entities of one layer while its model loads.
class LayerFilterDoc : public COv4AcDoc {
 public:
  // Walks the whole entity chain looking for group 8, the layer name in DXF, and answers 0 as soon
  // as it is exactly "Box". The string is checked for null before the comparison. The counter goes
  // up before the walk, so refused entities are counted too.
  int ValidateEntity(resbuf* data) override {
    ++asked;
    for (const resbuf* r = data; r; r = r->rbnext)
      if (r->restype == 8 && r->resval.rstring && u16cmp(r->resval.rstring, u"Box") == 0) return 0;
    return 1;
  }
  int asked = 0;
};

}  // namespace

// LoadRequired is followed through its states in order: 2 before any load, still 2 after a refused
// one, 0 after a complete one, and 1 once the lights are marked dirty. The refused load has to
// come first, because a finished load would already have filled the document.
TEST_F(SceneObjects, TheModelLoadsInToolkitModeWithItsProgressAndTellsWhenAReloadIsDue) {
  open(sample_drawing("box-on-floor.dxf"));
  start();
  COv4AcDoc* doc = toolkit->CurrentAcadDoc(nullptr);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->LoadRequired(), 2);

  // Refused at its start: nothing loads and the load is still due.
  Heard refused;
  // Code 1 is the first one reported, so refusing it ends the load before any other call and
  // before any triangle is made.
  refused.refuse = 1;
  EXPECT_EQ(doc->LoadModel(hear, &refused, 0), 0);
  EXPECT_EQ(refused.codes, std::vector<int>{1});
  EXPECT_EQ(doc->Data()->group_a.prim_count, 0);
  EXPECT_EQ(doc->LoadRequired(), 2);

  Heard heard;
  ASSERT_EQ(doc->LoadModel(hear, &heard, 0), 1);
  ASSERT_GE(heard.codes.size(), 3u);
  EXPECT_EQ(heard.codes.front(), 1);
  EXPECT_EQ(heard.codes.back(), 2);
  // Checks only the calls between the opening 1 and the closing 2. Writing i + 1 < size() avoids
  // subtracting from an unsigned size, and the earlier demand for at least three codes means the
  // loop body runs at least once.
  for (size_t i = 1; i + 1 < heard.codes.size(); ++i) {
    EXPECT_GE(heard.codes[i], 100) << i;
    EXPECT_LE(heard.codes[i], 202) << i;
  }
  EXPECT_NE(std::find(heard.codes.begin(), heard.codes.end(), 100), heard.codes.end());
  EXPECT_NE(std::find(heard.codes.begin(), heard.codes.end(), 202), heard.codes.end());
  // Comparing with a vector of ones checks every call at once: the toolkit request was on during
  // each of them. The check after it shows that the load switched the request off again.
  EXPECT_EQ(heard.toolkit_mode, std::vector<int>(heard.codes.size(), 1));
  EXPECT_EQ(heard.user, &heard);
  EXPECT_EQ(ac_toolkit_request(), 0);
  EXPECT_EQ(doc->Data()->group_a.prim_count, 14);  // the floor and the box, two triangles a face
  EXPECT_EQ(doc->Data()->flags & 0x200, 0x200);
  EXPECT_EQ(doc->LoadRequired(), 0);
  EXPECT_EQ(doc->SetLightsDirty(), 1);
  EXPECT_EQ(doc->LoadRequired(), 1);
}

TEST_F(SceneObjects, TheDocumentLoadingAsksItsOwnEntityFilter) {
  // The toolkit creates its documents through AllocateNewDocument, so overriding it puts the
  // filter in place before CurrentAcadDoc makes the drawing's document. The dynamic_cast below
  // gives null if some other kind of document was made.
  struct Filtering : COv4AcToolkit {
    COv4AcDoc* AllocateNewDocument() override { return new LayerFilterDoc(); }
  };
  open(sample_drawing("box-on-floor.dxf"));
  start(new Filtering());
  auto* doc = dynamic_cast<LayerFilterDoc*>(toolkit->CurrentAcadDoc(nullptr));
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(doc->LoadModel(nullptr, nullptr, 0), 1);
  EXPECT_GT(doc->asked, 0);
  // The unfiltered load gives 14 triangles. Leaving out the box removes its six faces of two
  // triangles, 12 in all, and 14 - 12 = 2 remain.
  EXPECT_EQ(doc->Data()->group_a.prim_count, 2);  // the floor alone
}

// Each value is checked in three places: in the document that was set, in the chain the drawing
// stores, and in a second document read back from the drawing. A setter, a key or a reader that
// disagrees with the others therefore fails under its own key.
TEST_F(SceneObjects, EverySettingIsTheValueTheDrawingStoresUnderItsKey) {
  open(sample_drawing("box-on-floor.dxf"));
  start();
  COv4AcDoc* doc = toolkit->CurrentAcadDoc(nullptr);
  ASSERT_NE(doc, nullptr);
  // Getters return double so that int, float and double settings fit one table. Both functions
  // take the document as an argument because the same getters are run again later on the reread
  // document.
  struct Case {
    int key;
    std::function<void(COv4AcDoc*)> set;
    std::function<double(COv4AcDoc*)> get;
    double value;
  };
  // The fractions, such as 0.25 and 2.75, are exact in binary, so a float setting widened to
  // double can be compared with plain equality. Row order matters: 1302 sets nothing and relies on
  // the 1301 row, which sets width and height together.
  const Case cases[] = {
      {1001, [](COv4AcDoc* d) { d->SetScaleType(3); }, [](COv4AcDoc* d) { return double(d->ScaleType()); }, 3},
      {1002, [](COv4AcDoc* d) { d->SetScaleMultiplier(2.5); }, [](COv4AcDoc* d) { return d->ScaleMultiplier(); }, 2.5},
      {1020, [](COv4AcDoc* d) { d->SetFloorElevation(1.25); }, [](COv4AcDoc* d) { return d->FloorElevation(); }, 1.25},
      {1021, [](COv4AcDoc* d) { d->SetLightInsertHeight(2.75); }, [](COv4AcDoc* d) { return d->LightInsertHeight(); }, 2.75},
      {1022, [](COv4AcDoc* d) { d->GetViewSetupHeight(2.0); }, [](COv4AcDoc* d) { return d->ViewSetupHeight(); }, 2.0},
      {1060, [](COv4AcDoc* d) { d->SetDefaultBrightness(1.5f); }, [](COv4AcDoc* d) { return double(d->DefaultBrightness()); }, 1.5},
      {1061, [](COv4AcDoc* d) { d->SetDefaultContrast(0.25f); }, [](COv4AcDoc* d) { return double(d->DefaultContrast()); }, 0.25},
      {1062, [](COv4AcDoc* d) { d->SetDefaultIndirect(2.5f); }, [](COv4AcDoc* d) { return double(d->DefaultIndirect()); }, 2.5},
      {1070, [](COv4AcDoc* d) { d->SetDefaultToneOperator(3); }, [](COv4AcDoc* d) { return double(d->DefaultToneOperator()); }, 3},
      {1105, [](COv4AcDoc* d) { d->SetDefaultProjection(1); }, [](COv4AcDoc* d) { return double(d->DefaultProjection()); }, 1},
      {1301, [](COv4AcDoc* d) { d->SetDefaultResolution(320, 200); },
       [](COv4AcDoc* d) { int w, h; d->DefaultResolution(w, h); return double(w); }, 320},
      {1302, [](COv4AcDoc*) {}, [](COv4AcDoc* d) { int w, h; d->DefaultResolution(w, h); return double(h); }, 200},
      {1320, [](COv4AcDoc* d) { d->SetDefaultJitter(0.25f); }, [](COv4AcDoc* d) { return double(d->DefaultJitter()); }, 0.25},
      {1330, [](COv4AcDoc* d) { d->SetDefaultReflectionSamples(4); }, [](COv4AcDoc* d) { return double(d->DefaultReflectionSamples()); }, 4},
      {1331, [](COv4AcDoc* d) { d->SetDefaultReflectionJitter(0.5f); }, [](COv4AcDoc* d) { return double(d->DefaultReflectionJitter()); }, 0.5},
      {1332, [](COv4AcDoc* d) { d->SetDefaultRefractionSamples(6); }, [](COv4AcDoc* d) { return double(d->DefaultRefractionSamples()); }, 6},
      {1333, [](COv4AcDoc* d) { d->SetDefaultRefractionJitter(0.75f); }, [](COv4AcDoc* d) { return double(d->DefaultRefractionJitter()); }, 0.75},
      {1510, [](COv4AcDoc* d) { d->SetAutosaveMode(2); }, [](COv4AcDoc* d) { return double(d->AutosaveMode()); }, 2},
  };
  for (const Case& c : cases) c.set(doc);
  // Only the first of the jitter values is the document's jitter.
  const double others[3] = {ac_get_doc_settings(doc->Data())->noise[0], ac_get_doc_settings(doc->Data())->noise[1],
                            ac_get_doc_settings(doc->Data())->noise[2]};
  const std::u16string long_name(300, u'n');
  doc->SetAutosaveName(long_name.c_str());
  ASSERT_EQ(doc->Store(), 1);

  // The chain belongs to the test, and the items found in it point into it, so it is released only
  // after the last lookup.
  resbuf* chain = ac_get_info_block();
  ASSERT_NE(chain, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(c.get(doc), c.value);
    const resbuf* item = ac_xd_find_value(c.key, chain);
    ASSERT_NE(item, nullptr);
    // The value sits in a union, so the type code decides which member may be read: 1040 is a
    // real, 1071 a long integer, and the rest are taken as short integers.
    const double stored = item->restype == 1040 ? item->resval.rreal
                          : item->restype == 1071 ? double(item->resval.rlong)
                                                  : double(item->resval.rint);
    EXPECT_FLOAT_EQ(stored, c.value);
  }
  // Keys 1321 to 1323 hold noise[0] to noise[2]. The expected values were taken after the setters
  // ran and before the store, so this compares memory with what the drawing received.
  for (int i = 0; i < 3; ++i) {
    double v = -1;
    ac_xd_get_real(1321 + i, chain, &v, -1);
    EXPECT_EQ(v, others[i]);
  }
  // With room for 400 characters this buffer could hold all 300 that were set, so the cut to 259
  // comes from the setting itself and not from the read.
  WCHAR name[400];
  EXPECT_EQ(ac_xd_get_string(1511, chain, name, 400), 1);
  EXPECT_EQ(std::u16string(name), long_name.substr(0, 259));
  acutRelRb(chain);

  // A render document read from the drawing has the same values under the same accessors.
  _OV3_DOCUMENT* fresh = ov_open_document();
  ASSERT_EQ(ac_read_doc(fresh, 0), 1);
  {
    // The inner scope destroys the wrapper while the record it was given is still open. The
    // settings kept for that record are then forgotten before it is closed, while its pointer is
    // still valid.
    COv4AcDoc reread;
    reread.SetData(fresh);
    for (const Case& c : cases) EXPECT_FLOAT_EQ(c.get(&reread), c.value) << c.key;
    WCHAR back[300];
    reread.AutosaveName(back);
    EXPECT_EQ(std::u16string(back), long_name.substr(0, 259));
  }
  ov4::forget_doc_settings(fresh);
  ov_close_document(fresh);
}

TEST_F(SceneObjects, ALayersMaterialIsSetReadAndRemovedByItsName) {
  open(sample_drawing("box-on-floor.dxf"));
  start();
  COv4AcDoc* doc = toolkit->CurrentAcadDoc(nullptr);
  ASSERT_NE(doc, nullptr);
  WCHAR name[1024], library[256];
  EXPECT_EQ(doc->LayerMaterial("Box", name, library), 0);
  EXPECT_EQ(doc->SetLayerMaterial("Box", u"Oak", u"woods.mlib"), 1);
  ASSERT_EQ(doc->LayerMaterial("Box", name, library), 1);
  EXPECT_EQ(std::u16string(name), u"Oak");
  EXPECT_EQ(std::u16string(library), u"woods.mlib");
  EXPECT_EQ(doc->SetLayerMaterial("Box", u"", u""), 1);
  EXPECT_EQ(doc->LayerMaterial("Box", name, library), 0);
  // Both buffers held "Oak" and "woods.mlib" from the earlier read. A lookup that finds nothing
  // empties them, so a caller does not go on with the previous layer's material.
  EXPECT_EQ(name[0], 0);
  EXPECT_EQ(library[0], 0);
  EXPECT_EQ(doc->SetLayerMaterial("NoSuchLayer", u"Oak", u"woods.mlib"), 0);
}

TEST_F(SceneObjects, ZonesAreBuiltFromTheDrawingAgainOnEveryCall) {
  open();
  start();
  COv4AcDoc* doc = toolkit->CurrentAcadDoc(nullptr);
  ASSERT_NE(doc, nullptr);
  // A drawing without zones has the main zone alone.
  COv4AcLightingZone* first = doc->LightingZones();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Data()->id, 0);
  EXPECT_EQ(first->Next(), nullptr);

  ac_zone_list list{1, 3, nullptr};
  const char16_t* names[] = {u"Main", u"Hall", u"Stairs"};
  // Keeping a pointer to the last link appends each zone at the end, so the list runs Main, Hall,
  // Stairs. The zeroed allocation leaves next null, which ends the list.
  ac_zone** tail = &list.zones;
  for (int i = 0; i < 3; ++i) {
    auto* z = static_cast<ac_zone*>(ov_calloc(1, sizeof(ac_zone)));
    u16cpy(z->name, names[i]);
    z->id = i;
    z->dimmer = 0.5f;
    *tail = z;
    tail = &z->next;
  }
  ASSERT_EQ(ac_store_lighting_zones(&list), 1);
  free_zone_list(list.zones);
  // The second call frees the first list and builds a new one in the stored order.
  std::vector<std::u16string> got;
  // LightingZones is called only in the loop's start. Calling it in the step would free the list
  // being walked. The pointer first, taken from the earlier call, is no longer valid from here on.
  for (COv4AcLightingZone* z = doc->LightingZones(); z; z = z->Next()) got.push_back(z->Data()->name);
  EXPECT_EQ(got, (std::vector<std::u16string>{u"Main", u"Hall", u"Stairs"}));
  // A new zone's record is zeroed and names the zone.
  COv4AcLightingZone zone;
  EXPECT_EQ(zone.Data()->owner, &zone);
  EXPECT_EQ(zone.Data()->id, 0);
  // Each zone reads its own record: numbers and dimmers as stored.
  int id = 0;
  // The counter serves as the expected number and as the index into names. Checking it after the
  // loop catches a list that ended early.
  for (COv4AcLightingZone* z = doc->LightingZones(); z; z = z->Next(), ++id) {
    EXPECT_EQ(z->ID(), id);
    EXPECT_FLOAT_EQ(z->Dimmer(), 0.5f);
    EXPECT_EQ(std::u16string(z->Name()), names[id]);
  }
  EXPECT_EQ(id, 3);
}

TEST(LightingZone, ItsRecordHoldsNameNumberAndDimmerAndWithoutOneItAnswersTheDefaults) {
  COv4AcLightingZone zone;
  EXPECT_EQ(std::u16string(zone.Name()), u"");
  EXPECT_EQ(zone.ID(), 0);
  EXPECT_EQ(zone.Dimmer(), 0.0f);
  ASSERT_EQ(zone.SetID(7), 1);
  ASSERT_EQ(zone.SetDimmer(0.25f), 1);
  EXPECT_EQ(zone.ID(), 7);
  EXPECT_EQ(zone.Dimmer(), 0.25f);
  // A name longer than the field keeps its first 511 characters.
  std::u16string long_name(600, u'z');
  // Index 510 is the last character kept, so a cut one character too short would lose the y and
  // fail the comparison.
  long_name[510] = u'y';
  ASSERT_EQ(zone.SetName(long_name.c_str()), 1);
  EXPECT_EQ(std::u16string(zone.Name()), long_name.substr(0, 511));

  // SetData adopts a record without freeing the one it held: the caller frees that one.
  ac_zone* own = zone.Data();
  // After this call own is the only pointer left to the old record, so it had to be taken
  // beforehand. Reading id 7 through it and then freeing it relies on SetData leaving the record
  // alone.
  ASSERT_EQ(zone.SetData(nullptr), 1);
  EXPECT_EQ(own->id, 7);
  ov_free(own);
  EXPECT_EQ(zone.Name(), nullptr);
  // No record and a zeroed record differ here: a new zone answers 0, a zone without a record
  // answers 1.
  EXPECT_EQ(zone.Dimmer(), 1.0f);
  EXPECT_EQ(zone.ID(), 0);
  EXPECT_EQ(zone.SetName(u"Hall"), 0);
  EXPECT_EQ(zone.SetDimmer(0.5f), 0);
  EXPECT_EQ(zone.SetID(2), 0);
}

// The document's panoramas themselves are read from the drawing's panorama entities
// (panorama_test.cpp); here the conversions.
TEST_F(SceneObjects, PanoramaConversionsRunWithTheDrawingsChangesIgnored) {
  open();
  start();
  COv4AcDoc* doc = toolkit->CurrentAcadDoc(nullptr);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->Panoramas(), nullptr);  // the drawing has no panoramas

  // The conversions between panorama entities and inserts run with the drawing's changes ignored.
  EXPECT_EQ(doc->ChangePanoramasToInserts(), 1);  // the render host's own: none to convert, done
  // The replacement answers a positive number only if changes are ignored at the moment it runs,
  // so getting 7 back proves both the state and that the result is passed through. The other
  // conversion uses 8, which would reveal a mix-up of the two.
  ov4::host_parts().panoramas_to_inserts = [] { return ac_changes_ignored() ? 7 : -7; };
  ov4::host_parts().inserts_to_panoramas = [] { return ac_changes_ignored() ? 8 : -8; };
  EXPECT_EQ(doc->ChangePanoramasToInserts(), 7);
  EXPECT_EQ(doc->ChangeInsertsToPanoramas(), 8);
  EXPECT_EQ(ac_changes_ignored(), 0);
}

namespace {
// Notes what the document asks of the viewer.
class RecordingViewer : public COv4AcModelViewer {
 public:
  int Initialize() override { return initialize; }
  int DisplayBackground() override {
    calls.push_back("background");
    return 1;
  }
  int BeginDisplay() override {
    calls.push_back("begin " + std::to_string(DisplayMode()));
    return 1;
  }
  int DisplayTriangle(double[3][3], float[3][3], double[3][3], float, float*) override {
    // The comparison gives 0 or 1 and picks the counter: slot 1 for triangles drawn in mode 999,
    // slot 0 for any other mode.
    ++triangles[DisplayMode() == 999];
    return 1;
  }
  int EndDisplay(int swap) override {
    calls.push_back("end " + std::to_string(swap));
    return 1;
  }
  int initialize = 1;
  int triangles[2] = {0, 0};
  std::vector<std::string> calls;
};
}  // namespace

TEST_F(SceneObjects, TheModelViewerGetsTheObjectsAndThenTheBranchesAsEdgeLines) {
  COv4AcDoc* doc = loaded_box();
  ASSERT_NE(doc, nullptr);
  COv4AcView view(doc, u"viewer");
  RecordingViewer viewer;
  EXPECT_EQ(doc->DisplayModel(&viewer), 0);  // without a view
  viewer.SetView(&view);
  viewer.SetDisplayMode(1);
  // A viewer that fails to initialize stops the display before the background is drawn, so nothing
  // is recorded.
  viewer.initialize = 0;
  EXPECT_EQ(doc->DisplayModel(&viewer), 0);
  EXPECT_TRUE(viewer.calls.empty());
  viewer.initialize = 1;
  ASSERT_EQ(doc->DisplayModel(&viewer), 1);
  // The background is drawn once, then the objects in the viewer's own mode 1, then the branches
  // in mode 999. Only the last pass ends with 1. The viewer's mode is back at 1 afterwards.
  EXPECT_EQ(viewer.calls, (std::vector<std::string>{"background", "begin 1", "end 0", "begin 999", "end 1"}));
  EXPECT_EQ(viewer.triangles[0], doc->Data()->group_a.prim_count + doc->Data()->group_b.prim_count);
  EXPECT_EQ(viewer.triangles[1], 0);  // no plants
  EXPECT_EQ(viewer.DisplayMode(), 1);
}

TEST_F(SceneObjects, AMaterialByItsNumberIsACopyOfTheDrawingsOwn) {
  open(sample_drawing("box-on-floor.dxf"));
  start();
  COv4AcDoc* doc = toolkit->CurrentAcadDoc(nullptr);
  ASSERT_NE(doc, nullptr);
  // The materials the load makes are numbered from here.
  EXPECT_EQ(doc->ResetMaterialId(500), 1);
  ASSERT_EQ(doc->LoadModel(nullptr, nullptr, 0), 1);
  EXPECT_EQ(search_doc_for_material_id(doc->Data(), 499), nullptr);
  const _OV3_MATERIAL* own = search_doc_for_material_id(doc->Data(), 500);
  ASSERT_NE(own, nullptr);
  COv3Material material;
  ASSERT_EQ(doc->GetMaterialFromId(&material, 500), 1);
  ASSERT_NE(material.Data(), nullptr);
  EXPECT_NE(material.Data(), own);
  EXPECT_EQ(material.Data()->Id, 500);
  WCHAR name[512];
  material.Name(name);
  EXPECT_EQ(std::u16string(name), own->Name ? own->Name : u"");
  // A failed lookup also clears the wrapper, so the copy of material 500 from the call before is
  // not left in it.
  EXPECT_EQ(doc->GetMaterialFromId(&material, 499), 0);
  EXPECT_EQ(material.Data(), nullptr);
}

TEST_F(SceneObjects, ADialogsEnvironmentViewReachesTheRenderHostUntilADialogWithoutOne) {
  open();
  start();
  COv4AcDoc* doc = toolkit->CurrentAcadDoc(nullptr);
  ASSERT_NE(doc, nullptr);
  double view_dir_fov[4] = {0.5, 0.25, 1.0, 0.75};
  doc->UIEnvironment(nullptr, view_dir_fov);
  EXPECT_EQ(ac_toolkit_request(), 0);
  ac_toolkit_cov_fn hook = ac_toolkit_cov_func();
  ASSERT_NE(hook, nullptr);
  double got[4] = {};
  EXPECT_EQ(hook(got), 1);
  EXPECT_EQ(std::vector<double>(got, got + 4), std::vector<double>(view_dir_fov, view_dir_fov + 4));
  // Passing null for the values withdraws the earlier ones. The hook is fetched again before the
  // call, and it now answers 0.
  doc->UIEnvironmentImage(nullptr, nullptr);
  EXPECT_EQ(ac_toolkit_cov_func()(got), 0);
}

// The drawing cannot be locked: storing writes nothing (the drawing saves to the same bytes), while
// making a drawing's document goes on all the same.
TEST_F(SceneObjects, AStoreTheDrawingCannotBeLockedForLeavesItAsItWas) {
  open(sample_drawing("box-on-floor.dxf"));
  start();
  COv4AcDoc* doc = toolkit->CurrentAcadDoc(nullptr);
  ASSERT_NE(doc, nullptr);
  // Writes the whole drawing out and returns the file's bytes, so comparing two results shows
  // whether anything in the drawing changed between them.
  auto saved = [](const char* name) {
    const std::string path = acadtest::temp_path(name);
    EXPECT_EQ(curDoc()->database()->dxfOut(acadtest::wpath(path).c_str()), Acad::eOk);
    return acadtest::read_file(path);
  };
  const std::string before = saved("before.dxf");
  // An unsaved change gives the store something to write. It stays in the document through the
  // refused store, and the final store then makes the saved bytes differ.
  doc->SetDefaultJitter(0.25f);
  ovacad_refuse_document_locks(true);
  EXPECT_EQ(doc->Store(), 0);
  EXPECT_EQ(saved("refused.dxf"), before);

  open();
  int flags = 0;
  COv4AcDoc* made = toolkit->CurrentAcadDoc(&flags);
  // Locks are allowed again before the assertions, so an assertion that ends the test early does
  // not leave them refused.
  ovacad_refuse_document_locks(false);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(flags, 1);
  EXPECT_EQ(init_current_doc(), 2);  // the render host prepared the drawing

  // Going back to the first drawing must give the same document object as before, because that
  // object still holds the jitter that was never stored.
  acDocManagerPtr()->activateDocument(acDocManagerPtr()->documents()[0]);
  ASSERT_EQ(toolkit->CurrentAcadDoc(nullptr), doc);
  EXPECT_EQ(doc->Store(), 1);
  EXPECT_NE(saved("stored.dxf"), before);
}
