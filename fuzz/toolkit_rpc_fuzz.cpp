// Stored content objects: a content object's record (its parameter text, the "STOP" line and the
// vendor's parameter block behind it) read back from bytes a solution section could carry, in a
// buffer of exactly its length.
#include "fuzz_input.h"
#include "ov3objects/rpc.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> record(data, data + size);
  COv3Rpc rpc(nullptr);
  const int taken = rpc.Read(record.empty() ? nullptr : record.data(), static_cast<int>(record.size()));
  // What was taken lies inside the record, and a block read is whole.
  if (taken < 0 || taken > static_cast<int>(size)) __builtin_trap();
  if (rpc.Parameters() && rpc.ParameterLength() <= 0) __builtin_trap();
  return 0;
}
