#pragma once
// The extension's trace log "\OV4NSE1.log" on the user's desktop, written only while the user's
// "EnableNSELogging" is on, and its crash dump "\OV4NseCrash.dmp" beside it. Shell threads and the
// thumbnail thread trace at once: each line is appended whole under the logger's own lock.
#include <win32/kernel.h>
#include <windows.h>

#include <mutex>
#include <string>

class CNseTraceLog {
 public:
  // Reads the switch at module start. On, with no UI plug-in in the process, the user is asked
  // first; No writes 0 and leaves logging off.
  void ReadSwitch();
  void SetEnabled(bool on) { m_enabled = on; }
  bool IsEnabled() const { return m_enabled; }
  // Appends one line: the build date, the tick count, the source file's name, function and line.
  void Trace(const char* function, const char* date, const char* file, int line);
  void Close();

 private:
  bool open_file();
  std::mutex m_lock;
  bool m_enabled = false;
  bool m_opened = false;
  bool m_failed = false;
  HANDLE m_file = INVALID_HANDLE_VALUE;
};

CNseTraceLog& NseTraceLog();

// The extension's build date ("Mmm dd yyyy"), compiled in one file so a new day rebuilds only it.
const char* NseBuildDate();

#define NSE_TRACE() NseTraceLog().Trace(__func__, NseBuildDate(), __FILE__, __LINE__)

// The desktop folder's file of that name ("\OV4NSE1.log"); empty without a desktop folder.
std::u16string NseDesktopFile(const WCHAR* name);

// Installs the crash filter when the process (its file name, without regard to case) is
// "explorer.exe" or "iexplore.exe"; TRUE when it was installed. The filter turns logging off,
// writes one dump a process and passes the exception on to the filter it replaced.
BOOL InstallNseCrashFilter(const WCHAR* processFileName);
LONG NseCrashFilter(EXCEPTION_POINTERS* exception);
