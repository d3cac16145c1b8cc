// The zones' states from their storage objects, for the zones entities name in their extended
// data.
#include <browser2/OV4ZoneHelper.h>

#include <browser2/OV4DockerManager.h>
#include <browser2/OV4LibraryObjectManager.h>
#include <browser2/OV4ObjectManager.h>
#include <browser2/OV4ZoneStorage.h>

#include "acdocman.h"
#include <acdbads.h>

namespace {

// By zone kind: the docker manager's kind of the object manager that keeps the zones.
constexpr int kManagerKinds[] = {6, 7, 3, 4, 5};

// The storage classes share no base with these getters, so each is opened as its own class. Either
// output may be null when the caller does not want it, and both stay untouched when the open
// fails.
template <class Storage>
bool read_zone(AcDbObjectId id, BOOL* on, double* value) {
  Storage* zone = nullptr;
  if (acdbOpenObject(zone, id, AcDb::kForRead) != Acad::eOk || !zone) return false;
  if (on) *on = zone->IsOn();
  if (value) *value = zone->GetValue();
  zone->close();
  return true;
}

// A kind without a storage class answers false, just like a record that cannot be opened.
bool read_zone_of_kind(int kind, AcDbObjectId id, BOOL* on, double* value) {
  switch (kind) {
    case OV4_ZONE_KIND_CAMERA: return read_zone<COV4CameraZoneStorage>(id, on, value);
    case OV4_ZONE_KIND_CLIPPING_PLANE: return read_zone<COV4ClippingPlaneZoneStorage>(id, on, value);
    case OV4_ZONE_KIND_LIGHTING: return read_zone<COV4LightingZoneStorage>(id, on, value);
    case OV4_ZONE_KIND_PLANT: return read_zone<COV4PlantZoneStorage>(id, on, value);
    case OV4_ZONE_KIND_RPC: return read_zone<COV4RPCZoneStorage>(id, on, value);
  }
  return false;
}

// The zone of the entity named in the entity data, read from the entity's own extended data.
bool entity_zone(COV4ZoneHelper& helper, resbuf* data, int& kind, CString& name) {
  AcDbObjectId id;
  helper.GetEntityId(data, id);
  AcDbObject* entity = nullptr;
  if (id.isNull() || acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk || !entity) return false;
  // The list is the caller's own copy, so the entity can be closed at once; it is released only
  // after GetEntityZone has copied the name out of it.
  resbuf* xdata = entity->xData(nullptr);
  entity->close();
  const bool found = xdata && helper.GetEntityZone(xdata, kind, name);
  if (xdata) acutRelRb(xdata);
  return found;
}

}  // namespace

// An entity that names no zone counts as on, so only a zone that was found and is switched off can
// hide it.
BOOL COV4ZoneHelper::IsEntityZoneOn(resbuf* data) {
  int kind = OV4_ZONE_KIND_NONE;
  CString name;
  if (!entity_zone(*this, data, kind, name)) return TRUE;
  return IsZoneOn(kind, name);
}

// The range test guards the kManagerKinds lookup. Any missing link, from the docker to the
// document's manager, yields a null id.
AcDbObjectId COV4ZoneHelper::FindZoneStorage(int kind, const WCHAR* name) {
  if (kind < 0 || kind >= OV4_ZONE_KIND_NONE) return AcDbObjectId();
  COV4DockerManager* docker = OV4GetDockerManager();
  COV4ObjectManagerList* list = docker ? docker->GetObjectManagerList(kManagerKinds[kind]) : nullptr;
  AcApDocument* doc = curDoc();
  auto* manager = list && doc ? dynamic_cast<COV4LibraryObjectManager*>(list->GetRecordForDocument(doc)) : nullptr;
  return manager ? manager->GetZoneIdFromName(name) : AcDbObjectId();
}

// A zone whose storage is missing or cannot be read counts as on.
BOOL COV4ZoneHelper::IsZoneOn(int kind, const WCHAR* name) {
  BOOL on = TRUE;
  if (!read_zone_of_kind(kind, FindZoneStorage(kind, name), &on, nullptr)) return TRUE;
  return on;
}

// On FALSE the caller's factor is left as it was.
BOOL COV4ZoneHelper::GetLightingZoneFactor(const WCHAR* name, double& factor) {
  double value = 0.0;
  if (!read_zone_of_kind(OV4_ZONE_KIND_LIGHTING, FindZoneStorage(OV4_ZONE_KIND_LIGHTING, name), nullptr, &value))
    return FALSE;
  factor = value;
  return TRUE;
}

// Without a zone the answer is TRUE and factor keeps the value the caller gave it. A zone that is
// off sets it to 0, whatever dimmer is stored; otherwise the stored value is used.
BOOL COV4ZoneHelper::GetLightingZoneValue(resbuf* data, double& factor) {
  int kind = OV4_ZONE_KIND_NONE;
  CString name;
  if (!entity_zone(*this, data, kind, name)) return TRUE;
  if (!IsZoneOn(kind, name)) {
    factor = 0.0;
    return TRUE;
  }
  return GetLightingZoneFactor(name, factor);
}
