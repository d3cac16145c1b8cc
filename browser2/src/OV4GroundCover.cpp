// Ground cover: the area a ground-cover plant covers, asked from the user, shown by outline
// entities (a block reference of an anonymous block of lines for each rectangle or triangle), and
// the triangles of one drawn outline kept as one planting through their group.
#include <browser2/AcadDocLock.h>
#include <browser2/GeometryHelpers.h>
#include <browser2/OV4.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4PlantInstance.h>
#include <browser2/OV4PolylineJig.h>
#include <browser2/OV4Triangulator.h>
#include <browser2/Utility.h>

#include <ov3objects/plant.h>

#include "acdbads.h"
#include "acdocman.h"
#include "aced.h"
#include "dbgroup.h"

#include <cmath>
#include <string>

namespace {

// Asks the user for a ground-cover area and keeps it both as outline entities and as the plant
// instance's frame and tile. PickGroundcoverLocation handles a rectangle, a triangle or a drawn
// polyline; the outline comes from CreateGroundCoverBlock, and SetGroundcoverCoords fills the
// instance. A polyline is split into triangles whose outlines join one group. The group is how
// UpdateGroundcoverGroup and DeleteGroundcoverOutline later find all parts of a planting from any
// one of them.
const WCHAR kInvisibleApp[] = u"OV4_INVISIBLE_GROUNDCOVER";

const WCHAR* text(int id, bool english = false) { return g_pOV4 ? g_pOV4->GetOV4String(id, english).Wide() : u""; }

AcGePoint3d P(const double p[3]) { return AcGePoint3d(p[0], p[1], p[2]); }

BOOL to_world(const ads_point ucs, double world[3]) { return acdbUcs2Wcs(ucs, world, false) ? TRUE : FALSE; }

// Erases the object (an anonymous block record of an outline that could not be made).
void erase_object(AcDbObjectId id) {
  AcDbObject* obj = nullptr;
  if (acdbOpenAcDbObject(obj, id, AcDb::kForWrite) != Acad::eOk) return;
  obj->erase();
  obj->close();
}

}  // namespace

// Takes world points and changes only this instance. For a rectangle p1 is the corner opposite p0
// and p2 is not read; for a triangle p1 and p2 are the other two corners.
int COV4PlantInstance::SetGroundcoverCoords(BOOL threePoints, const double p0[3], const double p1[3],
                                            const double p2[3]) {
  const AcGePoint3d origin = P(p0);
  AcGePoint3d first, second, a, b;
  if (threePoints) {
    if (!p2) return 0;
    first = P(p1);
    second = P(p2);
  } else {
    GetRectangleFromCorners(origin, P(p1), &a, &b);
    first = a;
    second = P(p1);
  }
  SetGroundcoverTileType(threePoints ? 3 : 4);
  SetLocation(p0);
  const AcGeVector3d x = (first - origin).normal(), d = (second - origin).normal();
  AcGeVector3d z = x.crossProduct(d).normal();
  bool flipped = false;
  // Corners running clockwise seen from above give a downward normal. It is turned up, and the
  // turn is remembered because y, derived from z next, then points away from the area.
  if (z.z < 0) {
    z.z = std::fabs(z.z);
    flipped = true;
  }
  const AcGeVector3d y = z.crossProduct(x).normal();
  const double ax[3] = {x.x, x.y, x.z}, ay[3] = {y.x, y.y, y.z};
  SetAxes(ax, ay);
  if (!threePoints) {
    SetGroundcoverTileSizeX(origin.distanceTo(a));
    // With p0 at the origin, a at (4, 0, 0) and b at (0, -3, 0), y is (0, 1, 0), so the size must
    // be -3 to reach b.
    SetGroundcoverTileSizeY(flipped ? -origin.distanceTo(b) : origin.distanceTo(b));
    return 1;
  }
  // A triangle needs no such sign, as its corners are expressed in the frame itself: p0 (10, 10,
  // 0), p1 (14, 10, 0) and p2 (14, 7, 0) give (4, 0) and (4, -3). p0 is the frame's origin and is
  // kept as the location.
  const AcGeMatrix3d toFrame = AcGeMatrix3d::alignCoordSys(origin, x, y, z, AcGePoint3d(), AcGeVector3d::kXAxis,
                                                           AcGeVector3d::kYAxis, AcGeVector3d::kZAxis);
  const AcGePoint3d q1 = toFrame * first, q2 = toFrame * second;
  SetGroundcoverTriangleCoord(0, 0, q1.x);
  SetGroundcoverTriangleCoord(0, 1, q1.y);
  SetGroundcoverTriangleCoord(1, 0, q2.x);
  SetGroundcoverTriangleCoord(1, 1, q2.y);
  return 1;
}

