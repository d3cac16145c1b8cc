// The core's string table file (.uni): UTF-16 lines of numbered texts and font settings.
#include "fuzz_input.h"

#include "ov3/strings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string path = ovfuzz::write_input("input.uni", data, size);
  _OV3_STRING_TABLE table = ov_create_string_table(reinterpret_cast<const WCHAR*>(path.c_str()), 64, 1);
  if (table) {
    for (int i = 0; i < 64; ++i)
      if (const WCHAR* text = ov_get_message(table, i)) (void)u16len(text);
    ov_free_string_table(table, 64);
  }
  return 0;
}
