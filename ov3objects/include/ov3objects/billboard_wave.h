#pragma once
// Two small value classes an entity or a content object hands to the core: the billboard rectangle
// that turns to face the viewer, and one wave of a water-like ripple on an entity's surface.
#include "ov3objects/entity.h"

// A rectangle placed by origin, offset, up and across vectors, width and height (model units); its
// content object turns it into the core's view-dependent plane.
class OV3OBJ_API COv3ViewDependentPlane : public COv3Entity {
 public:
  explicit COv3ViewDependentPlane(COv3Doc* doc);
  ~COv3ViewDependentPlane() override = default;

  // Stored as unit vectors; a zero vector is stored as it came.
  virtual int UpVector(double out[3]);
  virtual int SetUpVector(const double v[3]);
  virtual int AcrossVector(double out[3]);
  virtual int SetAcrossVector(const double v[3]);
  virtual int Origin(double out[3]);
  virtual int SetOrigin(const double p[3]);
  virtual int Offset(double out[3]);
  virtual int SetOffset(const double p[3]);
  virtual double Width();
  virtual int SetWidth(double width);
  virtual double Height();
  virtual int SetHeight(double height);

 private:
  double origin_[3] = {};
  double offset_[3] = {};
  double width_ = 0.0;
  double height_ = 0.0;
  double up_[3] = {0.0, 0.0, 1.0};
  double across_[3] = {1.0, 0.0, 0.0};
};

// One wave: concentric ripples around a location, as the core's water shading reads them.
class OV3OBJ_API COv3Wave : public COv3Base {
 public:
  COv3Wave() = default;
  ~COv3Wave() override = default;
  // out holds 256 characters.
  virtual int Name(WCHAR* out);
  // At most 255 characters are kept.
  virtual int SetName(const WCHAR* name);
  virtual int Location(double out[3]);
  virtual int SetLocation(const double p[3]);
  virtual double Wavelength();
  virtual int SetWavelength(float wavelength);
  virtual float Amplitude();
  virtual int SetAmplitude(float amplitude);
  virtual float Damping();
  virtual int SetDamping(float damping);
  virtual float Phase();
  virtual int SetPhase(float phase);
  virtual COv3Wave* Next();
  virtual int SetNext(COv3Wave* next);
  // The core's wave record for doc (core units, spatial frequency), taken from the document's pool;
  // null without a document or when the pool is exhausted.
  virtual void* LoadWaveInternal(COv3Doc* doc);

 protected:
  WCHAR name_[256] = {};
  int kind_ = 0;  // copied into the core record; derived classes may set it
  double location_[3] = {};
  double wavelength_ = 0.3;
  float amplitude_ = 0.5f;
  float damping_ = 0.0f;
  float phase_ = 0.0f;
  COv3Wave* next_ = nullptr;
};
