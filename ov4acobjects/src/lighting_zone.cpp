// One lighting zone over the render host's zone record.
#include "ov4acobjects/lighting_zone.h"

#include "ov3/memory.h"
#include "ov4acad/zones.h"

#include <new>

COv4AcLightingZone::COv4AcLightingZone() {
  record_ = static_cast<ac_zone*>(ov_calloc(1, sizeof(ac_zone)));
  if (!record_) throw std::bad_alloc();
  record_->owner = this;
}

COv4AcLightingZone::~COv4AcLightingZone() { ov_free(record_); }

COv4AcLightingZone* COv4AcLightingZone::Next() { return next_; }
int COv4AcLightingZone::SetNext(COv4AcLightingZone* next) {
  next_ = next;
  return 1;
}
ac_zone* COv4AcLightingZone::Data() { return record_; }
int COv4AcLightingZone::SetData(ac_zone* record) {
  record_ = record;
  return 1;
}
