// The drawing's storage object through the application object, with a storage class of the test
// registered under the storage's name.
#include <acdocman.h>
#include <aced.h>
#include <gtest/gtest.h>

#include "ov4_fixture.h"

#include <browser2/AcadDictionaryMgr.h>

class COV4DocumentStorage : public AcDbObject {
 public:
  ACRX_DECLARE_MEMBERS(COV4DocumentStorage);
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
