// The radiosity warning's text file as another program may have left it, and its registry switch
// as any value may hold it: the input is taken as UTF-16 units. No line is longer than the list
// takes, none keeps a line feed, and the switch is 0 or 1.
#include "ov4acad/lights_dialog.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char16_t> units(size / 2);
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);
  for (const std::u16string& line : ov4::warning_text_lines(units.data(), units.size()))
    if (line.size() > 1023 || line.find(u'\n') != std::u16string::npos) std::abort();
  const int on = ov4::warning_switch_value(data, size);
  if (on != 0 && on != 1) std::abort();
  return 0;
}
