// A module that answers to the UI plug-in's file name and does nothing else: cameras look for that
// name among the host's loaded modules before they draw.
#include <adscodes.h>
#include <rxregsvc.h>

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode, void*) {
  return AcRx::kRetOK;
}
