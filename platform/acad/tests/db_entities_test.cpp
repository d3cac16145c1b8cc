// Entity data on names: extended data and its limits, dictionaries, block definitions by entity
// lists, modification, unit texts and wild-card patterns.
#include "acad_test_util.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace acadtest;

namespace {

// Each test starts from a fresh drawing that is made the working database before the body runs,
// because the calls that name no database act on that one. The tests build result buffer chains,
// make or change entities from them, and read the outcome back through entity lists or through
// opened objects. Two rules run through them: a chain is released by whoever built or received it,
// and an opened object is closed before another route needs it. The unit, pattern and plain result
// buffer tests need no drawing and do without the fixture.
class CadEntities : public ::testing::Test {
 protected:
  void SetUp() override { acdbHostApplicationServices()->setWorkingDatabase(&db); }
  // Built with the default contents, so model space, the symbol tables and the named objects
  // dictionary are there without further setup.
  AcDbDatabase db{true};
  // The caller releases the chain. RTDXF0 stands in for group 0, because a plain 0 ends the
  // argument list, as the last argument does here.
  static resbuf* line(const char16_t* layer = u"0") {
    static const double a[3] = {0, 0, 0}, b[3] = {1, 2, 3};
    return acutBuildList(RTDXF0, u"LINE", 8, layer, 10, a, 11, b, 0);
  }
};

TEST_F(CadEntities, ExtendedDataNeedsItsApplicationAndStaysWithinItsLimits) {
  resbuf* l = line();
  ASSERT_EQ(acdbEntMake(l), RTNORM);
  acutRelRb(l);
  ads_name e;
  acdbEntLast(e);
  AcDbObjectId id;
  acdbGetObjectId(id, e);
  AcDbObject* o = nullptr;
  ASSERT_EQ(acdbOpenAcDbObject(o, id, AcDb::kForWrite), Acad::eOk);
  // The same chain is tried before and after the application is registered, so registration is the
  // only thing that can turn the refusal into success.
  resbuf* x = acutBuildList(1001, u"Orvista3", 1000, u"v", 0);
  EXPECT_EQ(o->setXData(x), Acad::eRegappIdNotFound);  // not registered yet
  ASSERT_EQ(acdbRegApp(u"Orvista3"), RTNORM);
  EXPECT_EQ(acdbRegApp(u"orvista3"), RTERROR);  // registered already (names ignore case)
  EXPECT_EQ(o->setXData(x), Acad::eOk);
  acutRelRb(x);
  // A binary chunk of 127 bytes is the most one group holds.
  char bytes[128] = {};
  // Both records share one buffer and differ by a single byte of length, which puts the two calls
  // on either side of the limit.
  ads_binary big{128, bytes}, ok{127, bytes};
  x = acutBuildList(1001, u"Orvista3", 1004, &big, 0);
  EXPECT_EQ(o->setXData(x), Acad::eInvalidInput);
  acutRelRb(x);
  x = acutBuildList(1001, u"Orvista3", 1004, &ok, 0);
  EXPECT_EQ(o->setXData(x), Acad::eOk);
  acutRelRb(x);
  // 16383 bytes in all: 127 chunks of 127 bytes are too many, 100 are not.
  resbuf* many = acutBuildList(1001, u"Orvista3", 0);
  // Keeping the tail lets each pass link one new node without walking the chain again. The chunks
  // alone come to 127 * 127 = 16129 bytes, still below 16383, so the refusal depends on bytes
  // counted besides the chunk contents.
  resbuf* tail = many;
  for (int i = 0; i < 127; ++i) tail = tail->rbnext = acutBuildList(1004, &ok, 0);
  EXPECT_EQ(o->setXData(many), Acad::eXdataSizeExceeded);
  acutRelRb(many);
  // The refused call must leave the earlier data in place: the single chunk of 127 bytes comes
  // back, asked for under another spelling of the application name.
  resbuf* back = o->xData(u"ORVISTA3");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->rbnext->restype, 1004);
  EXPECT_EQ(back->rbnext->resval.rbinary.clen, 127);
  acutRelRb(back);
  // The limit less the chunk alone would be 16383 - 127 = 16256. The room has to be strictly
  // smaller, since the application name and the group itself take space too.
  long room = 0;
  acdbXdRoom(e, &room);
  EXPECT_LT(room, 16383 - 127);
  // Closed here because acdbEntMod below has to open the same object for writing itself.
  o->close();
  // Through entmod: a -3 section changes the data of the applications it names.
  resbuf* apps = acutBuildList(RTSTR, u"*", 0);
  resbuf* list = acdbEntGetX(e, apps);
  // Stops at the node before the -3 section, or at the last node if there is none, so that a new
  // section can be hung on it.
  resbuf* last = list;
  while (last->rbnext && last->rbnext->restype != -3) last = last->rbnext;
  // Frees the old section from its -3 node to the end of the chain. The link is overwritten at
  // once, so nothing follows the freed nodes.
  acutRelRb(last->rbnext);
  last->rbnext = acutBuildList(-3, 1001, u"Orvista3", 1070, 12, 0);
  ASSERT_EQ(acdbEntMod(list), RTNORM);
  acutRelRb(list);
  list = acdbEntGetX(e, apps);
  const resbuf* r = list;
  while (r && r->restype != -3) r = r->rbnext;
  ASSERT_NE(r, nullptr);
  // The 1070 group comes straight after the application name, so the binary chunk is gone: the
  // section replaced the application's data and was not merged with it.
  EXPECT_EQ(r->rbnext->restype, 1001);
  EXPECT_EQ(r->rbnext->rbnext->restype, 1070);
  EXPECT_EQ(r->rbnext->rbnext->resval.rint, 12);
  acutRelRb(list);
  acutRelRb(apps);
}

