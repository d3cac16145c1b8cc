// The Properties-palette module as the plug-in meets it: a module that tells its load, its unload
// and each refresh the plug-in asks of it.
#include <aced.h>

extern "C" __attribute__((visibility("default"))) int Ov4PropertyRefresh() {
  acutPrintf(u"opm: refresh\n");
  return 1;
}

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void*) {
  if (msg == AcRx::kInitAppMsg) acutPrintf(u"opm: loaded\n");
  if (msg == AcRx::kUnloadAppMsg) acutPrintf(u"opm: unloaded\n");
  return AcRx::kRetOK;
}
