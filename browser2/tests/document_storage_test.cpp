// The drawing's storage object: made and found through the application object, its fields, floors,
// cameras and post-effect states, its record in the drawing file, the HDR background; the drawing's
// walkabout camera found, made and woken through it.
#include <acdocman.h>
#include <aced.h>
#include <gtest/gtest.h>

#include "ov4_fixture.h"
#include "storage_helpers.h"

#include <browser2/AcadDictionaryMgr.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4Walkabout.h>
#include <ov4_OvCamera.h>

namespace {

class OtherRecord : public AcDbObject {
 public:
  ACRX_DECLARE_MEMBERS(OtherRecord);
};

}  // namespace
ACRX_DXF_DEFINE_MEMBERS(OtherRecord, AcDbObject, 29, 6, 0, OV4OTHERRECORD, Orvista)

namespace {

struct Storage : ::testing::Test {
  void SetUp() override {
    COV4DocumentStorage::rxInit();
    OtherRecord::rxInit();
    acrxBuildClassHierarchy();
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  }
  void TearDown() override {
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  }
  // The entry "Main" of the storage dictionary: its id, or null.
  AcDbObjectId main_entry() {
    AcDbDictionary* d = CAcadDictionaryMgr(nullptr, u"OV4DOCUMENTSTORAGEDICT").GetDictionary(AcDb::kForRead, false);
    AcDbObjectId id;
    if (d) {
      d->getAt(u"Main", id);
      d->close();
    }
    return id;
  }
  ov4test::AppObject app{{{276, u"%s is not a Radiance HDR file."}}};
};

}  // namespace

TEST_F(Storage, MadeOnceWhenAskedAndFoundAfterwards) {
  EXPECT_EQ(g_pOV4->GetDocumentStorageObject(curDoc(), FALSE), nullptr);
  COV4DocumentStorage* s = g_pOV4->GetDocumentStorageObject(curDoc(), TRUE);
  ASSERT_NE(s, nullptr);
  const AcDbObjectId id = s->objectId();
  EXPECT_TRUE(s->isKindOf(COV4DocumentStorage::desc()));
  s->close();
  EXPECT_EQ(main_entry(), id);
  s = g_pOV4->GetDocumentStorageObject(curDoc(), FALSE);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->objectId(), id);
  s->close();
  g_pOV4->SetInDocumentCreationPhase(true);
  EXPECT_EQ(g_pOV4->GetDocumentStorageObject(curDoc(), TRUE), nullptr);
}

// An entry of another class goes, erased; with create a storage object takes its place.
TEST_F(Storage, AnEntryOfAnotherClassIsReplaced) {
  auto plant_other = [&] {
    AcDbDictionary* d = CAcadDictionaryMgr(nullptr, u"OV4DOCUMENTSTORAGEDICT").GetDictionary(AcDb::kForWrite, true);
    AcDbObjectId id;
    auto* other = new OtherRecord;
    EXPECT_EQ(d->setAt(u"Main", other, id), Acad::eOk);
    other->close();
    d->close();
    return id;
  };
  AcDbObjectId wrong = plant_other();
  EXPECT_EQ(g_pOV4->GetDocumentStorageObject(curDoc(), FALSE), nullptr);
  EXPECT_TRUE(main_entry().isNull());
  AcDbObject* o = nullptr;
  EXPECT_NE(acdbOpenAcDbObject(o, wrong, AcDb::kForRead), Acad::eOk);  // erased
  wrong = plant_other();
  COV4DocumentStorage* s = g_pOV4->GetDocumentStorageObject(curDoc(), TRUE);
  ASSERT_NE(s, nullptr);
  EXPECT_NE(s->objectId(), wrong);
  s->close();
}

TEST_F(Storage, NothingIsMadeWithoutTheLock) {
  ovacad_refuse_document_locks(true);
  EXPECT_EQ(g_pOV4->GetDocumentStorageObject(curDoc(), TRUE), nullptr);
  ovacad_refuse_document_locks(false);
  EXPECT_TRUE(main_entry().isNull());
}

