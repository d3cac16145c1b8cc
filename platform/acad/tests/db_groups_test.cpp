// Groups of entities in the group dictionary, kept through both file formats, and carrying one
// coordinate system onto another.
#include "acad_test_util.h"
#include "db_internal.h"
#include "dbgroup.h"

#include <gtest/gtest.h>

using namespace acadtest;

namespace {

// Builds groups of lines in in-memory databases and checks membership, order, naming and survival
// through DXF and DWG, then checks a matrix between two coordinate frames. The two helpers feed
// the group tests: one appends a line to the current space and returns its id, the other files a
// group in the dictionary and appends such ids, so the lines must exist first. Both close what
// they opened, which lets the tests reopen the objects by id. The geometry test needs no database.
AcDbObjectId add_line(AcDbDatabase& db, double x) {
  auto* line = new AcDbLine;
  line->setStartPoint({x, 0, 0});
  line->setEndPoint({x, 1, 0});
  AcDbBlockTableRecord* ms = nullptr;
  EXPECT_EQ(acdbOpenObject(ms, db.currentSpaceId(), AcDb::kForWrite), Acad::eOk);
  AcDbObjectId id;
  EXPECT_EQ(ms->appendAcDbEntity(id, line), Acad::eOk);
  line->close();
  ms->close();
  return id;
}

// An anonymous group of the lines, in that order; its id.
AcDbObjectId add_group(AcDbDatabase& db, const AcDbObjectIdArray& members, const ACHAR* key = u"*") {
  AcDbDictionary* dict = nullptr;
  EXPECT_EQ(ovacad_group_dictionary(&db, dict, AcDb::kForWrite), Acad::eOk);
  // The false makes the group unselectable, which comes back through isSelectable and as the 0 in
  // the outside reader's output.
  auto* group = new AcDbGroup(u"outline", false);
  AcDbObjectId id;
  // Filed while still empty, so the group already belongs to the database when append checks its
  // members. Under the key "*" the first group of a new drawing is named "*A1".
  EXPECT_EQ(dict->setAt(key, group, id), Acad::eOk);
  dict->close();
  for (AcDbObjectId m : members) EXPECT_EQ(group->append(m), Acad::eOk);
  group->close();
  return id;
}

TEST(CadEntityGroups, MembersKeepTheirOrderAndRefuseWhatIsNoMember) {
  AcDbDatabase db, other;
  const AcDbObjectId a = add_line(db, 0), b = add_line(db, 1), c = add_line(db, 2), foreign = add_line(other, 0);
  const AcDbObjectId gid = add_group(db, {a, b});
  AcDbGroup* g = nullptr;
  ASSERT_EQ(acdbOpenObject(g, gid, AcDb::kForWrite), Acad::eOk);
  EXPECT_TRUE(g->isAnonymous());
  ACHAR* name = nullptr;
  ASSERT_EQ(g->getName(name), Acad::eOk);
  EXPECT_EQ(std::u16string(name), u"*A1");
  // getName hands over a string that the caller must free.
  acutDelString(name);
  EXPECT_FALSE(g->isSelectable());
  EXPECT_EQ(std::u16string(g->description()), u"outline");
  EXPECT_EQ(g->prepend(c), Acad::eOk);
  struct Refused {
    const char* what;
    AcDbObjectId id;
    Acad::ErrorStatus es;
  } refused[] = {{"member twice", a, Acad::eDuplicateKey},
                 {"no id", AcDbObjectId(), Acad::eNullObjectId},
                 {"other drawing", foreign, Acad::eNotInDatabase},
                 {"not an entity", gid, Acad::eNotThatKindOfClass}};
  // Each id breaks one rule only; gid, for instance, is a live object of this database, but a
  // group and not an entity.
  for (const Refused& r : refused) EXPECT_EQ(g->append(r.id), r.es) << r.what;
  // The line is new to the group and valid, so only the index, past the three members, can cause
  // the refusal.
  EXPECT_EQ(g->insertAt(9, add_line(db, 3)), Acad::eInvalidIndex);
  AcDbObjectIdArray ids;
  EXPECT_EQ(g->allEntityIds(ids), 3u);
  // The prepended c leads, and none of the refused calls left anything behind.
  EXPECT_EQ(ids, (AcDbObjectIdArray{c, a, b}));
  EXPECT_EQ(g->remove(a), Acad::eOk);
  EXPECT_EQ(g->remove(a), Acad::eKeyNotFound);
  g->close();

  // An erased member no longer counts; a named group is not anonymous.
  AcDbEntity* e = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(e, b, AcDb::kForWrite), Acad::eOk);
  e->erase();
  e->close();
  ASSERT_EQ(acdbOpenObject(g, gid, AcDb::kForRead), Acad::eOk);
  // Of c, a and b, a was removed and b erased, so c is left. The array still held three ids, so
  // the call must replace its contents.
  EXPECT_EQ(g->allEntityIds(ids), 1u);
  EXPECT_EQ(ids, AcDbObjectIdArray{c});
  g->close();
  // c is still in the first group: an entity may belong to several.
  ASSERT_EQ(acdbOpenObject(g, add_group(db, {c}, u"CHAIRS"), AcDb::kForRead), Acad::eOk);
  EXPECT_FALSE(g->isAnonymous());
  EXPECT_TRUE(g->has(c));
  g->close();
}

