// The application object: construction and destruction, its settings and shared flags, and the
// one-time start, the closing steps of every drawing's start and the step before the host quits.
#include <browser2/OV4API.h>
#include <browser2/OV4PostEffectImage.h>
#include <browser2/AcadDictionaryMgr.h>
#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4ContentUsage.h>
#include <browser2/OV4MissingContentDlg.h>
#include <browser2/OV4CommandList.h>
#include <browser2/OV4DocManagerReactor.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EditorReactor.h>
#include <browser2/OV4EnvironmentManager.h>
#include <browser2/OV4Hooks.h>
#include <browser2/droptarget.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4LayerManager.h>
#include <browser2/OV4LayoutControl.h>
#include <browser2/OV4LightingManager.h>
#include <browser2/OV4PlantingManager.h>
#include <browser2/OV4ClippingPlaneManager.h>
#include <browser2/OV4RPCManager.h>
#include <browser2/OV4CameraManager.h>
#include <browser2/OV4RaytraceManager.h>
#include <browser2/OV4RenderPreviewManager.h>
#include <browser2/OV4RenderingServer.h>
#include <browser2/OV4SplashDlg.h>
#include <browser2/ContentBrowser1.h>
#include <browser2/OV4StartManager.h>
#include <browser2/OV4StatisticsManager.h>
#include <browser2/OV4UnitsHandler.h>
#include <browser2/Utility.h>

#include <aced.h>
#include <acdocman.h>
#include <nkt/diagnostics.h>
#include <nkt/file_utils.h>
#include <nkt/registry.h>
#include <rxmfcapi.h>
#include <win32/kernel.h>
#include <win32/modules.h>
#include <win32/shellapi.h>

COV4* g_pOV4 = nullptr;

namespace {
// The post-effect host made by the application object, which lives as long as it does.
COV4PostEffectHost* g_pOwnPostEffectHost = nullptr;
}  // namespace
UINT g_uOV4Messages[5] = {};

namespace {

HINSTANCE g_hModule = nullptr;

// The lazy timer's identifier on the host's frame.
constexpr UINT_PTR kLazyTimer = 2802;

// The companion modules loaded at start and unloaded before the host quits.
const WCHAR* const kCompanionModules[] = {u"ov4_eTransmit18.arx", u"ov4_opm18.arx", u"ov4_OvCameraAxWrapper18.arx"};

// The maker's page about video-card driver problems.
const WCHAR kVideoCardPage[] = u"http://www.halvek.com/orvista/support/videocards.html";

}  // namespace

COV4* GetOv4Object() { return g_pOV4; }
HINSTANCE OV4ModuleHandle() { return g_hModule; }
void OV4SetModuleHandle(HINSTANCE module) { g_hModule = module; }

bool OV4ReadRootPath(CNKTString& root) {
  return CNKTRegistry().ReadString(HKEY_LOCAL_MACHINE, OV4_PATHS_KEY, u"ROOT", root);
}

