#pragma once
// The plug-in's application object: one per process, made when the plug-in initialises and deleted
// when it unloads, reached everywhere through g_pOV4 (null before and after; every caller tests it).
// It owns the plug-in's long-lived services, its string tables and trace log, and the flags that
// commands and panels share.
#include <afxcoll.h>
#include <afxwin.h>
#include <browser2/OV4EventSink.h>
#include <nkt/string_table.h>
#include <nkt/wide_string.h>
#include <win32/shell.h>

class AcApDocument;
class AcApLayoutManager;
class CThemeHelperST;
class CMyOv3Toolkit;
class COV4DocumentStorage;
// Services of the plug-in that join the application object as they are built: each stays null
// until its own code fills its place in COV4::Start (see the slots there).
class COV4SplashDlg;
class COV4MissingContentDlg;
class CMyDropTarget;
class COV4LayoutControlList;
class COV4API;
class COV4ContentUsageList;
class COV4UnitsHandler;
class ov4_DocManagerReactor;
class ov4_MyEditorReactor;
class ov4_MyEditorReactor2;
class COV4DocumentManager;
class COV4DockerManager;
class COV4CommandList;
class COV4EventSinkManager;
class COV4RenderingServer;
class COV4CommandHandler;
class IOV4PostProcessHost;
class COV4EnvironmentManager;
class COV4LayoutControl;

#define OV4_REG_ROOT_KEY u"Software\\Halvek\\Orvista\\Version 4.0\\"
#define OV4_PATHS_KEY u"Software\\Halvek\\Orvista\\Version 4.0\\Paths"
#define OV4_LIBRARIES_SETTINGS_KEY u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Settings"

// The operating system as the plug-in tells them apart.
enum tagOV4_OS_ID { OV4_OS_WIN95 = 0, OV4_OS_NT4 = 1, OV4_OS_WIN98 = 2, OV4_OS_WIN2000 = 3, OV4_OS_WINME = 4,
                    OV4_OS_WINXP = 5, OV4_OS_LATER = 6 };

class COV4 : public IOV4EventSink {
 public:
  COV4();
  ~COV4() override;
  COV4(const COV4&) = delete;
  COV4& operator=(const COV4&) = delete;

  // ---- Localised strings, message boxes and the trace log ----
  bool ExtractLocaleId();
  void FixKnownBetaRelatedProblems();
  bool InitializeLocalizedResources();
  bool Ov4StringTableInit();
  bool InitializeKisweepStrings();
  int LocaleId() const { return m_nLocaleId; }
  bool IsValidLCID(int) const { return true; }
  bool IsValidLocalizedStringTable() const { return true; }
  bool IsValidLocalizedDialogResource() const { return true; }
  HINSTANCE LocalizedResources() const { return m_hLocalizedResources; }
  CNKTUnicodeStringTable* GetOV4StringTable() const { return m_pLocalizedStrings; }
  // Localized table first (unless English only), then the English one ("??? [id]" for a missing
  // id); a reference into the table, copied by the caller before the next lookup.
  const CNKTString& GetOV4String(int id, bool englishOnly);
  CNKTString GetKisweepString(const CNKTString& english);
  int MessageBoxW(HWND owner, int textId, int captionId, UINT flags);
  int ErrorBox(const WCHAR* text);
  void GetTruncatedText(WCHAR* buffer, int id, int length);
  void DebugInfo(const WCHAR* function, const char* date, const char* sourcePath, int line);
  bool InitializeLoggingFile();
  void ReadLoggingFlag();
  void WriteLoggingFlag();
  void EnableLogging(bool on) { m_bLoggingEnabled = on; }
  bool IsLoggingEnabledW() const { return m_bLoggingEnabled; }
  HICON GetAppIcon() const { return m_hProductIcon; }

  // ---- Start and end ----
  int Start();
  void Ov3Init();
  void InitializePostEffects();
  int FinalizeStart();
  int End();
  void CheckIfPreviousCrashedInVideoCardDriver();
  COV4SplashDlg* GetSplashDlg() const { return m_pSplashDlg; }

