// The face file reader on arbitrary bytes: counts beyond the file, unbalanced inserts and bad
// indices must be refused without reading past the end or allocating by a wild count.
#include "ov4acad/face_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ac_face_file f;
  ac_read_face_file(std::string(reinterpret_cast<const char*>(data), size), f);
  return 0;
}
