// The product's two modules that the loader loads with the CAD host's loader, stood in for in the
// loader's tests. Built twice:
//  - as the render host (OV4LOADER_TEST_RENDER_HOST): it fails to start while the DWORD
//    "RenderHostFails" under HKEY_CURRENT_USER "Software\Halvek\LoaderTest" is non-zero;
//  - as the UI plug-in: it registers "ov4_rtm" and "ov4_taglight" in the group "OV4_" as the UI
//    plug-in registers its commands; each prints that it ran. At its start it prints the
//    LoadWithoutUI value it sees.
#include "aced.h"
#include "rxregsvc.h"

#include <windows.h>

namespace {

DWORD read_dword(const WCHAR* key, const WCHAR* name) {
  HKEY k = nullptr;
  DWORD value = 0, size = sizeof value, type = 0;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return 0;
  if (RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD)
    value = 0;
  RegCloseKey(k);
  return value;
}

#ifndef OV4LOADER_TEST_RENDER_HOST
void render() { acutPrintf(u"\nUI plug-in: ov4_rtm ran\n"); }
void taglight() { acutPrintf(u"\nUI plug-in: ov4_taglight ran\n"); }
#endif

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  switch (msg) {
    case AcRx::kInitAppMsg:
      acrxUnlockApplication(appId);
      acrxRegisterAppMDIAware(appId);
#ifdef OV4LOADER_TEST_RENDER_HOST
      if (read_dword(u"Software\\Halvek\\LoaderTest", u"RenderHostFails")) return AcRx::kRetError;
      acutPrintf(u"\nRender host started\n");
#else
      acutPrintf(u"\nUI plug-in started, LoadWithoutUI %u\n",
                 unsigned(read_dword(u"Software\\Halvek\\Orvista\\Version 4.0\\Settings", u"LoadWithoutUI")));
      acedRegCmds->addCommand(u"OV4_", u"ov4_rtm", u"ov4_rtm", ACRX_CMD::kMODAL, render);
      acedRegCmds->addCommand(u"OV4_", u"ov4_taglight", u"ov4_taglight", 7, taglight);
#endif
      break;
    case AcRx::kUnloadAppMsg:
#ifndef OV4LOADER_TEST_RENDER_HOST
      acedRegCmds->removeGroup(u"OV4_");
#endif
      break;
    default: break;
  }
  return AcRx::kRetOK;
}
