// The drawing's storage object through the application object, with a storage class of the test
// registered under the storage's name; the drawing's walkabout camera found, made and woken
// through it.
#include <acdocman.h>
#include <aced.h>
#include <gtest/gtest.h>

#include "ov4_fixture.h"

#include <browser2/AcadDictionaryMgr.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4Walkabout.h>
#include <ov4_OvCamera.h>

// Keeps the walkabout camera's id, as the drawing's storage object does.
class COV4DocumentStorage : public AcDbObject, public IOV4DocumentStorage {
 public:
  ACRX_DECLARE_MEMBERS(COV4DocumentStorage);
  void GetWalkaboutCameraId(AcDbObjectId& id) override { id = m_walkabout; }
  BOOL SetWalkaboutCameraId(AcDbObjectId id) override {
    if (!isWriteEnabled()) return FALSE;
    m_walkabout = id;
    return TRUE;
  }

 private:
  AcDbObjectId m_walkabout;
};
ACRX_DXF_DEFINE_MEMBERS(COV4DocumentStorage, AcDbObject, 29, 6, 0, OV4DOCUMENTSTORAGE, Orvista)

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
  ov4test::AppObject app{{}};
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
  EXPECT_FALSE(g_pOV4->CreateWalkaboutCamera());  // nothing can make one yet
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
