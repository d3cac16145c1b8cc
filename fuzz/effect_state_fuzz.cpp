// The core effects' state text as a host hands it back: any bytes up to a NUL are read by every
// effect of the module (every key, any numbers), by the typed readers for keys taken from the text
// itself, and each effect then runs with what it read over a small image with a bright spot,
// distances (some of them background or unreadable) and partial coverage.
#include "glare.h"
#include "test_image.h"

#include <cmath>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // the reader stops at a NUL
  std::string value;
  int n = 0;
  bool b = false;
  double d = 0;
  float f = 0;
  // Keys from the text: the part before its first blank, and the glare's own.
  const std::string key = text.substr(0, std::min<size_t>(text.find(' '), 16));
  for (const char* k : {key.c_str(), "gain", "samples", "white_point_bound"}) {
    ReadStateInt(text.c_str(), k, n);
    ReadStateBool(text.c_str(), k, b);
    ReadStateDouble(text.c_str(), k, d);
    ReadStateFloat(text.c_str(), k, f);
    ReadStateString(text.c_str(), k, value);
  }

  test_pep::TestImage image(12, 9);
  image.set(5, 4, 255, 255, 255);
  image.set(0, 0, 250, 240, 255);
  image.photometric.assign(size_t(12 * 9 * 3), 0.5f);
  image.photometric[size_t(4 * 12 + 5) * 3] = 80.0f;
  image.distance.resize(12 * 9);
  image.alpha.assign(12 * 9, 1.0f);
  for (size_t i = 0; i < image.distance.size(); ++i) image.distance[i] = float(i % 13) - 1.0f;
  image.distance[7] = NAN;
  image.alpha[20] = 0.25f;
  test_pep::TestHost host;
  COV4PlugInManager manager;
  const size_t before = GetCorePlugInsApp().PlugIns().size();
  manager.Initialize(&image, &host);
  const std::vector<COV4PostEffectPlugIn*> made(GetCorePlugInsApp().PlugIns().begin() + long(before),
                                                GetCorePlugInsApp().PlugIns().end());
  COV4PostEffectPlugIn* last = nullptr;
  for (COV4PostEffectPlugIn* effect : made) {
    if (effect == last) continue;  // an effect may be listed twice in a row
    last = effect;
    effect->ReadState(text.c_str(), ULONG(size));
    effect->SetOn(true);
    effect->ProcessImage();
    ULONG length = 0;
    effect->WriteState(nullptr, length);
    std::string written(length, 'x');
    effect->WriteState(written.data(), length);
  }
  return 0;
}
