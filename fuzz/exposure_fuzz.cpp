// Exposure settings blocks read from a stream of UTF-16 units, as ".ex" files and hosts' settings
// files hand them over, into a view and its document.
#include <cstdint>
#include <cstdio>

#include "ov3/document.h"
#include "ov3/exposure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static _OV3_DOCUMENT* document = ov_open_document();
  _OV3_RENDER_VIEW* view = &document->views[1];
  view->tone_flags = size > 0 ? data[0] & 1 : 0;
  FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!f) return 0;
  read_exposure_config_info(f, document, view);
  std::fclose(f);
  // What was read goes out again as text.
  if (FILE* out = std::tmpfile()) {
    save_exposure_config_info(out, document, view);
    std::fclose(out);
  }
  return 0;
}
