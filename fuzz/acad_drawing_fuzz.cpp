// Our drawing file reader on arbitrary bytes. An input whose first byte is odd gets its checksum
// made right first, so the fuzzer reaches the structure behind the checksum. Whatever reads is
// written back.
#include "db_internal.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (size >= 16 && (data[0] & 1)) {
    bytes[0] = 'O';
    const uint32_t crc = ovacad::crc32(bytes.data(), bytes.size() - 4);
    std::memcpy(&bytes[bytes.size() - 4], &crc, 4);
  }
  AcDbDatabase db(false);
  std::u16string message;
  if (ovacad::read_dwg(bytes, &db, message) == Acad::eOk) {
    ovacad::write_dwg(&db);
    ovacad::write_dxf(&db);
  }
  return 0;
}