int COV4PlantInstance::CreateGroundCoverBlock(AcDbObjectId* out, BOOL threePoints, const double p0[3],
                                              const double p1[3], const double p2[3]) {
  if (!out || !p0 || !p1 || (threePoints && !p2)) return 0;
  CAcadDocLock lock;
  if (lock.Failed()) return 0;
  AcDbObjectId blockId;
  if (!CreateAnonymousBlock(blockId)) return 0;
  AcDbBlockTableRecord* block = nullptr;
  if (acdbOpenObject(block, blockId, AcDb::kForWrite) != Acad::eOk) {
    // The empty block would stay in the drawing for nothing.
    erase_object(blockId);
    return 0;
  }
  block->setOrigin(AcGePoint3d());
  // The lines are drawn relative to p0 and the reference, inserted at p0, carries them back: for
  // p0 (10, 10, 0) the corner (14, 10, 0) is stored as (4, 0, 0).
  const AcGeVector3d toBlock = AcGePoint3d() - P(p0);
  std::vector<AcGePoint3d> corners;
  if (threePoints) {
    corners = {P(p0), P(p1), P(p2)};
  } else {
    AcGePoint3d a, b;
    GetRectangleFromCorners(P(p0), P(p1), &a, &b);
    // The order goes round the rectangle, with a and b between the two picked corners; otherwise a
    // diagonal would be drawn.
    corners = {P(p0), a, P(p1), b};
  }
  for (size_t i = 0; i < corners.size(); ++i) {
    auto* line = new AcDbLine;
    line->setStartPoint(corners[i] + toBlock);
    // The modulo closes the outline by ending the last line at the first corner.
    line->setEndPoint(corners[(i + 1) % corners.size()] + toBlock);
    if (block->appendAcDbEntity(line) != Acad::eOk) {
      // A line the block did not take is still owned here; one it took belongs to the drawing and
      // is only closed.
      delete line;
      continue;
    }
    line->close();
  }
  // Closed before the insertion, so that erase_object can open the block for writing should that
  // fail.
  block->close();
  auto* reference = new AcDbBlockReference(P(p0), blockId);
  AcDbObjectId id;
  if (!AddEntityToDwg(reference, id)) {
    delete reference;
    erase_object(blockId);
    return 0;
  }
  reference->close();
  *out = id;
  return 1;
}