  // ---- Each drawing's load ----
  // The drawing holds none of the product's data yet (asking also marks it initialised); FALSE
  // without toolkit host or lock.
  BOOL IsVirginDocument(AcApDocument* doc);
  // A drawing without the product's data gets its defaults and its storage object.
  void ProcessVirginDocument(AcApDocument* doc);
  void SetOV4Defaults(AcApDocument* doc);
  // A drawing without scale gets the model-scale question (compulsory unless "ScaleDontAsk").
  void SetUnitsType(AcApDocument* doc);
  // The previous version's lighting zones and zone tags of the current drawing into this version's,
  // once: nothing while the drawing has a lighting zone.
  void ConvertLightingZones();
  // Saves: the document being saved is kept and its view's projection stored with the drawing.
  void OnBeginSave(AcDbDatabase* db, const WCHAR* fileName) override;
  void OnSaveComplete(AcDbDatabase* db, const WCHAR* fileName) override;
  // The pickfirst set's count kept (the camera manager follows the set through the editor reactor).
  void OnPickfirstModified() override;
  // A loaded drawing brought up to date: its view's settings, the walkabout camera, the panels
  // told, the layout control's load, the last loaded document, the projection, the storage's
  // post-effect states. Nothing more for a drawing without view.
  void OnDocumentLoad(AcApDocument* doc);

  // ---- Default zones ----
  // Each adds, under a lock on the current drawing, its kind's zone named by string 345 (on, value
  // 1.0 where the kind has one) when the kind's dictionary has no entry at all; the dictionary is
  // made when missing.
  void AddMainLightingZone();
  void AddMainPlantZone();
  void AddMainRPCZone();
  void AddMainCameraZone();
  void AddMainClippingPlaneZone();

  // ---- Accessors and flags ----
  CNKTString GetRootPath() const { return m_strRootPath; }
  CMyOv3Toolkit* GetToolkitObject() const { return m_pToolkit; }
  COV4API* GetAPI() const { return m_pAPI; }
  COV4ContentUsageList* GetContentUsageList() const { return m_pContentUsage; }
  COV4UnitsHandler* GetUnitsHandler() const { return m_pUnitsHandler; }
  COV4DocumentManager* GetDocumentManager() const { return m_pDocumentManager; }
  COV4DockerManager* GetDockerManager() const { return m_pDockerManager; }
  COV4CommandList* GetCommandList() const { return m_pCommandList; }
  COV4EventSinkManager* GetEventSinkManager() const { return m_pEventSinkManager; }
  COV4RenderingServer* GetRenderingServer() const { return m_pRenderingServer; }
  // Puts another rendering server in the place of the one the start made (null takes it away);
  // the object stays its maker's, the start's own is deleted with the application object.
  void SetRenderingServer(COV4RenderingServer* server) { m_pRenderingServer = server; }
  COV4CommandHandler* CommandHandler() const { return m_pCommandHandler; }
  // The post effects' host services, given to every effect chain (null until post effects are
  // initialised; the one who sets it keeps it alive while the application object lives).
  IOV4PostProcessHost* GetPostEffectHost() const { return m_pPostEffectHost; }
  void SetPostEffectHost(IOV4PostProcessHost* host) { m_pPostEffectHost = host; }
  CThemeHelperST* GetThemeHelper() const { return m_pThemeHelper; }
  BOOL IsOV4FullyStarted() const { return m_bFullyStarted; }
  BOOL IsQuitting() const { return m_bQuitting; }
  // The product exits: the quitting flag set, the rendering stopped, the render panel told.
  void QuitWillStart();
  long GetPickFirstSetCount() const { return m_nPickFirstCount; }
  long GetMaxSelectedForProps() const { return m_nMaxSelectedForProps; }
  AcApDocument* CurrentlySavingDocument() const { return m_pSavingDocument; }
  // Set by the editor reactor from the start of a save to its end.
  void SetCurrentlySavingDocument(AcApDocument* doc) { m_pSavingDocument = doc; }
  void SetRenderingTerminatedFlag(BOOL on) { m_bRenderingTerminated = on; }
  BOOL RenderingWasTerminated() const { return m_bRenderingTerminated; }
  void SetBatchJobRunning(BOOL on) { m_bBatchJobRunning = on; }
  BOOL BatchJobRunning() const { return m_bBatchJobRunning; }
  void SetRenderingInModalLoop(BOOL on) { m_bRenderingInModalLoop = on; }
  BOOL IsRenderingInModalLoop() const { return m_bRenderingInModalLoop; }
  void SetLoadWithoutUI(BOOL on) { m_bLoadWithoutUI = on; }
  BOOL LoadedWithoutUI() const { return m_bLoadWithoutUI; }
  void SetFactoryLibsStoredWithDWG(BOOL on) { m_bFactoryLibsStoredWithDWG = on; }
  BOOL FactoryLibsStoredWithDWG() const { return m_bFactoryLibsStoredWithDWG; }
  void SetSpecialViewLoaded(BOOL on) { m_bSpecialViewLoaded = on; }
  BOOL SpecialViewLoaded() const { return m_bSpecialViewLoaded; }
  void SetLastDocumentStorageVersion(DWORD v) { m_dwLastDocumentStorageVersion = v; }
  DWORD LastDocumentStorageVersion() const { return m_dwLastDocumentStorageVersion; }
  void SetInDocumentCreationPhase(bool on) { m_bInDocumentCreationPhase = on; }
  bool IsInDocumentCreationPhase() const { return m_bInDocumentCreationPhase; }
  void EnableTimers(bool on) { m_bTimersEnabled = on; }
  bool AreTimersEnabled() const { return m_bTimersEnabled; }
  void SetMovingInWalkaboutViewFlag(bool on) { m_bMovingInWalkaboutView = on; }
  bool MovingInWalkaboutViewFlag() const { return m_bMovingInWalkaboutView; }
  void EnableMissingContentDlg(bool on) { m_bMissingContentDlgAllowed = on; }
  bool IsMissingContentDlgEnabled() const { return m_bMissingContentDlgAllowed; }
  DWORD CameraDisplayTimeStamp() const { return m_dwCameraDisplayTime; }

