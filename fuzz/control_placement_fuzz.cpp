// The control window's placement text as the registry may hold it after another program wrote it:
// the input is taken as UTF-16 units and read as the window reads "EXPANDED". The answer is one of
// the three kinds, and a rectangle comes only from four whole numbers written back the same way.
#include "control_window.h"

#include <win32/text.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), data, text.size() * 2);
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  int values[4] = {7, 7, 7, 7};
  const int kind = ac_parse_control_placement(text.c_str(), values);
  if (kind < 0 || kind > 2) std::abort();
  if (kind == 1) {
    WCHAR again[64];
    u16snprintf(again, 64, u"%i,%i,%i,%i", values[0], values[1], values[2], values[3]);
    int back[4] = {};
    if (ac_parse_control_placement(again, back) != 1 || std::memcmp(back, values, sizeof back) != 0) std::abort();
  }
  return 0;
}
