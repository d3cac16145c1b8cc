// The wrapper's trace log and its switch.
#include "wrapper_log.h"

#include <win32/errors.h>
#include <win32/files.h>
#include <win32/kernel.h>
#include <win32/registry.h>
#include <win32/shell.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {
constexpr WCHAR kSettingsKey[] = u"Software\\Halvek\\Orvista\\Version 4.0\\Settings";
constexpr WCHAR kSwitch[] = u"EnableCameraWrapperLogging";
constexpr DWORD kRestartPast = 65535;
}  // namespace

// Built at the first call, so tracing does not depend on the order of static construction; until
// ReadSwitch has run, the log is off.
COV4WrapperLog& WrapperLog() {
  static COV4WrapperLog log;
  return log;
}

// DllMain calls this at process attach, so a changed switch takes effect when the module is next
// loaded.
void COV4WrapperLog::ReadSwitch() {
  HKEY key = nullptr;
  DWORD value = 0, type = 0, size = sizeof value;
  bool found = false;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    // A value of more than four bytes does not fit and counts as missing.
    found = RegQueryValueExW(key, kSwitch, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
            size <= sizeof value;
    RegCloseKey(key);
  }
  if (found) {
    m_enabled = value != 0;
    return;
  }
  m_enabled = false;
  // Opens the key or makes it, and leaves a 0 there to edit; if this fails, logging just stays
  // off.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
      ERROR_SUCCESS) {
    const DWORD zero = 0;
    RegSetValueExW(key, kSwitch, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), sizeof zero);
    RegCloseKey(key);
  }
}

void COV4WrapperLog::Trace(const char* method, const char* buildDate, const char* sourceFile, int line) {
  if (!m_enabled) return;
  if (!m_opened) {
    WCHAR desktop[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop))) return;
    const std::u16string path = std::u16string(desktop) + u"\\OV4CameraWrapper.log";
    DeleteFileW(path.c_str());
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;  // tried again at the next trace
    m_file = file;
    m_opened = true;
  }
  // Cuts at the first backslash: "Ov4OvCamera\OvCameraAxWrapper\wrapper_module.cpp" is logged as
  // "\OvCameraAxWrapper\wrapper_module.cpp".
  const char* backslash = sourceFile ? std::strchr(sourceFile, '\\') : nullptr;
  const char* module = backslash ? backslash : (sourceFile ? sourceFile : "");
  char text[1024];
  int n = std::snprintf(text, sizeof text, "Compile Date: %s \t Tick Count: %d \tModule: %s \tFunction: %s \tLine #: %d\r\n",
                        buildDate, int(GetTickCount()), module, method, line);
  if (n < 0) return;
  // snprintf returns the length the whole line would have had; a cut line is written as 1023
  // bytes, without its line end.
  if (size_t(n) >= sizeof text) n = int(sizeof text - 1);
  // Tests the write position, not the file size: at 65500 a 120-byte line still goes to the end,
  // and the next trace rewinds. Nothing is truncated, so older lines remain behind the newest
  // ones.
  if (SetFilePointer(m_file, 0, nullptr, FILE_CURRENT) > kRestartPast) SetFilePointer(m_file, 0, nullptr, FILE_BEGIN);
  DWORD written = 0;
  WriteFile(m_file, text, DWORD(n), &written, nullptr);
}

// Clears the state too, since a trace after this would otherwise write to a closed handle.
void COV4WrapperLog::Close() {
  if (m_opened) CloseHandle(m_file);
  m_opened = false;
  m_file = nullptr;
}
