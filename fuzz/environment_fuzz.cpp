// Environment settings blocks read from a stream of UTF-16 units, as ".en" files and hosts' settings
// files hand them over, then stored into a document.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ov3/document.h"
#include "ov3/environment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  _OV3_ENV_IMAGE* image = nullptr;
  _OV3_ENV_SETTINGS* settings = get_global_env_ptrs(&image);
  ov_free_environment_settings();
  std::memset(settings, 0, sizeof *settings);
  std::memset(image, 0, sizeof *image);
  FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!f) return 0;
  static _OV3_DOCUMENT* document = ov_open_document();
  ov_read_environment_config_info(f, document);
  std::fclose(f);
  // What was read goes out again as text: every field the reader set must print.
  FILE* out = std::tmpfile();
  if (out) {
    ov_write_environment_block(out);
    std::fclose(out);
  }
  return 0;
}