// The polyline is checked and triangulated before anything is created, so a refused one leaves the
// drawing unchanged and prints the reason.
int COV4PlantInstance::CreateGroundcoverFromPolyline(AcDbPolyline* polyline, AcDbObjectId* out) {
  if (!polyline) return 0;
  if (DoesPolylineSelfIntersect(polyline)) {
    acutPrintf(u"\n%s\n", text(50805));
    return 0;
  }
  const unsigned count = polyline->numVerts();
  // Only vertices reach the triangulator, so an arc would silently become a straight chord.
  for (unsigned i = 0; i < count; ++i)
    if (polyline->segType(i) == AcDbPolyline::kArc) {
      acutPrintf(u"\n%s\n", text(50806));
      return 0;
    }
  // The limit counts the closing vertex that repeats the first.
  if (count > 255) {
    acutPrintf(u"\n%s\n", text(50807));
    return 0;
  }
  // A closing vertex equal to the first would enter as a duplicate point: a square drawn with five
  // vertices is passed on as four.
  unsigned n = count;
  AcGePoint3d first, last;
  if (n > 1 && polyline->getPointAt(0, first) == Acad::eOk && polyline->getPointAt(n - 1, last) == Acad::eOk &&
      first.isEqualTo(last, AcGeContext::gTol.equalPoint()))
    --n;
  COV4Triangulator triangulator;
  int made = triangulator.SetNumPoints(int(n)) == 1;
  for (unsigned i = 0; made && i < n; ++i) {
    AcGePoint3d p;
    polyline->getPointAt(i, p);
    const double v[3] = {p.x, p.y, p.z};
    made = triangulator.SetPoint(int(i), v);
  }
  if (!made || triangulator.Triangulate() < 1 || triangulator.TriangleCount() == 0) {
    acutPrintf(u"\n%s\n", text(50808));
    return 0;
  }
  // Stays null if the lock, the dictionary or the insertion fails; the outlines are then still
  // made, but without a group.
  AcDbGroup* group = nullptr;
  {
    CAcadDocLock lock;
    AcDbDictionary* groups = nullptr;
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (lock.IsLocked() && ovacad_group_dictionary(db, groups, AcDb::kForWrite) == Acad::eOk) {
      group = new AcDbGroup;
      AcDbObjectId groupId;
      // The key * asks for an anonymous group name. A group the dictionary refused has no other
      // owner and is deleted.
      if (groups->setAt(u"*", group, groupId) != Acad::eOk) {
        delete group;
        group = nullptr;
      }
      groups->close();
    }
  }
  OV4T_TRIANGLE t;
  int made_count = 0;
  for (int i = 0; triangulator.GetTriangleByIndex(i, t); ++i) {
    AcDbObjectId id;
    // A triangle whose outline fails is skipped, and the rest are still made.
    if (!CreateGroundCoverBlock(&id, TRUE, t.v[0], t.v[1], t.v[2])) continue;
    AcGePoint3d corners[3] = {P(t.v[0]), P(t.v[1]), P(t.v[2])};
    // Only the plant's tile gets the scaled corners; the outline made just before keeps the exact
    // ones.
    COV4Triangulator::ScaleTriangle(corners, 1.05);
    const double q[3][3] = {{corners[0].x, corners[0].y, corners[0].z},
                            {corners[1].x, corners[1].y, corners[1].z},
                            {corners[2].x, corners[2].y, corners[2].z}};
    // The same instance serves every triangle in turn, so its coordinates are set before Tag is
    // called for that outline, and it ends up holding those of the last.
    SetGroundcoverCoords(TRUE, q[0], q[1], q[2]);
    Tag(&id, 0);
    // The count is tested before it rises, so the first outline actually made stays visible to the
    // plant manager and stands for the whole planting.
    if (made_count++ > 0) TagAsInvisibleToPlantManager(&id);
    // Every triangle hands its id back, the first too: a single triangle's caller then holds the
    // entity that was made.
    if (out) *out = id;
    if (group) {
      CAcadDocLock lock;
      group->append(id);
    }
  }
  if (group) group->close();
  return 1;
}

int COV4PlantInstance::TagAsInvisibleToPlantManager(AcDbObjectId* id) {
  CAcadDocLock lock;
  if (lock.Failed() || !id) return 0;
  // AutoCAD accepts extended data only under a registered application name.
  acdbRegApp(kInvisibleApp);
  // The first zero is the value of the 1070 item and the second ends the argument list.
  resbuf* data = acutBuildList(AcDb::kDxfRegAppName, kInvisibleApp, 1070, 0, 0);
  AcDbEntity* entity = nullptr;
  int result = 0;
  if (acdbOpenAcDbEntity(entity, *id, AcDb::kForWrite) == Acad::eOk) {
    entity->setXData(data);
    entity->close();
    result = 1;
  }
  // setXData copies the list, so it is freed here whether or not the entity opened.
  acutRelRb(data);
  return result;
}

