// A content-namespace extension for the tests: it knows German names of three content folders,
// and has texts of its own.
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

// Its own texts by id, wide and 8-bit: the names of its four root folders.
extern "C" __attribute__((visibility("default"))) const WCHAR* ExtGetNSEWideString(int id) {
  static const char16_t* const kTexts[] = {u"Materialien", u"Pflanzen", u"Leuchten", u"Inhalte"};
  return id >= 0 && id < 4 ? kTexts[id] : u"";
}
extern "C" __attribute__((visibility("default"))) const char* ExtGetNSEString(int id) {
  static const char* const kTexts[] = {"Materialien", "Pflanzen", "Leuchten", "Inhalte"};
  return id >= 0 && id < 4 ? kTexts[id] : "";
}
