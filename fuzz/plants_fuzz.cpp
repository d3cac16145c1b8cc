// Plant libraries from outside: every record of a mutated ".plib" is read as a plant definition, and a
// plant block is read at every offset the file's first words name. Links outside the file, cycles and
// deep nesting must be refused without reading past the file, looping or leaking.
#include <cstdint>
#include <string>
#include <vector>

#include "library_fuzz.h"
#include "ov3/library_file.h"
#include "ov3/plant.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ov_fuzz_init_drives();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!ov_fuzz_write_file("C:\\fuzz.plib", data, size)) return 0;
  HANDLE file = ov_plantfile_open(u"C:\\fuzz.plib", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return 0;
  const std::vector<std::u16string> keys = ov_fuzz_library_keys(file);
  for (const std::u16string& key : keys) ov_free_plant(ov_plantfile_read_record(file, key.c_str()));
  // Plant blocks anywhere: the reader alone must hold against any offset.
  for (size_t at = 0; at + 4 <= size && at < 64; at += 4) {
    const DWORD offset = DWORD(data[at]) | DWORD(data[at + 1]) << 8 | DWORD(data[at + 2]) << 16 | DWORD(data[at + 3]) << 24;
    ov_free_plant(ov_plantfile_read_plant(file, offset));
  }
  CloseHandle(file);
  return 0;
}
