#pragma once
// SliceRunner: the worker program of network rendering. Its application object checks that this
// computer is a worker and that no other copy runs, loads its texts, finds the worker plug-ins beside
// it, starts the worker's main loop and shows the progress window until it is closed.
#include <netrender/NRPlugIn.h>
#include <netrender/messages.h>

#include <SystemTray.h>
#include <afxwin.h>
#include <browser2/TextProgressCtrl.h>
#include <netrender/NRControls.h>
#include "srx_resource.h"
#include <nkt/string_table_pair.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CSRX_Main;

// ---- Trace log ---------------------------------------------------------------------------------------
// "SRX.log" on the user's desktop while "EnableLogging" is set: recreated at the first line of a run,
// emptied past 65535 bytes. Lines come from every thread, so they are written under a lock.
class CSRXLog {
 public:
  CSRXLog();
  ~CSRXLog();
  void Trace(const char* file, const char* function, int line);
  bool IsEnabled() const { return m_enabled; }
  std::string Path() const;

 private:
  std::mutex m_mutex;
  bool m_enabled = false;
  HANDLE m_file = INVALID_HANDLE_VALUE;
};
CSRXLog& SRXLog();
#define SRX_TRACE() SRXLog().Trace(__FILE__, __func__, __LINE__)

// ---- Job data ----------------------------------------------------------------------------------------
struct SRXAppData {
  std::string pluginId, queuePath, currentSliceIndex, jobName, slicesRendered, slicesToRender, fullSlicePath,
      fullSdfPath, jobOwner, ipAddress, computerName;
  int clockOffset = 0;
  int startOfSlice = 0;
  int endOfSlice = 0;
};

// The job data of the current offer and the scene information, copied in and out whole under the job
// lock.
class CSRX_AppSettings {
 public:
  explicit CSRX_AppSettings(std::recursive_mutex& jobLock) : m_jobLock(jobLock) {}
  SRXAppData GetAppData() const;
  void SetAppData(const SRXAppData& data);
  std::string SceneInfo() const;
  void SetSceneInfo(const std::string& info);
  void ResetSettingsForNextSlice();

 private:
  std::recursive_mutex& m_jobLock;
  SRXAppData m_data;
  std::string m_sceneInfo;
};

struct SRXPlugInEntry {
  GUID id{};
  std::string path;
};

// ---- Progress window ---------------------------------------------------------------------------------
// The window the program runs while it works: the slice's start time, time left and progress, the
// trace pane, the show-rendering box, the tray icon and its menu, settings, about and the queue
// manager's information. Worker threads reach it by posted messages only (see OutputToTraceWindow).
#define SRX_WM_SHOWRENDERINGSTATE 0x700
#define SRX_WM_TRACELINE (WM_APP + 1)  // lParam: std::string*, owned by the window
#define SRX_WM_PROGRESS (WM_APP + 2)   // lParam: std::pair<std::string, double>*, owned by the window
// A top-level window of a class of its own (registered on first use), made hidden.
HWND SRXCreateTopLevelWindow(const WCHAR* className, WNDPROC proc, const WCHAR* title, DWORD style, int width,
                             int height, void* param);

class CSRXSystemTray : public CSystemTray {
 protected:
  void CustomizeMenu(HMENU menu) override;
};

class CSRX_ProgressDLG : public CDialog {
  DECLARE_MESSAGE_MAP()
 public:
  CSRX_ProgressDLG() = default;
  ~CSRX_ProgressDLG() override;
  using CDialog::Create;
  bool Create();  // modeless, on the calling thread; false when the tray icon cannot be made
  // Runs the window's messages until it is closed.
  void RunModal();
  HWND Hwnd() const { return m_hWnd; }

  void IncreaseProcessBar(double fraction);
  void SetDialogTitle(const char* text);
  void SetCurrentTime();
  // The trace line, unless it equals the last one without regard to case.
  void AddTraceLine(const std::string& text);
  void ShowLogging(bool show);  // the trace pane shown or cut off
  void OnSysMenuSettings();
  void OnAbout();
  void OnMillInfo();

  // What the window shows, for the program's own checks.
  std::vector<std::string> TraceLines() const;
  int ProgressPercent() const { return m_percent.load(); }
  std::string Title() const;
  bool ShowRenderingBoxVisible() const { return m_boxVisible.load(); }
  bool ShowRenderingChecked() const { return m_boxChecked.load(); }
  int ElapsedSeconds() const { return m_elapsedSeconds; }
  CSRXSystemTray& Tray() { return m_tray; }
  CNRLogEdit& TracePane() { return m_trace; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}      // Enter in the window does not close it
  void OnCancel() override;    // Escape minimises into the tray
  void OnClose();
  void OnDestroy();
  void OnShowWindow(BOOL show, UINT status);
  void OnSysCommand(UINT id, LPARAM lParam);
  void OnRestore();
  void OnExit();
  void OnShowRenderingClicked();
  void OnShowTraceClicked();
  LRESULT OnTrayNotification(WPARAM wParam, LPARAM lParam);
  LRESULT OnTraceLine(WPARAM wParam, LPARAM lParam);
  LRESULT OnProgress(WPARAM wParam, LPARAM lParam);
  LRESULT OnShowRenderingState(WPARAM wParam, LPARAM lParam);
  void PostNcDestroy() override;