COV4::COV4() : m_pLogFile(new CFile) {
  static const WCHAR* const kMessages[5] = {u"HVX.Orvista4.DragDrop.Activate", u"HVX.Orvista4.DragDrop.Deactivate",
                                            u"Orvista4.Emergency.Cancel.Rendering",
                                            u"HVX.AutoCADOptionsTabsCreated", u"HVX.Orvista4.InsertObject"};
  for (int i = 0; i < 5; ++i) g_uOV4Messages[i] = RegisterWindowMessageW(kMessages[i]);
  m_pEventSinkManager = new COV4EventSinkManager;
  m_pCommandList = new COV4CommandList;
  m_pThemeHelper = new CThemeHelperST;
  if (!OV4ReadRootPath(m_strRootPath)) acutPrintf(u"OV4: Critical failure - no ROOT path specified\n");
  DWORD withoutUI = 0;
  if (CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LoadWithoutUI", withoutUI))
    m_bLoadWithoutUI = withoutUI != 0;
}

COV4::~COV4() {
  // The timer's procedure is this module's code, which may be unloaded after this.
  if (m_bLazyTimerSet)
    if (CWnd* frame = acedGetAcadFrame(); frame && frame->m_hWnd) ::KillTimer(frame->m_hWnd, kLazyTimer);
  OV4RemoveHooks();
  // The post-effect host this object made (a host set from outside stays its owner's).
  if (m_pPostEffectHost == g_pOwnPostEffectHost) m_pPostEffectHost = nullptr;
  delete g_pOwnPostEffectHost;
  g_pOwnPostEffectHost = nullptr;
  delete m_pDockerManager;
  m_pDockerManager = nullptr;
  delete m_pLayoutControls;
  m_pLayoutControls = nullptr;
  delete m_pDocManagerReactor;
  m_pDocManagerReactor = nullptr;
  delete m_pEditorReactor;
  m_pEditorReactor = nullptr;
  delete m_pEditorReactor2;
  m_pEditorReactor2 = nullptr;
  if (m_bDropTargetOverride && acedEndOverrideDropTarget(m_pDropTarget) == Acad::eOk) m_bDropTargetOverride = FALSE;
  // The API object goes before the drop target.
  delete m_pAPI;
  m_pAPI = nullptr;
  delete m_pDropTarget;
  m_pDropTarget = nullptr;
  if (m_pEnglishStrings != m_pLocalizedStrings) delete m_pEnglishStrings;
  delete m_pLocalizedStrings;
  m_pEnglishStrings = m_pLocalizedStrings = nullptr;
  // The content-usage list goes with the application object (it was left behind before).
  delete m_pContentUsage;
  m_pContentUsage = nullptr;
  delete m_pMissingContentDlg;
  m_pMissingContentDlg = nullptr;
  delete m_pDocumentManager;
  m_pDocumentManager = nullptr;
  delete m_pToolkit;
  m_pToolkit = nullptr;
  if (m_hProductIcon) DestroyIcon(m_hProductIcon);
  delete m_pThemeHelper;
  DestroySplash();
  delete m_pUnitsHandler;
  m_pUnitsHandler = nullptr;
  if (m_pRenderingServer == m_pOwnRenderingServer) m_pRenderingServer = nullptr;
  delete m_pOwnRenderingServer;
  m_pOwnRenderingServer = nullptr;
  delete m_pCommandList;
  m_pCommandList = nullptr;
  if (m_pLogFile->m_hFile != CFile::hFileNull) m_pLogFile->Abort();
  delete m_pLogFile;
  m_pLogFile = nullptr;  // traces from here on write nothing
  delete m_pCommandHandler;  // what it still holds goes unsent
  m_pCommandHandler = nullptr;
  WriteLoggingFlag();
  // Last: every sink the object owned has left it by now.
  delete m_pEventSinkManager;
  m_pEventSinkManager = nullptr;
  m_kisweepStrings.RemoveAll();
  // The object's own sink part unregisters after this body, when the object is no application
  // object any more: it finds none, as every sink outliving the application does.
  if (g_pOV4 == this) g_pOV4 = nullptr;
}

BOOL COV4::SetCurrentlyRenderingDocument(AcApDocument* doc) {
  OV4_TRACE();
  if (m_pRenderingDocument && doc) return FALSE;
  m_pRenderingDocument = doc;
  return TRUE;
}

COV4DocumentStorage* COV4::GetDocumentStorageObject(AcApDocument* doc, BOOL create) {
  OV4_TRACE();
  // A wrong entry removed sends the search round once more, with the same arguments.
  for (int round = 0; round < 2; ++round) {
    if (m_bInDocumentCreationPhase) return nullptr;
    AcRxClass* cls = COV4DocumentStorage::desc();
    if (!cls) return nullptr;
    AcDbDictionary* dict = CAcadDictionaryMgr(doc, u"OV4DOCUMENTSTORAGEDICT").GetDictionary(AcDb::kForRead, true);
    if (!dict) return nullptr;
    if (dict->numEntries() == 0 && create) {
      CAcadDocLock lock;
      if (!lock.Failed() && dict->upgradeOpen() == Acad::eOk) {
        auto* fresh = new COV4DocumentStorage;
        AcDbObjectId id;
        if (dict->setAt(u"Main", fresh, id) != Acad::eOk) delete fresh;
        else fresh->close();
      }
    }
    AcDbObject* main = nullptr;
    if (dict->getAt(u"Main", main, AcDb::kForRead) == Acad::eOk && main) {
      if (main->isKindOf(cls)) {
        dict->close();
        return COV4DocumentStorage::cast(main);
      }
      const AcDbObjectId wrong = main->objectId();
      main->close();
      if (dict->upgradeOpen() == Acad::eOk && dict->remove(u"Main") == Acad::eOk) {
        AcDbObject* gone = nullptr;
        if (acdbOpenAcDbObject(gone, wrong, AcDb::kForWrite) == Acad::eOk) {
          gone->erase();
          gone->close();
        }
        dict->close();
        continue;
      }
    }
    dict->close();
    return nullptr;
  }
  return nullptr;
}

AcApLayoutManager* COV4::LayoutManager() {
  OV4_TRACE();
  return dynamic_cast<AcApLayoutManager*>(acdbHostApplicationServices()->layoutManager());
}

int COV4::InCommand() {
  OV4_TRACE();
  resbuf rb{};
  if (acedGetVar(u"CMDACTIVE", &rb) != RTNORM) return 0;
  return rb.resval.rint;
}

bool COV4::ActiveCommandName(CString& name) {
  OV4_TRACE();
  resbuf rb{};
  if (acedGetVar(u"CMDNAMES", &rb) != RTNORM || rb.restype != RTSTR) return false;
  name = rb.resval.rstring;
  acutDelString(rb.resval.rstring);
  return true;
}

BOOL COV4::NoDocumentsAvailable() {
  OV4_TRACE();
  return acDocManagerPtr()->documentCount() == 0 || AcadIsQuitting();
}

bool COV4::IsDocumentInitialized(AcApDocument* doc) {
  OV4_TRACE();
  return m_pDocumentManager && m_pDocumentManager->IsDocumentInitialized(doc);
}

BOOL COV4::ModalRendering() {
  OV4_TRACE();
  // The stored choice, created as 1 when missing: renderings run modally unless the user chose
  // otherwise, also when the setting cannot be read or written.
  DWORD value = 1;
  if (!CNKTRegistry().ReadOrCreateDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"UseModalRendering", value, 1))
    return TRUE;
  return value != 0;
}

