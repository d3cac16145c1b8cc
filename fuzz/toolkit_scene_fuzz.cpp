// The sun's and the three environments' settings texts as a stored document hands them over, read
// into one document again and again; whatever was read must write back and read back the same way.
#include "ov3objects/document.h"
#include "ov3objects/scene.h"
#include "ov3objects/toolkit.h"
#include "ov3objects/utility.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

struct World {
  COv3Toolkit toolkit;
  COv3Doc doc;
  COv3LocalReflectedEnv local{&doc};
};

World& world() {
  static World* w = new World;
  return *w;
}

template <class T>
void read_and_rewrite(T& object, const std::vector<uint8_t>& block) {
  const int read = object.Read(block.data(), static_cast<int>(block.size()));
  if (read < 0) __builtin_trap();
  if (read == 0) return;
  // What was read is a document's settings now: they must make a text that reads back whole.
  COv3WriteBuffer buffer;
  const int bytes = object.Write(&buffer);
  if (bytes <= 0 || bytes > buffer.BufferSize()) __builtin_trap();
  if (object.Read(buffer.Buffer(), bytes) <= 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  World& w = world();
  // The readers take their text from a buffer of exactly the bytes given.
  std::vector<uint8_t> block(data + 1, data + size);
  switch (data[0] % 4) {
    case 0: read_and_rewrite(*w.doc.Sun(), block); break;
    case 1: read_and_rewrite(*w.doc.Environment(), block); break;
    case 2: read_and_rewrite(*w.doc.ReflectedEnvironment(), block); break;
    default: read_and_rewrite(w.local, block); break;
  }
  return 0;
}