namespace {

struct Walkabout : Storage {
  void SetUp() override {
    Storage::SetUp();
    ov4_OvCamera::rxInit();
    acrxBuildClassHierarchy();
    made = 0;
    OV4SetWalkaboutCameraMaker(nullptr);
  }
  void TearDown() override {
    OV4SetWalkaboutCameraMaker(nullptr);
    ovacad_refuse_document_locks(false);
    Storage::TearDown();
  }
  // A camera in model space, dormant as a new walkabout camera is, flagged or not.
  static AcDbObjectId camera(bool flagged) {
    auto* c = new ov4_OvCamera(AcGePoint3d(0, -10, 2), AcGePoint3d(0, 0, 2), 40, AcGeVector3d(0, 0, 1), u"Walk", true);
    c->setIsCurrentWalkaboutCamera(flagged ? 1 : 0);
    AcDbBlockTable* bt = nullptr;
    curDoc()->database()->getBlockTable(bt, AcDb::kForRead);
    AcDbSymbolTableRecord* rec = nullptr;
    bt->getAt(u"*Model_Space", rec, AcDb::kForWrite);
    bt->close();
    AcDbBlockTableRecord* ms = AcDbBlockTableRecord::cast(rec);
    AcDbObjectId id;
    EXPECT_EQ(ms->appendAcDbEntity(id, c), Acad::eOk);
    c->close();
    ms->close();
    return id;
  }
  static void name_in_storage(AcDbObjectId id) {
    COV4DocumentStorage* s = g_pOV4->GetDocumentStorageObject(curDoc(), TRUE);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->upgradeOpen(), Acad::eOk);
    s->SetWalkaboutCameraId(id);
    s->close();
  }
  static AcDbObjectId named_in_storage() {
    AcDbObjectId id;
    if (COV4DocumentStorage* s = g_pOV4->GetDocumentStorageObject(curDoc(), FALSE)) {
      s->GetWalkaboutCameraId(id);
      s->close();
    }
    return id;
  }
  // Dormant and visible flags of the camera.
  static std::pair<int, int> state(AcDbObjectId id) {
    AcDbObject* o = nullptr;
    std::pair<int, int> out{-1, -1};
    if (acdbOpenAcDbObject(o, id, AcDb::kForRead) != Acad::eOk) return out;
    if (auto* c = ov4_OvCamera::cast(o)) {
      c->Dormant(out.first);
      c->Visible(out.second);
    }
    o->close();
    return out;
  }
  static BOOL make(AcApDocument*, AcDbObjectId& id) {
    ++made;
    id = camera(true);
    return TRUE;
  }
  static BOOL make_none(AcApDocument*, AcDbObjectId&) {
    ++made;
    return FALSE;
  }
  static inline int made = 0;
};

}  // namespace

// Only the camera the storage names, and only while it is flagged, is the drawing's walkabout
// camera; while there is one, nothing new is made and waking clears its dormant flag.
TEST_F(Walkabout, TheFlaggedCameraTheStorageNamesIsTheDrawingsAndWakes) {
  OV4SetWalkaboutCameraMaker(make);
  const AcDbObjectId stray = camera(true);
  EXPECT_FALSE(g_pOV4->IsWalkAboutCameraInDocument());
  const AcDbObjectId named = camera(false);
  name_in_storage(named);
  EXPECT_FALSE(g_pOV4->IsWalkAboutCameraInDocument());
  name_in_storage(stray);
  EXPECT_TRUE(g_pOV4->IsWalkAboutCameraInDocument());
  EXPECT_TRUE(g_pOV4->CreateWalkaboutCamera());
  EXPECT_EQ(made, 0);
  EXPECT_EQ(state(stray).first, 1);
  ovacad_refuse_document_locks(true);
  EXPECT_FALSE(g_pOV4->WakeUpWalkaboutCamera());
  EXPECT_EQ(state(stray).first, 1);
  ovacad_refuse_document_locks(false);
  EXPECT_TRUE(g_pOV4->WakeUpWalkaboutCamera());
  EXPECT_EQ(state(stray).first, 0);
  EXPECT_EQ(made, 0);
}

