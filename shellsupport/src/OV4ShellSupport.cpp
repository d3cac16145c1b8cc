// The library's start and end, its resource switch, its two locks and its trace log.
#include <shellsupport/OV4ShellSupport.h>

#include "ExtDllState.h"

#include <nkt/file_utils.h>
#include <nkt/registry.h>

#include <win32/files.h>
#include <win32/dllmain.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

const WCHAR kSettingsKey[] = u"Software\\Halvek\\Orvista\\Version 4.0\\Settings";
// The size is tested before a line is written, so the file may pass this limit by one line: at
// 65535 bytes the next line is still appended, at 65536 it starts the log again.
constexpr DWORD kLogLimit = 65535;

AFX_EXTENSION_MODULE g_module = {FALSE, nullptr, nullptr};
HINSTANCE g_instance = nullptr;
CRITICAL_SECTION* g_workerLock = nullptr;
CRITICAL_SECTION* g_labelLock = nullptr;
bool g_logging = false;

// The log's file, opened by the first line; a failed open is tried again by the next line.
std::mutex g_logLock;
HANDLE g_log = INVALID_HANDLE_VALUE;

CRITICAL_SECTION* new_lock() {
  auto* lock = new CRITICAL_SECTION;
  InitializeCriticalSection(lock);
  return lock;
}

// Takes the pointer by reference and clears it, so a second call does nothing and the accessors
// below return null once the library is detached.
void delete_lock(CRITICAL_SECTION*& lock) {
  if (!lock) return;
  DeleteCriticalSection(lock);
  delete lock;
  lock = nullptr;
}

// The caller holds g_logLock, which guards g_log. The old file is deleted first, so a log holds
// the lines written since this opening; share mode 0 keeps other programs from opening it
// meanwhile.
bool open_log() {
  if (g_log != INVALID_HANDLE_VALUE) return true;
  WCHAR desktop[MAX_PATH];
  if (!NKTGetSpecialFolderPath(nullptr, desktop, NKT_FOLDER_DESKTOPDIRECTORY, false)) return false;
  const std::u16string path = std::u16string(desktop) + u"\\OV4ShellSupport.log";
  DeleteFileW(path.c_str());
  g_log = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return g_log != INVALID_HANDLE_VALUE;
}

}  // namespace

HINSTANCE OV4SSModuleHandle() { return g_instance; }
CRITICAL_SECTION* OV4SSWorkerLock() { return g_workerLock; }
CRITICAL_SECTION* OV4SSLabelLock() { return g_labelLock; }
bool OV4SSLoggingEnabled() { return g_logging; }
void OV4SSSetLogging(bool on) { g_logging = on; }

void OV4SSTrace(const char* function, const char* file, int line) {
  if (!g_logging) return;
  // Keeps the name after the last separator: "src\tree\A.cpp" gives "A.cpp", and a path without a
  // separator stays whole.
  const char* slash = file ? std::strrchr(file, '\\') : nullptr;
  if (!slash && file) slash = std::strrchr(file, '/');  // the build's own paths
  const char* module = slash ? slash + 1 : (file ? file : "");
  char text[1024];
  std::snprintf(text, sizeof text, "Compile Date: %s \t Tick Count: %d \tModule: %s \tFunction: %s \tLine #: %d\r\n",
                __DATE__, int(GetTickCount()), module, function ? function : "", line);
  std::lock_guard<std::mutex> hold(g_logLock);
  if (!open_log()) return;
  // Past the limit the log starts again at its beginning, and the file ends where the new line
  // does: nothing of the older lines trails the new ones.
  const bool restart = GetFileSize(g_log, nullptr) > kLogLimit;
  if (restart) SetFilePointer(g_log, 0, nullptr, FILE_BEGIN);
  DWORD written = 0;
  WriteFile(g_log, text, DWORD(std::strlen(text)), &written, nullptr);
  if (restart) SetEndOfFile(g_log);
}

void OV4SSCloseLog() {
  std::lock_guard<std::mutex> hold(g_logLock);
  if (g_log != INVALID_HANDLE_VALUE) CloseHandle(g_log);
  g_log = INVALID_HANDLE_VALUE;
}

// Puts this library's resources in front for the object's lifetime; the destructor restores the
// saved handle, so nested objects must end in reverse order. Before attach g_instance is null and
// the handle stays as it was.
CEXTDLLState::CEXTDLLState() : m_saved(AfxGetResourceHandle()) {
  if (g_instance) AfxSetResourceHandle(g_instance);
}

CEXTDLLState::~CEXTDLLState() { AfxSetResourceHandle(m_saved); }

extern "C" BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (!AfxInitExtensionModule(g_module, instance)) return FALSE;
    g_instance = instance;
    g_workerLock = new_lock();
    g_labelLock = new_lock();
    // MFC links this object into its chain of resource modules, and AfxTermExtensionModule deletes
    // it at detach, so the pointer is not kept.
    new CDynLinkLibrary(g_module);
    DWORD logging = 0;
    CNKTRegistry().ReadOrCreateDWORD(HKEY_CURRENT_USER, kSettingsKey, u"EnableShellSupportLogging", logging, 0);
    g_logging = logging != 0;
  } else if (reason == DLL_PROCESS_DETACH) {
    // Code that takes either lock must have finished by now, since the sections are freed here.
    delete_lock(g_workerLock);
    delete_lock(g_labelLock);
    OV4SSCloseLog();
    AfxTermExtensionModule(g_module);
    g_instance = nullptr;
  }
  return TRUE;
}
