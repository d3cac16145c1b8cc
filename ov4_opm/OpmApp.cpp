// The module's life: start and unload, the refresh command, AutoLISP function and exports.
#include "OpmModule.h"
#include "OpmProperty.h"

#include <acdbads.h>
#include <acdocman.h>
#include <aced.h>
#include <arxapp.h>
#include <rxregsvc.h>

#include <win32/dllmain.h>

// C linkage keeps the names unmangled, so that they can be looked up by plain name, and default
// visibility keeps them exported even when the build hides symbols.
#define OPM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
constexpr char kOpmSource[] = "ov4_opm\\OpmApp.cpp";
// The "c:" prefix lets the function also be typed as a command at the prompt.
constexpr WCHAR kRefreshFunction[] = u"c:ov4_opm_refresh";
// Ties the definition, its removal and the dispatch in On_kInvkSubrMsg together; all three must
// use the same code.
constexpr int kRefreshCode = 1;
constexpr int kResolutionWidth = 1301;
}  // namespace

// Refreshes the property whose number is the first argument, as in (c:ov4_opm_refresh 1301). With
// no argument, or one that is not a short integer, it does nothing and still reports RTNORM.
OPM_EXPORT int Ov4OpmRefresh() {
  OPM_TRACE("Ov4OpmRefresh");
  const resbuf* args = acedGetArgs();
  if (args && args->restype == RTSHORT) OpmPropertyList().RefreshProperty(args->resval.rint);
  return RTNORM;
}

OPM_EXPORT bool Ov4PropertyRefresh() {
  OPM_TRACE("Ov4PropertyRefresh");
  OpmPropertyList().RefreshProperty(kResolutionWidth);
  return true;
}

namespace {

void RefreshCommand() {
  OPM_TRACE("RefreshCommand");
  OpmPropertyList().RefreshProperty(kResolutionWidth);
}

class COPMApp : public AcRxArxApp {
 public:
  AcRx::AppRetCode On_kInitAppMsg(void* pkt) override {
    // Comes before the first OPM_TRACE, which depends on the switch.
    OpmReadLogSwitch();  // fixed from here on
    OPM_TRACE("COPMApp::On_kInitAppMsg");
    const AcRx::AppRetCode result = AcRxArxApp::On_kInitAppMsg(pkt);  // unloadable, MDI-aware
    OV3OpmPropertyList& list = OpmPropertyList();
    // Properties are added in the order of the table, and each entry's flag decides between the
    // dialog kind and the plain kind.
    for (size_t i = 0; i < kOpmStartCount; ++i) {
      const OpmStartEntry& e = kOpmStartOrder[i];
      if (e.dialog) list.AddDialogProperty(e.id);
      else list.AddProperty(e.id);
    }
    // The flags let the command run inside another command and keep the current selection
    // available to it.
    acedRegCmds->addCommand(u"OV4_", u"OV4_PROPERTY_REFRESH", u"OV4_PROPERTY_REFRESH",
                            ACRX_CMD::kTRANSPARENT | ACRX_CMD::kUSEPICKSET, RefreshCommand);
    return result;
  }
  AcRx::AppRetCode On_kUnloadAppMsg(void* pkt) override {
    OPM_TRACE("COPMApp::On_kUnloadAppMsg");
    const AcRx::AppRetCode result = AcRxArxApp::On_kUnloadAppMsg(pkt);
    OpmPropertyList().RemoveAll();
    // Only this module's command goes: the group is shared with the UI plug-in's commands.
    acedRegCmds->removeCmd(u"OV4_", u"OV4_PROPERTY_REFRESH");
    return result;
  }
  AcRx::AppRetCode On_kLoadDwgMsg(void* pkt) override {
    OPM_TRACE("COPMApp::On_kLoadDwgMsg");
    const AcRx::AppRetCode result = AcRxArxApp::On_kLoadDwgMsg(pkt);
    // A function the drawing refuses ends the definitions with the error.
    if (acedDefun(kRefreshFunction, kRefreshCode) != RTNORM) return static_cast<AcRx::AppRetCode>(RTERROR);
    return result;
  }
  AcRx::AppRetCode On_kUnloadDwgMsg(void* pkt) override {
    OPM_TRACE("COPMApp::On_kUnloadDwgMsg");
    const AcRx::AppRetCode result = AcRxArxApp::On_kUnloadDwgMsg(pkt);
    acedUndef(kRefreshFunction, kRefreshCode);
    return result;
  }
  AcRx::AppRetCode On_kInvkSubrMsg(void* pkt) override {
    OPM_TRACE("COPMApp::On_kInvkSubrMsg");
    AcRxArxApp::On_kInvkSubrMsg(pkt);
    // Set before the code is checked, so the function returns no value to AutoLISP on the error
    // path either.
    acedRetVoid();
    if (acedGetFunCode() != kRefreshCode) return AcRx::AppRetCode(RTERROR);
    return AcRx::AppRetCode(Ov4OpmRefresh() == RTNORM ? RSRSLT : RSERR);
  }
};

COPMApp theApp;

}  // namespace

OPM_EXPORT BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  // The log stays open until the library is detached, because the unload handlers still trace.
  if (reason == DLL_PROCESS_DETACH) OpmCloseLog();
  return TRUE;
}

OPM_EXPORT HRESULT DllCanUnloadNow() { return S_OK; }

// The host's single way in: theApp's base class turns each message code into the matching handler
// above, so theApp must live as long as the module.
OPM_EXPORT AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* pkt) { return theApp.acrxEntryPoint(msg, pkt); }
