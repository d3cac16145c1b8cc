// Scheme files with every section selected, read through a file into a render document while a
// drawing is open: the material lines (layers and colour indices), exposure, render settings, the
// light and plant lines looked up by handle, and the environment group.
#include "fuzz_input.h"

#include <browser2/OV4Doc.h>
#include <browser2/OV4SchemeFileParsing.h>

#include "acdocman.h"
#include "ov3objects/toolkit.h"
#include "ov3objects/view.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  // A drawing to lock and to look handles up in.
  acDocManagerPtr()->appContextNewDocument(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static COv3Toolkit toolkit;
  const std::u16string path = ovfuzz::write_input("scheme.sc", data, size);
  COV4Doc doc;
  COv3View view(&doc, u"fuzz");
  COV4EnvironmentExtensions record;
  COV4SchemeFileParsing reader(&doc, &view);
  reader.SetEnvironmentExtensions(&record);
  reader.Read(path.c_str(), nullptr,
              OV4_SCHEME_ALL | OV4_SCHEME_MATERIALS | OV4_SCHEME_EXPOSURE | OV4_SCHEME_RENDER | OV4_SCHEME_LIGHTS |
                  OV4_SCHEME_PLANTS | OV4_SCHEME_ENVIRONMENT | OV4_SCHEME_V3_ENVIRONMENT | OV4_SCHEME_V3_SUNSKY);
  return 0;
}
