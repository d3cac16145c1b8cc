#pragma once
// Zone membership of drawing entities as the model load sees it: an entity's zone is the name in
// its zone extended data (group 1001 the kind's application name, then 1000 the zone name). Until
// the drawing keeps its zones in zone storage objects, the zones' states (on, value) are the ones
// set here for the process; a zone that has no state cannot be read.
#include <nkt/wide_string.h>

#include "adscodes.h"
#include "dbmain.h"

class COV4ZoneHelper {
 public:
  // The object id of the entity-name group (-1); the null id without one.
  AcDbObjectId GetEntityId(resbuf* data);
  // TRUE when the entity carries no zone data, or its zone is on (or cannot be read).
  BOOL IsEntityZoneOn(resbuf* data);
  // Leaves value without zone; 0 for a zone switched off, else the zone's value; FALSE (value 0)
  // when the zone cannot be read.
  BOOL GetLightingZoneValue(resbuf* data, double& value);

  // The state of a zone of the kind's application name ("OV4_LIGHTZONE" ...).
  static void SetZoneState(const WCHAR* appName, const WCHAR* zone, BOOL on, double value);
  static void ClearZoneStates();
};

// Zone names are copied into buffers of this many characters (a longer name is cut).
#define OV4_ZONE_NAME_CHARS 260

// The zone name of an entity's extended data of the application: the text of the first 1000 group
// that follows the application's 1001 group, cut to fit out (OV4_ZONE_NAME_CHARS characters with
// the terminator); FALSE (out untouched) when the chain holds no such group.
BOOL OV4ReadZoneName(const resbuf* data, const WCHAR* appName, WCHAR* out);