BOOL COV4::IsAutomaticSwitchEnabled() {
  OV4_TRACE();
  DWORD value = 1;
  CNKTRegistry().ReadOrCreateDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"SwitchLayoutsOnTabChange", value, 1);
  return value != 0;
}

void COV4::SetRegistryProgress(int percent) {
  OV4_TRACE();
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LastRaytraceProgress", DWORD(percent));
}

void COV4::RegenerateCameraDisplay() {
  OV4_TRACE();
  const DWORD now = GetTickCount();
  // Renewed after 100 ms, or when the tick counter wrapped.
  if (now - m_dwCameraDisplayTime > 100 || now < m_dwCameraDisplayTime) m_dwCameraDisplayTime = now;
}

tagOV4_OS_ID COV4::GetOSVer() {
  OV4_TRACE();
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
  GetVersionExW(&v);
  constexpr DWORD kPlatformNT = 2;
  if (v.dwMajorVersion == 4) {
    if (v.dwPlatformId == kPlatformNT) return OV4_OS_NT4;
    if (v.dwMinorVersion == 0) return OV4_OS_WIN95;
    if (v.dwMinorVersion == 10) return OV4_OS_WIN98;
    return OV4_OS_WINME;
  }
  if (v.dwMajorVersion == 5) {
    if (v.dwMinorVersion == 0) return OV4_OS_WIN2000;
    if (v.dwMinorVersion == 1) return OV4_OS_WINXP;
    return OV4_OS_LATER;
  }
  return OV4_OS_LATER;
}

