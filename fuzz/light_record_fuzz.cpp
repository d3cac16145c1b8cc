// The light reader on an arbitrary extended-data list of the application "Orvista3" (with the
// older photometric group among what the bytes may make): the record is read, given its second
// source, written back into the same list and read again. The same bytes are also read as a
// photometric byte block.
#include "fuzz_input.h"
#include "keyed_items.h"

#include "ov3/light.h"
#include "ov4acad/light_defaults.h"
#include "ov4acad/lights.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ov_free_goniometry(ac_goniometry_from_bytes(data, int32_t(size > 0x7FFFFFFF ? 0x7FFFFFFF : size)));
  ovfuzz::Bytes in{data, size};
  resbuf* chain = ovfuzz::keyed_chain(in);
  ac_light light;
  setup_default_light_params(&light);
  if (ac_read_light_xdata(&light, chain) == 2) ac_luminaire_second_source(&light, chain);
  store_basic_light_info(&light, chain);
  ac_light again;
  setup_default_light_params(&again);
  ac_read_light_xdata(&again, chain);
  ov_free_goniometry(light.core.Goniometry);
  ov_free_goniometry(again.core.Goniometry);
  acutRelRb(chain);
  return 0;
}
