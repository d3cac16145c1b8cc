// The NKT XML reader: the input as a file (its encoding found from its mark) and, as UTF-16 units,
// as text in memory, read both strictly and repairing; what was read is written out again.
#include "fuzz_input.h"

#include <vector>

#include "nkt/xml.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool repair = data[0] & 1, check = data[0] & 2;
  const std::u16string path = ovfuzz::write_input("input.xml", data + 1, size - 1);
  {
    CNKT_XMLRootNode root;
    try {
      root.ReadFromFile(reinterpret_cast<const WCHAR*>(path.c_str()), check, repair);
      (void)root.GetXml(true, false, true);
    } catch (...) {
    }
  }
  std::vector<WCHAR> text((size - 1) / 2 + 1, 0);
  for (size_t i = 0; i + 1 < text.size(); ++i) text[i] = WCHAR(data[1 + 2 * i] | data[2 + 2 * i] << 8);
  CNKT_XMLRootNode root;
  if (root.ReadFromStream(text.data(), check, repair) >= 0) {
    (void)root.GetXml(false, true, false);
    (void)root.Hash();
  }
  return 0;
}
