// The environments of a drawing open in the CAD stand-in, with the application started: the first
// one made at load, the current flag, codes handed out once, a camera's environment for one
// rendering, and the HDR sky dome following the current environment.
#include <aced.h>
#include <acdocman.h>
#include <browser2/AcadDictionaryMgr.h>
#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EnvironmentManager.h>
#include <browser2/OV4EnvironmentStorage.h>
#include <browser2/OV4EventSink.h>
#include <browser2/OV4Light.h>
#include <browser2/Utility.h>

#include "acad_test_util.h"
#include "ov4_OvCamera.h"
#include "ov4_fixture.h"
#include "scene_fixture.h"

#include <ov3objects/scene.h>
#include <win32/user_script.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

class PlugInToolkit : public COv4AcToolkit {
 public:
  COv4AcDoc* AllocateNewDocument() override { return new COV4Doc; }
};

class Heard : public IOV4EventSink {
 public:
  Heard() { RegisterEventSink(nullptr); }
  void OnEnvironmentSettingsChanged(AcApDocument*) override { ++changed; }
  int changed = 0;
};

struct Entry {
  AcDbObjectId id;
  std::u16string name;
  int code = 0;
  bool current = false;
  std::u16string dome;
};

std::vector<Entry> entries() {
  std::vector<Entry> out;
  AcDbDictionary* dict = CAcadDictionaryMgr(nullptr, u"OV4ENVIRONMENTSTORAGEDICT").GetDictionary(AcDb::kForRead, false);
  if (!dict) return out;
  AcDbDictionaryIterator* it = dict->newIterator();
  for (; !it->done(); it->next()) {
    AcDbObject* o = nullptr;
    if (it->getObject(o, AcDb::kForRead) != Acad::eOk) continue;
    if (auto* e = COV4EnvironmentStorage::cast(o))
      out.push_back({it->objectId(), e->GetName(), e->GetCode(), e->IsCurrent() != FALSE, e->Fields().hdrDomeHandle});
    o->close();
  }
  delete it;
  dict->close();
  return out;
}

std::vector<std::u16string> current_names() {
  std::vector<std::u16string> names;
  for (const Entry& e : entries())
    if (e.current) names.push_back(e.name);
  return names;
}

// The render document's settings as the drawing keeps them.
std::string stored_settings() {
  ads_name block;
  if (acdbTblObjName(u"BLOCK", u"OV3_INFO", block) != RTNORM) return "<none>";
  resbuf* apps = acutBuildList(RTSTR, u"*", 0);
  resbuf* chain = acdbEntGetX(block, apps);
  acutRelRb(apps);
  std::string out;
  for (const resbuf* rb = chain; rb; rb = rb->rbnext)
    if (rb->restype == 1004)
      out += "1004=" + std::string(rb->resval.rbinary.buf, size_t(rb->resval.rbinary.clen)) + ";";
    else if (rb->restype >= 1000)
      out += std::to_string(rb->restype) + "=" + acadtest::value_text(rb) + ";";
  acutRelRb(chain);
  return out;
}

void set_counter(AcApDocument* drawing, int value) {
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(drawing, TRUE);
  ASSERT_NE(storage, nullptr);
  ASSERT_EQ(storage->upgradeOpen(), Acad::eOk);
  storage->SetNewEnvironmentCode(value);
  storage->close();
}

int counter(AcApDocument* drawing) {
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(drawing, TRUE);
  if (!storage) return -99999;
  const int value = storage->GetNewEnvironmentCode();
  storage->close();
  return value;
}

void erase(AcDbObjectId id) {
  AcDbObject* o = nullptr;
  ASSERT_EQ(acdbOpenAcDbObject(o, id, AcDb::kForWrite), Acad::eOk);
  ASSERT_EQ(o->erase(), Acad::eOk);
  o->close();
}

