// The plug-in's library entry, its module entry point and application class: initialisation,
// each drawing's start, the pre-quit step, the options tab and the unload.
#include <browser2/AcadDocLock.h>
#include <browser2/Diagnostics.h>
#include <browser2/OV4.h>
#include <browser2/OV4BitmapButton.h>
#include <browser2/OV4CommandList.h>
#include <browser2/OV4ContextMenus.h>
#include <browser2/OV4ContentStorage.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EnvironmentStorage.h>
#include <browser2/OV4OptionsDLG.h>
#include <browser2/OV4ZoneStorage.h>
#include <browser2/Utility.h>
#include <browser2/browser2Commands.h>

#include <aced.h>
#include <acdocman.h>
#include <adui.h>
#include <nkt/registry.h>
#include <rxmfcapi.h>
#include <win32/commctrl.h>
#include <win32/dllmain.h>
#include <win32/messagebox.h>
#include <win32/paths.h>

#include <dlfcn.h>

namespace {

AFX_EXTENSION_MODULE g_extensionModule = {FALSE, nullptr, nullptr};
bool g_attached = false;

// The module the plug-in's code lives in: the program itself when it is linked in.
HINSTANCE own_module() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&own_module), &info) || !info.dli_fname) return GetModuleHandleW(nullptr);
  HMODULE h = GetModuleHandleW(ovw_windows_path(info.dli_fname).c_str());
  return h ? h : GetModuleHandleW(nullptr);
}

}  // namespace

// The platform's library entry. Process attach: the module handle, the extension module with its
// library in the resource chain, the host's dialog classes. Process detach: the extension module
// ends when it began.
extern "C" BOOL OV4DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) {
    OV4SetModuleHandle(instance);
    ArmCrashDump();  // one crash dump for each load
    if (AfxInitExtensionModule(g_extensionModule, instance)) new CDynLinkLibrary(g_extensionModule);
    InitAcUiDLL();
  } else if (reason == DLL_PROCESS_DETACH) {
    if (g_extensionModule.bInitialized) AfxTermExtensionModule(g_extensionModule);
  }
  return TRUE;
}

namespace {

// The product's page of the last OPTIONS dialog; the host keeps pages only while its dialog runs.
COV4OptionsDLG* g_pOptionsPage = nullptr;

// The right-click menus, from initialisation to unload.
COV4DefaultContextMenu* g_pDefaultContextMenu = nullptr;
COV4EntityContextMenu* g_pEntityContextMenu = nullptr;

void remove_context_menus() {
  if (g_pDefaultContextMenu) acedRemoveDefaultContextMenu(g_pDefaultContextMenu);
  if (g_pEntityContextMenu) acedRemoveObjectContextMenu(AcDbEntity::desc(), g_pEntityContextMenu);
  delete g_pDefaultContextMenu;
  delete g_pEntityContextMenu;
  g_pDefaultContextMenu = nullptr;
  g_pEntityContextMenu = nullptr;
}

// The library attaches when the host first calls in, once its module handle is known.
void ensure_attached() {
  if (g_attached) return;
  g_attached = true;
  OV4DllMain(own_module(), DLL_PROCESS_ATTACH, nullptr);
}

struct DetachAtExit {
  ~DetachAtExit() {
    if (g_attached) OV4DllMain(OV4ModuleHandle(), DLL_PROCESS_DETACH, nullptr);
  }
} g_detachAtExit;

}  // namespace

// The application class of the module: the handlers the plug-in overrides, the others the base's.
class COV4App {
 public:
  AcRx::AppRetCode On_kInitAppMsg(void* packet);
  AcRx::AppRetCode On_kLoadDwgMsg(void* packet);
  AcRx::AppRetCode On_kUnloadDwgMsg(void* packet);
  AcRx::AppRetCode On_kInvkSubrMsg(void* packet);
  AcRx::AppRetCode On_kPreQuitMsg(void* packet);
  AcRx::AppRetCode On_kInitDialogMsg(void* packet);
  AcRx::AppRetCode On_kUnloadAppMsg(void* packet);

  AcRx::AppRetCode Dispatch(AcRx::AppMsgCode msg, void* packet);

 private:
  // The base's handlers: each message's default answer.
  static AcRx::AppRetCode Base(AcRx::AppMsgCode, void*) { return AcRx::kRetOK; }
  // Initialisation: 0 on success, 3 on failure.
  int Initialize(void* packet);
};

AcRx::AppRetCode COV4App::Dispatch(AcRx::AppMsgCode msg, void* packet) {
  switch (msg) {
    case AcRx::kNullMsg: return Base(msg, packet);
    case AcRx::kInitAppMsg: return On_kInitAppMsg(packet);
    case AcRx::kLoadDwgMsg: return On_kLoadDwgMsg(packet);
    case AcRx::kUnloadDwgMsg: return On_kUnloadDwgMsg(packet);
    case AcRx::kInvkSubrMsg: return On_kInvkSubrMsg(packet);
    case AcRx::kPreQuitMsg: return On_kPreQuitMsg(packet);
    case AcRx::kInitDialogMsg: return On_kInitDialogMsg(packet);
    case AcRx::kUnloadAppMsg: return On_kUnloadAppMsg(packet);
    default:
      if (msg >= 1 && msg <= 15) return Base(msg, packet);
      return AcRx::kRetOK;
  }
}

