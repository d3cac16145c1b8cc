#pragma once
// The crash dump and the diagnostic message box.
#include <afxwin.h>

// Allows the one crash dump of this load of the plug-in (the plug-in's load calls it).
void ArmCrashDump();
// The first call after ArmCrashDump writes a minidump to the desktop's "OV4Crash.dmp" (or the first
// free "OV4Crash (n).dmp") and tells the user; every later call, also from another thread at the same
// time, does nothing. text is not used. Returns 0, so the exception goes on to the next handler.
LONG WriteCrashDump(EXCEPTION_POINTERS* pointers, const WCHAR* text);
// Writes the dump into the open file; without exception pointers a breakpoint record (0x80000003)
// made here stands for the exception. TRUE when the dump was written.
BOOL WriteMiniDump(HANDLE file, EXCEPTION_POINTERS* pointers);
// Shows text in a warning box over the host's main window, only while the debug switch is on.
void DebugMessageBox(const WCHAR* text);
