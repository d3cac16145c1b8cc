#pragma once
// Zone membership of drawing entities as the model load sees it: an entity's zone is the name in
// its zone extended data (group 1001 the kind's application name, then 1000 the zone name). The
// zone's state (on, a lighting zone's factor) is its zone storage object's, which the kind's object
// manager of the current drawing finds by name; a zone whose storage cannot be found counts as on.
#include <afxwin.h>
#include <nkt/wide_string.h>

#include "adscodes.h"
#include "dbmain.h"

// Zone kinds: 0 camera, 1 clipping plane, 2 lighting, 3 plant, 4 content object (RPC), 5 none.
#define OV4_ZONE_KIND_CAMERA 0
#define OV4_ZONE_KIND_CLIPPING_PLANE 1
#define OV4_ZONE_KIND_LIGHTING 2
#define OV4_ZONE_KIND_PLANT 3
#define OV4_ZONE_KIND_RPC 4
#define OV4_ZONE_KIND_NONE 5

class COV4ZoneHelper {
 public:
  // The object id of the entity-name group (-1); the null id without one.
  void GetEntityId(resbuf* data, AcDbObjectId& id);
  // TRUE when the entity (the one named in its entity data) carries no zone, or its zone is on.
  BOOL IsEntityZoneOn(resbuf* data);
  // Entity without zone: TRUE, factor untouched. Zone off: factor 0. Zone on: the lighting zone of
  // that name's factor (its result; the factor untouched when there is none).
  BOOL GetLightingZoneValue(resbuf* data, double& factor);
  // The first zone application group of the extended data that is followed by a name.
  BOOL GetEntityZone(resbuf* xdata, int& kind, CString& name);
  BOOL IsZoneOn(int kind, const WCHAR* name);
  // The zone's storage object in the current drawing; the null id when there is none.
  AcDbObjectId FindZoneStorage(int kind, const WCHAR* name);
  BOOL GetLightingZoneFactor(const WCHAR* name, double& factor);
};

// Zone names are copied into buffers of this many characters (a longer name is cut).
#define OV4_ZONE_NAME_CHARS 260

// The zone name of an entity's extended data of the application: the text of the first 1000 group
// that follows the application's 1001 group, cut to fit out (OV4_ZONE_NAME_CHARS characters with
// the terminator); FALSE (out untouched) when the chain holds no such group.
BOOL OV4ReadZoneName(const resbuf* data, const WCHAR* appName, WCHAR* out);