// A missing camera is made, named by the storage and shown as the user's setting says; when none
// can be made the answer is FALSE and nothing is named.
TEST_F(Walkabout, AMissingCameraIsMadeAndStoredOrTheAnswerIsFalse) {
  EXPECT_FALSE(g_pOV4->CreateWalkaboutCamera());  // without a maker none can be made
  EXPECT_FALSE(g_pOV4->WakeUpWalkaboutCamera());
  OV4SetWalkaboutCameraMaker(make_none);
  EXPECT_FALSE(g_pOV4->CreateWalkaboutCamera());
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(named_in_storage().isNull());

  OV4SetWalkaboutCameraMaker(make);
  for (DWORD visible : {0u, 1u}) {
    SCOPED_TRACE(visible);
    name_in_storage(AcDbObjectId());
    SetUserDWORDValue(u"WalkaboutCameraVisibleInNewDoc", visible);
    EXPECT_TRUE(g_pOV4->CreateWalkaboutCamera());
    const AcDbObjectId id = named_in_storage();
    ASSERT_FALSE(id.isNull());
    EXPECT_EQ(state(id).second, int(visible));
    EXPECT_TRUE(g_pOV4->IsWalkAboutCameraInDocument());
  }
  // Without the value the camera is shown, and the value is created.
  name_in_storage(AcDbObjectId());
  CNKTRegistry().DeleteValue(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"WalkaboutCameraVisibleInNewDoc");
  EXPECT_TRUE(g_pOV4->CreateWalkaboutCamera());
  EXPECT_EQ(state(named_in_storage()).second, 1);
  EXPECT_EQ(GetUserDWORDValue(u"WalkaboutCameraVisibleInNewDoc", 7), 1u);
  // A refused lock keeps the made camera out of the storage.
  name_in_storage(AcDbObjectId());
  ovacad_refuse_document_locks(true);
  EXPECT_FALSE(g_pOV4->CreateWalkaboutCamera());
  ovacad_refuse_document_locks(false);
  EXPECT_TRUE(named_in_storage().isNull());
}

// ---- The storage's own fields and record ----------------------------------------------------------

namespace {

using storagetest::filed_fields;
using storagetest::state;
using storagetest::uuid;

// The call raises the platform's invalid-argument exception (released here).
template <class Call>
bool raises_invalid_argument(Call call) {
  try {
    call();
  } catch (CInvalidArgException* e) {
    e->Delete();
    return true;
  }
  return false;
}

// A storage object outside any drawing, open for write as a new object is.
struct Fields : Storage {
  void TearDown() override {
    delete s;
    OV4SetCameraManagerSource(nullptr);
    Storage::TearDown();
  }
  AcDbDatabase* db() { return curDoc()->database(); }
  std::string record_of(const COV4DocumentStorage& o) {
    AcDbDwgFiler* f = acdbNewMemoryDwgFiler(db());
    EXPECT_EQ(o.dwgOutFields(f), Acad::eOk);
    std::string bytes = acdbMemoryDwgFilerBytes(f);
    delete f;
    return bytes;
  }
  Acad::ErrorStatus read(COV4DocumentStorage& o, const std::string& bytes) {
    AcDbDwgFiler* f = acdbNewMemoryDwgFiler(db(), bytes, AcDb::kFileFiler);
    const Acad::ErrorStatus es = o.dwgInFields(f);
    delete f;
    return es;
  }
  // A record made by hand: the base object's data, then the items write() puts.
  template <class Write>
  std::string hand_made(Write write) {
    AcDbDwgFiler* f = acdbNewMemoryDwgFiler(db());
    COV4DocumentStorage base;
    base.AcDbObject::dwgOutFields(f);
    write(f);
    std::string bytes = acdbMemoryDwgFilerBytes(f);
    delete f;
    return bytes;
  }
  // The items of versions 1 to 6 as a writer of that time put them.
  static void items_to_6(AcDbDwgFiler* f, int16_t version) {
    f->writeInt16(version);
    f->writeInt16(150);  // DPI
    for (int i = 0; i < 4; ++i) f->writeBoolean(1);
    for (int i = 0; i < 7; ++i) f->writeDouble(1.5 + i);
    for (int i = 0; i < 3; ++i) f->writeInt16(int16_t(i));
    f->writeBoolean(0);
    f->writeInt16(9);
    f->writeAcDbHandle(AcDbHandle());
    f->writeAcDbHandle(AcDbHandle());
    f->writeInt16(4);
    if (version < 2) return;
    f->writeInt16(2);  // upper floors
    f->writeInt16(0);  // lower floors
    f->writeInt16(2);
    f->writeDouble(4.0);
    f->writeDouble(0.5);
    f->writeDouble(4.5);
    f->writeDouble(0.001);
    for (double w : {0.0, 0.0, 1.0, 1.0}) f->writeDouble(w);
    f->writeString(u"*");
    f->writeBoolean(0);
    f->writeInt16(1);
    f->writeDouble(0.6);
    f->writeDouble(0.6);
  }
  // One plug-in state item group with the size the record announces.
  static void state_items(AcDbDwgFiler* f, uint8_t seed, int32_t announced, const std::string& data) {
    const UUID id = uuid(seed);
    f->writeBytes(&id, sizeof id);
    f->writeBoolean(1);
    f->writeInt32(announced);
    f->writeBytes(data.data(), uint32_t(data.size()));
  }
  COV4DocumentStorage* s = new COV4DocumentStorage;
};

}  // namespace

