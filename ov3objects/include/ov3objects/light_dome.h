#pragma once
// A dome of lights: rows of lights around the sky (horizontal x vertical) and above it (up
// horizontal x up vertical), held in a light array its owner hands over.
#include <windows.h>

#include "ov3objects/base.h"

class COv3Doc;
class COv3Light;

class OV3OBJ_API COv3LightDome : public COv3Base {
 public:
  explicit COv3LightDome(COv3Doc* doc);
  ~COv3LightDome() override = default;
  // The array (Horz x Vert + UpHorz x UpVert lights) stays its owner's. 1.
  virtual int SetLightArray(COv3Light** lights);
  virtual COv3Light** LightArray();
  virtual int Horz();
  virtual int Vert();
  virtual int UpHorz();
  virtual int UpVert();
  virtual const WCHAR* Name();
  // The number of lights the array holds.
  int LightCount() { return Horz() * Vert() + UpHorz() * UpVert(); }

 protected:
  COv3Doc* doc_ = nullptr;
  WCHAR name_[256] = u"SD";
  int horz_ = 5, vert_ = 3, up_horz_ = 1, up_vert_ = 1;
  float factors_[2] = {0.5f, 0.5f};
  int last_ = 0;
  COv3Light** lights_ = nullptr;
};
