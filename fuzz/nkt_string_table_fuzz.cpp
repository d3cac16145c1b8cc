// The NKT string tables: the UTF-16 line form and the XML form, chosen by the first byte.
#include "fuzz_input.h"

#include "nkt/string_table.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::u16string path = ovfuzz::write_input("input.str", data + 1, size - 1);
  const WCHAR* name = reinterpret_cast<const WCHAR*>(path.c_str());
  CNKTString text;
  if (data[0] & 1) {
    CNKT_XMLStringTable table(name, 100000, 0);
    table.Lookup(1, text);
    CNKTString marked(u"[1] and [12345]");
    table.ReplaceMarker(marked);
  } else {
    CNKTUnicodeStringTable table(name, 100000, 0);
    table.Lookup(1, text);
    CNKTString marked(u"[1] and [12345]");
    table.ReplaceMarker(marked);
  }
  return 0;
}
