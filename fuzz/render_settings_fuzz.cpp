// The render settings reader on an arbitrary extended-data list of the application "Orvista3":
// the bytes become items (key-like integers, reals, points, braces, binary chunks of any length,
// strings), the reader fills a render document from them, the writer puts every key back into the
// same list and the reader reads that again.
#include "fuzz_input.h"
#include "keyed_items.h"

#include "acdbads.h"
#include "adscodes.h"
#include "ov3/document.h"
#include "ov4acad/settings_store.h"
#include "settings_keys.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ovfuzz::Bytes in{data, size};
  resbuf* chain = ovfuzz::keyed_chain(in);
  _OV3_DOCUMENT* doc = ov_open_document();
  if (doc) {
    const int keep_axes = size ? data[0] & 1 : 0;
    ov4::read_settings_chain(doc, chain, keep_axes);
    ov4::write_settings_chain(doc, chain);
    ov4::read_settings_chain(doc, chain, keep_axes);
    ov4::forget_doc_settings(doc);
    ov_close_document(doc);
  }
  acutRelRb(chain);
  return 0;
}