AcRx::AppRetCode COV4App::On_kInitAppMsg(void* packet) {
  const AcRx::AppRetCode base = Base(AcRx::kInitAppMsg, packet);
  acrxUnlockApplication(packet);
  acrxRegisterAppMDIAware(packet);
  if (Initialize(packet) != 0) return AcRx::kRetError;
  return base;
}

int COV4App::Initialize(void* packet) {
  if (GetUserDWORDValue(u"DisableExceptionHandler", 0) != 0) acedDisableDefaultARXExceptionHandler(true);
  g_pOV4 = nullptr;
  g_pOV4 = new COV4;
  g_pOV4->FixKnownBetaRelatedProblems();
  g_pOV4->ExtractLocaleId();
  if (!g_pOV4->InitializeLocalizedResources()) return 3;
  if (!g_pOV4->Ov4StringTableInit()) {
    ::MessageBoxW(nullptr, u"The string table could not be found", u"Missing XML file", MB_OK | MB_ICONWARNING);
    delete g_pOV4;
    g_pOV4 = nullptr;
    return 3;
  }
  g_pOV4->ReadLoggingFlag();
  InitCommonControls();
  RegisterOV4Commands(kOV4CommandGroup);
  acedRegisterExtendedTab(u"ov4_ui18.arx", u"OptionsDialog");
  // The drawing-storage classes, then the class hierarchy.
  COV4ContentStorage::rxInit();
  COV4EnvironmentStorage::rxInit();
  OV4RegisterZoneStorageClasses();
  COV4DocumentStorage::rxInit();
  acrxBuildClassHierarchy();
  if (CWnd* view = acedGetAcadDwgView()) view->SetFocus();
  // The default menu under the product's name (string 14) and the menu of any selected entity.
  remove_context_menus();
  g_pDefaultContextMenu = new COV4DefaultContextMenu;
  g_pEntityContextMenu = new COV4EntityContextMenu;
  acedAddDefaultContextMenu(g_pDefaultContextMenu, packet, g_pOV4->GetOV4String(14, false).Wide());
  acedAddObjectContextMenu(AcDbEntity::desc(), g_pEntityContextMenu, packet);
  return 0;
}

AcRx::AppRetCode COV4App::On_kLoadDwgMsg(void* packet) {
  const AcRx::AppRetCode base = Base(AcRx::kLoadDwgMsg, packet);
  if (!g_pOV4) return base;
  CAcadDocLock lock;
  DefineLispFunctions();
  g_pOV4->Start();
  AcApDocument* doc = acDocManagerPtr()->curDocument();
  g_pOV4->ProcessVirginDocument(doc);
  g_pOV4->OnDocumentLoad(doc);
  if (CWnd* view = acedGetAcadDwgView()) view->SetFocus();
  g_pOV4->FinalizeStart();
  return base;
}

AcRx::AppRetCode COV4App::On_kUnloadDwgMsg(void* packet) {
  const AcRx::AppRetCode base = Base(AcRx::kUnloadDwgMsg, packet);
  UndefineLispFunctions();
  return base;
}

AcRx::AppRetCode COV4App::On_kInvkSubrMsg(void* packet) {
  const AcRx::AppRetCode base = Base(AcRx::kInvkSubrMsg, packet);
  DispatchLispFunction();  // the host hears the base result
  return base;
}

AcRx::AppRetCode COV4App::On_kPreQuitMsg(void*) {
  if (g_pOV4) g_pOV4->End();
  return AcRx::kRetOK;
}

AcRx::AppRetCode COV4App::On_kInitDialogMsg(void* packet) {
  // The options page of the product: the page of an earlier opening goes, a new one is made over
  // the host's document window and added with the localized resources.
  auto* manager = static_cast<CAdUiTabExtensionManager*>(packet);
  if (!g_pOV4 || !manager || lstrcmpiW(manager->GetDialogName(), u"OptionsDialog") != 0) return AcRx::kRetOK;
  delete g_pOptionsPage;
  g_pOptionsPage = new COV4OptionsDLG(acedGetAcadDwgView());
  manager->AddTab(g_pOV4->LocalizedResources(), COV4OptionsDLG::IDD, g_pOV4->GetOV4String(14, false).Wide(),
                  g_pOptionsPage);
  return AcRx::kRetOK;
}

AcRx::AppRetCode COV4App::On_kUnloadAppMsg(void* packet) {
  const AcRx::AppRetCode base = Base(AcRx::kUnloadAppMsg, packet);
  remove_context_menus();
  // The companion modules the start loaded, when they are still there.
  static const WCHAR* const kCompanions[] = {u"ov4_eTransmit18.arx", u"ov4_opm18.arx"};
  for (const WCHAR* module : kCompanions)
    if (acrxModuleLoaded(module)) acedArxUnload(module);
  // The drawing-storage classes go.
  deleteAcRxClass(COV4ContentStorage::desc());
  deleteAcRxClass(COV4EnvironmentStorage::desc());
  OV4RemoveZoneStorageClasses();
  deleteAcRxClass(COV4DocumentStorage::desc());
  delete g_pOptionsPage;
  g_pOptionsPage = nullptr;
  delete g_pOV4;
  g_pOV4 = nullptr;
  OV4FreeButtonLibraries();
  if (AcEdCommandStack* stack = AcEdCommandStack::cast(acrxSysRegistry()->at(u"ACAD_REGISTERED_COMMANDS")))
    stack->removeGroup(kOV4CommandGroup);
  return base;
}

namespace {
COV4App& the_app() {
  static COV4App app;
  return app;
}
}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* packet) {
  ensure_attached();
  return the_app().Dispatch(msg, packet);
}
