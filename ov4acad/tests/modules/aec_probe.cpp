// A module that stands for an application of the AEC add-on: model loading looks only at the name
// it is loaded under ("Aec..."), so it does nothing but start and stop.
#include "aced.h"
#include "rxregsvc.h"

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  if (msg == AcRx::kInitAppMsg) acrxRegisterAppMDIAware(appId);
  return AcRx::kRetOK;
}
