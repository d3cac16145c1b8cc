// Radiosity solution files as a host loads them: read into an empty document, and what loads is
// written out again, so that every structure the reader lets through is walked whole.
#include <cstdint>

#include "fuzz_files.h"
#include "ov3/document.h"
#include "ov3/radiosity_file.h"

namespace {
int quiet(_OV3_DOCUMENT*, int, float, int, int) { return 1; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (ov_fuzz_init_drives(), radfile_set_progress(quiet), true);
  (void)ready;
  if (!ov_fuzz_write_file("C:\\in.rad", data, size)) return 0;
  _OV3_DOCUMENT* doc = ov_open_document();
  if (!doc) return 0;
  if (radfile_load(u"C:\\in.rad", doc) == 1) radfile_save(u"C:\\out.rad", doc);
  ov_close_document(doc);
  return 0;
}
