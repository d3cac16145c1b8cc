// A decal record list of any shape, as the render host's ov3_getdecals might answer: the plug-in
// finds the records by their list brackets and reads each into a decal, refusing records of another
// shape; a decal read is written into a new record and must read back.
#include <browser2/OV4Decal.h>

#include "fuzz_input.h"
#include "lisp_items.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ovfuzz::Bytes in{data, size};
  resbuf* chain = ovfuzz::lisp_items(in);
  resbuf* node = chain;
  COV4Decal::FindListBeginMarker(node);
  for (int index = 0; index < 8; ++index) {
    resbuf* begin = COV4Decal::GetDecalInfoAtIndex(chain, index);
    if (!begin) break;
    COV4Decal decal;
    if (!decal.ReadRecord(begin)) continue;
    resbuf* record = COV4Decal::CreateNewDecalResbuf(nullptr);
    decal.WriteRecord(record);
    COV4Decal again;
    if (!again.ReadRecord(record)) std::abort();
    acutRelRb(record);
  }
  acutRelRb(chain);
  return 0;
}
