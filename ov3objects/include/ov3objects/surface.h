#pragma once
// A material resolved at a point or on average, as the core's surface record holds it: the object
// keeps its own copy, filled by Init, and reports its colours as display values.
#include "ov3objects/base.h"

struct _OV3_SURFACE;

class OV3OBJ_API COv3Surface : public COv3Base {
 public:
  // A zeroed copy: black colours and zero factors until Init.
  COv3Surface();
  ~COv3Surface() override;
  // Colours as display values (0..1); 1, or 0 when the object holds no copy.
  virtual int DiffuseReflectionColor(float rgb[3]);
  virtual int SpecularReflectionColor(float rgb[3]);
  virtual int DiffuseTransmissionColor(float rgb[3]);
  virtual int SpecularTransmissionColor(float rgb[3]);
  // The stored factors; 0 when the object holds no copy.
  virtual float DiffuseReflectance();
  virtual float SpecularReflectance();
  virtual float DiffuseTransmission();
  virtual float SpecularTransmission();
  virtual float HighlightExponent();
  virtual float Highlight();
  virtual int HighlightColor(float rgb[3]);
  // The copy itself, which resolvers may fill in place.
  virtual _OV3_SURFACE* Data();
  // Copies the whole core record in; 1 (0 for a null record or no copy).
  virtual int Init(const _OV3_SURFACE* coreSurface);

 private:
  _OV3_SURFACE* surface_;
};
