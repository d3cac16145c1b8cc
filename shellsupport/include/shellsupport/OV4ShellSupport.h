#pragma once
// The shell support library's process-wide services: its module handle (the resource module of its
// dialogs), the thumbnail worker's and the preview labels' locks, and its trace log
// "\OV4ShellSupport.log" on the desktop, written only while the user's "EnableShellSupportLogging"
// is on.
#include <win32/kernel.h>
#include <windows.h>

#define OV4SS_EXPORT __attribute__((visibility("default")))

// Null before the library attached.
OV4SS_EXPORT HINSTANCE OV4SSModuleHandle();
OV4SS_EXPORT CRITICAL_SECTION* OV4SSWorkerLock();
OV4SS_EXPORT CRITICAL_SECTION* OV4SSLabelLock();

// Logging is read once at attach; tests and hosts may turn it on and off afterwards.
OV4SS_EXPORT bool OV4SSLoggingEnabled();
OV4SS_EXPORT void OV4SSSetLogging(bool on);
// One line of the log; the file is made anew by the first line of each process and written again
// from its start once it holds more than 65535 bytes.
OV4SS_EXPORT void OV4SSTrace(const char* function, const char* file, int line);
// Closes the log so that the next line starts a new one.
OV4SS_EXPORT void OV4SSCloseLog();

#define OV4SS_TRACE() OV4SSTrace(__func__, __FILE__, __LINE__)

extern "C" OV4SS_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
