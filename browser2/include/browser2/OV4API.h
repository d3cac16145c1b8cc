#pragma once
// The plug-in's property interface, as far as the content scans and the content control use it:
// the library pairs of one entity of a given drawing (its by-object material, its plant, its light
// fixture), read and written with that drawing made current for the call. Callers pass buffers of
// OV4API_PAIR_CHARS characters; longer values are cut.
#include <afxwin.h>

#include "dbmain.h"

#define OV4API_EXPORT __attribute__((visibility("default")))
#define OV4API_PAIR_CHARS 260

class AcApDocument;

class OV4API_EXPORT COV4API {
 public:
  COV4API() = default;
  virtual ~COV4API() = default;

  // TRUE when the entity's material is assigned by object (library, material).
  int GetByObjectMaterialAssignment(AcApDocument* doc, AcDbObjectId id, WCHAR* library, WCHAR* material);
  // Assigns the material by object, under the drawing's lock.
  int SetByObjectMaterialAssignment(AcApDocument* doc, AcDbObjectId id, const WCHAR* library, const WCHAR* material);
  // TRUE for a plant (library, plant name).
  int GetPlantData(AcApDocument* doc, AcDbObjectId id, WCHAR* library, WCHAR* plant);
  int SetPlantData(AcApDocument* doc, AcDbObjectId id, const WCHAR* library, const WCHAR* plant);
  // TRUE for a light that is a library fixture (library, fixture name).
  int GetLightingData(AcApDocument* doc, AcDbObjectId id, WCHAR* library, WCHAR* fixture);
  int SetLightingData(AcApDocument* doc, AcDbObjectId id, const WCHAR* library, const WCHAR* fixture);
};
