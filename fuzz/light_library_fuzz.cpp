// Lighting libraries from outside: a mutated .llib is opened, walked, every record read as a
// luminaire with its distribution, and the library packed.
#include <cstdint>
#include <string>
#include <vector>

#include "library_fuzz.h"
#include "ov3/library_file.h"
#include "ov3/light_library.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ov_fuzz_init_drives();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!ov_fuzz_write_file("C:\\fuzz.llib", data, size)) return 0;
  HANDLE file = ov_lightfile_open(u"C:\\fuzz.llib", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return 0;
  const std::vector<std::u16string> keys = ov_fuzz_library_keys(file);
  for (const std::u16string& key : keys) {
    _OV3_LUMINAIRE* lum = ov_lightfile_read_record(file, key.c_str());
    if (lum) ov_free_goniometry(lum->distribution);
    ov_free_luminaire(lum);
  }
  if (size >= 2) ov_free_goniometry(ov_read_goniometry(file, uint32_t(data[0]) | (uint32_t(data[1]) << 8)));
  CloseHandle(file);
  ov_pack_lightlib(reinterpret_cast<HWND>(INVALID_HANDLE_VALUE), u"C:\\fuzz.llib");
  return 0;
}
