// A local page as the HTML view reads it: title, text lines, entities and the refresh time.
#include <afxhtml.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ovmfc::parse_html_page(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
