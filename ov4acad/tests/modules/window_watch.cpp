// A module loaded beside the render host in the headless CAD host that answers, from the command
// line, what became of the render host's control window:
//
//   (ovwatch_control)  (window thread main): window 1 when a control window exists; thread 1 when a
//                      thread other than the calling (CAD) thread owns it; main 1 when the CAD main
//                      window takes input (is enabled)
#include "acdocman.h"
#include "aced.h"

#include <windows.h>

namespace {

void answer_control() {
  HWND control = FindWindowW(u"OVACADCONTROL", nullptr);
  const DWORD owner = control ? GetWindowThreadProcessId(control, nullptr) : 0;
  resbuf* out = acutBuildList(RTSHORT, control ? 1 : 0, RTSHORT, owner && owner != GetCurrentThreadId() ? 1 : 0, RTSHORT,
                              IsWindowEnabled(adsw_acadMainWnd()) ? 1 : 0, 0);
  acedRetList(out);
  acutRelRb(out);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  switch (msg) {
    case AcRx::kInitAppMsg: acrxRegisterAppMDIAware(appId); break;
    case AcRx::kLoadDwgMsg: acedDefun(u"ovwatch_control", 1); break;
    case AcRx::kInvkSubrMsg:
      if (acedGetFunCode() == 1) answer_control();
      break;
    default: break;
  }
  return AcRx::kRetOK;
}
