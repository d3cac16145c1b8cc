// What the extension exports: its entry, the in-process server's functions, and by name to other
// modules its strings and the translation of content names (the texts stay owned by the module).
#include "Registration.h"
#include "ov4_nse3.h"

#include <win32/dllmain.h>
#include <win32/shobjidl.h>
#include <win32/text.h>

#include <mutex>
#include <string>
#include <unordered_map>

extern "C" {

// The module's entry: the application object is made as the module loads; its start-up runs at the
// attach and decides whether the module stays loaded.
__attribute__((visibility("default"))) BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) theApp.Construct();
  return AfxModuleAppEntry(theApp, instance, reason);
}

// The module stays loaded for the life of the process.
__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return S_FALSE; }

// The class objects of the namespace junction, the shell folder, the thumbnail handlers and the
// image context menu; none is served while the strings are missing.
__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  if (object) *object = nullptr;
  if (!theApp.AreStringsAvailable()) return E_NOTIMPL;
  return NseAtlModule().GetClassObject(clsid, iid, object);
}

__attribute__((visibility("default"))) HRESULT DllRegisterServer() { return NseRegisterServer(); }
__attribute__((visibility("default"))) HRESULT DllUnregisterServer() { return NseUnregisterServer(); }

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
