// The library's module entry: the CAD program's messages go to the render host's entry, whose answer
// is the library's. Built into the library alone (the render host's own entry has the same name).
#include "acdocman.h"
#include "ov4acobjects/api.h"
#include "rxregsvc.h"

#include <win32/modules.h>

extern "C" OV4AC_API AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  using Entry = AcRx::AppRetCode (*)(AcRx::AppMsgCode, void*);
  HMODULE host = GetModuleHandleA("ov4_r18.arx");
  auto entry = host ? reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(host, "acrxEntryPoint"))) : nullptr;
  return entry ? entry(msg, appId) : AcRx::kRetError;
}
