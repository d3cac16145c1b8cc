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
  // Without a record: name null, dimmer 1.0, id 0, and the setters answer 0.
  virtual const WCHAR* Name();
  // Keeps at most 511 characters.
  virtual int SetName(const WCHAR* name);
  virtual float Dimmer();
  virtual int SetDimmer(float dimmer);
  virtual int ID();
  virtual int SetID(int id);
  virtual COv4AcLightingZone* Next();
  virtual int SetNext(COv4AcLightingZone* next);
  virtual ac_zone* Data();
  // Adopts the record; the one kept before is not freed. 1.
  virtual int SetData(ac_zone* record);

 private:
  ac_zone* record_ = nullptr;
  COv4AcLightingZone* next_ = nullptr;
};
