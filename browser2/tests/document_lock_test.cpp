// The plug-in's document lock and named-dictionary access over drawings open in the CAD stand-in,
// with the host's lock notifications as the witness of what was locked.
#include <aced.h>
#include <acdocman.h>
#include <browser2/AcadDictionaryMgr.h>
#include <browser2/AcadDocLock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// "doc-index name" for every lock change the host announces.
struct LockWitness : AcApDocManagerReactor {
  std::vector<AcApDocument*> docs;
  std::vector<std::u16string> changes;
  void documentLockModeChanged(AcApDocument* doc, int, int, int, const ACHAR* name) override {
    changes.push_back((doc == docs[0] ? u"A " : u"B ") + std::u16string(name ? name : u""));
  }
};

class DocumentLock : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    a = curDoc();
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    b = curDoc();
    ASSERT_EQ(acDocManagerPtr()->setCurDocument(a), Acad::eOk);
    witness.docs = {a, b};
    acDocManagerPtr()->addReactor(&witness);
  }
  void TearDown() override {
    acDocManagerPtr()->removeReactor(&witness);
    ovacad_refuse_document_locks(false);
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  }
  AcApDocument* a = nullptr;
  AcApDocument* b = nullptr;
  LockWitness witness;
};

using Changes = std::vector<std::u16string>;

}  // namespace

TEST_F(DocumentLock, NestedLocksLockOnceAndAnotherDrawingIsLockedOfItsOwn) {
  {
    CAcadDocLock outer;  // the current drawing, A
    EXPECT_TRUE(outer.IsLocked());
    EXPECT_EQ(a->lockMode(), int(AcApDocument::kWrite));
    EXPECT_EQ(a->m_lockCount, 1);
    {
      CAcadDocLock inner(a);
      EXPECT_TRUE(inner.IsLocked());
      EXPECT_FALSE(inner.Failed());
      CAcadDocLock other(b);  // B while A is listed: locked as usual
      EXPECT_TRUE(other.IsLocked());
      EXPECT_EQ(CAcadDocLock::LockedDocumentCount(), 2);
    }
    EXPECT_EQ(a->lockMode(), int(AcApDocument::kWrite));  // the inner lock gave back nothing
    EXPECT_EQ(a->m_lockCount, 1);
    EXPECT_TRUE(CAcadDocLock::IsDocumentListed(a));
    EXPECT_FALSE(CAcadDocLock::IsDocumentListed(b));
  }
  EXPECT_EQ(a->lockMode(), int(AcApDocument::kNotLocked));
  EXPECT_EQ(a->m_lockCount, 0);
  EXPECT_EQ(CAcadDocLock::LockedDocumentCount(), 0);
  EXPECT_EQ(witness.changes, (Changes{u"A ov4_internal_change", u"B ov4_internal_change", u"B #ov4_internal_change",
                                      u"A #ov4_internal_change"}));
}

TEST_F(DocumentLock, ARefusedLockIsFailedUnlistedAndGivesBackNothing) {
  ovacad_refuse_document_locks(true);
  {
    CAcadDocLock refused(b);
    EXPECT_TRUE(refused.Failed());
    EXPECT_FALSE(refused.IsLocked());
    EXPECT_EQ(CAcadDocLock::LockedDocumentCount(), 0);
  }
  EXPECT_TRUE(witness.changes.empty());
  ovacad_refuse_document_locks(false);
  // Nothing left behind: the next lock of B is taken.
  CAcadDocLock next(b);
  EXPECT_TRUE(next.IsLocked());
  EXPECT_EQ(witness.changes, Changes{u"B ov4_internal_change"});
}

namespace {
struct InCommand {
  AcApDocument* a;
  AcApDocument* b;
  BOOL currentLocked = FALSE, otherLocked = FALSE;
  int listedInside = -1;
  int lockModeOfB = 0;
} g_inCommand;
}  // namespace

// Inside a command the current drawing is the command's: nothing is taken on it, success is
// reported. Another drawing is not the command's, and is locked as usual.
TEST_F(DocumentLock, WhileACommandRunsOnlyTheCurrentDrawingIsLeftToIt) {
  g_inCommand = {a, b};
  ASSERT_EQ(acedRegCmds->addCommand(u"OVLOCKTEST", u"LOCKBOTH", u"LOCKBOTH", 0,
                                    [] {
                                      CAcadDocLock current;
                                      CAcadDocLock other(g_inCommand.b);
                                      g_inCommand.currentLocked = current.IsLocked();
                                      g_inCommand.otherLocked = other.IsLocked();
                                      g_inCommand.listedInside = CAcadDocLock::LockedDocumentCount();
                                      g_inCommand.lockModeOfB = g_inCommand.b->lockMode();
                                    }),
            Acad::eOk);
  witness.changes.clear();
  ASSERT_EQ(acedCommand(RTSTR, u"LOCKBOTH", 0), RTNORM);
  acedRegCmds->removeGroup(u"OVLOCKTEST");
  EXPECT_TRUE(g_inCommand.currentLocked);
  EXPECT_TRUE(g_inCommand.otherLocked);
  EXPECT_EQ(g_inCommand.listedInside, 1);  // B only
  EXPECT_EQ(g_inCommand.lockModeOfB, int(AcApDocument::kWrite));
  // The command's own lock of A, and the plug-in's lock of B and nothing else.
  Changes ours;
  for (const std::u16string& c : witness.changes)
    if (c.find(u"ov4_internal_change") != std::u16string::npos) ours.push_back(c);
  EXPECT_EQ(ours, (Changes{u"B ov4_internal_change", u"B #ov4_internal_change"}));
  EXPECT_EQ(b->lockMode(), int(AcApDocument::kNotLocked));
  EXPECT_EQ(CAcadDocLock::LockedDocumentCount(), 0);
}

