/*
 * Carries messages out to a module's caller and brings the caller's 8-bit text in, by way of
 * UTF-16.
 */
#include "module_common.h"

#include <win32/paths.h>
#include <win32/text.h>

#include <cstring>

namespace ovzip {

void report(ZipCallbackFn callback, DWORD code, const std::string& message) {
  if (!callback) return;
  ZipCallbackRecord record{};
  record.ErrorCode = code;
  // The record starts zeroed and its last byte is never copied to, so a message cut at 1023 bytes
  // stays terminated.
  std::strncpy(record.Message, message.c_str(), sizeof record.Message - 1);
  callback(&record);
}

std::string host_path_of(const char* windowsPath) {
  if (!windowsPath || !*windowsPath) return {};
  return ovw_host_path(ansi_to_utf16(windowsPath));
}

std::string utf8_of(const char* ansi) { return ansi ? utf16_to_utf8(ansi_to_utf16(ansi)) : std::string(); }

}  // namespace ovzip
