// The camera settings store (one DWORD per setting under the user's Cameras key, written with its
// default when it cannot be read) and the module's trace switch.
#include "ov4_OvCamera.h"

#include <win32/errors.h>
#include <win32/registry.h>

#include <cstring>

OV4CAMERA_API const WCHAR* const kCameraSettingsKey = u"Software\\Halvek\\Orvista\\Version 4.0\\Settings\\Cameras";

LONG WriteCameraSetting(const WCHAR* valueName, DWORD value) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  LONG status = RegCreateKeyExW(HKEY_CURRENT_USER, kCameraSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_WRITE, nullptr, &key, &disposition);
  if (status != ERROR_SUCCESS) return status;
  status = RegSetValueExW(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
  return status;
}

WORD ReadCameraSetting(const WCHAR* valueName, DWORD defaultValue) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kCameraSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    WriteCameraSetting(valueName, defaultValue);
    return WORD(defaultValue);
  }
  // Any registry type is taken, as a little-endian number of at most four bytes; a longer value
  // is not a setting of ours and gives way to the default.
  BYTE buffer[4] = {};
  DWORD type = 0, size = sizeof buffer;
  const LONG status = RegQueryValueExW(key, valueName, nullptr, &type, buffer, &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || size > sizeof buffer) {
    WriteCameraSetting(valueName, defaultValue);
    return WORD(defaultValue);
  }
  DWORD value = 0;
  std::memcpy(&value, buffer, sizeof value);
  return WORD(value);
}

COv4CameraLog::COv4CameraLog() = default;

void COv4CameraLog::LoadStep() {
  m_enabled = false;
  m_file = nullptr;
  if (ReadCameraSetting(u"EnableLogging", 0) != 0) m_enabled = true;
}

// This module writes no trace: the switch is kept so that its callers read as everywhere else.
void COv4CameraLog::Trace(const char*, const char*, const char*, int) {}

COv4CameraLog& CameraLog() {
  static COv4CameraLog log;
  return log;
}
