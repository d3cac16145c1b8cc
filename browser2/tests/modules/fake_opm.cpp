// The Properties-palette module as the plug-in meets it: a module that tells its load, its unload
// and each refresh the plug-in asks of it, with the start's "StartupComplete" setting as the
// registry holds it at that moment (-1 when it is not there).
#include <aced.h>
#include <win32/errors.h>
#include <win32/registry.h>

extern "C" __attribute__((visibility("default"))) int Ov4PropertyRefresh() {
  DWORD value = 0, size = sizeof value, type = 0;
  int complete = -1;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Halvek\\Orvista\\Version 4.0\\Settings", 0, KEY_READ, &key) ==
      ERROR_SUCCESS) {
    if (RegQueryValueExW(key, u"StartupComplete", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD)
      complete = int(value);
    RegCloseKey(key);
  }
  acutPrintf(u"opm: refresh, StartupComplete %d\n", complete);
  return 1;
}

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void*) {
  if (msg == AcRx::kInitAppMsg) acutPrintf(u"opm: loaded\n");
  if (msg == AcRx::kUnloadAppMsg) acutPrintf(u"opm: unloaded\n");
  return AcRx::kRetOK;
}
