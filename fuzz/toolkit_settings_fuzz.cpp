// Stored toolkit settings: parameter text of every kind through the reader, and the entity and mesh
// records that hold it, read back from bytes a solution section could carry.
#include "ov3/memory.h"
#include "ov3objects/document.h"
#include "ov3objects/entity.h"
#include "ov3objects/mesh.h"
#include "ov3objects/param_text.h"
#include "ov3objects/toolkit.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Fields {
  int32_t i;
  int32_t i3[3];
  double d[4];
  float f[4];
  WCHAR name[16];
  WCHAR* text;
};
const _OV3_PARAM_DESC kTable[] = {
    {u"I", 1, offsetof(Fields, i), 0, 0},      {u"I3", 2, offsetof(Fields, i3), 0, 0},
    {u"D", 10, offsetof(Fields, d), 0, 0},     {u"D2", 11, offsetof(Fields, d), 0, 0},
    {u"D3", 12, offsetof(Fields, d), 0, 0},    {u"D4", 13, offsetof(Fields, d), 0, 0},
    {u"F", 15, offsetof(Fields, f), 0, 0},     {u"F2", 16, offsetof(Fields, f), 0, 0},
    {u"F3", 17, offsetof(Fields, f), 0, 0},    {u"F4", 18, offsetof(Fields, f), 0, 0},
    {u"Name", 20, offsetof(Fields, name), 16, 0}, {u"Text", 21, offsetof(Fields, text), 0, 0},
    {u"Other", 7, 0, 0, 0},                    {nullptr, 0, 0, 0, 0}};

struct World {
  COv3Toolkit toolkit;
  COv3Doc y_doc, r_doc;
  int reads = 0;
  World() { r_doc.SetRenderMethod(1); }
};

World& world() {
  static World* w = new World;
  return *w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const int choice = data[0] % 4;
  // The readers take their blocks from a buffer of exactly the bytes given.
  std::vector<uint8_t> block(data + 1, data + size);
  const int length = static_cast<int>(block.size());
  switch (choice) {
    case 0: {
      Fields f{};
      ReadParamText(kTable, block.data(), &f, length);
      ov_free(f.text);
      break;
    }
    case 1: {
      COv3Entity entity;
      entity.Read(block.data(), length);
      break;
    }
    default: {
      World& w = world();
      COv3Doc& doc = choice == 2 ? w.y_doc : w.r_doc;
      // The pool grows with every mesh read; start it over now and then.
      if (++w.reads % 256 == 0) doc.RemoveAllGeometry();
      if (COv3Mesh* mesh = doc.NewMesh()) mesh->Read(block.data(), length);
      break;
    }
  }
  return 0;
}