BOOL COV4PlantInstance::GetGroupMembers(AcDbObjectId id, AcDbObjectIdArray& members) {
  if (id.isNull() || !id.isValid()) return FALSE;
  AcDbEntity* entity = nullptr;
  // Opened only to establish that the id names an existing entity.
  if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead) != Acad::eOk) return FALSE;
  entity->close();
  AcDbDictionary* groups = nullptr;
  if (ovacad_group_dictionary(acdbHostApplicationServices()->workingDatabase(), groups, AcDb::kForRead) !=
      Acad::eOk)
    return FALSE;
  members.reserve(8);
  for (const auto& [key, groupId] : groups->entries()) {
    AcDbGroup* group = nullptr;
    if (acdbOpenObject(group, groupId, AcDb::kForRead) != Acad::eOk) continue;
    if (group->has(id)) {
      AcDbObjectIdArray ids;
      group->allEntityIds(ids);
      // Ids are appended, id itself included, and can repeat when the entity is in several groups.
      members.insert(members.end(), ids.begin(), ids.end());
    }
    group->close();
  }
  groups->close();
  // FALSE also covers an entity in no group, which DeleteGroundcoverOutline then treats as a group
  // of one.
  return members.empty() ? FALSE : TRUE;
}

int COV4PlantInstance::UpdateGroundcoverGroup(AcDbObjectId id) {
  CAcadDocLock lock;
  if (lock.Failed() || id.isNull() || !id.isValid()) return 0;
  // Loads this instance from the outline, making it the source for the other members.
  if (Load(&id) < 1 || GetInfo() < 1 || !IsGroundcover()) return 0;
  AcDbObjectIdArray members;
  if (!GetGroupMembers(id, members)) return 0;
  COv4AcPlantInstance member(m_pDoc);
  // Own copies, with null turned into empty text and the length cut to 259 characters here and 511
  // below.
  const std::u16string library = std::u16string(Library() ? Library() : u"").substr(0, 259);
  const std::u16string name = std::u16string(Name() ? Name() : u"").substr(0, 511);
  for (AcDbObjectId m : members) {
    // Stops at the first member that is not a readable plant; those before it have already been
    // stored.
    if (member.Load(&m) < 1 || member.GetInfo() < 1) return 0;
    if (m == id) continue;
    // The last argument is the inverse of the source's bit: 0 where it is set, 1 where it is
    // clear.
    for (int bit : {OV3_PLANT_ACTIVE, OV3_PLANT_OWN_SEASON}) member.SetFlagBits(bit, (Flags() & bit) ? 0 : 1);
    member.SetSeed(Seed());
    member.SetFoliageDensity(FoliageDensity());
    member.SetLOD(LOD());
    member.SetSeason(Season());
    member.SetLibrary(library.c_str());
    member.SetName(name.c_str());
    member.SetInstanceName(InstanceName());
    member.Store(&m, 0);
  }
  return 1;
}

