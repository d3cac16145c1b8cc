#pragma once
// Named layer states of a drawing: each a record (AcDbXrecord) under its name in the dictionary
// "ACAD_LAYERSTATES" of the layer table's extension dictionary, so that they are filed with the
// drawing (its own file and DXF). A state keeps, per layer, the layer's name (group 8), its flags
// (group 90: 1 off, 2 frozen, 4 locked) and its colour index (group 62); restoring it sets each
// layer it names that the drawing still has, and leaves the others as they are.
#include "dbmain.h"

class AcDbLayerStateManager {
 public:
  explicit AcDbLayerStateManager(AcDbDatabase* db = nullptr);  // null: the working database

  // The layer-states dictionary; made (with the layer table's extension dictionary) when asked.
  AcDbObjectId getLayerStatesDictionaryId(bool createIfNotPresent = false);
  // Names are matched without regard to case.
  bool hasLayerState(const ACHAR* name);
  // Records every layer's state under the name (a state of that name is replaced).
  Acad::ErrorStatus saveLayerState(const ACHAR* name);
  Acad::ErrorStatus restoreLayerState(const ACHAR* name);
  Acad::ErrorStatus deleteLayerState(const ACHAR* name);

 private:
  AcDbDatabase* database() const;
  AcDbDatabase* m_db;
};
