// A module built for an earlier release of the module interface: the host must not start it.
#include "aced.h"

extern "C" __attribute__((visibility("default"))) int acrxGetApiVersion() { return 17; }

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void*) {
  acutPrintf(u"oldapp: message %d\n", int(msg));
  return AcRx::kRetOK;
}