TEST_F(CadEntities, AnonymousDictionaryKeysCountOn) {
  AcDbDictionary* nod = nullptr;
  ASSERT_EQ(db.getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
  // Once setAt succeeds the dictionary belongs to the drawing, so it is closed at the end and not
  // deleted. It stays open for write while its entries are added, although its parent is closed
  // first.
  auto* sub = new AcDbDictionary;
  AcDbObjectId subId;
  ASSERT_EQ(nod->setAt(u"OV_DATA", sub, subId), Acad::eOk);
  nod->close();
  std::vector<std::u16string> keys;
  for (int i = 0; i < 3; ++i) {
    auto* xr = new AcDbXrecord;
    // The real is 0, 1.5 and 3 in turn, so the value read back later tells which record a key
    // leads to.
    resbuf* data = acutBuildList(1, u"v", 40, 1.5 * i, 0);
    xr->setFromRbChain(*data);
    // The chain can go before the record is used, because the record keeps its own copy of the
    // values.
    acutRelRb(data);
    AcDbObjectId id;
    // The key "*" asks the dictionary to make up a key. It is not stored as given, so nameAt is
    // needed to learn the result.
    ASSERT_EQ(sub->setAt(u"*", xr, id), Acad::eOk);
    xr->close();
    ACHAR* k = nullptr;
    sub->nameAt(id, k);
    keys.push_back(k);
    acutDelString(k);
  }
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"*A1", u"*A2", u"*A3"}));
  AcDbObjectId id;
  EXPECT_EQ(sub->getAt(u"*a2", id), Acad::eOk);  // without regard to case
  AcDbXrecord* xr = nullptr;
  ASSERT_EQ(acdbOpenObject(xr, id, AcDb::kForRead), Acad::eOk);
  resbuf* chain = nullptr;
  xr->rbChain(&chain);
  // The second group of the record is the real. Key *A2 was made in the pass with i = 1, hence 1.5
  // * 1.
  EXPECT_EQ(chain->rbnext->resval.rreal, 1.5);
  acutRelRb(chain);
  xr->close();
  EXPECT_EQ(sub->remove(u"*A2"), Acad::eOk);
  EXPECT_EQ(sub->numEntries(), 2u);
  sub->close();
}

