// The progress monitor's application, frame, document and view.
#include "Stepwatch.h"

#include <win32/files.h>
#include <win32/global_atoms.h>

// Shows one HTML page in a single window that starts out topmost. InitInstance first looks for a
// window of this class and, finding one, brings it forward and ends. Otherwise it registers the
// class, which must come before the frame because PreCreateWindow asks for it by name, and lets
// the command line open the document. The document's path then reaches the view, which navigates
// to it and passes the page's title up to the frame.
const WCHAR kStepwatchClass[] = u"kiSWEEPStepwatchClass";

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)
IMPLEMENT_DYNCREATE(CStepwatchDoc, CDocument)
IMPLEMENT_DYNCREATE(CStepwatchView, CHtmlView)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_COMMAND(ID_VIEW_ALWAYS_ON_TOP, OnAlwaysOnTop)
  ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
  ON_COMMAND(ID_APP_EXIT, OnAppExit)
  ON_COMMAND(ID_FILE_NEW, OnFileNew)
  ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
END_MESSAGE_MAP()

BOOL CMainFrame::PreCreateWindow(CREATESTRUCTW& cs) {
  cs.lpszClass = kStepwatchClass;
  cs.cx = 490;
  cs.cy = 260;
  // A thin border and no caption bar.
  cs.style = WS_BORDER | WS_SYSMENU | WS_MINIMIZEBOX | 0x8;
  return CFrameWnd::PreCreateWindow(cs);
}

int CMainFrame::OnCreate(LPCREATESTRUCTW) {
  static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
  if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(indicators, 4)) return -1;
  // Set before the window is topmost: InitInstance raises it later, and the check mark and the
  // first toggle both go by this flag.
  m_bAlwaysOnTop = TRUE;
  return 0;
}

void CMainFrame::ShowCheck() {
  if (HMENU menu = ::GetMenu(m_hWnd))
    ::CheckMenuItem(menu, ID_VIEW_ALWAYS_ON_TOP, MF_BYCOMMAND | (m_bAlwaysOnTop ? MF_CHECKED : MF_UNCHECKED));
}

void CMainFrame::OnAlwaysOnTop() {
  if (m_bAlwaysOnTop) {
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    m_bAlwaysOnTop = FALSE;
  } else {
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    m_bAlwaysOnTop = TRUE;
  }
  ShowCheck();
}

void CMainFrame::OnAppAbout() {
  CDialog about(IDD_ABOUTBOX, this);
  about.DoModal();
}

void CMainFrame::OnAppExit() { SendMessage(WM_CLOSE); }

void CMainFrame::OnFileNew() {
  if (CWinApp* app = AfxGetApp()) app->OnFileNew();
}

void CMainFrame::OnFileOpen() {
  if (CWinApp* app = AfxGetApp()) app->OnFileOpen();
}

BOOL CStepwatchDoc::OnOpenDocument(LPCWSTR path) {
  // The page is read by the view; the document only needs it to be there.
  return path && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

void CStepwatchView::OnInitialUpdate() {
  CHtmlView::OnInitialUpdate();
  // Runs again when another page is opened into the same view, so the path is read from the
  // document each time.
  Navigate2(GetDocument() ? GetDocument()->GetPathName().GetString() : u"");
}

void CStepwatchView::OnTitleChange(LPCWSTR text) {
  if (CFrameWnd* frame = GetParentFrame()) frame->SetWindowText(text);
  CHtmlView::OnTitleChange(text);
}

BOOL CStepwatchApp::InitInstance() {
  if (HWND running = FindWindowW(kStepwatchClass, nullptr)) {
    if (IsIconic(running)) ShowWindow(running, SW_RESTORE);
    // With the about box open, that box is the popup to activate, since its modal loop keeps the
    // frame disabled.
    SetForegroundWindow(GetLastActivePopup(running));
    return FALSE;
  }
  WNDCLASSW wc{};
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(IDR_MAINFRAME));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // Win32 takes a system colour as its index plus one, so that index 0 differs from a null brush;
  // COLOR_WINDOW is 5, giving 6.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(COLOR_WINDOW + 1));
  wc.lpszClassName = kStepwatchClass;
  if (!RegisterClassW(&wc)) return FALSE;
  m_bClassRegistered = TRUE;

  AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CStepwatchDoc), RUNTIME_CLASS(CMainFrame),
                                        RUNTIME_CLASS(CStepwatchView)));
  CCommandLineInfo info;
  ParseCommandLine(info);
  if (info.m_bRunEmbedded) return TRUE;
  if (!ProcessShellCommand(info) || !m_pMainWnd) return FALSE;
  m_pMainWnd->ShowWindow(SW_SHOW);
  m_pMainWnd->UpdateWindow();
  ::SetWindowPos(m_pMainWnd->m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // ShowCheck does the same but is protected, so the flag is read through its public getter.
  if (auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd)) {
    if (HMENU menu = ::GetMenu(frame->m_hWnd))
      ::CheckMenuItem(menu, ID_VIEW_ALWAYS_ON_TOP, MF_BYCOMMAND | (frame->IsAlwaysOnTop() ? MF_CHECKED : MF_UNCHECKED));
  }
  return TRUE;
}

// Only the copy that registered the class has the flag set, so a second start that ended early
// unregisters nothing.
int CStepwatchApp::ExitInstance() {
  if (m_bClassRegistered) UnregisterClassW(kStepwatchClass, GetModuleHandleW(nullptr));
  m_bClassRegistered = FALSE;
  return CWinApp::ExitInstance();
}
