#pragma once
// The render properties of one drawing entity (material, self-luminance, smoothing, circle
// resolution, mapping, waves, radiosity mesh level) over the render host's object-properties
// record, loaded from the entity's extended data and stored back into it; and the toolkit's wave
// with the render host's wave dialog.
#include <windows.h>

#include "dbmain.h"
#include "ov3objects/base.h"
#include "ov3objects/billboard_wave.h"
#include "ov4acobjects/api.h"

class COv3Doc;

class OV4AC_API COv4AcObjectProperties : public COv3Base {
 public:
  // A record with the values of an entity that carries no properties of its own.
  COv4AcObjectProperties();
  // Releases the record with its wave and decal lists.
  ~COv4AcObjectProperties() override;
  COv4AcObjectProperties(const COv4AcObjectProperties&) = delete;
  COv4AcObjectProperties& operator=(const COv4AcObjectProperties&) = delete;

  // The render host's answer: 1, or 2 for an entity without the application's data (the defaults
  // then). 0 without a record.
  virtual int Load(AcDbObjectId* id);
  // Writes the record (radiosity mesh parameters 2 and 3 always) under the drawing's write lock: the
  // render host's answer, 0 when the lock is refused (nothing written) or without a record.
  virtual int Store(AcDbObjectId* id);
  // Setters answer 1, or 0 without a record. Getters without a record answer 0, except the material
  // assignment (1) and the circle resolution (-1); copying getters then copy nothing.
  virtual int Flags();
  virtual int SetFlags(int flags);
  virtual int MaterialAssignmentType();
  virtual int SetMaterialAssignmentType(int type);
  // Names: out holds 256 units; a longer name given keeps its first 255.
  virtual int MaterialLibrary(WCHAR* out);
  virtual int SetMaterialLibrary(const WCHAR* library);
  virtual int MaterialName(WCHAR* out);
  virtual int SetMaterialName(const WCHAR* name);
  virtual int SelfLuminanceType();
  virtual int SetSelfLuminanceType(int type);
  virtual float SelfLuminance();
  virtual int SetSelfLuminance(float luminance);
  virtual int SelfLuminanceColor(float out[3]);
  virtual int SetSelfLuminanceColor(const float color[3]);
  virtual double BreakAngle();
  virtual int SetBreakAngle(double angle);
  virtual int CircleResolution();
  virtual int SetCircleResolution(int resolution);
  virtual int MappingType();
  virtual int SetMappingType(int type);
  virtual int MappingOffset(double out[3]);
  virtual int SetMappingOffset(const double offset[3]);
  virtual int MappingZAxis(double out[3]);
  virtual int SetMappingZAxis(const double axis[3]);
  virtual int MappingXAxis(double out[3]);
  virtual int SetMappingXAxis(const double axis[3]);
  virtual float MappingRotation();
  // The mapping's x axis follows the rotation.
  virtual int SetMappingRotation(float radians);
  virtual int MappingScale(float out[3]);
  virtual int SetMappingScale(const float scale[3]);
  // A new chain of toolkit waves (wavelengths in model units), the caller's to free with
  // FreeWaveList; null without a record or waves.
  virtual COv3Wave* WaveList(COv3Doc* doc);
  // Replaces the record's waves by copies of the chain (which stays the caller's).
  virtual int SetWaveList(COv3Wave* first, COv3Doc* doc);
  virtual int FreeWaveList(COv3Wave* first);
  // 1 to 4, read from radiosity mesh parameters 3 and 2: 2 when they match no level exactly.
  virtual int RadiosityMeshLevel();
  // 0 for a level outside 1 to 4 (nothing changes).
  virtual int SetRadiosityMeshLevel(int level);
  virtual void* Data();

 private:
  void* record_ = nullptr;
};

class OV4AC_API COv4AcWave : public COv3Wave {
 public:
  COv4AcWave() = default;
  ~COv4AcWave() override = default;
  // The render host's wave dialog on a copy of the wave: the dialog's answer; above 0 the wave takes
  // what the user confirmed, else it stays as it was.
  virtual int Edit(HWND parent, COv3Doc* doc);
};
