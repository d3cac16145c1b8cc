#pragma once
// The progress monitor: one always-on-top window showing one page, one copy at a time.
#include <afxext.h>
#include <afxhtml.h>
#include <afxsdi.h>

#define IDR_MAINFRAME 128
#define IDD_ABOUTBOX 100
#define IDB_ABOUT 131
#define ID_VIEW_ALWAYS_ON_TOP 32771
#define ID_VIEW_STATUS_BAR 0xE801

extern const WCHAR kStepwatchClass[];  // "kiSWEEPStepwatchClass"

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)
  DECLARE_MESSAGE_MAP()
 public:
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  BOOL IsAlwaysOnTop() const { return m_bAlwaysOnTop; }
  CStatusBar& StatusBar() { return m_wndStatusBar; }

 protected:
  int OnCreate(LPCREATESTRUCTW cs);
  void OnAlwaysOnTop();
  void OnAppAbout();
  void OnAppExit();
  // New and open are the application's, as the class library routes them from its frames.
  void OnFileNew();
  void OnFileOpen();
  void ShowCheck();
  // The frame goes with its window, as the class library's frames do.
  void PostNcDestroy() override { delete this; }

  CStatusBar m_wndStatusBar;
  BOOL m_bAlwaysOnTop = FALSE;
};

// The document has no data of its own: its path names the page.
class CStepwatchDoc : public CDocument {
  DECLARE_DYNCREATE(CStepwatchDoc)
 public:
  BOOL OnOpenDocument(LPCWSTR path) override;
};

class CStepwatchView : public CHtmlView {
  DECLARE_DYNCREATE(CStepwatchView)
 public:
  void OnInitialUpdate() override;
  void OnTitleChange(LPCWSTR text) override;
};

class CStepwatchApp : public CWinApp {
 public:
  BOOL InitInstance() override;
  int ExitInstance() override;

 private:
  BOOL m_bClassRegistered = FALSE;
};
