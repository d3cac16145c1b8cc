// The zone reader on an arbitrary extended-data list of the application "Orvista3": the zones are
// read, their dimmers asked for, and the list read again into a list that already holds zones.
#include "fuzz_input.h"
#include "keyed_items.h"

#include "ov4acad/zones.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ovfuzz::Bytes in{data, size};
  resbuf* chain = ovfuzz::keyed_chain(in);
  ac_zone_list* list = ac_module_zones();
  ov4::read_zones(list, chain);
  for (const ac_zone* z = list->zones; z; z = z->next) ac_zone_dimmer(z->id);
  ac_zone_dimmer(-1);
  ov4::read_zones(list, chain);
  ac_free_module_zones();
  acutRelRb(chain);
  return 0;
}
