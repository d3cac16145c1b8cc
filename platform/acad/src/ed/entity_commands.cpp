// Editing commands that hand the work to the entity's class: COPY (its clone), EXPLODE (its
// pieces), LIST (its listing), and the person's grip and stretch drags (its grip and stretch
// points).
#include "draw_commands.h"

#include "aced.h"
#include "db_internal.h"

#include <win32/text.h>

#include <algorithm>
#include <cmath>

namespace ovacad {
namespace {

AcDbObjectId model_space(AcDbDatabase* db) {
  AcDbBlockTable* bt = nullptr;
  AcDbObjectId id;
  if (!db || db->getBlockTable(bt, AcDb::kForRead) != Acad::eOk) return id;
  bt->getAt(AcDbBlockTableRecord::kModelSpace, id);
  bt->close();
  return id;
}

bool live_entity(Stub* s) { return s && s->obj && !s->obj->isErased() && AcDbEntity::cast(s->obj); }

// Appends a new entity to a block; its id, or null when the block refused it (then it is gone).
AcDbObjectId append_to(AcDbObjectId block, AcDbEntity* e) {
  AcDbBlockTableRecord* btr = nullptr;
  AcDbObjectId id;
  if (acdbOpenObject(btr, block, AcDb::kForWrite) != Acad::eOk) {
    delete e;
    return id;
  }
  if (btr->appendAcDbEntity(id, e) != Acad::eOk) {
    delete e;
    id = AcDbObjectId();
  } else {
    e->close();
  }
  btr->close();
  return id;
}

// The hot grips: indices separated by commas ("3" or "3,4").
bool grip_indices(const std::u16string& text, AcDbIntArray& out) {
  out.clear();
  size_t i = 0;
  while (i <= text.size()) {
    const size_t e = std::min(text.find(u',', i), text.size());
    const std::u16string part = text.substr(i, e - i);
    if (part.empty() || part.size() > 4 || part.find_first_not_of(u"0123456789") != std::u16string::npos) return false;
    out.push_back(int(u16toll(part.c_str(), nullptr, 10)));
    i = e + 1;
  }
  return !out.empty();
}

}  // namespace

// COPY: the objects, a base point and a second point. Each copy is its class's clone, appended to
// the original's block and moved by the displacement.
int cmd_copy(Args& a) {
  std::vector<Stub*> objects;
  if (command_objects(a, objects) != RTNORM) return RTERROR;
  std::u16string t;
  AcGePoint3d base, to;
  if (!a.next(t) || !command_point_answer(t, base)) return RTERROR;
  if (!a.next(t) || !command_point_answer(t, to)) return RTERROR;
  AcGeMatrix3d m;
  m.setToTranslation(to - base);
  int refused = 0;
  for (Stub* s : objects) {
    if (!live_entity(s)) continue;
    // A clone holds no sub-objects: an entity made of them (a polyline of vertices, an insert
    // with attributes) is not copied here.
    if (!s->obj->impl()->children.empty()) {
      ++refused;
      continue;
    }
    AcDbEntity* e = nullptr;
    if (acdbOpenAcDbEntity(e, AcDbObjectId(s), AcDb::kForRead) != Acad::eOk) continue;
    AcRxObject* made = e->clone();
    const AcDbObjectId owner = e->ownerId();
    e->close();
    auto* copy = AcDbEntity::cast(made);
    if (!copy) {
      delete made;
      continue;
    }
    const AcDbObjectId id = append_to(owner, copy);
    if (!id.isNull()) command_transform(id.stub(), m);
  }
  if (refused) transcript(u16format(u"%d object(s) could not be copied.\n", refused));
  return RTNORM;
}

// EXPLODE: each object's pieces take its place in its block; one that does not explode stays.
int cmd_explode(Args& a) {
  std::vector<Stub*> objects;
  if (command_objects(a, objects) != RTNORM) return RTERROR;
  int refused = 0;
  for (Stub* s : objects) {
    if (!live_entity(s)) continue;
    AcDbEntity* e = nullptr;
    if (acdbOpenAcDbEntity(e, AcDbObjectId(s), AcDb::kForRead) != Acad::eOk) continue;
    AcDbVoidPtrArray pieces;
    const Acad::ErrorStatus es = e->subExplode(pieces);
    const AcDbObjectId owner = e->ownerId();
    e->close();
    if (es != Acad::eOk) {
      for (void* p : pieces) delete static_cast<AcRxObject*>(p);
      ++refused;
      continue;
    }
    for (void* p : pieces) {
      auto* piece = AcDbEntity::cast(static_cast<AcRxObject*>(p));
      if (piece) append_to(owner, piece);
      else delete static_cast<AcRxObject*>(p);
    }
    if (acdbOpenAcDbEntity(e, AcDbObjectId(s), AcDb::kForWrite) == Acad::eOk) {
      e->erase(true);
      e->close();
    }
  }
  if (refused) transcript(u16format(u"%d object(s) could not be exploded.\n", refused));
  return RTNORM;
}

// LIST: each object's listing.
int cmd_list(Args& a) {
  std::vector<Stub*> objects;
  if (command_objects(a, objects) != RTNORM) return RTERROR;
  for (Stub* s : objects) {
    if (!live_entity(s)) continue;
    AcDbEntity* e = nullptr;
    if (acdbOpenAcDbEntity(e, AcDbObjectId(s), AcDb::kForRead) != Acad::eOk) continue;
    e->list();
    e->close();
  }
  return RTNORM;
}

// GRIP_STRETCH, what the editor runs when the person drags grips of a selected entity: the
// entity, its hot grips (their indices among the entity's grip points, "3" or "3,4") and the point
// the first hot grip is dragged to. Every hot grip moves by the same offset.
int cmd_grip_stretch(Args&) {
  ads_name en;
  ads_point picked;
  if (acedEntSel(u"\nSelect object: ", en, picked) != RTNORM) return RTERROR;
  Stub* s = stub_of(en);
  if (!live_entity(s)) return RTERROR;
  ACHAR text[64] = {};
  AcDbIntArray hot;
  if (acedGetString(0, u"\nSpecify hot grips: ", text, 64) != RTNORM || !grip_indices(text, hot)) return RTERROR;
  AcDbEntity* e = nullptr;
  if (acdbOpenAcDbEntity(e, AcDbObjectId(s), AcDb::kForRead) != Acad::eOk) return RTERROR;
  AcGePoint3dArray grips;
  AcDbIntArray modes, geomIds;
  const Acad::ErrorStatus es = e->subGetGripPoints(grips, modes, geomIds);
  e->close();
  if (es != Acad::eOk) return RTERROR;
  for (int i : hot)
    if (i < 0 || size_t(i) >= grips.size()) return RTERROR;
  const AcGePoint3d from = grips[size_t(hot[0])];
  ads_point base = {from.x, from.y, from.z}, to;
  if (acedGetPoint(base, u"\nSpecify stretch point: ", to) != RTNORM) return RTERROR;
  ads_point world;
  resbuf ucs{}, wcs{};
  ucs.restype = wcs.restype = RTSHORT;
  ucs.resval.rint = 1, wcs.resval.rint = 0;
  acedTrans(to, &ucs, &wcs, 0, world);
  if (acdbOpenAcDbEntity(e, AcDbObjectId(s), AcDb::kForWrite) != Acad::eOk) return RTERROR;
  e->subMoveGripPointsAt(hot, AcGePoint3d(world[0], world[1], world[2]) - from);
  e->close();
  return RTNORM;
}

// STRETCH: the objects, the crossing window's two corners, a base point and a second point. The
// stretch points of each object that lie in the window (seen from above) move by the displacement.
int cmd_stretch(Args& a) {
  std::vector<Stub*> objects;
  if (command_objects(a, objects) != RTNORM) return RTERROR;
  std::u16string t;
  AcGePoint3d c1, c2, base, to;
  for (AcGePoint3d* p : {&c1, &c2, &base, &to})
    if (!a.next(t) || !command_point_answer(t, *p)) return RTERROR;
  const double x0 = std::min(c1.x, c2.x), x1 = std::max(c1.x, c2.x), y0 = std::min(c1.y, c2.y),
               y1 = std::max(c1.y, c2.y);
  for (Stub* s : objects) {
    if (!live_entity(s)) continue;
    AcDbEntity* e = nullptr;
    if (acdbOpenAcDbEntity(e, AcDbObjectId(s), AcDb::kForWrite) != Acad::eOk) continue;
    AcGePoint3dArray points;
    AcDbIntArray inside;
    if (e->subGetStretchPoints(points) == Acad::eOk)
      for (size_t i = 0; i < points.size(); ++i)
        if (points[i].x >= x0 && points[i].x <= x1 && points[i].y >= y0 && points[i].y <= y1) inside.push_back(int(i));
    if (!inside.empty()) e->subMoveStretchPointsAt(inside, to - base);
    e->close();
  }
  return RTNORM;
}

}  // namespace ovacad

using namespace ovacad;

// The listing's common lines, as the host prints them for every entity, then the class's own.
void AcDbEntity::list() const {
  assertReadEnabled();
  const std::u16string type = u16(dxf_name_of(this));
  const bool model = ownerId() == model_space(database());
  acutPrintf(u"\n%18s%-10sLayer: \"%s\"\n", u"", type.c_str(), layer() ? layer() : u"");
  acutPrintf(u"%28sSpace: %s\n", u"", model ? u"Model space" : u"Paper space");
  ACHAR handleText[17] = {};
  handle().getIntoAsciiBuffer(handleText);
  acutPrintf(u"%19sHandle = %s\n", u"", handleText);
  subList();
}
