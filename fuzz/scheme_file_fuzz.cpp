// Scheme files another program or person may have written: the input is read as an environment
// template would be, the version-3 blocks and the environment group applied to a render document
// of its own, and the sections looked up as the reader finds them.
#include "fuzz_input.h"

#include <browser2/OV4Doc.h>
#include <browser2/OV4SchemeFileParsing.h>

#include "ov3objects/toolkit.h"
#include "ov3objects/view.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static COv3Toolkit toolkit;
  const std::u16string path = ovfuzz::write_input("scheme.en4", data, size);
  COV4Doc doc;
  COv3View view(&doc, u"fuzz");
  COV4EnvironmentExtensions record;
  COV4SchemeFileParsing reader(&doc, &view);
  reader.SetEnvironmentExtensions(&record);
  reader.Read(path.c_str(), nullptr, OV4_SCHEME_ENVIRONMENT | OV4_SCHEME_V3_ENVIRONMENT | OV4_SCHEME_V3_SUNSKY);
  // The section finder over the raw bytes, with and without its tags.
  std::vector<WCHAR> text(size / sizeof(WCHAR) + 1);
  std::memcpy(text.data(), data, size - size % sizeof(WCHAR));
  int start = 0, chars = 0;
  for (const WCHAR* header : {u"#OV4 SUN\n", u"#OV4 ENVIRONMENT_EXTENSIONS\n"})
    for (BOOL truncate : {FALSE, TRUE})
      if (COV4SchemeFileParsing::GetSection(text.data(), int(size - size % sizeof(WCHAR)), header, &start, &chars, truncate) &&
          (start < 0 || chars < 0 || size_t(start + chars) > size / sizeof(WCHAR)))
        __builtin_trap();
  return 0;
}