 private:
  bool CreateTray();
  void MinimizeToTray();
  void RestoreFromTray();
  void UpdateTrayTip();
  void TakePosted();
  void ApplySavedPlacement();

  CTextProgressCtrl m_progress;
  CNRLogEdit m_trace;
  CNRSeparatorLabel m_separator;
  CSRXSystemTray m_tray;
  uint64_t m_lastUpdateTick = 0;
  int m_elapsedSeconds = 0;
  int m_secondsLeft = 0;
  int m_startHour = 0, m_startMinute = 0, m_startSecond = 0;
  std::string m_lastLine;
  bool m_firstShow = true;
  bool m_closed = false;
  RECT m_savedNormal{};
  bool m_haveSavedNormal = false;
  std::atomic<int> m_percent{0};
  std::atomic<bool> m_boxVisible{false}, m_boxChecked{true};
};

// The settings dialog: the languages whose files lie beside the program.
class CSRX_SettingsDlg : public CDialog {
 public:
  CSRX_SettingsDlg(int languageId, const std::string& programFolder, CWnd* parent)
      : CDialog(IDD_SRX_SETTINGS, parent), m_languageId(languageId), m_folder(programFolder) {}
  int LanguageId() const { return m_languageId; }
  // The name of a language the dialog offers, or null.
  static const char* LanguageName(int id);

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  int m_languageId;
  std::string m_folder;
};

// ---- Application -----------------------------------------------------------------------------------------
class CSRXApp : public CWinApp {
 public:
  CSRXApp();
  ~CSRXApp() override;
  BOOL InitInstance() override;
  int ExitInstance() override;

  // Start-up steps, in the order InitInstance takes them.
  bool IsComputerNetworkSlave();
  bool IsAnotherCopyRunning();
  void LoadLanguageId();
  bool LoadStringTables(const std::string& programFolder);
  // Discovery: every library beside the program in the module resolver's form of "*.dll".
  bool OnRegisterPlugIn();
  bool RegisterPlugInsIn(const std::string& folder);
  bool CreateDummyDlg();
  bool CreateProgressWindow();
  int OnCreateProgressDialog();

  // Plug-in registration and lists.
  int OnLoadPlugIn(CNRPlugIn* plugIn);
  int OnUnloadPlugIn(CNRPlugIn* plugIn);
  CNRPlugIn* LastRegisteredPlugIn() const { return m_lastRegistered.load(); }
  void ClearLastRegisteredPlugIn() { m_lastRegistered = nullptr; }
  const SRXPlugInEntry* PlugIn();
  void RestartPlugIns() { m_cursor = 0; }
  int PlugInCount(const GUID& id) const;
  int BadPlugInCount(const GUID& id) const;
  bool IsBadPlugIn(const GUID& id) const;
  void AddBadPlugIn(const GUID& id, const std::string& path);
  bool IsBadPlugInEntry(const GUID& id, const std::string& path) const;
  void ClearPlugInList();
  std::vector<SRXPlugInEntry> PlugIns() const;

  // Windows and texts.
  void OutputToTraceWindow(const std::string& text);
  int OnIncreaseProgressBar(const char* text, double fraction);
  int OnShowRenderingFlagChanged(int flag);
  HWND MainDialogHwnd() const;
  CSRX_ProgressDLG* ProgressWindow() const { return m_progress.get(); }
  HWND DummyHwnd() const { return m_dummy; }
  std::string Text(UINT id);
  // Replaces the string ids in brackets of the window's texts, or of the menu.
  void Localize(HWND window);
  void LocalizeMenu(HMENU menu);
  void SetLanguageId(int id) { m_languageId = id; }
  // The text with its "%s" and "%d" replaced in order by the values ("%%" is one '%'); language files
  // are not trusted as formats.
  static std::string FillText(const std::string& text, const std::vector<std::string>& values);
  // The text by number with its first "%s" replaced (language files are not trusted as formats).
  std::string TextWith(UINT id, const std::string& value);
  int LanguageId() const { return m_languageId; }
  void SetClosing() { m_closing = true; }
  bool IsClosing() const { return m_closing.load(); }

  std::recursive_mutex& JobLock() { return m_jobLock; }
  CSRX_AppSettings& Settings() { return *m_settings; }
  CSRX_Main& Worker() { return *m_main; }

  // The program's folder (where its plug-ins and Languages lie).
  static std::string ProgramFolder();
  static UINT EnableCommandMessage();