// Putting an object under a key in use erases the object that was there, which cannot be done
// while that one is open. The refusal must therefore leave the old entry, the old object and the
// ownership of the new one as they were.
TEST_F(CadEntities, ReplacingADictionaryEntryWaitsForItsObjectToBeClosed) {
  AcDbDictionary* nod = nullptr;
  ASSERT_EQ(db.getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
  auto* first = new AcDbXrecord;
  AcDbObjectId firstId, id;
  ASSERT_EQ(nod->setAt(u"REC", first, firstId), Acad::eOk);
  // The first pass uses the record as setAt left it, open for write. The second closes it and
  // opens it again for read, and the error has to name the mode in force.
  for (AcDb::OpenMode held : {AcDb::kForWrite, AcDb::kForRead}) {
    if (held == AcDb::kForRead) {
      first->close();
      ASSERT_EQ(acdbOpenAcDbObject(reinterpret_cast<AcDbObject*&>(first), firstId, AcDb::kForRead), Acad::eOk);
    }
    auto* second = new AcDbXrecord;
    EXPECT_EQ(nod->setAt(u"rec", second, id), held == AcDb::kForWrite ? Acad::eWasOpenForWrite : Acad::eWasOpenForRead);
    // With no database behind it the refused record still belongs to the test, which is why the
    // close below disposes of it.
    EXPECT_EQ(second->database(), nullptr);
    second->close();  // never added: deleted
    // Looked up again because id was also the output of the refused call. It must still lead to
    // the first record.
    EXPECT_EQ(nod->getAt(u"REC", id), Acad::eOk);
    EXPECT_EQ(id, firstId);
    EXPECT_FALSE(first->isErased());
  }
  first->close();
  auto* third = new AcDbXrecord;
  ASSERT_EQ(nod->setAt(u"REC", third, id), Acad::eOk);
  third->close();
  AcDbObject* former = nullptr;
  // The successful replacement erased the former record. Its id still exists but no longer opens
  // in the ordinary way.
  EXPECT_EQ(acdbOpenAcDbObject(former, firstId, AcDb::kForRead), Acad::eWasErased);
  nod->close();
}

TEST_F(CadEntities, BlockListsRedefineABlockAndInsertsNeedTheirBlock) {
  const double o[3] = {0, 0, 0};
  ASSERT_EQ(acdbRegApp(u"Orvista3"), RTNORM);
  // The BLOCK list opens a definition, the entities made after it go into that block, and ENDBLK
  // closes it. A failed ASSERT in here leaves only the lambda, not the test.
  auto define = [&](int lines, int value) {
    resbuf* b = acutBuildList(RTDXF0, u"BLOCK", 2, u"OV3_INFO", 70, 0, 10, o, -3, 1001, u"Orvista3", 1070, value, 0);
    ASSERT_EQ(acdbEntMake(b), RTNORM);
    acutRelRb(b);
    for (int i = 0; i < lines; ++i) {
      resbuf* l = line();
      ASSERT_EQ(acdbEntMake(l), RTNORM);
      acutRelRb(l);
    }
    resbuf* e = acutBuildList(RTDXF0, u"ENDBLK", 0);
    ASSERT_EQ(acdbEntMake(e), RTNORM);
    acutRelRb(e);
  };
  define(3, 1);
  // The second definition replaces the first instead of adding to it: one line is expected
  // afterwards, not 3 + 1 = 4, and the extended data holds 2, not 1.
  define(1, 2);
  ads_name rec;
  ASSERT_EQ(acdbTblObjName(u"BLOCK", u"ov3_info", rec), RTNORM);
  AcDbObjectId id;
  acdbGetObjectId(id, rec);
  AcDbBlockTableRecord* btr = nullptr;
  ASSERT_EQ(acdbOpenObject(btr, id, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(btr->entityIds().size(), 1u);
  resbuf* x = btr->xData(u"Orvista3");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->rbnext->resval.rint, 2);
  acutRelRb(x);
  btr->close();
  // Only one OV3_INFO exists, and model space has no lines: they went into the block.
  int blocks = 0;
  // A nonzero second argument starts the walk at the first record and 0 goes on from there. Each
  // record arrives as its own chain, to be released before the next.
  for (resbuf* t = acdbTblNext(u"BLOCK", 1); t; t = acdbTblNext(u"BLOCK", 0)) {
    blocks += s8(find_rb(t, 2)->resval.rstring) == "OV3_INFO";
    acutRelRb(t);
  }
  EXPECT_EQ(blocks, 1);
  ads_name first;
  // A null name asks for the first entity of the drawing, so an error here means that no line
  // landed outside the block.
  EXPECT_EQ(acdbEntNext(nullptr, first), RTERROR);
  // An insert refers to its block by name, so the list is refused when the name leads nowhere, and
  // no empty block is made for it.
  resbuf* ins = acutBuildList(RTDXF0, u"INSERT", 2, u"NO_SUCH_BLOCK", 10, o, 0);
  EXPECT_EQ(acdbEntMake(ins), RTERROR);
  acutRelRb(ins);
  // Anonymous blocks get the next "*U" name.
  for (int k = 1; k <= 2; ++k) {
    // Flag 1 in group 70 marks the block as anonymous, and "*U" is only the stem of its name. The
    // two passes must give *U1 and *U2.
    resbuf* b = acutBuildList(RTDXF0, u"BLOCK", 2, u"*U", 70, 1, 10, o, 0);
    acdbEntMake(b);
    acutRelRb(b);
    resbuf* e = acutBuildList(RTDXF0, u"ENDBLK", 0);
    // The end of an anonymous block answers a keyword: its name (acedGetInput).
    ASSERT_EQ(acdbEntMake(e), RTKWORD);
    acutRelRb(e);
    const std::u16string name = u"*U" + utf8_to_utf16(std::to_string(k));
    ASSERT_EQ(acdbTblObjName(u"BLOCK", name.c_str(), rec), RTNORM) << k;
  }
}

TEST_F(CadEntities, EntModChangesTheListedGroupsAndDeleteToggles) {
  resbuf* l = line();
  acdbEntMake(l);
  acutRelRb(l);
  ads_name e;
  acdbEntLast(e);
  // The list holds only the entity name and the groups to change. What it leaves out stays, as the
  // end point 1 2 3 shows below.
  resbuf* change = acutBuildList(-1, e, 8, u"WALLS", 62, 3, 0);
  ASSERT_EQ(acdbEntMod(change), RTNORM);
  acutRelRb(change);
  resbuf* list = acdbEntGet(e);
  EXPECT_EQ(s8(find_rb(list, 8)->resval.rstring), "WALLS");  // the layer is made
  EXPECT_EQ(find_rb(list, 62)->resval.rint, 3);
  EXPECT_EQ(p6(find_rb(list, 11)->resval.rpoint), "1 2 3");
  acutRelRb(list);
  // The first call erases the entity, so its list cannot be had. The second call on the same name
  // brings it back.
  EXPECT_EQ(acdbEntDel(e), RTNORM);
  EXPECT_EQ(acdbEntGet(e), nullptr);
  EXPECT_EQ(acdbEntDel(e), RTNORM);
  list = acdbEntGet(e);
  EXPECT_NE(list, nullptr);
  acutRelRb(list);
  // A name from a database that is gone is refused, never followed.
  ads_name stale;
  {
    // The inner scope destroys this database together with its line, while the name taken from it
    // lives on outside.
    AcDbDatabase other(true);
    acdbHostApplicationServices()->setWorkingDatabase(&other);
    resbuf* m = line();
    acdbEntMake(m);
    acutRelRb(m);
    acdbEntLast(stale);
  }
  // Must come before any further call that uses the working database, since the one set inside the
  // scope no longer exists.
  acdbHostApplicationServices()->setWorkingDatabase(&db);
  EXPECT_EQ(acdbEntGet(stale), nullptr);
  // The first half of the name has to stay below 2147483648, so it fits a signed 32-bit integer.
  EXPECT_LT(stale[0], int64_t(1) << 31);
}

TEST_F(CadEntities, IteratorsWalkBlocksTablesAndDictionaries) {
  for (const char16_t* layer : {u"A", u"B", u"C"}) {
    resbuf* l = line(layer);
    acdbEntMake(l);
    acutRelRb(l);
  }
  ads_name e;
  acdbEntLast(e);
  acdbEntDel(e);  // the last one goes
  AcDbBlockTable* bt = nullptr;
  ASSERT_EQ(db.getBlockTable(bt, AcDb::kForRead), Acad::eOk);
  AcDbSymbolTableRecord* ms = nullptr;
  ASSERT_EQ(bt->getAt(AcDbBlockTableRecord::kModelSpace, ms, AcDb::kForRead), Acad::eOk);
  AcDbBlockTableRecordIterator* it = nullptr;
  // The iterator is allocated for the caller, who deletes it. The cast is needed because the table
  // hands out its records as the base type.
  AcDbBlockTableRecord::cast(ms)->newIterator(it);
  std::string layers;
  for (; !it->done(); it->step()) {
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(it->getEntity(ent, AcDb::kForRead), Acad::eOk);
    layers += s8(ent->layer());
    ent->close();
  }
  delete it;
  // Lines were made on A, B and C and the last was erased, so the walk has to pass over erased
  // entities and keep the order in which the others were made.
  EXPECT_EQ(layers, "AB");
  ms->close();
  AcDbSymbolTableIterator* ti = nullptr;
  bt->newIterator(ti);
  int blocks = 0;
  for (; !ti->done(); ti->step()) ++blocks;
  delete ti;
  EXPECT_EQ(blocks, 2);  // model and paper space
  bt->close();
  AcDbDictionary* nod = nullptr;
  db.getNamedObjectsDictionary(nod, AcDb::kForRead);
  AcDbDictionaryIterator* di = nod->newIterator();
  ASSERT_FALSE(di->done());
  EXPECT_EQ(std::u16string(di->name()), u"ACAD_GROUP");
  // Moving on reports false once the entries run out, so ACAD_GROUP is the only entry of a new
  // drawing.
  EXPECT_FALSE(di->next());
  delete di;
  nod->close();
}

// Records are found by name without regard to case whatever happened to them since the last
// search: added, renamed (by its setter or by its entity list), erased and restored, or read anew
// from a file.
TEST_F(CadEntities, ALargeDictionaryFindsItsKeysThroughEveryChange) {
  AcDbDictionary* nod = nullptr;
  ASSERT_EQ(db.getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
  // Even numbers give plain keys such as Coloura0 and odd ones accented keys such as ColourÄ39, so
  // both kinds of letter go through the matching without regard to case.
  auto key = [](int i) {
    std::u16string k = i % 2 ? u"Colour\u00c4" : u"Coloura";
    for (char c : std::to_string(i)) k += char16_t(c);
    return k;
  };
  const unsigned builtin = nod->numEntries();
  std::vector<AcDbObjectId> ids;
  // The record is closed at once. Left open, it would make a later setAt on the same key fail.
  auto add = [&](const std::u16string& k) {
    auto* xr = new AcDbXrecord;
    AcDbObjectId id;
    EXPECT_EQ(nod->setAt(k.c_str(), xr, id), Acad::eOk);
    xr->close();
    return id;
  };
  for (int i = 0; i < 40; ++i) ids.push_back(add(key(i)));
  // A failed lookup gives a null id, so a missing key can be compared like any other result.
  auto at = [&](const std::u16string& k) {
    AcDbObjectId id;
    return nod->getAt(k.c_str(), id) == Acad::eOk ? id : AcDbObjectId();
  };
  // Found without regard to case, the accented letter too, and nothing for a key never set.
  EXPECT_EQ(at(u"COLOURA0"), ids[0]);
  EXPECT_EQ(at(u"colour\u00e439"), ids[39]);
  EXPECT_EQ(at(u"Colour40"), AcDbObjectId());
  // Replacing keeps one live entry under the key; a key whose object was erased is free again.
  const AcDbObjectId replaced = add(u"colourA2");
  // colourA2 and Coloura2 are one key without regard to case, so this lookup must give the new
  // record and not ids[2].
  EXPECT_EQ(at(key(2)), replaced);
  AcDbObject* o = nullptr;
  ASSERT_EQ(acdbOpenAcDbObject(o, ids[5], AcDb::kForWrite), Acad::eOk);
  // The record is erased directly and the dictionary is not told, so a lookup has to notice the
  // state of the object and not just the presence of the key.
  o->erase();
  o->close();
  EXPECT_EQ(at(key(5)), AcDbObjectId());
  const AcDbObjectId again = add(key(5));
  EXPECT_EQ(at(key(5)), again);
  // Removing an entry moves the later ones: each is still found where it now stands.
  EXPECT_EQ(nod->remove(key(10).c_str()), Acad::eOk);
  EXPECT_EQ(at(key(10)), AcDbObjectId());
  for (int i : {11, 20, 39}) EXPECT_EQ(at(key(i)), ids[i]) << i;
  // Forty keys were added. Replacing key 2 and setting key 5 again add none, and removing key 10
  // takes one away, which leaves 39 above the entries that were there at the start.
  EXPECT_EQ(nod->numEntries(), builtin + 39u);
  nod->close();
}

TEST_F(CadEntities, RecordsAreFoundByNameThroughEveryChange) {
  // The search result is released whether or not something was found. Callers only learn if it was
  // null.
  auto found = [](const char16_t* table, const char16_t* name) {
    resbuf* r = acdbTblSearch(table, name, 0);
    acutRelRb(r);
    return r != nullptr;
  };
  AcDbLayerTable* lt = nullptr;
  ASSERT_EQ(db.getLayerTable(lt, AcDb::kForWrite), Acad::eOk);
  // A search that misses comes before the add on purpose: a lookup that remembered this miss would
  // fail the check after it.
  EXPECT_FALSE(found(u"LAYER", u"walls"));
  auto* walls = new AcDbLayerTableRecord;
  walls->setName(u"Walls");
  AcDbObjectId id;
  ASSERT_EQ(lt->add(id, walls), Acad::eOk);
  EXPECT_TRUE(found(u"LAYER", u"WALLS"));
  auto* again = new AcDbLayerTableRecord;
  again->setName(u"wALLS");
  EXPECT_EQ(lt->add(again), Acad::eDuplicateRecordName);
  // The table refused the record and so did not take it over, which leaves it to the test to
  // delete.
  delete again;
  // The record is renamed while it sits in the table, so the table must drop the old name and
  // answer to the new one without being told.
  ASSERT_EQ(walls->setName(u"Floors"), Acad::eOk);
  EXPECT_FALSE(found(u"LAYER", u"Walls"));
  EXPECT_TRUE(found(u"LAYER", u"floors"));
  ASSERT_EQ(walls->erase(), Acad::eOk);
  AcDbObjectId at;
  EXPECT_EQ(lt->getAt(u"FLOORS", at), Acad::eKeyNotFound);
  // The third argument lets the search return erased records. The same name fails without it, and
  // once the record is restored it is found again without it.
  EXPECT_EQ(lt->getAt(u"FLOORS", at, true), Acad::eOk);
  EXPECT_EQ(at, id);
  ASSERT_EQ(walls->erase(false), Acad::eOk);
  EXPECT_EQ(lt->getAt(u"FLOORS", at), Acad::eOk);
  // Record and table are closed before the rename below, which opens the record again through its
  // entity list.
  walls->close();
  lt->close();

  ads_name rec;
  ASSERT_EQ(acdbTblObjName(u"LAYER", u"floors", rec), RTNORM);
  resbuf* list = acdbEntGet(rec);
  for (resbuf* r = list; r; r = r->rbnext)
    if (r->restype == 2) {
      // The buffer owns its string, so the old one is freed and the new one allocated by the same
      // library. Releasing the list later frees the replacement.
      acutDelString(r->resval.rstring);
      r->resval.rstring = acutNewString(u"Roof");
    }
  ASSERT_EQ(acdbEntMod(list), RTNORM);
  acutRelRb(list);
  EXPECT_FALSE(found(u"LAYER", u"Floors"));
  EXPECT_TRUE(found(u"LAYER", u"ROOF"));

  const double o[3] = {0, 0, 0};
  for (const char16_t* block : {u"Door", u"Window"}) {
    resbuf* b = acutBuildList(RTDXF0, u"BLOCK", 2, block, 70, 0, 10, o, 0);
    ASSERT_EQ(acdbEntMake(b), RTNORM);
    acutRelRb(b);
    resbuf* e = acutBuildList(RTDXF0, u"ENDBLK", 0);
    ASSERT_EQ(acdbEntMake(e), RTNORM);
    acutRelRb(e);
  }
  EXPECT_TRUE(found(u"BLOCK", u"WINDOW"));
  const std::string dxf = temp_path("names.dxf");
  ASSERT_EQ(db.dxfOut(wpath(dxf).c_str()), Acad::eOk);
  AcDbDatabase other(true);
  ASSERT_EQ(other.dxfIn(wpath(dxf).c_str()), Acad::eOk);
  // Read into the drawing whose tables have been searched and changed above, so lookups that still
  // went to the old records would show here.
  ASSERT_EQ(db.dxfIn(wpath(dxf).c_str()), Acad::eOk);  // this drawing's tables replaced by the file's
  AcDbBlockTable* bt = nullptr;
  // Opened only after the file is read, since reading replaces the tables.
  ASSERT_EQ(db.getBlockTable(bt, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(bt->getAt(u"door", at), Acad::eOk);
  EXPECT_EQ(bt->getAt(u"Floors", at), Acad::eKeyNotFound);
  bt->close();
  EXPECT_TRUE(found(u"LAYER", u"roof"));
}

TEST(CadUnits, LinearNotationsWriteAndReadBack) {
  struct Case {
    double v;
    int unit, prec;
    const char* text;
  };
  // Modes 1 to 5 are scientific, decimal, engineering, architectural and fractional. In the last
  // two the precision is a power of two: 4 allows sixteenths, so 15.5 inches becomes 1'-3 1/2"
  // with the fraction reduced.
  const Case cases[] = {
      {15.5, 1, 4, "1.5500E+01"}, {15.5, 2, 3, "15.500"},       {15.5, 3, 2, "1'-3.50\""},
      {15.5, 4, 4, "1'-3 1/2\""}, {15.5, 5, 4, "15 1/2"},        {0.75, 5, 4, "3/4"},
      {-2.25, 2, 2, "-2.25"},     {12.0, 4, 4, "1'-0\""},        {1.0 / 3, 2, 4, "0.3333"},
  };
  for (const Case& c : cases) {
    ACHAR buf[256];
    ASSERT_EQ(acdbRToS(c.v, c.unit, c.prec, buf), RTNORM);
    EXPECT_EQ(s8(buf), c.text) << c.v << " mode " << c.unit;
    ads_real back = 0;
    ASSERT_EQ(acdbDisToF(buf, c.unit, &back), RTNORM) << c.text;
    // The tolerance adds a decimal and a binary step so that one formula serves all modes: at
    // precision 4 it is 0.0001 + 0.0625. One third, written as 0.3333, is off by about 0.00003 and
    // passes.
    EXPECT_NEAR(back, c.v, std::pow(10.0, -c.prec) + 1.0 / (1 << c.prec)) << c.text;
  }
  ads_real v;
  // The closing inch mark may be missing: one foot and 3 gives 12 + 3 = 15. Letters left over
  // after a number make the whole text invalid, as the next call shows.
  EXPECT_EQ(acdbDisToF(u"1'-3", 4, &v), RTNORM);
  EXPECT_EQ(v, 15);
  EXPECT_EQ(acdbDisToF(u"12abc", 2, &v), RTERROR);
  ACHAR buf[256];
  // Angles go in as radians. Mode 0 writes decimal degrees, and mode 3 keeps radians and adds an
  // r.
  EXPECT_EQ(acdbAngToS(M_PI / 2, 0, 2, buf), RTNORM);
  EXPECT_EQ(s8(buf), "90.00");
  EXPECT_EQ(acdbAngToS(M_PI, 3, 4, buf), RTNORM);
  EXPECT_EQ(s8(buf), "3.1416r");
}

TEST(CadPatterns, WildCardsMatchAsThePlatformDoes) {
  struct Case {
    const char16_t* s;
    const char16_t* p;
    bool m;
  };
  // In these patterns # is a digit, @ a letter and . a character that is neither. A leading ~
  // negates, a comma separates alternatives, a backquote takes the next character literally, and
  // brackets need exactly one character, so L alone fails L[AB]*. The long row ends in b where the
  // pattern wants c: a matcher that retried every split between the stars would take very long to
  // say no.
  const Case cases[] = {
      {u"LA_1", u"L[AB]*", true},   {u"lb_2", u"L[AB]*", true},   {u"LC_3", u"L[AB]*", false},
      {u"L", u"L[AB]*", false},     {u"A12", u"@##", true},       {u"A1B", u"@##", false},
      {u"a.b", u"a.b", true},       {u"a-b", u"a.b", true},       {u"axb", u"a.b", false},
      {u"WALL", u"~WALL", false},   {u"DOOR", u"~WALL", true},    {u"X", u"A,B,X", true},
      {u"*U12", u"`*U*", true},     {u"AU12", u"`*U*", false},    {u"abc", u"a?c", true},
      {u"abc", u"[~a]*", false},    {u"bbc", u"[~a]*", true},     {u"m5", u"[a-z]#", true},
      {u"", u"*", true},            {u"abc", u"*b*", true},       {u"aaaaaaaaaaaaaaaaaaaaaaab", u"*a*a*a*a*a*c", false},
  };
  for (const Case& c : cases) EXPECT_EQ(acutWcMatch(c.s, c.p) == RTNORM, c.m) << s8(c.s) << " ~ " << s8(c.p);
}

TEST(ResultBuffers, BuildListEndsAtZeroOrNoneAndReleasesStrings) {
  const double p[3] = {1, 2, 3};
  // The two chains differ only in how the argument list ends. The end mark gets no node of its
  // own, so both hold three.
  resbuf* a = acutBuildList(RTSTR, u"x", RTPOINT, p, RTSHORT, 7, RTNONE);
  resbuf* b = acutBuildList(RTSTR, u"x", RTPOINT, p, RTSHORT, 7, 0);
  int na = 0, nb = 0;
  for (resbuf* r = a; r; r = r->rbnext) ++na;
  for (resbuf* r = b; r; r = r->rbnext) ++nb;
  EXPECT_EQ(na, 3);
  EXPECT_EQ(nb, 3);
  // The array holds 3 as its third coordinate, yet RTPOINT keeps only x and y and the z reads 0.
  EXPECT_EQ(a->rbnext->resval.rpoint[2], 0);  // a 2D point
  // What the interface hands out is malloc'd: free() releases it as well as acutRelRb.
  ACHAR* s = acutNewString(u"free me");
  free(s);
  acutRelRb(a);
  acutRelRb(b);
  EXPECT_EQ(acutBuildList(4999, 1, 0), nullptr);  // no such type
}

}  // namespace

TEST_F(CadEntities, GeometricExtentsFollowTheCurvesAndTheirPlane) {
  static const double o[3] = {0, 0, 0}, p[3] = {3, -1, 2}, c[3] = {1, 1, 0}, side[3] = {1, 0, 0};
  // Boxes are compared as text of limited precision. The circle has centre (1, 1) and radius 2, so
  // it runs from -1 to 3. The arc from 45 to 135 degrees ends at x = 1 - 1.41421 and 1 + 1.41421
  // with y = 2.41421, and its top quadrant lifts the upper y to 1 + 2 = 3.
  struct Case {
    resbuf* list;
    const char* lo;
    const char* hi;
  } cases[] = {
      {acutBuildList(RTDXF0, u"LINE", 10, o, 11, p, 0), "0 -1 0", "3 0 2"},
      {acutBuildList(RTDXF0, u"CIRCLE", 10, c, 40, 2.0, 0), "-1 -1 0", "3 3 0"},
      // A quarter arc from 0 to 90 degrees: its ends and no quadrant between.
      {acutBuildList(RTDXF0, u"ARC", 10, c, 40, 2.0, 50, 0.0, 51, 90.0, 0), "1 1 0", "3 3 0"},
      // Across 90 degrees the top quadrant counts.
      {acutBuildList(RTDXF0, u"ARC", 10, c, 40, 2.0, 50, 45.0, 51, 135.0, 0), "-0.414214 2.41421 0", "2.41421 3 0"},
      // A circle in the world's y-z plane (extrusion along x): its object x axis is the world y.
      {acutBuildList(RTDXF0, u"CIRCLE", 10, o, 40, 1.0, 210, side, 0), "0 -1 -1", "0 1 1"},
  };
  for (const Case& k : cases) {
    // All the chains are built before the loop starts, and each one is released as soon as its
    // entity exists.
    ASSERT_EQ(acdbEntMake(k.list), RTNORM);
    acutRelRb(k.list);
    const AcDbObjectId id = last_entity_id();
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(ent, id, AcDb::kForRead), Acad::eOk);
    AcDbExtents x;
    ASSERT_EQ(ent->getGeomExtents(x), Acad::eOk);
    ent->close();
    const double lo[3] = {x.minPoint().x, x.minPoint().y, x.minPoint().z};
    const double hi[3] = {x.maxPoint().x, x.maxPoint().y, x.maxPoint().z};
    EXPECT_EQ(acadtest::p6(lo), k.lo);
    EXPECT_EQ(acadtest::p6(hi), k.hi);
  }
  resbuf* t = acutBuildList(RTDXF0, u"TEXT", 10, o, 40, 1.0, 1, u"x", 0);
  ASSERT_EQ(acdbEntMake(t), RTNORM);
  acutRelRb(t);
  const AcDbObjectId id = last_entity_id();
  AcDbEntity* ent = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(ent, id, AcDb::kForRead), Acad::eOk);
  AcDbExtents x;
  // The text has no extents to give and says so through the status, so a caller must check it
  // before using the box.
  EXPECT_EQ(ent->getGeomExtents(x), Acad::eNullEntityExtents);
  ent->close();
}

// A line made in code takes its thickness (39): the entity's getter and its entity list see it.
TEST_F(CadEntities, ALineMadeInCodeTakesItsThickness) {
  AcDbBlockTable* bt = nullptr;
  ASSERT_EQ(db.getBlockTable(bt, AcDb::kForRead), Acad::eOk);
  AcDbSymbolTableRecord* ms = nullptr;
  ASSERT_EQ(bt->getAt(AcDbBlockTableRecord::kModelSpace, ms, AcDb::kForWrite), Acad::eOk);
  // The table can be closed while the model space record stays open, since each object is opened
  // and closed on its own.
  bt->close();
  auto* l = new AcDbLine;
  l->setStartPoint(AcGePoint3d(3, 2, 1));
  ASSERT_EQ(l->setThickness(2.0), Acad::eOk);
  ASSERT_EQ(l->setThickness(2.5), Acad::eOk);  // replaced, not added
  AcDbObjectId id;
  // From here on the drawing owns the line, so it is closed and not deleted.
  ASSERT_EQ(AcDbBlockTableRecord::cast(ms)->appendAcDbEntity(id, l), Acad::eOk);
  l->close();
  ms->close();
  AcDbLine* back = nullptr;
  ASSERT_EQ(acdbOpenObject(back, id, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(back->thickness(), 2.5);
  back->close();
  ads_name e;
  acdbGetAdsName(e, id);
  resbuf* list = acdbEntGet(e);
  // Counting the groups as well as comparing the value shows that setting the thickness twice left
  // one group 39, not two.
  int thicknesses = 0;
  for (const resbuf* rb = list; rb; rb = rb->rbnext)
    if (rb->restype == 39) {
      ++thicknesses;
      EXPECT_EQ(rb->resval.rreal, 2.5);
    }
  acutRelRb(list);
  EXPECT_EQ(thicknesses, 1);
}

// A block reference made in code: placed, scaled and bound to another block, the factors and the
// block kept through a DWG and a DXF round trip; a factor of 0 refused. An erased reference opens
// only when erased objects are asked for.
TEST_F(CadEntities, BlockReferencesMadeInCodeKeepPositionScaleAndRebinding) {
  for (const char16_t* name : {u"A", u"B"}) {
    const double o[3] = {0, 0, 0}, x[3] = {1, 0, 0};
    // A braced list is evaluated from left to right, so the block is opened, given its line and
    // closed in that order. RTNONE ends these lists just as 0 does elsewhere.
    for (resbuf* part : {acutBuildList(RTDXF0, u"BLOCK", 2, name, 70, 0, 10, o, RTNONE),
                         acutBuildList(RTDXF0, u"LINE", 8, u"0", 10, o, 11, x, RTNONE), acutBuildList(RTDXF0, u"ENDBLK", RTNONE)}) {
      ASSERT_EQ(acdbEntMake(part), RTNORM);
      acutRelRb(part);
    }
  }
  AcDbBlockTable* bt = nullptr;
  ASSERT_EQ(db.getBlockTable(bt, AcDb::kForRead), Acad::eOk);
  AcDbObjectId a, b, ms;
  ASSERT_EQ(bt->getAt(u"A", a), Acad::eOk);
  ASSERT_EQ(bt->getAt(u"B", b), Acad::eOk);
  AcDbSymbolTableRecord* rec = nullptr;
  ASSERT_EQ(bt->getAt(AcDbBlockTableRecord::kModelSpace, rec, AcDb::kForWrite), Acad::eOk);
  bt->close();
  auto* ref = new AcDbBlockReference(AcGePoint3d(1, 2, 3), a);
  EXPECT_EQ(ref->scaleFactors().x, 1.0);
  // One zero factor is enough for a refusal, here y. The next call shows that a negative factor is
  // accepted.
  EXPECT_EQ(ref->setScaleFactors(AcGeScale3d(2, 0, 2)), Acad::eInvalidInput);
  ASSERT_EQ(ref->setScaleFactors(AcGeScale3d(0.5, 0.5, -0.5)), Acad::eOk);
  AcDbObjectId id;
  ASSERT_EQ(AcDbBlockTableRecord::cast(rec)->appendAcDbEntity(id, ref), Acad::eOk);
  EXPECT_EQ(ref->blockTableRecord(), a);
  // The reference is already in model space when it is bound to the other block, so the change
  // must reach the stored entity and the files written later.
  ASSERT_EQ(ref->setBlockTableRecord(b), Acad::eOk);
  ref->close();
  rec->close();
  // (1, 0, 0) of the block lands at position + 0.5 x.
  ASSERT_EQ(acdbOpenObject(ref, id, AcDb::kForRead), Acad::eOk);
  // The point (1, 0, 1) is scaled first and then moved: x = 1 + 0.5 * 1, y = 2 + 0, z = 3 - 0.5 *
  // 1, which is (1.5, 2, 2.5).
  EXPECT_TRUE((ref->blockTransform() * AcGePoint3d(1, 0, 1)).isEqualTo(AcGePoint3d(1.5, 2, 2.5)));
  ref->close();
  const std::string dwg = temp_path("made.dwg"), dxf = temp_path("made.dxf");
  ASSERT_EQ(db.saveAs(wpath(dwg).c_str()), Acad::eOk);
  ASSERT_EQ(db.dxfOut(wpath(dxf).c_str()), Acad::eOk);
  for (const std::string& file : {dwg, dxf}) {
    // Created without default contents, because the file supplies them.
    AcDbDatabase back(false, true);
    ASSERT_EQ(file == dwg ? back.readDwgFile(wpath(file).c_str()) : back.dxfIn(wpath(file).c_str()), Acad::eOk) << file;
    AcDbObjectId backId;
    // An object id holds for one database only, while the handle is written to the file. It is
    // therefore the handle that finds the same reference again, and false keeps a missing one from
    // being created.
    ASSERT_EQ(back.getAcDbObjectId(backId, false, id.handle()), Acad::eOk) << file;
    AcDbBlockReference* r = nullptr;
    ASSERT_EQ(acdbOpenObject(r, backId, AcDb::kForRead), Acad::eOk) << file;
    const AcGeVector3d s = r->scaleFactors();
    // Compared exactly, since 0.5 has an exact binary form and a short decimal one, so neither
    // file format has reason to round it.
    EXPECT_EQ(s.x, 0.5) << file;
    EXPECT_EQ(s.z, -0.5) << file;
    EXPECT_TRUE(r->position().isEqualTo(AcGePoint3d(1, 2, 3))) << file;
    AcDbBlockTableRecord* block = nullptr;
    ASSERT_EQ(acdbOpenObject(block, r->blockTableRecord(), AcDb::kForRead), Acad::eOk) << file;
    // The block is checked by name, because the id of B taken earlier belongs to the other
    // database.
    EXPECT_EQ(s8(block->getName()), "B") << file;
    block->close();
    r->close();
  }
  AcDbObject* o = nullptr;
  ASSERT_EQ(acdbOpenAcDbObject(o, id, AcDb::kForWrite), Acad::eOk);
  ASSERT_EQ(o->erase(), Acad::eOk);
  o->close();
  EXPECT_EQ(acdbOpenAcDbObject(o, id, AcDb::kForRead), Acad::eWasErased);
  ASSERT_EQ(acdbOpenAcDbObject(o, id, AcDb::kForWrite, true), Acad::eOk);
  EXPECT_TRUE(o->isErased());
  // Restoring goes through the object itself, so it has to be opened for write as an erased object
  // first. After that the ordinary open works again.
  ASSERT_EQ(o->erase(false), Acad::eOk);
  o->close();
  ASSERT_EQ(acdbOpenAcDbObject(o, id, AcDb::kForRead), Acad::eOk);
  o->close();
}