namespace {

size_t named_entries(AcApDocument* doc, const WCHAR* name, bool* has) {
  AcDbDictionary* named = nullptr;
  EXPECT_EQ(doc->database()->getNamedObjectsDictionary(named, AcDb::kForRead), Acad::eOk);
  AcDbObjectId id;
  *has = named->getAt(name, id) == Acad::eOk;
  const size_t n = named->numEntries();
  named->close();
  return n;
}

// Adds an empty record under the key to the dictionary (made when missing).
void add_entry(AcApDocument* doc, const WCHAR* dictionary, const WCHAR* key) {
  CAcadDocLock lock(doc);
  AcDbDictionary* dict = CAcadDictionaryMgr(doc, dictionary).GetDictionary(AcDb::kForWrite, true);
  ASSERT_NE(dict, nullptr);
  AcDbObjectId id;
  auto* entry = new AcDbXrecord;
  ASSERT_EQ(dict->setAt(key, entry, id), Acad::eOk);
  entry->close();
  dict->close();
}

}  // namespace

TEST_F(DocumentLock, NamedDictionariesAreOpenedMadeAndGivenBackUnlocked) {
  bool has = true;
  const size_t before = named_entries(b, u"OV4CAMERAZONESTORAGEDICT", &has);
  ASSERT_FALSE(has);
  CAcadDictionaryMgr zones(b, u"OV4CAMERAZONESTORAGEDICT");
  EXPECT_EQ(zones.GetDictionary(AcDb::kForRead, false), nullptr);
  EXPECT_EQ(named_entries(b, u"OV4CAMERAZONESTORAGEDICT", &has), before);
  EXPECT_FALSE(has);
  EXPECT_TRUE(witness.changes.empty());  // reading takes no lock

  AcDbDictionary* made = zones.GetDictionary(AcDb::kForRead, true);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->isReadEnabled());
  EXPECT_FALSE(made->isWriteEnabled());  // in the mode asked for
  EXPECT_EQ(made->numEntries(), 0u);
  const AcDbObjectId madeId = made->objectId();
  made->close();
  EXPECT_EQ(named_entries(b, u"OV4CAMERAZONESTORAGEDICT", &has), before + 1);
  EXPECT_TRUE(has);
  // Making it locked B for the change, and gave the lock back before returning.
  EXPECT_EQ(witness.changes, (Changes{u"B ov4_internal_change", u"B #ov4_internal_change"}));
  EXPECT_EQ(b->lockMode(), int(AcApDocument::kNotLocked));

  AcDbDictionary* again = zones.GetDictionary(AcDb::kForWrite, true);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->objectId(), madeId);
  EXPECT_TRUE(again->isWriteEnabled());
  again->close();
  EXPECT_EQ(named_entries(b, u"OV4CAMERAZONESTORAGEDICT", &has), before + 1);  // found, not made twice
  EXPECT_EQ(CAcadDictionaryMgr(nullptr, u"").GetDictionary(AcDb::kForRead, true), nullptr);
}

namespace {
struct Walk {
  std::vector<AcDbObjectId> seen;
  AcApDocument* currentDuring = nullptr;
  size_t stopAt = 0;  // answer FALSE on this call (1-based), 0: never
};
BOOL record(void* context, AcDbObjectId entry) {
  auto* w = static_cast<Walk*>(context);
  w->seen.push_back(entry);
  w->currentDuring = curDoc();
  return w->seen.size() != w->stopAt;
}
}  // namespace

TEST_F(DocumentLock, WalkingANamedDictionary) {
  // Missing: made, and the callback never called.
  Walk empty;
  bool has = false;
  EXPECT_TRUE(CAcadDictionaryMgr(b, u"OV4PLANTZONESTORAGEDICT").EnumObjects(&empty, record));
  EXPECT_TRUE(empty.seen.empty());
  named_entries(b, u"OV4PLANTZONESTORAGEDICT", &has);
  EXPECT_TRUE(has);

  for (const WCHAR* key : {u"one", u"two", u"three"}) add_entry(b, u"OV4PLANTZONESTORAGEDICT", key);
  Walk all, stopped;
  stopped.stopAt = 2;
  CAcadDictionaryMgr plants(b, u"OV4PLANTZONESTORAGEDICT");
  EXPECT_TRUE(plants.EnumObjects(&all, record));
  EXPECT_EQ(all.seen.size(), 3u);
  EXPECT_EQ(all.currentDuring, b);  // B current during the walk
  EXPECT_EQ(curDoc(), a);           // and A again after it
  EXPECT_TRUE(plants.EnumObjects(&stopped, record));
  EXPECT_EQ(stopped.seen, (std::vector<AcDbObjectId>{all.seen[0], all.seen[1]}));
}