TEST_F(Fields, ANewStorageHoldsTheDefaultsAndItsClassTheRegisteredData) {
  EXPECT_EQ(s->GetUpperFloors(), 3);
  EXPECT_EQ(s->GetLowerFloors(), 1);
  EXPECT_EQ(s->GetFloorLevel(1), 0.0);
  EXPECT_EQ(s->GetFloorLevel(2), 3.0);
  EXPECT_EQ(s->GetFloorLevel(3), 6.0);
  EXPECT_EQ(s->GetFloorLevel(-1), -3.0);
  EXPECT_EQ(s->GetCurrentFloor(), 1);
  EXPECT_EQ(s->GetCurrentFloorLevel(), 0.0);
  EXPECT_EQ(s->GetDPI(), 72);
  EXPECT_EQ(std::u16string(s->GetLayerFilter()), u"*");
  EXPECT_EQ(s->GetHDRBackgroundBlurSamples(), 8);
  EXPECT_EQ(s->GetHDRBackgroundBlurAmount(), 0.0);
  EXPECT_EQ(s->GetHDRBackgroundProjection(), 6);
  EXPECT_EQ(s->GetViewportResolutionHeight(), 480);
  EXPECT_EQ(s->GetPlugStateCount(), 0);
  EXPECT_TRUE(s->GetAutoAntiAliasSensitivity());
  EXPECT_FLOAT_EQ(s->GetBackground(), 1.0f);

  AcRxClass* c = COV4DocumentStorage::desc();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(std::u16string(c->dxfName()), u"OV4DOCUMENTSTORE");
  EXPECT_EQ(c->dwgVersion(), 29);
  EXPECT_EQ(c->maintenanceVersion(), 6);
  EXPECT_EQ(c->proxyFlags(), 1);
  EXPECT_EQ(std::u16string(c->appName()),
            u"_T(\"OV4_DocumentStorage|Product Desc: Orvista 4 document storage|Company: Halvek|WEB Address: www.halvek.com\")");
}

// Floors count 1, 2 ... and -1, -2 ...: floor 0 and indexes past the arrays raise; a current floor
// that names no level (a drawing from elsewhere) stands at 0.
TEST_F(Fields, FloorNumbering) {
  EXPECT_TRUE(raises_invalid_argument([&] { s->GetFloorLevel(0); }));
  EXPECT_TRUE(raises_invalid_argument([&] { s->GetFloorLevel(4); }));
  EXPECT_TRUE(raises_invalid_argument([&] { s->GetLowerFloorLevel(1); }));
  EXPECT_TRUE(raises_invalid_argument([&] { s->GetUpperFloorLevel(-1); }));
  s->SetCurrentFloor(-1);
  EXPECT_EQ(s->GetCurrentFloorLevel(), -3.0);
  for (int16_t floor : {0, 4, -2}) {
    s->SetCurrentFloor(floor);
    EXPECT_EQ(s->GetCurrentFloorLevel(), 0.0) << floor;
  }
}

