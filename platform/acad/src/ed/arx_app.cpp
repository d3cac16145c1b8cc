// The application object's base: messages to handlers, the two flags told to the dynamic linker.
#include "arxapp.h"

// Turns the host's messages into virtual calls, so that an application overrides only the handlers
// it needs. The base class covers loading, drawing, saving and quitting messages; AcRxArxApp tests
// its own five first and passes the rest down. Apart from initialisation, the default handlers do
// nothing but return kRetOK, as does an unknown message.
AcRx::AppRetCode AcRxDbxApp::acrxEntryPoint(AcRx::AppMsgCode msg, void* pkt) {
  m_appId = pkt;
  switch (msg) {
    case AcRx::kInitAppMsg: return On_kInitAppMsg(pkt);
    case AcRx::kUnloadAppMsg: return On_kUnloadAppMsg(pkt);
    case AcRx::kLoadDwgMsg: return On_kLoadDwgMsg(pkt);
    case AcRx::kUnloadDwgMsg: return On_kUnloadDwgMsg(pkt);
    case AcRx::kDependencyMsg: return On_kDependencyMsg(pkt);
    case AcRx::kNoDependencyMsg: return On_kNoDependencyMsg(pkt);
    case AcRx::kOleUnloadAppMsg: return On_kOleUnloadAppMsg(pkt);
    case AcRx::kQuitMsg: return On_kQuitMsg(pkt);
    case AcRx::kSaveMsg: return On_kSaveMsg(pkt);
    case AcRx::kPreQuitMsg: return On_kPreQuitMsg(pkt);
    case AcRx::kEndMsg: return On_kEndMsg(pkt);
    default: return AcRx::kRetOK;
  }
}

// The two flags are read at this moment, so a derived class must set them earlier, as in its
// constructor. An override should call this version too, or the lock state and the MDI
// registration are never told to the linker.
AcRx::AppRetCode AcRxDbxApp::On_kInitAppMsg(void* pkt) {
  if (m_bUnloadable) acrxUnlockApplication(pkt);
  else acrxLockApplication(pkt);
  if (m_bMDIAware) acrxRegisterAppMDIAware(pkt);
  else acrxRegisterAppNotMDIAware(pkt);
  RegisterServerComponents();
  return AcRx::kRetOK;
}
AcRx::AppRetCode AcRxDbxApp::On_kUnloadAppMsg(void*) { return AcRx::kRetOK; }
AcRx::AppRetCode AcRxDbxApp::On_kLoadDwgMsg(void*) { return AcRx::kRetOK; }
AcRx::AppRetCode AcRxDbxApp::On_kUnloadDwgMsg(void*) { return AcRx::kRetOK; }
AcRx::AppRetCode AcRxDbxApp::On_kDependencyMsg(void*) { return AcRx::kRetOK; }
AcRx::AppRetCode AcRxDbxApp::On_kNoDependencyMsg(void*) { return AcRx::kRetOK; }
AcRx::AppRetCode AcRxDbxApp::On_kOleUnloadAppMsg(void*) { return AcRx::kRetOK; }
AcRx::AppRetCode AcRxDbxApp::On_kQuitMsg(void*) { return AcRx::kRetOK; }
AcRx::AppRetCode AcRxDbxApp::On_kSaveMsg(void*) { return AcRx::kRetOK; }
// ovacad_quit sends this after closing the frame and before it unloads the modules.
AcRx::AppRetCode AcRxDbxApp::On_kPreQuitMsg(void*) { return AcRx::kRetOK; }
AcRx::AppRetCode AcRxDbxApp::On_kEndMsg(void*) { return AcRx::kRetOK; }

AcRx::AppRetCode AcRxArxApp::acrxEntryPoint(AcRx::AppMsgCode msg, void* pkt) {
  m_appId = pkt;
  switch (msg) {
    case AcRx::kInvkSubrMsg: return On_kInvkSubrMsg(pkt);
    case AcRx::kCfgMsg: return On_kCfgMsg(pkt);
    case AcRx::kInitDialogMsg: return On_kInitDialogMsg(pkt);
    case AcRx::kEndDialogMsg: return On_kEndDialogMsg(pkt);
    case AcRx::kSuspendMsg: return On_kSuspendMsg(pkt);
    default: return AcRxDbxApp::acrxEntryPoint(msg, pkt);
  }
}
AcRx::AppRetCode AcRxArxApp::On_kInvkSubrMsg(void*) { return AcRx::kRetOK; }
AcRx::AppRetCode AcRxArxApp::On_kCfgMsg(void*) { return AcRx::kRetOK; }
// ovacad_open_options passes its tab manager as the packet; an override adds the application's
// tabs to it here.
AcRx::AppRetCode AcRxArxApp::On_kInitDialogMsg(void*) { return AcRx::kRetOK; }
AcRx::AppRetCode AcRxArxApp::On_kEndDialogMsg(void*) { return AcRx::kRetOK; }
AcRx::AppRetCode AcRxArxApp::On_kSuspendMsg(void*) { return AcRx::kRetOK; }
