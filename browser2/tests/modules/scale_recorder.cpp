// A module the headless host loads after the plug-in: it puts a model-scale dialog of its own in the
// plug-in's services, which tells each question on the command line and answers OK, and gives the
// standing dialog back when it is unloaded (before the plug-in, which was loaded earlier).
#include <aced.h>
#include <browser2/OV4ObjectCommandServices.h>

namespace {

int recorded_model_scale(CWnd*, int unitsType, BOOL mustChoose) {
  acutPrintf(u"recorder: model scale asked, units %d, must choose %d\n", unitsType, int(mustChoose));
  return IDOK;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void*) {
  if (msg == AcRx::kInitAppMsg) {
    OV4ObjectCommandServices services{};
    services.modelScaleDialog = recorded_model_scale;
    OV4SetObjectCommandServices(&services);
  }
  if (msg == AcRx::kUnloadAppMsg) OV4SetObjectCommandServices(nullptr);
  return AcRx::kRetOK;
}
