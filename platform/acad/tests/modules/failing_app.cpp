// A module whose start fails: it registers a command and a class, then answers kRetError.
#include "aced.h"

namespace {
void never() {}
}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void*) {
  if (msg == AcRx::kInitAppMsg) {
    acedRegCmds->addCommand(u"OVFAILAPP", u"OVNEVER", u"OVNEVER", ACRX_CMD::kMODAL, never);
    acutPrintf(u"failapp: init fails\n");
    return AcRx::kRetError;
  }
  acutPrintf(u"failapp: message %d\n", int(msg));
  return AcRx::kRetOK;
}
