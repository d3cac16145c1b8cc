// Stored materials and mappings: a material's document block (its record position and material
// file) and a mapping's parameter text, read back from bytes a mesh record could carry. The first
// byte chooses the reader and, for a material, whether the identifier is read; the rest is the
// block, in a buffer of exactly its length.
#include "fuzz_input.h"
#include "ov3objects/mapping.h"
#include "ov3objects/material.h"
#include "ov3objects/utility.h"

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
    COv3Material material;
    if (material.Read(bytes, length, (data[0] >> 1) & 1) == 1) {
      // What was read is whole enough to walk, resolve and write again.
      material.GetAverageSurface(nullptr);
      _OV3_MATERIAL_MAPNAME* names = material.MapList();
      material.ReleaseMapList(names);
      COv3WriteBuffer buffer;
      material.Write(&buffer, 1);
    }
  } else {
    COv3Mapping mapping;
    mapping.Read(bytes, length);
    COv3WriteBuffer buffer;
    mapping.Write(&buffer);
  }
  return 0;
}
