#pragma once
// The application object of a module: its entry point hands every message to one object, which
// turns it into a virtual handler. A module derives from AcRxArxApp (or, without the drawing
// editor, from AcRxDbxApp), overrides the handlers it needs and forwards its entry point:
//   static MyApp theApp;
//   extern "C" AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode m, void* p) { return theApp.acrxEntryPoint(m, p); }
#include "adscodes.h"
#include "rxregsvc.h"

class AcRxDbxApp {
 public:
  AcRxDbxApp() = default;
  AcRxDbxApp(const AcRxDbxApp&) = delete;
  AcRxDbxApp& operator=(const AcRxDbxApp&) = delete;
  virtual ~AcRxDbxApp() = default;

  // Hands the message to its handler; a code that is no message answers kRetOK.
  virtual AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* pkt);

  // kInitAppMsg: tells the dynamic linker what the two flags say (unlocked when the module may be
  // unloaded, MDI-aware when it is) and registers the server components.
  virtual AcRx::AppRetCode On_kInitAppMsg(void* pkt);
  virtual AcRx::AppRetCode On_kUnloadAppMsg(void* pkt);
  virtual AcRx::AppRetCode On_kLoadDwgMsg(void* pkt);
  virtual AcRx::AppRetCode On_kUnloadDwgMsg(void* pkt);
  virtual AcRx::AppRetCode On_kDependencyMsg(void* pkt);
  virtual AcRx::AppRetCode On_kNoDependencyMsg(void* pkt);
  virtual AcRx::AppRetCode On_kOleUnloadAppMsg(void* pkt);
  virtual AcRx::AppRetCode On_kQuitMsg(void* pkt);
  virtual AcRx::AppRetCode On_kSaveMsg(void* pkt);
  virtual AcRx::AppRetCode On_kPreQuitMsg(void* pkt);
  virtual AcRx::AppRetCode On_kEndMsg(void* pkt);
  virtual void RegisterServerComponents() {}

  // The module's id as its entry point heard it (null before the first message).
  void* appId() const { return m_appId; }

 protected:
  // Both true: the module may be unloaded and it is MDI-aware.
  bool m_bUnloadable = true;
  bool m_bMDIAware = true;
  void* m_appId = nullptr;
};

// The handlers of the drawing editor's messages besides.
class AcRxArxApp : public AcRxDbxApp {
 public:
  AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* pkt) override;
  virtual AcRx::AppRetCode On_kInvkSubrMsg(void* pkt);
  virtual AcRx::AppRetCode On_kCfgMsg(void* pkt);
  virtual AcRx::AppRetCode On_kInitDialogMsg(void* pkt);
  virtual AcRx::AppRetCode On_kEndDialogMsg(void* pkt);
  virtual AcRx::AppRetCode On_kSuspendMsg(void* pkt);
};
