#pragma once
// Zone membership of drawing entities, kept in their extended data: group 1001 with the kind's
// application name, then group 1000 with the zone name. Each kind of object (lights, plants,
// content objects, clipping planes, cameras) has its own application name and takes its current
// zone from its manager panel; a kind without a current zone falls back to the default zone name
// (string 345).
#include <afxwin.h>

#include "adscodes.h"
#include "dbmain.h"

#include <browser2/OV4ZoneHelper.h>
#include <browser2/OV4ZoneStorage.h>

class COV4ObjectZones {
 public:
  // The entity's zone name and TRUE; without the kind's data (or without a zone name in it) the
  // main zone's name and FALSE; an entity that does not open: FALSE and out unchanged.
  virtual BOOL GetZone(AcDbObjectId id, WCHAR* out);
  // Writes {1001 application, 1000 zone} under the lock of the entity's own drawing (registering
  // the application name first); a null zone means the kind's current zone, else the main zone.
  // TRUE when written.
  virtual BOOL SetZone(AcDbObjectId id, const WCHAR* zone);
  virtual ~COV4ObjectZones() = default;
  virtual const WCHAR* GetXDataAppName() = 0;
  // The zone the kind's manager of the current drawing takes as current; FALSE without one.
  virtual BOOL GetCurrentZone(WCHAR* out) = 0;
};

// The five kinds: each takes its current zone from its manager of the current drawing.
class COV4KindZones : public COV4ObjectZones {
 public:
  BOOL GetCurrentZone(WCHAR* out) override;
  virtual OV4ZoneKind GetKind() const = 0;
};
class COV4LightingZones : public COV4KindZones {
 public:
  OV4ZoneKind GetKind() const override { return OV4ZoneKind::Lighting; }
  const WCHAR* GetXDataAppName() override { return u"OV4_LIGHTZONE"; }
};
class COV4PlantZones : public COV4KindZones {
 public:
  OV4ZoneKind GetKind() const override { return OV4ZoneKind::Plant; }
  const WCHAR* GetXDataAppName() override { return u"OV4_PLANTZONE"; }
};
class COV4RPCZones : public COV4KindZones {
 public:
  OV4ZoneKind GetKind() const override { return OV4ZoneKind::RPC; }
  const WCHAR* GetXDataAppName() override { return u"OV4_RPCZONE"; }
};
class COV4ClippingPlaneZones : public COV4KindZones {
 public:
  OV4ZoneKind GetKind() const override { return OV4ZoneKind::ClippingPlane; }
  const WCHAR* GetXDataAppName() override { return u"OV4_CLIPPINGPLANEZONE"; }
};
class COV4CameraZones : public COV4KindZones {
 public:
  OV4ZoneKind GetKind() const override { return OV4ZoneKind::Camera; }
  const WCHAR* GetXDataAppName() override { return u"OV4_CAMERAZONE"; }
};
