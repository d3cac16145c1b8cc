// Our drawing file: custom classes file their data after the base data; unknown classes come back
// as proxies written byte-equal; damage of any kind fails the open and leaves nothing.
#include "acad_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "db_internal.h"

using ovacad::hex_handle;
using ovacad::u16;

using namespace acadtest;

namespace {

// A custom object as a module defines one: a count, a name, a point and a pointer to an entity.
class OvTestRecord : public AcDbObject {
 public:
  ACRX_DECLARE_MEMBERS(OvTestRecord);
  static bool readShort;  // reads its count as a 16-bit item (a class that changed its format)
  static bool refuse;     // asks to be kept as a proxy
  int32_t count = 0;
  std::u16string name;
  AcGePoint3d where;
  AcDbObjectId target;
  // The order written here is the format: base data, count, name, point, pointer. dwgInFields must
  // read the same items with the same types in the same order. A new field has to go into both
  // methods at the same place.
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override {
    Acad::ErrorStatus es = AcDbObject::dwgOutFields(f);
    if (es != Acad::eOk) return es;
    f->writeItem(count);
    f->writeItem(name.c_str());
    f->writeItem(where);
    // The wrapper type selects how the reference is filed, as a hard pointer, so dwgInFields has
    // to read it through an AcDbHardPointerId as well and not through a plain id.
    f->writeItem(AcDbHardPointerId(target));
    return f->filerStatus();
  }
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override {
    Acad::ErrorStatus es = AcDbObject::dwgInFields(f);
    if (es != Acad::eOk) return es;
    // The answer comes after the base data has been read but before any of the class's own items
    // are, so the reader has to keep those items itself for the proxy.
    if (refuse) return Acad::eMakeMeProxy;
    // The count was filed as a 32-bit item, so asking for an int16_t is a type mismatch. The reads
    // below still run after it, and the error reaches the caller through filerStatus at the end.
    if (readShort) {
      int16_t c = 0;
      f->readItem(&c);
      count = c;
    } else {
      f->readItem(&count);
    }
    // The filer hands over a string that the caller must free. It is copied into name first, and a
    // null pointer becomes an empty name because a u16string cannot be built from null.
    ACHAR* s = nullptr;
    f->readItem(&s);
    name = s ? s : u"";
    free(s);
    f->readItem(&where);
    AcDbHardPointerId id;
    f->readItem(&id);
    target = id;
    return f->filerStatus();
  }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override {
    AcDbObject::dxfOutFields(f);
    f->writeItem(AcDb::kDxfSubclass, u"OvTestRecord");
    f->writeItem(90, count);
    f->writeItem(1, name.c_str());
    f->writeItem(10, where);
    f->writeItem(340, target);
    return f->filerStatus();
  }
};
bool OvTestRecord::readShort = false;
bool OvTestRecord::refuse = false;

// A custom entity: the entity's own data (layer, colour) is filed first, then a radius.
class OvTestLamp : public AcDbEntity {
 public:
  ACRX_DECLARE_MEMBERS(OvTestLamp);
  double radius = 0;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override {
    Acad::ErrorStatus es = AcDbEntity::dwgOutFields(f);
    if (es != Acad::eOk) return es;
    f->writeItem(radius);
    return f->filerStatus();
  }
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(f);
    if (es != Acad::eOk) return es;
    f->readItem(&radius);
    return f->filerStatus();
  }
};
// The 0 after the two version numbers is the proxy flags, the same place that takes flags in the
// newAcRxClass call further down. With 0, a proxy of the class grants no edits.
ACRX_DXF_DEFINE_MEMBERS(OvTestLamp, AcDbEntity, 29, 6, 0, OVTESTLAMP, OrvistaTests)
ACRX_DXF_DEFINE_MEMBERS(OvTestRecord, AcDbObject, 29, 6, 0, OVTESTRECORD, OrvistaTests)

