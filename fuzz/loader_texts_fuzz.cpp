// The loader's readers of stored texts over any UTF-16 text: a time read by fixed positions and a
// release's value and first characters never read past the text's terminator.
#include "LoaderTexts.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The text exactly as long as the input, terminated, in a buffer of its own size so that a
  // read past the terminator is caught.
  std::vector<WCHAR> text(size / 2 + 1, 0);
  if (size >= 2) std::memcpy(text.data(), data, (size / 2) * 2);
  int64_t time = 0;
  if (ParseLoaderTime(text.data(), time)) {
    // Digits only at the field positions, within their ranges.
    for (size_t at : {0, 1, 3, 4, 6, 7, 8, 9, 11, 12, 14, 15, 17, 18})
      if (text[at] < u'0' || text[at] > u'9') __builtin_trap();
  }
  (void)ReleaseValue(text.data());
  if (FirstChars(text.data(), 4).size() > 4) __builtin_trap();
  return 0;
}