TEST_F(Fields, PlugInStates) {
  EXPECT_EQ(s->GetPlugInState(-1)->BufferSize(), 0u);
  EXPECT_EQ(s->GetPlugInState(-1)->Data(), nullptr);
  EXPECT_EQ(s->GetIndexForPlugIn(s->GetPlugInState(-1)->Uuid()), -1);
  EXPECT_TRUE(raises_invalid_argument([&] { s->GetPlugInState(0); }));
  EXPECT_FALSE(s->AddOrChangePlugInRecord(nullptr));
  // Duplicates come from drawings: a record with the ids A, B, A, C, B keeps A, B, C.
  const std::string dup = hand_made([](AcDbDwgFiler* f) {
    items_to_6(f, 7);
    f->writeInt16(5);
    for (uint8_t id : {0xA, 0xB, 0xA, 0xC, 0xB}) state_items(f, id, 1, std::string(1, char(id)));
  });
  ASSERT_EQ(read(*s, dup), Acad::eOk);
  ASSERT_EQ(s->GetPlugStateCount(), 5);
  EXPECT_EQ(s->GetIndexForPlugIn(uuid(0xC)), 3);
  s->RemoveDuplicatePlugInStates();
  ASSERT_EQ(s->GetPlugStateCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s->GetPlugInState(i)->Uuid().Data1, uuid(uint8_t(0xA + i)).Data1);
  // A state of an id present replaces it and keeps the count; copies own their data.
  const CPlugInState b = state(0xB, FALSE, "changed");
  EXPECT_TRUE(s->AddOrChangePlugInRecord(&b));
  EXPECT_EQ(s->GetPlugStateCount(), 3);
  EXPECT_TRUE(*s->GetPlugInState(1) == b);
  EXPECT_NE(s->GetPlugInState(1)->Data(), b.Data());
  CPlugInState c = b;
  c.SetData(nullptr, 5);
  EXPECT_EQ(c.BufferSize(), 0u);
  EXPECT_FALSE(c == b);
}

// Getters need the object open for read, setters open for write; the flags that skip the check
// may be set on an object open for read.
TEST_F(Fields, AccessIsChecked) {
  COV4DocumentStorage* opened = g_pOV4->GetDocumentStorageObject(curDoc(), TRUE);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->GetDPI(), 72);
  EXPECT_ANY_THROW(opened->SetDPI(96));
  opened->SetForceReload(TRUE);
  opened->SetIgnoreChanges(TRUE);
  EXPECT_TRUE(opened->ForceReload());
  ASSERT_EQ(opened->upgradeOpen(), Acad::eOk);
  opened->SetDPI(96);
  opened->close();
  EXPECT_ANY_THROW(opened->GetDPI());
}

// The record gives back every filed field; the memory-only fields stay at their defaults; reading
// the same record twice gives the same states as once.
TEST_F(Fields, TheRecordGivesBackEveryFiledField) {
  const AcDbObjectId ms = db()->currentSpaceId(), nod = db()->namedObjectsDictionaryId();
  storagetest::fill(*s, ms, nod);
  s->SetViewportResolutionHeight(600);
  s->SetIgnoreChanges(TRUE);
  s->SetLoadedForRadiosity(TRUE);
  const std::string bytes = record_of(*s);
  COV4DocumentStorage back;
  ASSERT_EQ(read(back, bytes), Acad::eOk);
  EXPECT_EQ(filed_fields(back), filed_fields(*s));
  EXPECT_TRUE(storagetest::memory_fields_at_defaults(back));
  EXPECT_EQ(back.GetCurrentCameraId(), nod);
  EXPECT_EQ(back.GetWalkaboutCameraId(), ms);
  EXPECT_EQ(g_pOV4->LastDocumentStorageVersion(), 16u);
  ASSERT_EQ(read(back, bytes), Acad::eOk);
  EXPECT_EQ(back.GetPlugStateCount(), 2);
  EXPECT_EQ(filed_fields(back), filed_fields(*s));
}