TEST(CadEntityGroups, GroupsKeepThroughBothFilesAndAnOutsideReaderSeesThem) {
  AcDbDatabase db;
  const AcDbObjectId a = add_line(db, 0), b = add_line(db, 5);
  // Listed against the order of creation, so a reader that merely walked the drawing would give 0
  // before 5 and fail below.
  add_group(db, {b, a});
  const std::string dxf = temp_path("groups.dxf"), dwg = temp_path("groups.dwg");
  ASSERT_EQ(db.dxfOut(wpath(dxf).c_str()), Acad::eOk);
  ASSERT_EQ(db.saveAs(wpath(dwg).c_str()), Acad::eOk);
  int status = -1;
  const std::string seen =
      run(python() + " -c \"import ezdxf,sys\nd=ezdxf.readfile(sys.argv[1])\n"
                     "for n,g in d.groups: print(n, g.dxf.description, g.dxf.unnamed, g.dxf.selectable, "
                     "sorted(round(e.dxf.start.x) for e in g))\" " + dxf, &status);
  EXPECT_EQ(status, 0) << seen;
  // (The outside reader does not keep the members' order; this drawing's readers do, below.)
  EXPECT_EQ(seen, "*A1 outline 1 0 [0, 5]\n");
  AcDbDatabase fromDxf(false, true), fromDwg(false, true);
  ASSERT_EQ(fromDxf.dxfIn(wpath(dxf).c_str()), Acad::eOk) << s8(fromDxf.lastErrorMessage());
  ASSERT_EQ(fromDwg.readDwgFile(wpath(dwg).c_str()), Acad::eOk) << s8(fromDwg.lastErrorMessage());
  for (AcDbDatabase* d : {&fromDxf, &fromDwg}) {
    AcDbDictionary* dict = nullptr;
    ASSERT_EQ(ovacad_group_dictionary(d, dict, AcDb::kForRead), Acad::eOk);
    AcDbObject* obj = nullptr;
    // The generated name must survive as it is, not be numbered anew on reading.
    ASSERT_EQ(dict->getAt(u"*A1", obj, AcDb::kForRead), Acad::eOk);
    dict->close();
    auto* g = AcDbGroup::cast(obj);
    ASSERT_NE(g, nullptr);
    AcDbObjectIdArray ids;
    ASSERT_EQ(g->allEntityIds(ids), 2u);
    EXPECT_TRUE(g->isAnonymous());
    EXPECT_EQ(AcDbLine::cast(ids[0].stub()->obj)->startPoint().x, 5);
    EXPECT_EQ(AcDbLine::cast(ids[1].stub()->obj)->startPoint().x, 0);
    obj->close();
  }
}

TEST(CadGeometry, AligningCoordinateSystemsCarriesCoordinatesAcross) {
  // A frame at (1, 2, 3) turned a quarter about z: its x axis is the world's y.
  const AcGePoint3d o(1, 2, 3);
  const AcGeVector3d x(0, 1, 0), y(-1, 0, 0), z(0, 0, 1);
  // The arguments run from-frame first, then to-frame, each as origin and three axes.
  const AcGeMatrix3d toFrame = AcGeMatrix3d::alignCoordSys(o, x, y, z, AcGePoint3d(), AcGeVector3d::kXAxis,
                                                           AcGeVector3d::kYAxis, AcGeVector3d::kZAxis);
  // Relative to o the point is (0, 3, 1); its products with x, y and z give (3, 0, 1).
  const AcGePoint3d p = toFrame * AcGePoint3d(1, 5, 4);  // 3 along the frame's x, 1 above it
  EXPECT_NEAR(p.x, 3, 1e-12);
  EXPECT_NEAR(p.y, 0, 1e-12);
  EXPECT_NEAR(p.z, 1, 1e-12);
  AcGeMatrix3d back;
  // Swapping the two frames gives the inverse: o + 3x + 1z = (1, 5, 4).
  back.setToAlignCoordSys(AcGePoint3d(), AcGeVector3d::kXAxis, AcGeVector3d::kYAxis, AcGeVector3d::kZAxis, o, x, y, z);
  const AcGePoint3d q = back * p;
  EXPECT_NEAR(q.x, 1, 1e-12);
  EXPECT_NEAR(q.y, 5, 1e-12);
  EXPECT_NEAR(q.z, 4, 1e-12);
}

}  // namespace