int COV4::Start() {
  OV4_TRACE();
  if (m_bFullyStarted) return 1;
  if (GetUserDWORDValue(u"CreateCrashDump", 1) != 0) InstallCrashFilter();
  RegisterEventSink(nullptr);  // the application hears every document's notifications
  m_pCommandHandler = new COV4CommandHandler;
  if (!m_pUnitsHandler) m_pUnitsHandler = new COV4UnitsHandler;
  SetUserDWORDValue(u"StartupComplete", 0);
  if (!LoadedWithoutUI()) {
    WarnIf16BitDisplay();
    // The splash, modeless over the host's frame, in the middle of it.
    COV4ResourceOverride localized(true);
    CWnd* frame = acedGetAcadFrame();
    m_pSplashDlg = new COV4SplashDlg(frame);
    if (m_pSplashDlg->Create(OV4_SPLASH_TEMPLATE, frame)) {
      CRect outer(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)), own;
      if (frame) frame->GetWindowRect(&outer);
      m_pSplashDlg->GetWindowRect(&own);
      m_pSplashDlg->SetWindowPos(nullptr, outer.left + (outer.Width() - own.Width()) / 2,
                                 outer.top + (outer.Height() - own.Height()) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      m_pSplashDlg->ShowWindow(SW_SHOW);
    }
  }
  Ov3Init();
  NKTSetResourceFolder(m_strRootPath + u"\\support");
  InitializeKisweepStrings();
  if (!m_pAPI) m_pAPI = new COV4API;
  if (!m_pOwnRenderingServer) m_pRenderingServer = m_pOwnRenderingServer = new COV4RenderingServer;
  m_pDocumentManager = new COV4DocumentManager;
  m_pContentUsage = new COV4ContentUsageList;
  m_pMissingContentDlg = new COV4MissingContentDlg(nullptr);
  // The drop target is made by the first drag that asks for it.
  m_pLayoutControls = new COV4LayoutControlList;
  m_pLayoutControls->GetRecordForDocument(acDocManagerPtr()->curDocument());
  m_pDocManagerReactor = new ov4_DocManagerReactor(true);
  m_pEditorReactor = new ov4_MyEditorReactor(true);
  m_pEditorReactor2 = new ov4_MyEditorReactor2(true);
  // Slot: the missing-content dialog object.
  // The managers that serve all drawings are made by their kinds' factories.
  COV4RaytraceManager::RegisterManagerKind();
  COV4RenderPreviewManager::RegisterManagerKind();
  COV4EnvironmentManager::RegisterManagerKind();
  COV4LayerManager::RegisterManagerKind();
  COV4LightingManager::RegisterManagerKind();
  COV4PlantingManager::RegisterManagerKind();
  COV4ClippingPlaneManager::RegisterManagerKind();
  COV4RPCManager::RegisterManagerKind();
  COV4CameraManager::RegisterManagerKind();
  COV4StatisticsManager::RegisterManagerKind();
  COV4StartManager::RegisterManagerKind();
  CContentBrowser::RegisterManagerKind();
  m_pDockerManager = new COV4DockerManager;
  m_bDropTargetOverride = FALSE;
  m_nMaxSelectedForProps = long(GetUserDWORDValue(u"MaxSelectedForProps", 350));
  if (m_pToolkit) m_pToolkit->DisableRenderingSaveRequest(1);
  m_pDockerManager->CreateDockingPanels(LoadedWithoutUI());
  for (const WCHAR* module : kCompanionModules) LoadArxModule(module);
  SetRegistryProgress(0);
  // The statistics rows are registered, once for the module's life.
  if (COV4StatisticsManager::RegisteredStatistics().empty()) COV4StatisticsManager::RegisterAllStatistics();
  InitializePostEffects();
  OV4InstallHooks();
  m_bFullyStarted = TRUE;
  // The lazy timer gives the event sinks their idle work once a second.
  if (m_bTimersEnabled)
    if (CWnd* frame = acedGetAcadFrame(); frame && frame->m_hWnd)
      m_bLazyTimerSet = ::SetTimer(frame->m_hWnd, kLazyTimer, 1000, LazyTimerProc) != 0;
  OV4PropertyRefresh();
  // The image-support library stays loaded for the process's life; a failure is of no account.
  LoadLibraryW(m_strRootPath + u"\\support\\NKTImageSupport_mcl4.dll");
  return 1;
}

