// The in-process server's entries: its class objects, whether it can go, and its registration.
#include "Handlers.h"

#include <atlbase.h>
#include <win32/dllmain.h>

namespace {

// The numbers 101 to 103 are those under which Resources.cpp keeps each class's registrar script,
// so both places must change together. The null entry ends the map.
const _ATL_OBJMAP_ENTRY kObjectMap[] = {{&CLSID_RPCQueryInfo, 101, CComCreator<CRPCQueryInfo>::CreateInstance},
                                        {&CLSID_RPCDataHandler, 102, CComCreator<CRPCDataHandler>::CreateInstance},
                                        {&CLSID_RPCExtractImage, 103, CComCreator<CRPCExtractImage>::CreateInstance},
                                        {nullptr, 0, nullptr}};

// Built on first use, so it is ready for DllMain whatever the order of static construction.
CComModule& module() {
  static CComModule m;
  return m;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) module().Init(kObjectMap, instance);
  return TRUE;
}

__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  return module().GetClassObject(clsid, iid, object);
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  // CThumbhostObject keeps the object count; with an object or a lock left, unloading would take
  // away code still in use.
  return ThumbhostObjectCount() == 0 && module().GetLockCount() == 0 ? S_OK : S_FALSE;
}

// TRUE includes the type library along with the classes.
__attribute__((visibility("default"))) HRESULT DllRegisterServer() { return module().RegisterServer(TRUE); }
__attribute__((visibility("default"))) HRESULT DllUnregisterServer() { return module().UnregisterServer(TRUE); }
}