 private:
  static LRESULT CALLBACK DummyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  std::recursive_mutex m_jobLock;
  std::unique_ptr<CSRX_AppSettings> m_settings;
  std::unique_ptr<CSRX_ProgressDLG> m_progress;
  std::unique_ptr<CSRX_Main> m_main;
  // The plug-in list is filled by discovery before the render thread starts; the bad list is extended
  // by the render thread and read by the receive pass, so both lists are read and written under a lock.
  mutable std::mutex m_listMutex;
  std::vector<SRXPlugInEntry> m_plugIns;
  std::vector<SRXPlugInEntry> m_badPlugIns;
  int m_cursor = 0;
  std::atomic<CNRPlugIn*> m_lastRegistered{nullptr};
  std::atomic<bool> m_closing{false};
  HWND m_dummy = nullptr;
  std::atomic<HWND> m_progressHwnd{nullptr};  // read by any thread
  std::unique_ptr<CNKTStringTablePair> m_strings;
  int m_languageId = 1033;
  std::mutex m_traceMutex;  // the trace window's last line; never the job lock (see OutputToTraceWindow)
  std::string m_lastTraceLine;
};

// The application object of the process.
CSRXApp* SRXApp();

// ---- Worker main loop ------------------------------------------------------------------------------------
class CSRX_Main {
 public:
  explicit CSRX_Main(CSRXApp& app);
  ~CSRX_Main();
  CSRX_Main(const CSRX_Main&) = delete;
  CSRX_Main& operator=(const CSRX_Main&) = delete;

  bool OnInitialize();  // network side, timers, render thread
  bool InitializeNetwork();
  void StartRenderThread();
  void Main();  // timer 1: a receive pass on its own thread
  void SwitchReceiver(bool on);
  bool UpdateLockfileTimeStamp();  // true when the lock was rewritten
  void Announce();
  void ShowRendering(int flag);
  // Stops timers and threads; waits for the render thread 30 s at most.
  void Shutdown();

  // One receive pass, on the calling thread; true when it claimed a slice.
  bool ReceivePass();
  // What a pass does with the text of an offer once read: take it, check it, claim the slice.
  bool HandleOffer(const std::string& text);
  int LockRefreshCount() const { return m_lockRefreshes.load(); }
  // Claims the slice: creates "<base>.lck" exclusively unless the slice's image or lock exists.
  bool OnWriteLogFile(const std::string& sliceBase, const SRXAppData& data);
  // One turn of the render thread's loop; false when the loop ends. lastWork: tick of the last work.
  bool RenderStep(uint64_t& lastWork);

  // Flags, each under the job lock.
  bool IsReceivingEnabled();
  void EnableReceiving(bool on);
  bool IsJobLocked();
  void LockJob(bool on);
  bool ShouldThreadDie();
  void ThreadShouldDie(bool on);
  bool IsThreadDead();
  void ThreadIsDead(bool on);
  int IsShowRendering();
  CNRPlugIn* RendererPlugIn();
  bool IsPassRunning() const { return m_passRunning.load(); }
  // The render thread did not end within 30 s of the shut-down and was left running.
  bool RenderThreadAbandoned() const { return m_abandoned; }

  const std::string& HostName() const { return m_hostName; }
  const std::string& IpText() const { return m_ip; }
  // Seconds since local midnight; the local time of day unless a check sets its own source.
  void SetSecondsSource(std::function<int()> source) { m_secondsNow = std::move(source); }
  int SecondsNow() const { return m_secondsNow(); }

 private:
  static void CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD);
  bool ExtractData(const std::string& text);
  CNRPlugIn* InitializePlugIn(const SRXAppData& data);
  void UnloadCurrentPlugIn();
  void FailureInOnRenderFunction(const SRXAppData& data);
  void RenderThread();

  CSRXApp& m_app;
  std::string m_hostName = "unknown";
  std::string m_ip = "0.0.0.0";
  std::string m_lastOffer;
  bool m_networkInitialised = false;
  HANDLE m_presence = INVALID_HANDLE_VALUE;
  CNRXMLLine m_offerReader;  // used by one pass at a time
  std::string m_announcement;

  int m_showRendering = 0;
  bool m_receivingEnabled = true;
  bool m_threadShouldDie = false;
  bool m_threadIsDead = true;
  bool m_jobLocked = false;
  bool m_switchFlag = false;
  CNRPlugIn* m_current = nullptr;
  HMODULE m_currentLibrary = nullptr;
  SRXAppData m_sceneData;  // the job whose package the current plug-in opened (render thread only)

  UINT_PTR m_timers[6] = {};
  std::thread m_renderThread;
  std::thread m_passThread;
  std::atomic<bool> m_passRunning{false};
  std::function<int()> m_secondsNow;
  bool m_shutDown = false;
  std::atomic<int> m_lockRefreshes{0};
  bool m_abandoned = false;
};
