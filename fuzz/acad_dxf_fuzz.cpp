// The DXF reader on arbitrary text; whatever reads is written back in both formats.
#include "db_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  AcDbDatabase db(false);
  std::u16string message;
  if (ovacad::read_dxf(bytes, &db, message) == Acad::eOk) {
    ovacad::write_dxf(&db);
    ovacad::write_dwg(&db);
  }
  return 0;
}