BOOL COV4PlantInstance::DeleteGroundcoverOutline(AcDbObjectId id) {
  CAcadDocLock lock;
  if (lock.Failed()) return FALSE;
  AcDbObjectIdArray members;
  // Membership is read from the groups, so it must be collected before they are erased below.
  if (!GetGroupMembers(id, members)) members = {id};
  // The groups that held the outline go with it.
  AcDbDictionary* groups = nullptr;
  if (ovacad_group_dictionary(acdbHostApplicationServices()->workingDatabase(), groups, AcDb::kForRead) ==
      Acad::eOk) {
    for (const auto& [key, groupId] : groups->entries()) {
      AcDbGroup* group = nullptr;
      if (acdbOpenObject(group, groupId, AcDb::kForWrite) != Acad::eOk) continue;
      if (group->has(id)) group->erase();
      group->close();
    }
    groups->close();
  }
  BOOL all = TRUE;
  for (AcDbObjectId m : members) {
    AcDbObjectId block;
    AcDbBlockReference* reference = nullptr;
    if (acdbOpenObject(reference, m, AcDb::kForRead) == Acad::eOk) {
      // Noted now, because the reference can no longer be asked once it is deleted.
      block = reference->blockTableRecord();
      reference->close();
    }
    if (!DeleteEntity(m)) all = FALSE;
    AcDbBlockTableRecord* record = nullptr;
    if (!block.isNull() && acdbOpenObject(record, block, AcDb::kForRead) == Acad::eOk) {
      const bool anonymous = record->isAnonymous();
      record->close();
      // Only an anonymous block goes with its outline; a named one in the same group may serve
      // other references.
      if (anonymous) erase_object(block);
    }
  }
  return all;
}

int COV4PlantInstance::PickGroundcoverLocation(BOOL create, AcDbObjectId* out, const double* firstUcs) {
  CAcadGetParallelView parallel(TRUE);
  ads_point ucs0;
  if (firstUcs) {
    ucs0[0] = firstUcs[0], ucs0[1] = firstUcs[1], ucs0[2] = firstUcs[2];
  } else if (acedGetPoint(nullptr, text(50809), ucs0) != RTNORM) {
    return 0;
  }
  // Both forms are kept: the prompts take base points in the user coordinate system, while the
  // geometry needs world coordinates.
  double p0[3];
  to_world(ucs0, p0);
  // The local keywords come first and the English ones after the underscore, so AutoCAD reports
  // the English word whichever was typed, and the comparisons below use the English texts.
  const std::u16string keywords = std::u16string(text(50800)) + u" _ " + text(50800, true);
  acedInitGet(RSG_NONULL, keywords.c_str());
  ads_point corner;
  const int answer = acedGetCorner(ucs0, text(50801), corner);
  acutPrintf(u"\n");
  if (answer == RTNORM) {
    if (!create) return 0;
    double c[3];
    to_world(corner, c);
    AcDbObjectId id;
    if (!CreateGroundCoverBlock(&id, FALSE, p0, c, nullptr)) return 0;
    Tag(&id, 0);
    if (out) *out = id;
    return SetGroundcoverCoords(FALSE, p0, c, nullptr);
  }
  if (answer != RTKWORD) return 0;
  WCHAR keyword[512] = {};
  if (acedGetInput(keyword, 512) != RTNORM) return 0;
  if (u16icmp(keyword, text(50802, true)) == 0) {
    CAcadDocLock lock;
    if (lock.Failed()) return 0;
    COV4PolylineJig jig(P(p0), false);  // the outline itself stays out of the drawing
    if (!jig.doIt()) return 0;
    AcDbObjectId id;
    // This call creates, tags and sets coordinates for each triangle itself, so nothing is left to
    // do here but pass on the id of the last outline.
    const int result = CreateGroundcoverFromPolyline(jig.GetPolyline(), &id);
    if (result && out) *out = id;
    return result;
  }
  if (u16icmp(keyword, text(50803, true)) == 0) {
    ads_point ucs1, ucs2;
    // The local prompt chain gives up before anything is created: a cancel at either corner leaves
    // the drawing as it was.
    if (acedGetPoint(ucs0, u"\nSecond Corner: ", ucs1) != RTNORM) return 0;
    if (acedGetPoint(ucs1, u"\nThird Corner: ", ucs2) != RTNORM) return 0;
    double p1[3], p2[3];
    to_world(ucs1, p1);
    to_world(ucs2, p2);
    if (!create) return 0;
    AcDbObjectId id;
    if (!CreateGroundCoverBlock(&id, TRUE, p0, p1, p2)) return 0;
    Tag(&id, 0);
    if (out) *out = id;
    return SetGroundcoverCoords(TRUE, p0, p1, p2);
  }
  return 0;
}