  // ---- Operations ----
  // FALSE (nothing changed) while a rendering document is set and the argument is not null.
  BOOL SetCurrentlyRenderingDocument(AcApDocument* doc);
  AcApDocument* GetCurrentlyRenderingDocument() const { return m_pRenderingDocument; }
  // The drawing's storage object (entry "Main" of "OV4DOCUMENTSTORAGEDICT"), open for read (the
  // caller closes it), made when create is set; an entry of another class is removed and erased
  // first. Null in the document-creation phase, without dictionary, lock or storage class.
  COV4DocumentStorage* GetDocumentStorageObject(AcApDocument* doc, BOOL create);
  // A command (or AutoLISP) is running in the current document: CMDACTIVE is not 0. Asked of the
  // class, so the utilities and the document lock ask the one question with or without the object.
  static int InCommand();
  // The application's layout manager (null when the host has none); a class question too, as the
  // model-space guard asks it with or without the object.
  static AcApLayoutManager* LayoutManager();
  bool ActiveCommandName(CString& name);
  BOOL NoDocumentsAvailable();
  bool IsDocumentInitialized(AcApDocument* doc);
  BOOL ModalRendering();
  BOOL IsAutomaticSwitchEnabled();
  void SetRegistryProgress(int percent);
  void RegenerateCameraDisplay();
  tagOV4_OS_ID GetOSVer();
  void Test() {}
  void CreatePropertiesBar() {}
  void DestroyPropertiesBar() {}
  void RebuildMenus() {}
  void EndModelessHandler() {}
  BOOL SetWalkaboutCameraVisiblilty(AcApDocument*) { return TRUE; }
  // The current drawing's walkabout camera: the one its storage object names, when that camera
  // is flagged as walkabout camera; made from the drawing's view when missing (FALSE when none
  // could be made, TRUE when one was there already); woken (TRUE when it woke).
  BOOL IsWalkAboutCameraInDocument();
  BOOL CreateWalkaboutCamera();
  BOOL WakeUpWalkaboutCamera();
  // A drawing's managers: null while the services that hold them are not there.
  COV4EnvironmentManager* GetEnvironmentManager(AcApDocument* doc);
  COV4LayoutControl* GetLayoutControlManager(AcApDocument* doc);
  COV4LayoutControl* GetLayoutControlManager(HWND view);
  // The current drawing's content is scanned again at its next update.
  void SetCurDwgContentDirty();
  // Stops the rendering as the stop command does.
  void EmergencyCancelRendering();
  // Inserts the content-library item whose absolute item-ID list is given, by the item's library
  // kind: a material is assigned to the selected objects (asked for when none are), a camera or a
  // clipping plane is placed by its command. Nothing for a null or empty list.
  void HandleInsertObjectFromNSE(LPCITEMIDLIST list);
  // The host's drop target is overridden by the plug-in's while a drag from the content browser
  // runs: once per drag; a refusal of the host leaves the state as it was.
  void StartDropTargetOverride();
  void EndDropTargetOverride();
  BOOL IsDropTargetOverrideActive() const { return m_bDropTargetOverride; }
  CMyDropTarget* GetDropTarget() const { return m_pDropTarget; }
  // The process's unhandled-exception filter: writes the crash dump, then asks the filter it
  // replaced (EXCEPTION_CONTINUE_SEARCH without one).
  static LONG CallThis(EXCEPTION_POINTERS* pointers);
  // Installs CallThis, keeping the filter it replaces for the chain.
  static void InstallCrashFilter();
  // The content-library namespace's texts by id ("???" while they are not to be had).
  const char* GetNSEString(int id);
  const WCHAR* GetNSEWString(int id);

