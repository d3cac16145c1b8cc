#pragma once
// One lighting zone of a drawing over the render host's zone record (name, number, dimmer), in the
// list the document's LightingZones builds. The zone owns its record and frees it when it goes.
#include "ov3objects/base.h"
#include "ov4acobjects/api.h"

struct ac_zone;

class OV4AC_API COv4AcLightingZone : public COv3Base {
 public:
  // A new zeroed record whose owner is the new zone.
  COv4AcLightingZone();
  ~COv4AcLightingZone() override;
  virtual COv4AcLightingZone* Next();
  virtual int SetNext(COv4AcLightingZone* next);
  virtual ac_zone* Data();
  // Adopts the record; the one kept before is not freed. 1.
  virtual int SetData(ac_zone* record);

 private:
  ac_zone* record_ = nullptr;
  COv4AcLightingZone* next_ = nullptr;
};
