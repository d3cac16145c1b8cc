// The OS kind every wrapper tests, and the conversions between UTF-16 and the ANSI code page that
// the Windows 9x forms of the wrappers use.
#include <cstring>
#include <string>

#include "ov3/sys.h"
#include "sys/narrow.h"

namespace {
// Written once by start-up before any other thread exists.
int g_os_kind = OV_OS_NT;
}  // namespace

OV3_API int ov_init_os(void) {
  g_os_kind = static_cast<int>(GetVersion() >> 30);
  return g_os_kind;
}

OV3_API int ov_get_os_version(void) { return g_os_kind; }

OV3_API int ov_wcstombs(const WCHAR* text, char* buffer, int buffer_bytes) {
  if (!text || !buffer || buffer_bytes <= 0) return 0;
  std::string narrow = utf16_to_ansi(text);
  size_t length = narrow.size() < static_cast<size_t>(buffer_bytes - 1) ? narrow.size() : buffer_bytes - 1;
  std::memcpy(buffer, narrow.data(), length);
  buffer[length] = 0;
  return static_cast<int>(length + 1);
}

OV3_API int ov_mbstowcs(const char* text, WCHAR* buffer, int buffer_bytes) {
  int units = buffer_bytes / 2;
  if (!text || !buffer || units <= 0) return 0;
  std::u16string wide = ansi_to_utf16(text);
  size_t length = wide.size() < static_cast<size_t>(units - 1) ? wide.size() : units - 1;
  std::memcpy(buffer, wide.data(), length * sizeof(WCHAR));
  buffer[length] = 0;
  return static_cast<int>(length + 1);
}

std::u16string ov_narrow_round_trip(const WCHAR* text, int buffer_bytes) {
  std::string narrow(static_cast<size_t>(buffer_bytes), '\0');
  ov_wcstombs(text, narrow.data(), buffer_bytes);
  return ansi_to_utf16(narrow.c_str());
}