class EnvironmentStore : public scenetest::SceneObjects {
 protected:
  void SetUp() override {
    COV4DocumentStorage::rxInit();
    COV4EnvironmentStorage::rxInit();
    ov4_OvCamera::rxInit();
    acrxBuildClassHierarchy();
    scenetest::SceneObjects::SetUp();
    drawing = open(scenetest::sample_drawing("box-on-floor.dxf"));
    app = std::make_unique<ov4test::AppObject>(std::vector<std::pair<int, std::u16string>>{
        {251, u"Drawing environment"}, {252, u"The environment the drawing had"}, {345, u"Default"},
        {5000, u"Walkabout"}, {5001, u"Raytrace"}, {25000, u"Walkabout Camera"}});
    g_pOV4->SetLoadWithoutUI(TRUE);
    g_pOV4->Start();
    start(new PlugInToolkit);
    g_pOV4->GetDocumentManager()->MarkDocumentInitialized(drawing);
    rdoc = g_pOV4->GetToolkitObject()->SpecificAcadDoc(drawing);
    ASSERT_NE(rdoc, nullptr);
    manager = g_pOV4->GetEnvironmentManager(drawing);
    ASSERT_NE(manager, nullptr);
    heard = std::make_unique<Heard>();
  }
  void TearDown() override {
    COV4Light::SetDomeInsertion(nullptr);
    heard.reset();
    app.reset();
    ovw::script_clear();
    scenetest::SceneObjects::TearDown();
  }
  AcDbObjectId add(const WCHAR* name, COV4EnvironmentExtensions* hdr = nullptr) {
    COV4EnvironmentExtensions none;
    AcDbObjectId id;
    manager->AddEnvironmentToDWG(id, name, u"", rdoc, hdr ? hdr : &none);
    EXPECT_FALSE(id.isNull()) << acadtest::s8(name);
    return id;
  }
  AcDbObjectId camera(int override, int code) {
    auto* c = new ov4_OvCamera(AcGePoint3d(0, -10, 2), AcGePoint3d(0, 0, 2), 40, AcGeVector3d(0, 0, 1), u"C", false);
    c->setEnvironmentOverride(override);
    c->setEnvironmentCode(code);
    AcDbObjectId id;
    EXPECT_TRUE(AddEntityToDwg(c, id));
    c->close();
    return id;
  }

  std::unique_ptr<ov4test::AppObject> app;
  std::unique_ptr<Heard> heard;
  AcApDocument* drawing = nullptr;
  COV4Doc* rdoc = nullptr;
  COV4EnvironmentManager* manager = nullptr;
};

}  // namespace

// The docker manager's list answers one manager per drawing, made at the first request.
TEST_F(EnvironmentStore, EachDrawingHasOneManager) {
  EXPECT_EQ(manager->GetAcadDocument(), drawing);
  EXPECT_EQ(g_pOV4->GetEnvironmentManager(drawing), manager);
  EXPECT_EQ(g_pOV4->GetEnvironmentManager(nullptr), manager);
  EXPECT_FALSE(manager->IsDocumentIndependent());
}

