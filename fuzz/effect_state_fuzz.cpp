// The core effects' state text as a host hands it back: any bytes up to a NUL are read by the glare
// (every key, any numbers), by the typed readers for keys taken from the text itself, and the
// glare then runs with what it read over a small image with a bright spot.
#include "glare.h"
#include "test_image.h"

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
  test_pep::TestHost host;
  COV4PlugInManager manager;
  manager.Initialize(&image, &host);
  auto* glare = static_cast<COV4GlarePlugIn*>(GetCorePlugInsApp().PlugIns().back());
  glare->ReadState(text.c_str(), ULONG(size));
  glare->SetOn(true);
  glare->ProcessImage();
  ULONG length = 0;
  glare->WriteState(nullptr, length);
  std::string written(length, 'x');
  glare->WriteState(written.data(), length);
  return 0;
}
