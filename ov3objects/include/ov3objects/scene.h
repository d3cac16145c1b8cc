#pragma once
// The scene objects a document keeps or hands on: what the document calls of materials and
// mappings, and the sun and environments it owns, which write the core document's records.
#include "ov3objects/base.h"
#include "ov3objects/light.h"

class COv3Surface;

class COv3Doc;
class COv3WriteBuffer;
struct _OV3_MATERIAL;
struct _OV3_MAPPING;
struct _OV3_ENVIRONMENT;

class OV3OBJ_API COv3Material : public COv3Base {
 public:
  ~COv3Material() override;
  // The material's name and the library file it belongs to (each at most 511 characters).
  virtual const WCHAR* Name();
  virtual int SetName(const WCHAR* name);
  virtual const WCHAR* Library();
  virtual int SetLibrary(const WCHAR* library);
  virtual _OV3_MATERIAL* Data();
  // Keeps the record (which the material then owns); with freeOld the record kept before is freed
  // first. 1.
  virtual int SetData(_OV3_MATERIAL* record, int freeOld);
  // Appends the material's record: the bytes written, 0 for none, -1 when the buffer cannot grow.
  virtual int Write(COv3WriteBuffer* buffer, int mode);
  // Loads the material of its name from its library in place of the record it kept; 0 when the
  // library has no such material or cannot be read (the record kept before stays).
  virtual int Load();
  // Fills the surface with the material's average surface; 0 without a record.
  virtual int GetAverageSurface(COv3Surface* surface);

 private:
  _OV3_MATERIAL* record_ = nullptr;
  WCHAR name_[512] = {};
  WCHAR library_[512] = {};
};

class OV3OBJ_API COv3Mapping : public COv3Base {
 public:
  ~COv3Mapping() override = default;
  virtual _OV3_MAPPING* Data();
  virtual int Write(COv3WriteBuffer* buffer);
};

// One of the document's environments: its settings live in the core document's record.
class OV3OBJ_API COv3Environment : public COv3Base {
 public:
  explicit COv3Environment(COv3Doc* doc);
  ~COv3Environment() override = default;
  virtual _OV3_ENVIRONMENT* Data();
  // Cloud settings as a new document has them.
  virtual int SetDefaultClouds();

 protected:
  COv3Doc* doc_;
};

class OV3OBJ_API COv3GlobalReflectedEnv : public COv3Environment {
 public:
  explicit COv3GlobalReflectedEnv(COv3Doc* doc) : COv3Environment(doc) {}
  _OV3_ENVIRONMENT* Data() override;
};

// The document's sun: its settings live in the core document's sun and sky record.
class OV3OBJ_API COv3Sun : public COv3Base {
 public:
  explicit COv3Sun(COv3Doc* doc);
  ~COv3Sun() override = default;
  // Whether the document is lit by the sun and sky: bit 0 of the document's sun mode. Switching it
  // keeps the mode's other bits (the daylight bit among them).
  virtual int SetOn(int on);
  virtual int On();
  virtual int SetDate(int dayOfYear);
  virtual int SetTime(int minutes);
  virtual int SetDaylightSaving(int on);
  virtual int SetTimeZone(double hours);
  virtual int SetLatitude(double degrees);
  virtual int SetLongitude(double degrees);
  virtual int SetSunColorTemperature(float noon, float rise);
  virtual int SetSunIntensity(float intensity);
  virtual int SetSkyIntensity(float intensity);

 private:
  COv3Doc* doc_;
};
