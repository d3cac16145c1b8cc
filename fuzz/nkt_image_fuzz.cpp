// The NKT library's Targa or BMP reader (OV_FUZZ_TARGA chooses) on one file.
#include "fuzz_input.h"

#include "nkt/image_io.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string path = ovfuzz::write_input("input.img", data, size);
  const CNKTString name(reinterpret_cast<const WCHAR*>(path.c_str()));
#if OV_FUZZ_TARGA
  CNKTTargaImageReader reader(name);
#else
  CNKT_BMPImageReader reader(name);
#endif
  if (HBITMAP bitmap = reader.Read()) {
    DIBSECTION section = {};
    if (GetObjectW(bitmap, sizeof section, &section) == sizeof section && section.dsBm.bmBits) {
      // Touch every byte so that a section smaller than its header claims shows.
      const BYTE* bits = static_cast<const BYTE*>(section.dsBm.bmBits);
      const size_t bytes = size_t(section.dsBm.bmWidthBytes) * size_t(section.dsBm.bmHeight);
      unsigned sum = 0;
      for (size_t i = 0; i < bytes; ++i) sum += bits[i];
      (void)sum;
    }
    DeleteObject(bitmap);
  }
  return 0;
}
