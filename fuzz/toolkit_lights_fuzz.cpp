// Light records as a solution section carries them: the parameter text, the "GONIOMETRY" tag and the
// distribution block whose counts come from the data, read by a plain light and by every kind that
// forces its own codes afterwards.
#include "ov3objects/document.h"
#include "ov3objects/light.h"
#include "ov3objects/toolkit.h"
#include "ov3objects/utility.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

struct World {
  COv3Toolkit toolkit;
  COv3Doc doc;
};

World& world() {
  static World* w = new World;
  return *w;
}

COv3Light* make(int kind, COv3Doc* doc) {
  switch (kind) {
    case 0: return new COv3PointLight(doc, 0);
    case 1: return new COv3SpotLight(doc, 0);
    case 2: return new COv3LinearLight(doc, 0);
    case 3: return new COv3RectangularLight(doc, 0);
    case 4: return new COv3GoniometricLight(doc, 0);
    case 5: return new COv3ParallelLight(doc, 0);
    case 6: return new COv3DaylightSource(doc, 0);
    case 7: return new COv3Luminaire(doc, 0);
    default: return new COv3Light(doc, 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  World& w = world();
  std::unique_ptr<COv3Light> light(make(data[0] % 9, &w.doc));
  // The reader takes its block from a buffer of exactly the bytes given.
  std::vector<uint8_t> block(data + 1, data + size);
  const int read = light->Read(block.data(), static_cast<int>(block.size()));
  if (read > static_cast<int>(block.size())) __builtin_trap();
  if (read > 0) {
    // What was read writes back and reads again to the same count.
    COv3WriteBuffer buffer;
    const int written = light->Write(&buffer);
    std::unique_ptr<COv3Light> again(make(data[0] % 9, &w.doc));
    if (written > 0) again->Read(buffer.Buffer(), written);
    light->GetBrightness();
    light->OutputInWatts(light->Type() % 8);
  }
  return 0;
}
