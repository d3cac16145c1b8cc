// Material libraries from outside: a mutated .mlib is opened, walked, seeked, every record read as
// a material, and the library packed through the material copier.
#include <cstdint>
#include <string>
#include <vector>

#include "library_fuzz.h"
#include "ov3/library_file.h"
#include "ov3/material_library.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ov_fuzz_init_drives();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!ov_fuzz_write_file("C:\\fuzz.mlib", data, size)) return 0;
  HANDLE file = ov_matfile_open(u"C:\\fuzz.mlib", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return 0;
  const std::vector<std::u16string> keys = ov_fuzz_library_keys(file);
  for (const std::u16string& key : keys) {
    ov_file_seek(file, key.c_str());
    free_material(ov_matfile_read_record(file, key.c_str()));
  }
  // Any offset may be handed to the reader of serialised materials.
  if (size >= 4) free_material(ov_matfile_read_material(file, uint32_t(data[0]) | (uint32_t(data[1]) << 8), 1));
  CloseHandle(file);
  ov_pack_matlib(reinterpret_cast<HWND>(INVALID_HANDLE_VALUE), u"C:\\fuzz.mlib");
  return 0;
}