// A drawing without environments gets its present one at load, named by text 251 and current,
// without the render document's stored settings being written; a second load adds none.
TEST_F(EnvironmentStore, TheFirstLoadKeepsThePresentEnvironment) {
  EXPECT_TRUE(entries().empty());
  const std::string before = stored_settings();
  ASSERT_EQ(manager->AddOV3Environment(), 1);
  EXPECT_EQ(stored_settings(), before);
  std::vector<Entry> all = entries();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].name, std::u16string(g_pOV4->GetOV4String(251, false).Wide()));
  EXPECT_TRUE(all[0].current);
  EXPECT_EQ(all[0].code, 0);
  EXPECT_EQ(counter(drawing), 1);
  EXPECT_GE(heard->changed, 1);
  // The stored environment is the document's: applying it to a fresh document gives the same bytes.
  COV4EnvironmentStorage capture;
  ASSERT_TRUE(capture.ReadFromDocument(rdoc, nullptr));
  AcDbObject* o = nullptr;
  ASSERT_EQ(acdbOpenAcDbObject(o, all[0].id, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(COV4EnvironmentStorage::cast(o)->Fields().environment, capture.Fields().environment);
  EXPECT_EQ(COV4EnvironmentStorage::cast(o)->Fields().sun, capture.Fields().sun);
  o->close();

  EXPECT_EQ(manager->AddOV3Environment(), 0);
  g_pOV4->OnDocumentLoad(drawing);
  EXPECT_EQ(entries().size(), 1u);
}

TEST_F(EnvironmentStore, LoadingTheDrawingMakesItsFirstEnvironment) {
  g_pOV4->OnDocumentLoad(drawing);
  g_pOV4->OnDocumentLoad(drawing);
  ASSERT_EQ(entries().size(), 1u);
  EXPECT_EQ(current_names(), std::vector<std::u16string>{g_pOV4->GetOV4String(251, false).Wide()});
}

// Codes come from the drawing's 16-bit counter: handed out once each, past the top below zero,
// never 0 again; deleting an environment gives no code back.
TEST_F(EnvironmentStore, CodesAreHandedOutOnce) {
  const struct {
    int counter, code, next;
  } cases[] = {{0, 0, 1}, {5, 5, 6}, {32767, 32767, -32768}, {-1, -1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.counter);
    set_counter(drawing, c.counter);
    EXPECT_EQ(manager->GetNextEnvironmentCode(), c.code);
    EXPECT_EQ(counter(drawing), c.next);
  }
  set_counter(drawing, 0);
  const AcDbObjectId a = add(u"A"), b = add(u"B");
  erase(b);
  add(u"C");
  std::vector<int> codes;
  for (const Entry& e : entries()) codes.push_back(e.code);
  EXPECT_EQ(codes, (std::vector<int>{0, 2}));
  EXPECT_FALSE(a.isNull());
}

// Without a counter it can write, no code is handed out and no environment is stored.
TEST_F(EnvironmentStore, NoEnvironmentIsStoredWithoutACode) {
  add(u"A");
  COV4DocumentStorage* held = g_pOV4->GetDocumentStorageObject(drawing, TRUE);
  ASSERT_NE(held, nullptr);
  ASSERT_EQ(held->upgradeOpen(), Acad::eOk);  // held open for write: nobody else writes it
  EXPECT_EQ(manager->GetNextEnvironmentCode(), 0);
  AcDbObjectId id;
  manager->AddEnvironmentToDWG(id, u"B", u"", rdoc, nullptr);
  EXPECT_TRUE(id.isNull());
  held->close();
  EXPECT_EQ(entries().size(), 1u);
  EXPECT_EQ(counter(drawing), 1);
}

// One entry is current at a time; names are found without regard to case; a null id changes
// nothing and says nothing.
TEST_F(EnvironmentStore, OneEnvironmentIsCurrent) {
  const AcDbObjectId a = add(u"Noon"), b = add(u"Dusk");
  EXPECT_TRUE(current_names().empty());
  AcDbObjectId out = a;
  EXPECT_TRUE(manager->GetCurrentEnvironment(out).isNull());
  manager->SetEnvironmentAsCurrent(b);
  EXPECT_EQ(current_names(), std::vector<std::u16string>{u"Dusk"});
  EXPECT_EQ(manager->GetCurrentEnvironment(out), b);
  EXPECT_EQ(heard->changed, 1);
  EXPECT_EQ(manager->SetEnvironmentAsCurrent(u"nOON"), 1);
  EXPECT_EQ(current_names(), std::vector<std::u16string>{u"Noon"});
  EXPECT_EQ(manager->SetEnvironmentAsCurrent(u"Midnight"), 0);
  EXPECT_EQ(current_names(), std::vector<std::u16string>{u"Noon"});
  const int heardBefore = heard->changed;
  manager->SetEnvironmentAsCurrent(AcDbObjectId());
  EXPECT_EQ(heard->changed, heardBefore);
  EXPECT_EQ(current_names(), std::vector<std::u16string>{u"Noon"});
  EXPECT_TRUE(manager->IsEnvironmentNameExisting(u"DUSK"));
  EXPECT_FALSE(manager->IsEnvironmentNameExisting(u"Dawn"));
}

// Applying the current environment sets the render document from it and stores the document;
// the document's alpha-channel setting stays its own.
TEST_F(EnvironmentStore, TheCurrentEnvironmentIsApplied) {
  COv3Environment* environment = rdoc->Environment();
  ASSERT_NE(environment, nullptr);
  const int alpha = environment->AlphaChannelOn();
  environment->SetBackgroundColorMode(0);
  const AcDbObjectId a = add(u"A");
  environment->SetBackgroundColorMode(1);
  const AcDbObjectId b = add(u"B");
  manager->SetEnvironmentAsCurrent(a);
  EXPECT_EQ(environment->BackgroundColorMode(), 0);
  const std::string first = stored_settings();
  manager->SetEnvironmentAsCurrent(b);
  EXPECT_EQ(environment->BackgroundColorMode(), 1);
  EXPECT_NE(stored_settings(), first);
  manager->SetEnvironmentAsCurrent(a);
  EXPECT_EQ(stored_settings(), first);
  EXPECT_EQ(environment->AlphaChannelOn(), alpha);
}

// A camera's environment is current for one rendering and the one before comes back; a camera
// naming a code no entry holds, or none at all, changes nothing.
TEST_F(EnvironmentStore, ACameraOverridesTheEnvironmentForOneRendering) {
  const AcDbObjectId a = add(u"A"), b = add(u"B");
  manager->SetEnvironmentAsCurrent(a);
  int codeB = -1;
  for (const Entry& e : entries())
    if (e.id == b) codeB = e.code;

  EXPECT_EQ(manager->SetEnvironmentFromCamera(camera(1, codeB)), 1);
  EXPECT_EQ(current_names(), std::vector<std::u16string>{u"B"});
  EXPECT_EQ(manager->ResetEnvironmentToSaved(), 1);
  EXPECT_EQ(current_names(), std::vector<std::u16string>{u"A"});

  const AcDbObjectId c = add(u"C");
  int codeC = -1;
  for (const Entry& e : entries())
    if (e.id == c) codeC = e.code;
  erase(c);
  for (AcDbObjectId cam : {camera(1, codeC), camera(0, codeB)}) {
    const int heardBefore = heard->changed;
    EXPECT_EQ(manager->SetEnvironmentFromCamera(cam), 1);
    EXPECT_EQ(current_names(), std::vector<std::u16string>{u"A"});
    manager->SetEnvironmentAsCurrent(b);  // changed meanwhile: nothing saved to go back to
    manager->ResetEnvironmentToSaved();
    EXPECT_EQ(current_names(), std::vector<std::u16string>{u"B"});
    manager->SetEnvironmentAsCurrent(a);
    EXPECT_EQ(heard->changed, heardBefore + 2);
  }
  EXPECT_EQ(manager->SetEnvironmentFromCamera(AcDbObjectId()), 0);
  EXPECT_EQ(manager->SetEnvironmentFromCamera(a), 0);  // not a camera
}

// The HDR sky dome follows the current environment: switched on, off and on it is inserted,
// deleted and inserted anew, its handle recorded in the environment; an equal record changes
// nothing.
TEST_F(EnvironmentStore, TheSkyDomeFollowsTheCurrentEnvironment) {
  const std::filesystem::path lights = ov4test::host(ov4test::root_path(u"Libraries\\Lights"));
  std::filesystem::create_directories(lights);
  std::filesystem::copy_file(std::string(OV3_INSTALL_TREE_DIR) + "/Libraries/Lights/lt_domesource.dwg",
                             lights / "lt_domesource.dwg", std::filesystem::copy_options::overwrite_existing);
  static int inserted = 0;
  inserted = 0;
  COV4Light::SetDomeInsertion([](COV4Light* light, double* point) -> AcDbObjectId {
    ++inserted;
    light->SetType(20);
    AcDbObjectId id;
    auto* ref = new AcDbBlockReference(AcGePoint3d(point[0], point[1], point[2]), light->GetLightBlockDefId(u"lt_domesource"));
    if (!AddEntityToDwg(ref, id)) return AcDbObjectId();
    ref->close();
    if (light->Tag(&id, 0) < 1) return AcDbObjectId();
    return id;
  });
  COV4EnvironmentExtensions on;
  on.m_bOn = 1;
  on.m_iLuminosityIndex = 1;
  on.m_strFilename = u"C:\\hdr\\sky.hdr";
  const AcDbObjectId lit = add(u"Lit", &on), plain = add(u"Plain");
  auto dome_of = [&](AcDbObjectId id) {
    for (const Entry& e : entries())
      if (e.id == id) return e.dome;
    return std::u16string(u"?");
  };
  auto alive = [](const std::u16string& handle) { return !GetObjectIdFromHandle(handle.c_str()).isNull(); };

  manager->SetEnvironmentAsCurrent(lit);
  EXPECT_EQ(inserted, 1);
  const std::u16string first = dome_of(lit);
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(alive(first));
  COV4EnvironmentExtensions kept;
  ASSERT_EQ(kept.ReadFromDocument(drawing), 1);
  EXPECT_EQ(std::u16string(kept.m_strDomeLightHandle.Wide()), first);

  manager->SetEnvironmentAsCurrent(plain);
  EXPECT_FALSE(alive(first));
  EXPECT_EQ(inserted, 1);
  EXPECT_TRUE(dome_of(plain).empty());

  manager->SetEnvironmentAsCurrent(lit);
  EXPECT_EQ(inserted, 2);
  const std::u16string second = dome_of(lit);
  EXPECT_TRUE(alive(second));
  EXPECT_NE(second, first);

  manager->UpdateDocumentFromCurrentEnvironment();  // the record equals the drawing's: no change
  EXPECT_EQ(inserted, 2);
  EXPECT_EQ(dome_of(lit), second);
  EXPECT_TRUE(alive(second));
}