void CALLBACK COV4::LazyTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_pOV4 || !g_pOV4->m_pEventSinkManager) return;
  if (AcApDocument* doc = acDocManagerPtr()->curDocument()) g_pOV4->m_pEventSinkManager->OnLazyTimer(doc);
}

void COV4::DestroySplash() {
  if (!m_pSplashDlg) return;
  if (m_pSplashDlg->m_hWnd) m_pSplashDlg->DestroyWindow();
  delete m_pSplashDlg;
  m_pSplashDlg = nullptr;
}

void COV4::Ov3Init() {
  OV4_TRACE();
  m_pToolkit = new CMyOv3Toolkit;
  m_pToolkit->AcInit();
  CNKTString root;
  if (OV4ReadRootPath(root)) {
    NKTRemoveTrailingBackslash(root);
    CNKTString core, host;
    core.Format(u"%S\\Languages\\OV3_%d.UNI", root.Wide(), m_nLocaleId);
    host.Format(u"%S\\Languages\\OV3AC_%d.UNI", root.Wide(), m_nLocaleId);
    std::u16string c = core.Wide(), h = host.Wide();
    if (m_pToolkit->LoadUnicodeFiles(c.data(), h.data()) < 1) DebugBeep(768, 10);
  }
  m_pToolkit->SetThemedApp(1);
  m_pToolkit->SetHeapGenerateExceptions(0);
  m_pToolkit->SetLowMemoryThreshold(0.1);
}

void COV4::InitializePostEffects() {
  OV4_TRACE();
  if (!m_pPostEffectHost) m_pPostEffectHost = g_pOwnPostEffectHost = new COV4PostEffectHost;
  // Slot: the post-effect modules below ROOT "\plug-ins\".
}

int COV4::FinalizeStart() {
  OV4_TRACE();
  DestroySplash();
  if (m_pDockerManager) m_pDockerManager->UpdateAllDockers();
  m_pEventSinkManager->OnRaytraceSettingsChanged(acDocManagerPtr()->curDocument());
  if (!LoadedWithoutUI() && GetUserDWORDValue(u"ShowStartDockerAtStartup", 1) != 0) {
    if (m_pDockerManager) m_pDockerManager->EnsureManagerVisible(11);
    SetUserDWORDValue(u"ShowStartDockerAtStartup", 0);
  }
  SetUserDWORDValue(u"StartupComplete", 1);
  if (m_pDockerManager)
    for (int kind : {2, 6, 7, 3, 4, 5, 8, 9}) m_pDockerManager->EnsureManagerCreated(kind);
  // The drawing's undo history starts here, without echo on the command line.
  resbuf echo{};
  const bool haveEcho = acedGetVar(u"CMDECHO", &echo) == RTNORM;
  resbuf off{};
  off.restype = RTSHORT;
  off.resval.rint = 0;
  acedSetVar(u"CMDECHO", &off);
  acedCommand(RTSTR, u"_.undo", RTSTR, u"_c", RTSTR, u"_n", 0);
  acedCommand(RTSTR, u"_.undo", RTSTR, u"_a", 0);
  if (haveEcho) acedSetVar(u"CMDECHO", &echo);
  CheckIfPreviousCrashedInVideoCardDriver();
  return 1;
}

void COV4::CheckIfPreviousCrashedInVideoCardDriver() {
  OV4_TRACE();
  if (GetUserDWORDValue(u"UseOpenGL", 0) == 0) return;
  SetUserDWORDValue(u"UseOpenGL", 0);
  ErrorBox(GetOV4String(91, false));
  ShellExecuteW(nullptr, u"open", kVideoCardPage, nullptr, nullptr, SW_SHOWNORMAL);
}

int COV4::End() {
  OV4_TRACE();
  if (m_pDockerManager) m_pDockerManager->OnEnd();
  for (const WCHAR* module : kCompanionModules) UnloadArxModule(module);
  return 1;
}
