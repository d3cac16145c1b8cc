// Stored plants: a placed plant's parameter text and a plant definition's document block (its
// position word and plant file), read back from bytes a solution section could carry. The first byte
// chooses the reader; the rest is the block, in a buffer of exactly its length.
#include "fuzz_input.h"
#include "ov3objects/plant.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  std::vector<uint8_t> block(data + 1, data + size);
  const int length = static_cast<int>(block.size());
  const uint8_t* bytes = block.empty() ? nullptr : block.data();
  if (data[0] % 2 == 0) {
    COv3Plant plant(nullptr);
    plant.Read(bytes, length);
  } else {
    COv3PlantDef def;
    def.Read(bytes, length);
  }
  return 0;
}
