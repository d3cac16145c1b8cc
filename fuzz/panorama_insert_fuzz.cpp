// The panorama insert reader on an arbitrary extended-data list of the application "Orvista3":
// the record read from it is turned into an entity and back, as a drawing's first use does.
#include "fuzz_input.h"
#include "keyed_items.h"

#include "ov4acad/panorama_entity.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ovfuzz::Bytes in{data, size};
  resbuf* chain = ovfuzz::keyed_chain(in);
  if (ac_pan* record = ac_read_panorama_insert(chain)) {
    OvPan* entity = ac_make_panorama_entity(record);
    ac_free_pan_record(ac_read_panorama_entity(entity));
    delete entity;
    ac_free_pan_record(record);
  }
  acutRelRb(chain);
  return 0;
}