// Version 7 brings the states, not daylight mode and later fields; version 1 leaves the floors and
// all later fields; version 17 is refused before anything is taken.
TEST_F(Fields, OlderRecordsTakeOnlyTheirItemsAndNewerOnesAreRefused) {
  s->SetDaylightMode(5);
  s->SetHDRBackgroundBlurSamples(3);
  const CPlugInState old = state(0x77, TRUE, "old");
  s->AddOrChangePlugInRecord(&old);
  const std::string v7 = hand_made([](AcDbDwgFiler* f) {
    items_to_6(f, 7);
    f->writeInt16(2);
    state_items(f, 0x11, 3, "one");
    state_items(f, 0x22, 0, "");
  });
  ASSERT_EQ(read(*s, v7), Acad::eOk);
  EXPECT_EQ(g_pOV4->LastDocumentStorageVersion(), 7u);
  ASSERT_EQ(s->GetPlugStateCount(), 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s->GetPlugInState(0)->Data()), 3), "one");
  EXPECT_EQ(s->GetPlugInState(1)->BufferSize(), 0u);
  EXPECT_EQ(s->DaylightMode(), 5);
  EXPECT_EQ(s->GetHDRBackgroundBlurSamples(), 3);
  EXPECT_EQ(s->GetDPI(), 150);
  EXPECT_EQ(s->GetUpperFloors(), 2);
  EXPECT_EQ(s->GetLowerFloors(), 0);
  EXPECT_EQ(s->GetFloorLevel(2), 4.5);

  const std::string before = filed_fields(*s);
  const std::string v1 = hand_made([](AcDbDwgFiler* f) { items_to_6(f, 1); });
  s->SetDPI(1);
  ASSERT_EQ(read(*s, v1), Acad::eOk);
  EXPECT_EQ(filed_fields(*s), before);  // the same values again, floors and states untouched

  const std::string v17 = hand_made([](AcDbDwgFiler* f) { items_to_6(f, 17); });
  g_pOV4->SetLastDocumentStorageVersion(0);
  s->SetDPI(1);
  EXPECT_EQ(read(*s, v17), Acad::ErrorStatus(301));
  EXPECT_EQ(s->GetDPI(), 1);
  EXPECT_EQ(g_pOV4->LastDocumentStorageVersion(), 0u);
}

// A state size past its bytes, a negative one or one past the cap refuses the record, and so does
// a record cut short: the object keeps every value it had.
TEST_F(Fields, ADamagedRecordLeavesTheObjectAsItWas) {
  storagetest::fill(*s, AcDbObjectId(), AcDbObjectId());
  const std::string before = filed_fields(*s);
  const std::string good = record_of(*s);
  std::vector<std::string> bad;
  for (int32_t announced : {4, -1, COV4DocumentStorage::kMaxPlugInStateSize + 1})
    bad.push_back(hand_made([&](AcDbDwgFiler* f) {
      items_to_6(f, 7);
      f->writeInt16(1);
      state_items(f, 0x11, announced, "one");
    }));
  bad.push_back(good.substr(0, good.size() - 3));  // cut inside the last item
  for (const std::string& record : bad) {
    EXPECT_NE(read(*s, record), Acad::eOk);
    EXPECT_EQ(filed_fields(*s), before);
  }
}

namespace {

// The camera manager of a drawing as the storage asks it.
struct Cameras : IOV4CameraEnumeration {
  std::vector<std::pair<std::u16string, AcDbObjectId>> list;
  size_t at = 0;
  void ResetObjectCounter() override { at = 0; }
  bool GetNextObject(std::u16string& name, AcDbObjectId& id) override {
    if (at >= list.size()) return false;
    name = list[at].first;
    id = list[at++].second;
    return true;
  }
  static inline Cameras* current = nullptr;
  static IOV4CameraEnumeration* of(AcApDocument*) { return current; }
};

}  // namespace

// Cameras are named by handle and found in the drawing that is current, not the storage's own;
// SetCurrentCamera takes the first camera of that name in any case from the camera manager.
TEST_F(Fields, CamerasAreHandlesFoundInTheCurrentDrawing) {
  const AcDbObjectId ms = db()->currentSpaceId(), nod = db()->namedObjectsDictionaryId();
  s->SetCurrentCameraId(ms);
  EXPECT_EQ(s->GetCurrentCameraId(), ms);
  EXPECT_FALSE(s->SetCurrentCamera(u"Front"));  // no camera manager
  Cameras cams;
  cams.list = {{u"Back", nod}, {u"FRONT", nod}, {u"front", ms}};
  Cameras::current = &cams;
  OV4SetCameraManagerSource(&Cameras::of);
  EXPECT_FALSE(s->SetCurrentCamera(u"Side"));
  EXPECT_EQ(s->GetCurrentCameraId(), ms);
  EXPECT_TRUE(s->SetCurrentCamera(u"Front"));
  EXPECT_EQ(s->GetCurrentCameraId(), nod);
  // In another drawing the same handle names that drawing's object, or nothing.
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  const AcDbObjectId there = s->GetCurrentCameraId();
  EXPECT_TRUE(there.isNull() || there.database() == curDoc()->database());
  s->SetWalkaboutCameraId(AcDbObjectId());
  EXPECT_TRUE(s->GetWalkaboutCameraId().isNull());
}
