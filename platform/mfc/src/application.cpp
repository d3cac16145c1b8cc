// Application objects of modules.
#include <afxmdi.h>
#include <win32/dllmain.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {
// Both objects are allocated on first use and never deleted, because global CWinApp objects may be
// constructed before this file's statics and destroyed after them.
std::mutex& apps_lock() {
  static auto* m = new std::mutex;
  return *m;
}
std::vector<CWinApp*>& apps() {
  static auto* a = new std::vector<CWinApp*>;
  return *a;
}
}  // namespace

CWinApp::CWinApp(LPCWSTR appName) : m_pszAppName(appName) {
  std::lock_guard<std::mutex> hold(apps_lock());
  apps().push_back(this);
}

CWinApp::~CWinApp() {
  if (m_hDevMode) GlobalFree(m_hDevMode);
  if (m_hDevNames) GlobalFree(m_hDevNames);
  delete m_pDocManager;
  delete m_pRecentFileList;
  std::lock_guard<std::mutex> hold(apps_lock());
  apps().erase(std::remove(apps().begin(), apps().end(), this), apps().end());
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }

// Gives the newest application still alive: B after A and B were constructed, A again once B is
// destroyed.
CWinApp* AfxGetApp() {
  std::lock_guard<std::mutex> hold(apps_lock());
  return apps().empty() ? nullptr : apps().back();
}

// Only a process attach can fail, through InitInstance; thread notifications just return TRUE.
BOOL AfxModuleAppEntry(CWinApp& app, HINSTANCE instance, DWORD reason) {
  if (reason == DLL_PROCESS_ATTACH) {
    app.m_hInstance = instance;
    return app.InitInstance();
  }
  if (reason == DLL_PROCESS_DETACH) app.ExitInstance();
  return TRUE;
}
