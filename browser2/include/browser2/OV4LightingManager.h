#pragma once
// What the model load and the sky-dome test ask of a drawing's lighting manager: whether a daylight
// source is on, and a walk over the drawing's lights. The managers live in the docking-panel
// manager's per-document lists; a drawing without one answers null.
#include "dbmain.h"

class AcApDocument;

struct COV4LightRecord {
  AcDbObjectId id;
};

class COV4LightingManager {
 public:
  virtual ~COV4LightingManager() = default;
  virtual BOOL IsDaylightInDocument() = 0;
  virtual void ResetObjectCounter() = 0;
  // The next entry (its record null for entries without object); 0 at the end.
  virtual int GetNextObject(COV4LightRecord*& record) = 0;
};

// The drawing's lighting manager, or null.
COV4LightingManager* OV4LightingManagerFor(AcApDocument* drawing);
