// Language ids from arbitrary UTF-16 text: the stored setting and a file name of the Languages
// folder. The id of a name is the id of its last four characters.
#include <browser2/OV4LanguageIds.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) text += char16_t(data[i] | (data[i + 1] << 8));
  const int id = OV4LanguageIdFromText(text.c_str());
  const std::u16string name = text + u".xml";
  const int fromName = OV4LanguageIdFromFileName(name.c_str());
  // Four characters hold at most four digits.
  if (fromName > 9999 || fromName < -999) abort();
  if (text.empty() && id != 0) abort();
  return 0;
}
