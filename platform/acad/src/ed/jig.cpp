// Drags of a program's entity: the user's pointer moves and picks, taken one at a time through the
// jig's sampler until one of them ends the drag.
#include "dbjig.h"

#include "drag_input.h"
#include "ed_internal.h"

AcEdJig::DragStatus AcEdJig::acquire(AcGePoint3d& point, const AcGePoint3d* basePoint) {
  // Marked before the check on m_final, so drag() sees that the sampler asked for input even when
  // no new input is taken here.
  m_acquired = true;
  // One input per sampler call: the drag has ended once an input ended it.
  if (m_final) return kCancel;
  // take_drag_event reads typed points in UCS coordinates, so the world base point is converted
  // first. Typing "@1,0" from a UCS base of 5,5,0 gives 6,5,0.
  double baseUcs[3] = {0, 0, 0};
  if (basePoint) {
    const ads_point w = {basePoint->x, basePoint->y, basePoint->z};
    acdbWcs2Ucs(w, baseUcs, false);
  }
  const ovacad::DragEvent ev = ovacad::take_drag_event(m_keywords, basePoint ? baseUcs : nullptr,
                                                       (m_controls & kNullResponseAccepted) != 0, m_prompt,
                                                       (m_controls & kAcceptOtherInputString) != 0);
  m_final = ev.kind != ovacad::DragEvent::Move;
  switch (ev.kind) {
    case ovacad::DragEvent::Move:
    case ovacad::DragEvent::Point: {
      ads_point ucs = {ev.v[0], ev.v[1], ev.v[2]};
      // Without kAccept3dCoordinates the UCS z is dropped before the conversion, which keeps the
      // point in the UCS plane rather than at world z 0.
      if (!(m_controls & kAccept3dCoordinates)) ucs[2] = 0;
      ads_point world;
      if (!acdbUcs2Wcs(ucs, world, false)) std::copy(ucs, ucs + 3, world);
      point = AcGePoint3d(world[0], world[1], world[2]);
      return kNormal;
    }
    // The index counts from 0 in the keyword list, so the third keyword answers kKW1 + 2. The
    // point is left untouched here and in the cases below.
    case ovacad::DragEvent::Keyword: return DragStatus(kKW1 + ev.keywordIndex);
    case ovacad::DragEvent::Null: return kNull;
    case ovacad::DragEvent::Other: return kOther;
    case ovacad::DragEvent::Cancel: break;
  }
  return kCancel;
}

AcEdJig::DragStatus AcEdJig::acquirePoint(AcGePoint3d& point) { return acquire(point, nullptr); }

AcEdJig::DragStatus AcEdJig::acquirePoint(AcGePoint3d& point, const AcGePoint3d& basePoint) {
  return acquire(point, &basePoint);
}

AcEdJig::DragStatus AcEdJig::drag() {
  m_final = false;
  for (;;) {
    m_acquired = false;
    const DragStatus status = sampler();
    // A sampler that took no input would be called again forever, so the drag ends instead.
    if (!m_acquired) return kOther;
    // This comes before the check on m_final so that the entity also follows the input that ends
    // the drag.
    if (status == kNormal) update();
    // A sampler may see no change between the last move and the pick at the same place; the pick
    // still counts as kNormal.
    if (m_final) return status == kNoChange ? kNormal : status;
    if (status != kNormal && status != kNoChange) return status;
  }
}

AcDbObjectId AcEdJig::append() {
  AcDbEntity* ent = entity();
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  if (!ent || !db) return AcDbObjectId();
  AcDbBlockTableRecord* space = nullptr;
  if (acdbOpenObject(space, db->currentSpaceId(), AcDb::kForWrite) != Acad::eOk) return AcDbObjectId();
  AcDbObjectId id;
  const Acad::ErrorStatus es = space->appendAcDbEntity(id, ent);
  space->close();
  if (es != Acad::eOk) return AcDbObjectId();
  ent->close();
  return id;
}
