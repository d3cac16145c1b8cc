#pragma once
// The Windows version that GetVersion and GetVersionExW report (the NT family, 5.1, build 2600),
// settable so that a test can see what a program does on another version.
#include "types.h"

namespace ovw {
// From now on the version reported is major.minor of the platform (VER_PLATFORM_WIN32_NT, or
// VER_PLATFORM_WIN32_WINDOWS for the 9x family, which GetVersion marks with its high bit).
void set_windows_version(DWORD major, DWORD minor, DWORD platformId);
}  // namespace ovw
