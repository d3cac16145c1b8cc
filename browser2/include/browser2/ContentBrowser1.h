#pragma once
// The content browser panel (manager kind 0): the content libraries through the shell support
// library's browser, with the shell location combo box of the current folder above it and a row of
// small buttons: back, up, the materials, lights and plants libraries, the current drawing's
// content and the root of all libraries. While the panel's window exists its companion program runs
// beside it and can make the panel go to its stored location.
#include <browser2/OV4BitmapButton.h>
#include <browser2/OV4ContentBrowserEx.h>
#include <browser2/OV4Docker.h>
#include <browser2/OV4StartManager.h>
#include <shellsupport/OV4ShellNavigatorComboBox.h>

class CPidlMgr;

#define OV4_CONTENT_BROWSER_TEMPLATE 2150
// The companion's request to the panel: go to the stored location.
#define OV4_DDESERVER_NAVIGATE (WM_APP + 0x401)

// What the panel does after trying to start its companion, by the start's result (the platform's
// WinExec answers): the error texts shown in order (0 none), and the value returned.
struct OV4DDEServerStartReaction {
  int texts[2];
  BOOL result;
};
OV4DDEServerStartReaction OV4ReactionToDDEServerStart(UINT result);

class CContentBrowser : public COV4Docker, public IOV4ContentBrowserLibraries {
  DECLARE_MESSAGE_MAP()
 public:
  enum {
    kBack = 2050, kUp = 2070, kDrawingContent = 2080, kLibraries = 2090, kMaterials = 2053, kPlants = 2051,
    kLights = 2052, kLocation = 8204, kBrowser = 8096
  };

  explicit CContentBrowser(CWnd* parent = nullptr);
  ~CContentBrowser() override;
  static COV4Docker* Make(AcApDocument* document);
  static void RegisterManagerKind();

  BOOL Create(UINT templateId, CWnd* parent = nullptr) override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL DestroyWindow() override;
  void ShowHelp() override;
  BOOL IsDocumentIndependent() override { return TRUE; }
  void OnDocumentChange(AcApDocument* doc) override;

  // The library buttons, which the start page calls too.
  void OnButtonMaterials() override;
  void OnButtonLights() override;
  void OnButtonPlants() override;
  void OnButtonBack() { m_browser.NavigateBack(); }
  void OnButtonUp() { m_browser.NavigateUp(); }
  void OnButtonLibraries() { m_browser.NavigateToContentRoot(); }
  void OnDWGButton();
  void OnSelchangeComboShell();

  BOOL NavigateToStoredLocation();
  void EnableDisableControls();
  // Starts the companion from the installation's root; the reaction of the table above.
  BOOL StartDDEServer();
  BOOL StartDDEServerIn(const CString& root);
  // Asks the companion this panel started to end: TRUE when its window was found.
  BOOL RemoveDDEServer();

  COV4ContentBrowserEx& Browser() { return m_browser; }
  BOOL ShowingDrawingContent() const { return m_bShowingDWGContent; }
  DWORD CompanionProcess() const { return m_companionPid; }

 protected:
  int OnCreate(LPCREATESTRUCTW create);
  void OnSize(UINT type, int cx, int cy);
  void OnContextMenu(CWnd*, CPoint) {}
  LRESULT OnDDEServerNavigate(WPARAM, LPARAM);

 private:
  void NavigateToRootOf(int contentType);
  void OnFolderChanged();
  void FillLocation();

  COV4BitmapButton m_up, m_drawingContent, m_back, m_libraries, m_materials, m_plants, m_lights;
  COV4ShellNavigatorComboBox m_location;
  COV4ContentBrowserEx m_browser;
  CPidlMgr* m_pPidlMgr;
  BOOL m_bShowingDWGContent = FALSE;
  DWORD m_companionPid = 0;
  HANDLE m_hCompanion = nullptr;
};
