// What the extension exports by name to other modules: its strings and the translation of content
// names. The texts stay owned by the module.
#include "ov4_nse3.h"

#include <win32/text.h>

#include <mutex>
#include <string>
#include <unordered_map>

extern "C" {

__attribute__((visibility("default"))) const WCHAR* ExtGetNSEWideString(int id) { return theApp.GetNSEString(id); }

__attribute__((visibility("default"))) const char* ExtGetNSEString(int id) {
  // One ANSI copy per wide text handed out, kept as long as the wide text is.
  static std::mutex lock;
  static std::unordered_map<const WCHAR*, std::string> narrow;
  const WCHAR* wide = theApp.GetNSEString(id);
  std::lock_guard<std::mutex> hold(lock);
  auto it = narrow.find(wide);
  if (it == narrow.end()) it = narrow.emplace(wide, CNKTString(wide).Ansi()).first;
  return it->second.c_str();
}

__attribute__((visibility("default"))) BOOL ExtGetLocalizedContentText(const WCHAR* text, WCHAR* out) {
  CNKTContentDictionary* dictionary = theApp.GetTranslationDictionary();
  if (!dictionary || !text || !out) return FALSE;
  const CNKTString translated = dictionary->Lookup(text);
  if (lstrcmpiW(translated.Wide(), text) == 0) return FALSE;
  lstrcpynW(out, translated.Wide(), MAX_PATH);
  return TRUE;
}
}
