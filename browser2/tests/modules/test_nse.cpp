// A content-namespace extension for the tests: it knows German names of three content folders.
#include <win32/text.h>

extern "C" __attribute__((visibility("default"))) int ExtGetLocalizedContentText(const WCHAR* text, WCHAR* out) {
  static const char16_t* const kNames[][2] = {{u"Metals", u"Metalle"}, {u"Brushed", u"Geb\u00FCrstet"}, {u"Steel", u"Stahl"}};
  for (const auto& n : kNames)
    if (text && lstrcmpW(text, n[0]) == 0) {
      lstrcpynW(out, n[1], 261);
      return 1;
    }
  return 0;
}
