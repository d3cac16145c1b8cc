// Top-level windows of the program, and the trace log.
#include "srx_app.h"

#include <nkt/file_utils.h>
#include <nkt/registry.h>

#include <cstring>
#include <memory>

// ---- Windows ---------------------------------------------------------------------------------------------

HWND SRXCreateTopLevelWindow(const WCHAR* className, WNDPROC proc, const WCHAR* title, DWORD style, int width,
                             int height, void* param) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = className;
  RegisterClassExW(&wc);  // a second registration of the name is refused and the first stands
  // param reaches the window procedure through the CREATESTRUCT of WM_NCCREATE and WM_CREATE,
  // before this call returns. If the class could not be registered at all, the failure shows up
  // here as a null handle.
  return CreateWindowExW(0, className, title, style, 0, 0, width, height, nullptr, nullptr, nullptr, param);
}

// ---- Trace log ------------------------------------------------------------------------------------------

namespace {
const WCHAR kKey[] = u"Software\\Halvek\\Slice Runner\\Version 1.0";
}

CSRXLog& SRXLog() {
  // The constructor runs on the first call, under the lock the language puts around a local
  // static, so the registry switch is read once per process. A change of the switch takes effect
  // in the next run.
  static CSRXLog* log = new CSRXLog;  // lives to the end: threads may trace while the program ends
  return *log;
}

CSRXLog::CSRXLog() {
  CNKTRegistry registry;
  DWORD value = 0;
  registry.ReadOrCreateDWORD(HKEY_CURRENT_USER, kKey, u"EnableLogging", value, 0);
  m_enabled = value != 0;
}

CSRXLog::~CSRXLog() {
  if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
}

// Gives an empty string when the desktop folder cannot be found; Trace then drops the line.
std::string CSRXLog::Path() const {
  WCHAR desktop[MAX_PATH] = {};
  if (!NKTGetSpecialFolderPath(nullptr, desktop, NKT_FOLDER_DESKTOPDIRECTORY, false)) return {};
  return std::string(CNKTString(desktop).AnsiArray()) + "\\SRX.log";
}

void CSRXLog::Trace(const char* file, const char* function, int line) {
  // Tested before the mutex is taken, so a switched-off log does not make threads wait for one
  // another.
  if (!m_enabled) return;
  std::lock_guard<std::mutex> lk(m_mutex);
  if (m_file == INVALID_HANDLE_VALUE) {
    const std::string path = Path();
    if (path.empty()) return;
    DeleteFileW(CNKTString(path.c_str()));
    m_file = CreateFileW(CNKTString(path.c_str()), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) return;  // the next line tries again
  }
  // Moving by 0 from the current place returns the position, which is the log's length because
  // writes go to its end. At 65535 bytes a line is still added; at 65536 the log is emptied first.
  if (SetFilePointer(m_file, 0, nullptr, FILE_CURRENT) > 65535) {
    SetFilePointer(m_file, 0, nullptr, FILE_BEGIN);
    SetEndOfFile(m_file);
  }
  const char* module = std::strrchr(file, '/');
  // The later of the two separators wins, so "C:\src/a.cpp" gives "a.cpp"; a path with neither is
  // used whole.
  if (const char* back = std::strrchr(file, '\\'); back && (!module || back > module)) module = back;
  module = module ? module + 1 : file;
  char text[1024];
  const int n = std::snprintf(text, sizeof text, "Compile Date: %s \tModule: %s \tFunction: %s \tLine #: %d\r\n",
                              __DATE__, module, function, line);
  DWORD written = 0;
  // snprintf returns the length it wanted: a line of 1500 characters is cut to the 1023 in the
  // buffer, and a negative result writes no bytes.
  WriteFile(m_file, text, DWORD(n < 0 ? 0 : n >= int(sizeof text) ? sizeof text - 1 : n), &written, nullptr);
}
