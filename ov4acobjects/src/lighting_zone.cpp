// One lighting zone over the render host's zone record.
#include "ov4acobjects/lighting_zone.h"

#include "ov3/memory.h"
#include "ov4acad/zones.h"

#include <win32/text.h>

#include <iterator>
#include <new>

// Holds one zone record and passes each property through to it, so the record is the store and the
// object adds just a link to the next zone. The constructor allocates a zeroed record and writes
// its own address into owner. The destructor frees the record held at that time, including one
// handed in through SetData, while the zone behind Next is left to its holder.
COv4AcLightingZone::COv4AcLightingZone() {
  record_ = static_cast<ac_zone*>(ov_calloc(1, sizeof(ac_zone)));
  if (!record_) throw std::bad_alloc();
  record_->owner = this;
}

COv4AcLightingZone::~COv4AcLightingZone() { ov_free(record_); }

const WCHAR* COv4AcLightingZone::Name() { return record_ ? record_->name : nullptr; }
int COv4AcLightingZone::SetName(const WCHAR* name) {
  if (!record_) return 0;
  // A null name empties the field, and a name that is too long is cut so that its terminator still
  // fits.
  lstrcpynW(record_->name, name ? name : u"", int(std::size(record_->name)));
  return 1;
}
float COv4AcLightingZone::Dimmer() { return record_ ? record_->dimmer : 1.0f; }
int COv4AcLightingZone::SetDimmer(float dimmer) {
  if (!record_) return 0;
  record_->dimmer = dimmer;
  return 1;
}
int COv4AcLightingZone::ID() { return record_ ? record_->id : 0; }
int COv4AcLightingZone::SetID(int id) {
  if (!record_) return 0;
  record_->id = id;
  return 1;
}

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
