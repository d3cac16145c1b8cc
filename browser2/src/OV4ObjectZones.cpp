// Zone extended data of drawing entities: written under the document lock, read back with the
// default zone for an entity without it.
#include <browser2/OV4ObjectZones.h>

#include <browser2/AcadDocLock.h>
#include <browser2/OV4.h>

#include <win32/text.h>

#include "acdbads.h"
#include "adscodes.h"

namespace {

void copy_zone(WCHAR* out, const WCHAR* text) {
  size_t n = 0;
  for (; text && text[n] && n + 1 < OV4_ZONE_NAME_CHARS; ++n) out[n] = text[n];
  out[n] = 0;
}

void default_zone(WCHAR* out) { copy_zone(out, g_pOV4 ? g_pOV4->GetOV4String(345, false).Wide() : u""); }

}  // namespace

BOOL COV4KindZones::GetCurrentZone(WCHAR* out) {
  if (!out) return FALSE;
  copy_zone(out, OV4GetCurrentZoneName(nullptr, GetKind()).Wide());
  return TRUE;
}

BOOL COV4ObjectZones::SetZone(AcDbObjectId id, const WCHAR* zone) {
  if (id.isNull()) return FALSE;
  WCHAR name[OV4_ZONE_NAME_CHARS] = {};
  if (zone) copy_zone(name, zone);
  else if (!GetCurrentZone(name)) default_zone(name);
  CAcadDocLock lock;
  if (lock.Failed()) return FALSE;
  acdbRegApp(GetAppName());
  AcDbObject* object = nullptr;
  if (acdbOpenObject(object, id, AcDb::kForWrite) != Acad::eOk) return FALSE;
  resbuf* data = acutBuildList(int(AcDb::kDxfRegAppName), GetAppName(), int(AcDb::kDxfXTextString), name, 0);
  const bool written = object->setXData(data) == Acad::eOk;
  acutRelRb(data);
  object->close();
  return written ? TRUE : FALSE;
}

BOOL COV4ObjectZones::GetZone(AcDbObjectId id, WCHAR* out) {
  if (!out) return FALSE;
  AcDbObject* object = nullptr;
  if (acdbOpenObject(object, id, AcDb::kForRead) != Acad::eOk) return FALSE;
  resbuf* data = object->xData(GetAppName());
  object->close();
  default_zone(out);
  for (resbuf* r = data; r; r = r->rbnext)
    if (r->restype == AcDb::kDxfXTextString && r->resval.rstring) {
      copy_zone(out, r->resval.rstring);
      break;
    }
  acutRelRb(data);
  return TRUE;
}