class DrawingFile : public ::testing::Test {
 protected:
  // Builds the input every DrawingFile test shares: room.dxf is made by ezdxf and read into db,
  // one custom record and one custom entity are added, and the result is saved as room.dwg in
  // file. The tests reopen file and compare it with db, which stays alive for its handles and its
  // summary.
  void SetUp() override {
    // The switches are static and some tests leave them set, so each test has to start by clearing
    // them.
    OvTestRecord::readShort = false;
    OvTestRecord::refuse = false;
    // Tests delete these classes from the registry, and one that stops at a failed assertion never
    // registers them again. Registration is therefore done only where the class is missing.
    if (!OvTestRecord::desc() || !acrxFindClass(u"OvTestRecord")) OvTestRecord::rxInit();
    if (!acrxFindClass(u"OvTestLamp")) OvTestLamp::rxInit();
    room = temp_path("room.dxf");
    int status = 0;
    // The comma expression runs the script first and then yields the status it stored, so the
    // assertion compares the exit status and not the script's output.
    ASSERT_EQ((ezdxf_script("make_room.py", room, &status), status), 0);
    // False asks for a database without the default contents, so everything in it comes from the
    // file read below.
    db = new AcDbDatabase(false);
    acdbHostApplicationServices()->setWorkingDatabase(db);
    ASSERT_EQ(db->readDwgFile(wpath(room).c_str()), Acad::eOk);
    // The custom record joins the named-objects dictionary and points at the insert.
    auto* rec = new OvTestRecord;
    // 70000 does not fit in 16 bits; cut to 16 bits it would come back as 4464. The accented
    // letter in the name likewise shows up any loss in the text encoding.
    rec->count = 70000;
    rec->name = u"Caf\u00e9";
    rec->where = AcGePoint3d(1.5, -2, 3);
    ads_name e;
    acdbHandEnt(u"42", e);
    acdbGetObjectId(rec->target, e);
    AcDbDictionary* nod = nullptr;
    ASSERT_EQ(db->getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(nod->setAt(u"OV_TEST", rec, recId), Acad::eOk);
    rec->close();
    nod->close();
    // And a custom entity in model space, on a layer of its own.
    auto* lamp = new OvTestLamp;
    lamp->radius = 0.25;
    lamp->setColorIndex(5);
    AcDbBlockTable* bt = nullptr;
    db->getBlockTable(bt, AcDb::kForRead);
    AcDbSymbolTableRecord* ms = nullptr;
    bt->getAt(AcDbBlockTableRecord::kModelSpace, ms, AcDb::kForWrite);
    ASSERT_EQ(lamp->setLayer(u"LA_LIGHTS"), Acad::eOk);
    ASSERT_EQ(AcDbBlockTableRecord::cast(ms)->appendAcDbEntity(lampId, lamp), Acad::eOk);
    lamp->close();
    ms->close();
    bt->close();
    file = temp_path("room.dwg");
    ASSERT_EQ(db->saveAs(wpath(file).c_str()), Acad::eOk);
  }
  // The database owns the record and the lamp once they have been added to it, so deleting it
  // releases them too.
  void TearDown() override { delete db; }
  std::string room, file;
  AcDbDatabase* db = nullptr;
  AcDbObjectId recId, lampId;
};

TEST_F(DrawingFile, ReopensWithHandlesOwnersDataAndCustomObjectAndSavesTheSameBytes) {
  const std::string before = summary(db);
  AcDbDatabase back(false);
  acdbHostApplicationServices()->setWorkingDatabase(&back);
  ASSERT_EQ(back.readDwgFile(wpath(file).c_str()), Acad::eOk) << s8(back.lastErrorMessage());
  EXPECT_EQ(summary(&back), before);
  AcDbDictionary* nod = nullptr;
  ASSERT_EQ(back.getNamedObjectsDictionary(nod, AcDb::kForRead), Acad::eOk);
  AcDbObjectId id;
  ASSERT_EQ(nod->getAt(u"OV_TEST", id), Acad::eOk);
  nod->close();
  EXPECT_EQ(uint64_t(id.handle()), uint64_t(recId.handle()));
  OvTestRecord* rec = nullptr;
  ASSERT_EQ(acdbOpenObject(rec, id, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(rec->count, 70000);
  EXPECT_EQ(rec->name, u"Caf\u00e9");
  EXPECT_TRUE(rec->where.isEqualTo(AcGePoint3d(1.5, -2, 3)));
  EXPECT_EQ(uint64_t(rec->target.handle()), 0x42u);
  EXPECT_EQ(rec->ownerId(), back.namedObjectsDictionaryId());
  rec->close();
  // Equal bytes require that saving depends on nothing but the drawing: object order, handles and
  // class records must all come out the same from a database that was itself read from the file.
  const std::string again = temp_path("again.dwg");
  ASSERT_EQ(back.saveAs(wpath(again).c_str()), Acad::eOk);
  EXPECT_EQ(read_file(again), read_file(file));
  // And ezdxf reads the DXF of the reopened drawing, the custom record included.
  const std::string dxf = temp_path("again.dxf");
  ASSERT_EQ(back.dxfOut(wpath(dxf).c_str()), Acad::eOk);
  // The custom entity reaches ezdxf as a class it keeps; everything else reads as ezdxf made it.
  std::string ours = ezdxf_script("summary.py", dxf);
  // room.dxf was made before the lamp was added, so the lamp's line is the one expected
  // difference. It is cut out by its exact text, handle included, and the rest must then match
  // completely.
  const std::string lampLine = s8(u16(hex_handle(lampId.handle())).c_str()) + " OVTESTLAMP kept\n";
  const size_t at = ours.find(lampLine);
  ASSERT_NE(at, std::string::npos) << ours;
  ours.erase(at, lampLine.size());
  EXPECT_EQ(ours, ezdxf_script("summary.py", room));
  EXPECT_NE(read_file(dxf).find("OVTESTRECORD\n  5\n"), std::string::npos);
}

TEST_F(DrawingFile, WithoutItsClassTheObjectIsAProxyWrittenBackUnchanged) {
  deleteAcRxClass(OvTestRecord::desc());
  AcDbDatabase back(false);
  ASSERT_EQ(back.readDwgFile(wpath(file).c_str()), Acad::eOk) << s8(back.lastErrorMessage());
  AcDbDictionary* nod = nullptr;
  back.getNamedObjectsDictionary(nod, AcDb::kForRead);
  AcDbObjectId id;
  ASSERT_EQ(nod->getAt(u"OV_TEST", id), Acad::eOk);
  nod->close();
  AcDbProxyObject* proxy = nullptr;
  ASSERT_EQ(acdbOpenObject(proxy, id, AcDb::kForRead), Acad::eOk);
  // The class is no longer registered, so these three names can only come from the class record
  // stored in the drawing file.
  EXPECT_EQ(std::u16string(proxy->originalClassName()), u"OvTestRecord");
  EXPECT_EQ(std::u16string(proxy->originalDxfName()), u"OVTESTRECORD");
  EXPECT_EQ(std::u16string(proxy->applicationDescription()), u"OrvistaTests");
  proxy->close();
  // Its list shows it as a proxy; the file keeps its class's name (below).
  ads_name pn;
  ASSERT_EQ(acdbGetAdsName(pn, id), Acad::eOk);
  resbuf* pl = acdbEntGet(pn);
  ASSERT_NE(pl, nullptr);
  EXPECT_EQ(s8(find_rb(pl, 0)->resval.rstring), "ACAD_PROXY_OBJECT");
  acutRelRb(pl);
  const std::string again = temp_path("proxy.dwg");
  ASSERT_EQ(back.saveAs(wpath(again).c_str()), Acad::eOk);
  EXPECT_EQ(read_file(again), read_file(file));
  // With the class back, the proxy's data reads as the object again.
  OvTestRecord::rxInit();
  AcDbDatabase restored(false);
  ASSERT_EQ(restored.readDwgFile(wpath(again).c_str()), Acad::eOk);
  OvTestRecord* rec = nullptr;
  AcDbObjectId rid;
  // Object ids belong to one database, so the record is looked up again by its handle, which is
  // the same in both.
  restored.getAcDbObjectId(rid, false, id.handle());
  ASSERT_EQ(acdbOpenObject(rec, rid, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(rec->count, 70000);
  rec->close();
}

TEST_F(DrawingFile, ReadingAnotherItemTypeThanWasFiledFails) {
  OvTestRecord::readShort = true;
  // True gives the target default contents, so the object count shows both that nothing from the
  // failed file stayed and that what was there before is still counted.
  AcDbDatabase back(true);
  const size_t before = back.numberOfObjects();
  EXPECT_EQ(back.readDwgFile(wpath(file).c_str()), Acad::eDwgObjectImproperlyRead);
  EXPECT_NE(s8(back.lastErrorMessage()).find("offset "), std::string::npos) << s8(back.lastErrorMessage());
  EXPECT_EQ(back.numberOfObjects(), before);
}

TEST_F(DrawingFile, EveryTruncationAndSeededByteChangeFails) {
  const std::string good = read_file(file);
  const std::string path = temp_path("damaged.dwg");
  AcDbDatabase target(true);
  const size_t before = target.numberOfObjects();
  // n is the length kept, from an empty file to one byte short. Lengths within 64 bytes of either
  // end are all tried, and the middle goes in steps of 7. With 1000 bytes, n runs 0 to 64 singly,
  // then 71, 78 and so on to 939, then singly to 999.
  for (size_t n = 0; n < good.size(); n += (n < 64 || good.size() - n < 64) ? 1 : 7) {
    write_file(path, good.substr(0, n));
    ASSERT_NE(target.readDwgFile(wpath(path).c_str()), Acad::eOk) << n;
    ASSERT_NE(s8(target.lastErrorMessage()).find("offset "), std::string::npos) << n;
  }
  // The fixed seed gives the same sequence of numbers on each run, so a failure can be repeated
  // for the same file.
  std::mt19937 rng(27);
  for (int i = 0; i < 300; ++i) {
    std::string bad = good;
    const size_t at = rng() % bad.size();
    // The mask lies between 1 and 255 and is never 0, so the byte really changes. A mask of 0
    // would leave a good file that opens.
    bad[at] = char(bad[at] ^ (1 + rng() % 255));
    write_file(path, bad);
    ASSERT_NE(target.readDwgFile(wpath(path).c_str()), Acad::eOk) << at;
  }
  EXPECT_EQ(target.numberOfObjects(), before);
}

// Damage the checksum cannot see (the checksum made again): the structure is checked as well.
TEST_F(DrawingFile, DamageBehindAValidChecksumFailsWithItsOffset) {
  const std::string good = read_file(file);
  // The file's last four bytes hold the CRC-32 of everything before them. The string is taken by
  // value, so the checksum is renewed in a copy.
  auto resum = [](std::string b) {
    const uint32_t crc = ovacad::crc32(b.data(), b.size() - 4);
    std::memcpy(&b[b.size() - 4], &crc, 4);
    return b;
  };
  const std::string path = temp_path("damaged.dwg");
  AcDbDatabase target(false);
  // A dangling owner: the custom record's owner handle (the named-objects dictionary, A) becomes
  // one that no object has. Object records carry handle, class and owner as 64-bit handle items.
  {
    std::string bad = good;
    const uint64_t nod = uint64_t(db->namedObjectsDictionaryId().handle());
    const uint64_t rec = uint64_t(recId.handle());
    std::string pattern(1, char(7));
    pattern.append(reinterpret_cast<const char*>(&rec), 8);
    // The record: handle item (9 bytes), class item (5 bytes), then the owner item.
    size_t at = 0;
    uint64_t owner = 0;
    for (at = bad.find(pattern); at != std::string::npos; at = bad.find(pattern, at + 1)) {
      // The record's handle may also occur elsewhere, so a match counts only when a class item
      // (type 2) follows at byte 9 and another handle item (type 7) at byte 14. The owner's value
      // then starts at byte 15 and must equal the dictionary's handle.
      if (at + 24 > bad.size() || bad[at + 9] != 2 || bad[at + 14] != 7) continue;
      std::memcpy(&owner, bad.data() + at + 15, 8);
      if (owner == nod) break;
    }
    ASSERT_NE(at, std::string::npos);
    const uint64_t missing = 0xFFFFF;
    // Only the eight value bytes after the owner's type byte are replaced. The item types and
    // lengths stay valid, so the failure has to come from resolving the owner.
    std::memcpy(&bad[at + 9 + 5 + 1], &missing, 8);
    write_file(path, resum(bad));
    EXPECT_EQ(target.readDwgFile(wpath(path).c_str()), Acad::eBadDwgFile);
    EXPECT_NE(s8(target.lastErrorMessage()).find("does not exist"), std::string::npos) << s8(target.lastErrorMessage());
  }
  // A wrong item type: the first item after the header (the variable count, Int32) made Int16.
  {
    std::string bad = good;
    // The header takes 12 bytes, so byte 12 is the type byte of the first item, and the message
    // must name that same offset.
    bad[12] = 3;
    write_file(path, resum(bad));
    EXPECT_EQ(target.readDwgFile(wpath(path).c_str()), Acad::eBadDwgFile);
    EXPECT_NE(s8(target.lastErrorMessage()).find("offset 12"), std::string::npos) << s8(target.lastErrorMessage());
  }
  EXPECT_EQ(target.numberOfObjects(), 0u);
}

TEST_F(DrawingFile, ACustomEntityWithoutItsClassIsAProxyEntityKeepingItsEntityData) {
  deleteAcRxClass(OvTestLamp::desc());
  AcDbDatabase back(false);
  ASSERT_EQ(back.readDwgFile(wpath(file).c_str()), Acad::eOk) << s8(back.lastErrorMessage());
  AcDbObjectId id;
  back.getAcDbObjectId(id, false, lampId.handle());
  AcDbProxyEntity* proxy = nullptr;
  ASSERT_EQ(acdbOpenObject(proxy, id, AcDb::kForRead), Acad::eOk);
  // Layer and colour belong to the base entity data filed ahead of the radius, so the proxy can
  // read them without knowing the class. The radius is only carried along as unread data.
  EXPECT_EQ(s8(proxy->layer()), "LA_LIGHTS");
  EXPECT_EQ(proxy->colorIndex(), 5);
  EXPECT_EQ(std::u16string(proxy->originalClassName()), u"OvTestLamp");
  proxy->close();
  const std::string again = temp_path("lamp_proxy.dwg");
  ASSERT_EQ(back.saveAs(wpath(again).c_str()), Acad::eOk);
  EXPECT_EQ(read_file(again), read_file(file));
  // With the class, the radius reads back.
  OvTestLamp::rxInit();
  AcDbDatabase restored(false);
  ASSERT_EQ(restored.readDwgFile(wpath(again).c_str()), Acad::eOk);
  restored.getAcDbObjectId(id, false, lampId.handle());
  OvTestLamp* lamp = nullptr;
  ASSERT_EQ(acdbOpenObject(lamp, id, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(lamp->radius, 0.25);
  EXPECT_EQ(s8(lamp->layer()), "LA_LIGHTS");
  lamp->close();
}

TEST_F(DrawingFile, AProxyEntityAllowsTheEditsItsClassGrantsAndRefusesTheOthers) {
  using P = AcDbProxyEntity;
  struct Edit {
    const char* name;
    int flag;
    Acad::ErrorStatus (*run)(P* proxy);
  };
  // Erase stands last so that the other edits run on an entity that is not yet erased.
  static const Edit kEdits[] = {
      {"transform", P::kTransformAllowed,
       [](P* p) {
         AcGeMatrix3d m;
         return p->transformBy(m.setToTranslation(AcGeVector3d(1, 0, 0)));
       }},
      {"colour", P::kColorChangeAllowed, [](P* p) { return p->setColorIndex(3); }},
      {"layer", P::kLayerChangeAllowed, [](P* p) { return p->setLayer(u"0"); }},
      {"linetype", P::kLinetypeChangeAllowed, [](P* p) { return p->setLinetype(u"CONTINUOUS"); }},
      {"linetype scale", P::kLinetypeScaleChangeAllowed, [](P* p) { return p->setLinetypeScale(2); }},
      {"visibility", P::kVisibilityChangeAllowed, [](P* p) { return p->setVisibility(AcDb::kInvisible); }},
      {"erase", P::kEraseAllowed, [](P* p) { return p->erase(); }},
  };
  // The three cases are nothing granted, all seven edits granted (127 sets the seven low bits),
  // and a mixture, which shows that each flag is tested by itself.
  for (const int flags : {0, 127, P::kColorChangeAllowed | P::kTransformAllowed}) {
    // The class's flags go into the file's class record, which the proxy keeps.
    deleteAcRxClass(OvTestLamp::desc());
    // The descriptor is replaced so that the lamp in db is saved under a class record with this
    // round's flags. Once the file is written the class is deleted again, so the read yields a
    // proxy.
    OvTestLamp::gpDesc() = newAcRxClass(u"OvTestLamp", u"AcDbEntity", 29, 6, flags,
                                        [] { return static_cast<AcRxObject*>(new OvTestLamp); }, u"OVTESTLAMP",
                                        u"OrvistaTests");
    const std::string path = temp_path("flags.dwg");
    ASSERT_EQ(db->saveAs(wpath(path).c_str()), Acad::eOk);
    deleteAcRxClass(OvTestLamp::desc());
    AcDbDatabase back(false);
    ASSERT_EQ(back.readDwgFile(wpath(path).c_str()), Acad::eOk) << s8(back.lastErrorMessage());
    AcDbObjectId id;
    back.getAcDbObjectId(id, false, lampId.handle());

    // Through the entity-data calls: a colour change goes only when granted.
    acdbHostApplicationServices()->setWorkingDatabase(&back);
    ads_name e;
    ASSERT_EQ(acdbGetAdsName(e, id), Acad::eOk);
    resbuf* list = acdbEntGet(e);
    for (resbuf* r = list; r; r = r->rbnext)
      if (r->restype == 62) r->resval.rint = 4;
    EXPECT_EQ(acdbEntMod(list), flags & P::kColorChangeAllowed ? RTNORM : RTERROR) << flags;
    acutRelRb(list);
    // back is destroyed at the end of each round, so the working database is set to db again
    // before that.
    acdbHostApplicationServices()->setWorkingDatabase(db);

    P* proxy = nullptr;
    ASSERT_EQ(acdbOpenObject(proxy, id, AcDb::kForWrite), Acad::eOk);
    EXPECT_EQ(proxy->proxyFlags(), flags);
    for (const Edit& edit : kEdits)
      EXPECT_EQ(edit.run(proxy), flags & edit.flag ? Acad::eOk : Acad::eNotAllowedForThisProxy)
          << edit.name << " with flags " << flags;
    // The list call above tried colour 4 and the edit table tried 3. With the flag the later 3
    // stands; without it the lamp's original 5 must have survived both attempts.
    EXPECT_EQ(proxy->colorIndex(), flags & P::kColorChangeAllowed ? 3 : 5);
    EXPECT_EQ(proxy->isErased(), (flags & P::kEraseAllowed) != 0);
    proxy->close();
  }
  // The descriptor still points at the class deleted in the last round. It is cleared before the
  // normal definition, with flags 0, is registered again for later tests.
  OvTestLamp::gpDesc() = nullptr;
  OvTestLamp::rxInit();
}

TEST_F(DrawingFile, AClassThatAsksToBeAProxyIsKeptAsOne) {
  OvTestRecord::refuse = true;
  AcDbDatabase back(false);
  ASSERT_EQ(back.readDwgFile(wpath(file).c_str()), Acad::eOk) << s8(back.lastErrorMessage());
  AcDbObjectId id;
  back.getAcDbObjectId(id, false, recId.handle());
  // Here OvTestRecord is still registered, unlike in the test that deletes it. The proxy comes
  // solely from the eMakeMeProxy its dwgInFields returned.
  EXPECT_EQ(id.objectClass(), AcDbProxyObject::desc());
  const std::string again = temp_path("refused.dwg");
  ASSERT_EQ(back.saveAs(wpath(again).c_str()), Acad::eOk);
  EXPECT_EQ(read_file(again), read_file(file));
}

TEST(RxClasses, AnotherDefinitionUnderAKnownNameIsAClassMismatch) {
  try {
    newAcRxClass(u"AcDbLine", u"AcDbObject", 0, 0, 0, nullptr, u"LINE", u"");
    FAIL() << "no abort";
  } catch (const AcRxAbort& a) {
    EXPECT_EQ(a.message, u"Class mismatch");
  }
  // The refused definition named AcDbObject as parent. That AcDbLine still derives from AcDbCurve
  // shows the registered class was not replaced.
  EXPECT_TRUE(acrxFindClass(u"AcDbLine")->isDerivedFrom(AcDbCurve::desc()));
}

}  // namespace
