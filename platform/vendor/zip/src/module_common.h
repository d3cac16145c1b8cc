#pragma once
// What both zip modules do alike: report to the caller's callback, and map the caller's 8-bit
// Windows paths to host paths.
#include "zip_params.h"

#include <string>

namespace ovzip {

// The version both modules report.
constexpr DWORD kModuleVersion = 100;

// Hands code and message to the caller's callback, when it gave one.
void report(ZipCallbackFn callback, DWORD code, const std::string& message);
// The host path of an 8-bit (ANSI code page) Windows path; empty when it has none.
std::string host_path_of(const char* windowsPath);
// The UTF-8 text of an 8-bit (ANSI code page) text.
std::string utf8_of(const char* ansi);

}  // namespace ovzip
