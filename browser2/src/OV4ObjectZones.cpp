// Zone extended data of drawing entities: written under the lock of the entity's drawing, read
// back as the main zone for an entity without it.
#include <browser2/OV4ObjectZones.h>

#include <browser2/AcadDocLock.h>
#include <browser2/OV4.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4ObjectManager.h>
#include <browser2/OV4ZoneHelper.h>

#include <win32/text.h>

#include "acdbads.h"
#include "acdocman.h"

namespace {

void copy_zone(WCHAR* out, const WCHAR* text) {
  size_t n = 0;
  for (; text && text[n] && n + 1 < OV4_ZONE_NAME_CHARS; ++n) out[n] = text[n];
  out[n] = 0;
}

void main_zone(WCHAR* out) { copy_zone(out, OV4DefaultZoneName().Wide()); }

int docker_kind(OV4ZoneKind kind) {
  switch (kind) {
    case OV4ZoneKind::Lighting: return 3;
    case OV4ZoneKind::Plant: return 4;
    case OV4ZoneKind::RPC: return 5;
    case OV4ZoneKind::Camera: return 6;
    case OV4ZoneKind::ClippingPlane: return 7;
  }
  return -1;
}

}  // namespace

BOOL COV4KindZones::GetCurrentZone(WCHAR* out) {
  if (!out) return FALSE;
  AcApDocument* doc = curDoc();
  if (!doc) return FALSE;
  // The kind's panel decides; until the kind has one, the zone its storage names current.
  if (COV4DockerManager* docker = OV4GetDockerManager())
    if (auto* manager = dynamic_cast<COV4ObjectManager*>(docker->GetDockerForDocument(docker_kind(GetKind()), doc, true)))
      return manager->GetCurrentZone(out);
  copy_zone(out, OV4GetCurrentZoneName(doc, GetKind()).Wide());
  return TRUE;
}

BOOL COV4ObjectZones::SetZone(AcDbObjectId id, const WCHAR* zone) {
  AcDbObject* object = nullptr;
  if (id.isNull() || acdbOpenObject(object, id, AcDb::kForRead) != Acad::eOk) return FALSE;
  WCHAR name[OV4_ZONE_NAME_CHARS] = {};
  if (zone) copy_zone(name, zone);
  else if (!GetCurrentZone(name)) main_zone(name);
  WCHAR app[OV4_ZONE_NAME_CHARS] = {};
  copy_zone(app, GetXDataAppName());
  // The entity's own drawing is locked, whichever drawing is current.
  AcApDocument* doc = acDocManagerPtr()->document(object->database());
  CAcadDocLock lock(doc);
  if (lock.Failed()) {
    object->close();
    return FALSE;
  }
  // Registered in the entity's drawing, which need not be the working one.
  AcDbDatabase* db = object->database();
  AcDbDatabase* working = acdbHostApplicationServices()->workingDatabase();
  if (db && db != working) acdbHostApplicationServices()->setWorkingDatabase(db);
  acdbRegApp(app);
  if (db && db != working) acdbHostApplicationServices()->setWorkingDatabase(working);
  resbuf* data = acutBuildList(int(AcDb::kDxfRegAppName), app, int(AcDb::kDxfXTextString), name, 0);
  BOOL written = FALSE;
  if (object->upgradeOpen() == Acad::eOk) written = object->setXData(data) == Acad::eOk;
  object->close();
  acutRelRb(data);
  return written;
}

BOOL COV4ObjectZones::GetZone(AcDbObjectId id, WCHAR* out) {
  AcDbObject* object = nullptr;
  if (acdbOpenObject(object, id, AcDb::kForRead) != Acad::eOk) return FALSE;
  resbuf* data = object->xData(GetXDataAppName());
  object->close();
  WCHAR name[OV4_ZONE_NAME_CHARS] = {};
  const BOOL found = OV4ReadZoneName(data, GetXDataAppName(), name);
  acutRelRb(data);
  if (!found) main_zone(name);
  if (out) copy_zone(out, name);
  return found;
}