 private:
  // Every second: the lazy-timer broadcast for the current document.
  static void CALLBACK LazyTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
  void DestroySplash();
  COV4SplashDlg* m_pSplashDlg = nullptr;
  COV4MissingContentDlg* m_pMissingContentDlg = nullptr;
  CNKTString m_strRootPath;
  CMyDropTarget* m_pDropTarget = nullptr;
  COV4LayoutControlList* m_pLayoutControls = nullptr;
  COV4API* m_pAPI = nullptr;
  CMyOv3Toolkit* m_pToolkit = nullptr;
  COV4ContentUsageList* m_pContentUsage = nullptr;
  COV4UnitsHandler* m_pUnitsHandler = nullptr;
  ov4_DocManagerReactor* m_pDocManagerReactor = nullptr;
  ov4_MyEditorReactor* m_pEditorReactor = nullptr;
  ov4_MyEditorReactor2* m_pEditorReactor2 = nullptr;
  BOOL m_bDropTargetOverride = FALSE;
  BOOL m_bFullyStarted = FALSE;
  BOOL m_bQuitting = FALSE;
  HICON m_hProductIcon = nullptr;
  long m_nPickFirstCount = 0;
  long m_nMaxSelectedForProps = 350;
  COV4DocumentManager* m_pDocumentManager = nullptr;
  COV4DockerManager* m_pDockerManager = nullptr;
  AcApDocument* m_pSavingDocument = nullptr;
  DWORD m_dwCameraDisplayTime = 0;
  BOOL m_bRenderingTerminated = FALSE;
  BOOL m_bBatchJobRunning = FALSE;
  BOOL m_bRenderingInModalLoop = FALSE;
  BOOL m_bLoadWithoutUI = FALSE;
  BOOL m_bFactoryLibsStoredWithDWG = FALSE;
  BOOL m_bSpecialViewLoaded = FALSE;
  COV4CommandList* m_pCommandList = nullptr;
  COV4EventSinkManager* m_pEventSinkManager = nullptr;
  COV4RenderingServer* m_pRenderingServer = nullptr;
  COV4RenderingServer* m_pOwnRenderingServer = nullptr;  // the one the start made
  COV4CommandHandler* m_pCommandHandler = nullptr;
  IOV4PostProcessHost* m_pPostEffectHost = nullptr;
  DWORD m_dwLastDocumentStorageVersion = 0;
  bool m_bLoggingEnabled = false;
  AcApDocument* m_pRenderingDocument = nullptr;
  CThemeHelperST* m_pThemeHelper = nullptr;
  bool m_bInDocumentCreationPhase = false;
  bool m_bLogFileOpen = false;
  bool m_bTimersEnabled = true;
  bool m_bLazyTimerSet = false;
  CFile* m_pLogFile = nullptr;
  HINSTANCE m_hLocalizedResources = nullptr;
  CNKTUnicodeStringTable* m_pLocalizedStrings = nullptr;
  CNKTUnicodeStringTable* m_pEnglishStrings = nullptr;
  CMapStringToString m_kisweepStrings{10};
  int m_nLocaleId = 1033;
  bool m_bMovingInWalkaboutView = false;
  bool m_bMissingContentDlgAllowed = true;
};

// The one application object, or null.
extern COV4* g_pOV4;
extern "C" __attribute__((visibility("default"))) COV4* GetOv4Object();

// The plug-in's own module (null until the library has attached).
HINSTANCE OV4ModuleHandle();
void OV4SetModuleHandle(HINSTANCE module);

// The registered window messages of the plug-in, registered by the application object.
extern UINT g_uOV4Messages[5];

// While it lives, dialogs and resources come from the localized resource library (localized TRUE,
// nothing without an application object) or from the plug-in itself (FALSE); the handle that was
// current before comes back when it goes.
class COV4ResourceOverride {
 public:
  explicit COV4ResourceOverride(bool localized);
  ~COV4ResourceOverride();
  COV4ResourceOverride(const COV4ResourceOverride&) = delete;
  COV4ResourceOverride& operator=(const COV4ResourceOverride&) = delete;

 private:
  HINSTANCE m_hSaved;
};

// The trace call at the head of the plug-in's functions: the logging flag is tested first, so a
// disabled log costs one test.
#define OV4_TRACE_AS(function)                                              \
  do {                                                                     \
    if (g_pOV4 && g_pOV4->IsLoggingEnabledW())                             \
      g_pOV4->DebugInfo(function, ov4_build_date(), __FILE__, __LINE__);   \
  } while (0)
#define OV4_TRACE() OV4_TRACE_AS(ov4_trace_function_name(__PRETTY_FUNCTION__).c_str())

// "Class::Method" of the compiler's pretty function name, as wide text.
std::u16string ov4_trace_function_name(const char* pretty);

// The plug-in's build date as the compiler writes it ("Mmm dd yyyy"). Kept in one file so that a
// new day rebuilds that file alone, not every file that traces.
const char* ov4_build_date();
