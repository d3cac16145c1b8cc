// The extension's trace log and crash dump.
#include "NseTrace.h"

#include "Settings.h"

#include <nkt/file_utils.h>
#include <nkt/registry.h>

#include <win32/dbghelp.h>
#include <win32/files.h>
#include <win32/messagebox.h>
#include <win32/modules.h>
#include <win32/text.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// Past this many bytes the log starts again from nothing.
constexpr DWORD kLogLimit = 0xAFFFF;

// What SetUnhandledExceptionFilter returned at installation; null when there was no filter before.
LPTOP_LEVEL_EXCEPTION_FILTER g_previousFilter = nullptr;
// Taken with an exchange, so that of several threads failing at once only the first writes a dump.
std::atomic<bool> g_dumped{false};

}  // namespace

const char* NseBuildDate() { return __DATE__; }

CNseTraceLog& NseTraceLog() {
  // Made at the first call; the language guarantees that threads arriving together get the same
  // finished object.
  static CNseTraceLog log;
  return log;
}

std::u16string NseDesktopFile(const WCHAR* name) {
  WCHAR desktop[MAX_PATH];
  if (!NKTGetSpecialFolderPath(nullptr, desktop, NKT_FOLDER_DESKTOPDIRECTORY, false)) return std::u16string();
  // The name is appended as it is, so it must bring its own leading backslash.
  return std::u16string(desktop) + name;
}

void CNseTraceLog::ReadSwitch() {
  DWORD value = 0;
  CNKTRegistry registry;
  registry.ReadOrCreateDWORD(HKEY_CURRENT_USER, kOv4SettingsKey, u"EnableNSELogging", value, 0);
  bool on = value != 0;
  // With one of these modules loaded, the switch is taken as it stands and nobody is asked.
  if (on && !GetModuleHandleW(u"ov4_browser2.arx") && !GetModuleHandleW(u"ov4_ui16.arx") &&
      !GetModuleHandleW(u"ov4_ui18.arx")) {
    // No is the default button, so pressing Enter leaves logging off. Writing 0 after a No also
    // keeps the question from coming back at the next start.
    const int answer = MessageBoxW(nullptr,
                                   u"Orvista NSE is running in debug mode (logging enabled).\nAre you sure you want "
                                   u"to run this mode ?",
                                   u"Orvista", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    if (answer != IDYES) {
      registry.WriteDWORD(HKEY_CURRENT_USER, kOv4SettingsKey, u"EnableNSELogging", 0);
      on = false;
    }
  }
  m_enabled = on;
}

// Runs under the lock that Trace holds. The first line traced deletes the log of an earlier run,
// and a failed attempt is remembered so that later lines do not try again.
bool CNseTraceLog::open_file() {
  if (m_opened) return true;
  if (m_failed) return false;
  const std::u16string path = NseDesktopFile(u"\\OV4NSE1.log");
  if (!path.empty()) {
    DeleteFileW(path.c_str());
    m_file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (m_file == INVALID_HANDLE_VALUE) {
    m_failed = true;  // silent for the rest of the process
    return false;
  }
  m_opened = true;
  return true;
}

void CNseTraceLog::Trace(const char* function, const char* date, const char* file, int line) {
  if (!m_enabled) return;
  // Only the part after the last separator is logged: "src\PidlMgr.cpp" becomes "PidlMgr.cpp".
  const char* slash = file ? std::strrchr(file, '\\') : nullptr;
  if (!slash && file) slash = std::strrchr(file, '/');  // the build's own paths
  const char* module = slash ? slash + 1 : (file ? file : "");
  char text[1024];
  // The line is built before the lock is taken, which keeps the lock short. A line too long for
  // the buffer is cut at 1023 characters and then loses its line end.
  std::snprintf(text, sizeof text, "Compile Date: %s \t Tick Count: %d \tModule: %s \tFunction: %s \tLine #: %d\r\n",
                date ? date : "", int(GetTickCount()), module, function ? function : "", line);
  std::lock_guard<std::mutex> hold(m_lock);
  if (!open_file()) return;
  // The file is only appended to, so the current position is also its size. The test comes before
  // the write, so the log can pass the limit of 720895 bytes by one line before it is emptied.
  if (SetFilePointer(m_file, 0, nullptr, FILE_CURRENT) > kLogLimit) {
    SetFilePointer(m_file, 0, nullptr, FILE_BEGIN);
    SetEndOfFile(m_file);
  }
  DWORD written = 0;
  WriteFile(m_file, text, DWORD(std::strlen(text)), &written, nullptr);
}

void CNseTraceLog::Close() {
  std::lock_guard<std::mutex> hold(m_lock);
  if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
  m_file = INVALID_HANDLE_VALUE;
  // A later Trace with logging on opens the file again and starts it from nothing.
  m_opened = false;
}

BOOL InstallNseCrashFilter(const WCHAR* processFileName) {
  if (!processFileName) return FALSE;
  CNKTString name = NKTGetFileName(processFileName);
  name.MakeLower();
  if (name != u"explorer.exe" && name != u"iexplore.exe") return FALSE;
  // The filter holds for the whole process. Install it once only: a second call would get
  // NseCrashFilter back as the previous filter, which would then call itself.
  g_previousFilter = SetUnhandledExceptionFilter(NseCrashFilter);
  return TRUE;
}

LONG NseCrashFilter(EXCEPTION_POINTERS* exception) {
  if (exception) {
    // Trace returns before its lock when logging is off, so later trace calls do not wait for a
    // lock that the failed thread may still hold.
    NseTraceLog().SetEnabled(false);
    if (!g_dumped.exchange(true)) {
      const std::u16string plain = NseDesktopFile(u"\\OV4NseCrash.dmp");
      if (!plain.empty()) {
        // A unique name keeps the dumps of earlier crashes.
        const CNKTString path = NKTMakeUniqueFileName(plain.c_str());
        HANDLE file = CreateFileW(path.Wide(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
          OutputDebugStringW(u"writing minidump\r\n");
          // FALSE says that the exception pointers are addresses in this process, which writes its
          // own dump.
          MINIDUMP_EXCEPTION_INFORMATION info{GetCurrentThreadId(), exception, FALSE};
          MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal, &info, nullptr, nullptr);
          CloseHandle(file);
        }
      }
    }
  }
  // Without an earlier filter the system goes on with its usual handling of the exception.
  return g_previousFilter ? g_previousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}
