// Wrappers of the registry calls that take or return text. Values are only ever strings here.
#include <cstring>
#include <string>

#include "ov3/sys.h"
#include "sys/narrow.h"

OV3_API LONG ov_RegOpenKeyEx(HKEY key, LPCWSTR subkey, DWORD options, REGSAM access, PHKEY result) {
  OvTextArg sub(subkey, 256);
  return RegOpenKeyExW(key, sub.get(), options, access, result);
}

OV3_API LONG ov_RegCreateKeyEx(HKEY key, LPCWSTR subkey, DWORD reserved, LPWSTR key_class, DWORD options,
                               REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                               LPDWORD disposition) {
  OvTextArg sub(subkey, 256);
  OvTextArg cls(key_class, 4096);
  return RegCreateKeyExW(key, sub.get(), reserved, const_cast<LPWSTR>(cls.get()), options, access, security,
                         result, disposition);
}

OV3_API LONG ov_RegSetValueEx(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data,
                              DWORD size) {
  if (ov_get_os_version() == OV_OS_NT) return RegSetValueExW(key, name, reserved, type, data, size);
  // The narrow call stores the text converted in 4096 bytes, its size half the caller's byte count.
  OvTextArg value_name(name, 256);
  std::u16string text = ov_narrow_round_trip(reinterpret_cast<const WCHAR*>(data), 4096);
  DWORD units = size / 2;
  if (units > text.size() + 1) units = static_cast<DWORD>(text.size() + 1);
  return RegSetValueExW(key, value_name.get(), reserved, type, reinterpret_cast<const BYTE*>(text.c_str()),
                        units * static_cast<DWORD>(sizeof(WCHAR)));
}

OV3_API LONG ov_RegQueryValueEx(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                LPDWORD size) {
  if (ov_get_os_version() == OV_OS_NT) return RegQueryValueExW(key, name, reserved, type, data, size);
  OvTextArg value_name(name, 256);
  LONG status = RegQueryValueExW(key, value_name.get(), reserved, type, data, size);
  if (status == ERROR_SUCCESS && data && size && *size >= sizeof(WCHAR)) {
    // The narrow data (at most 4096 bytes) converted back as a string.
    WCHAR* text = reinterpret_cast<WCHAR*>(data);
    text[*size / sizeof(WCHAR) - 1] = 0;
    std::u16string back = ov_narrow_round_trip(text, 4096);
    lstrcpynW(text, back.c_str(), static_cast<int>(*size / sizeof(WCHAR)));
  }
  return status;
}
