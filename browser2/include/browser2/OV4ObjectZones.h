#pragma once
// Zone membership of drawing entities, kept in their extended data: group 1001 with the kind's
// application name, then group 1000 with the zone name. Each kind of object (lights, plants,
// content objects, clipping planes, cameras) has its own application name and takes its current
// zone from its manager panel; a kind without a current zone falls back to the default zone name
// (string 345).
#include <afxwin.h>

#include "dbmain.h"

#include <browser2/OV4ZoneStorage.h>

// Zone names are copied into buffers of this many characters.
#define OV4_ZONE_NAME_CHARS 260

class COV4ObjectZones {
 public:
  virtual ~COV4ObjectZones() = default;
  // Under a document lock writes the zone (registering the application name first); a null zone
  // means the current zone, else the default. TRUE when written.
  BOOL SetZone(AcDbObjectId id, const WCHAR* zone);
  // The entity's zone, the default zone name when it carries none. FALSE when it cannot be read.
  BOOL GetZone(AcDbObjectId id, WCHAR* out);
  virtual const WCHAR* GetAppName() = 0;
  // The kind's current zone; FALSE when the kind has none.
  virtual BOOL GetCurrentZone(WCHAR* out) = 0;
};

// The five kinds: each takes its current zone from the drawing's zone storage of its kind.
class COV4KindZones : public COV4ObjectZones {
 public:
  BOOL GetCurrentZone(WCHAR* out) override;
  virtual OV4ZoneKind GetKind() const = 0;
};
class COV4LightingZones : public COV4KindZones {
 public:
  OV4ZoneKind GetKind() const override { return OV4ZoneKind::Lighting; }
  const WCHAR* GetAppName() override { return u"OV4_LIGHTZONE"; }
};
class COV4PlantZones : public COV4KindZones {
 public:
  OV4ZoneKind GetKind() const override { return OV4ZoneKind::Plant; }
  const WCHAR* GetAppName() override { return u"OV4_PLANTZONE"; }
};
class COV4RPCZones : public COV4KindZones {
 public:
  OV4ZoneKind GetKind() const override { return OV4ZoneKind::RPC; }
  const WCHAR* GetAppName() override { return u"OV4_RPCZONE"; }
};
class COV4ClippingPlaneZones : public COV4KindZones {
 public:
  OV4ZoneKind GetKind() const override { return OV4ZoneKind::ClippingPlane; }
  const WCHAR* GetAppName() override { return u"OV4_CLIPPINGPLANEZONE"; }
};
class COV4CameraZones : public COV4KindZones {
 public:
  OV4ZoneKind GetKind() const override { return OV4ZoneKind::Camera; }
  const WCHAR* GetAppName() override { return u"OV4_CAMERAZONE"; }
};
