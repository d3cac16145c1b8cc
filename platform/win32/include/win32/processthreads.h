#pragma once
// Starting the system's own programs: a real process with an argument vector, never a shell.
// The program is the application name when one is given, else the first argument of the command
// line taken by the platform's quoting rules (a quoted first argument up to its closing quote, else
// up to the first blank or tab); it is found through the module resolver (".exe" names the
// program of that stem in the named folder), with no search of shorter prefixes of the line. The
// other arguments follow the quoting rules too (backslashes before a quote, "" inside quotes). The
// process and thread handles wait until the process has ended; both name the one process.
#include "kernel.h"

#include <string>
#include <vector>

// A pseudo handle ((HANDLE)-1) that names the calling process.
HANDLE GetCurrentProcess();

#define CREATE_UNICODE_ENVIRONMENT 0x00000400u

struct STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  BYTE* lpReserved2;
  HANDLE hStdInput, hStdOutput, hStdError;
};
using LPSTARTUPINFOW = STARTUPINFOW*;

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// FALSE with ERROR_FILE_NOT_FOUND when the program does not exist. The environment (a block of
// "name=value" strings ended by an empty one, UTF-16 with CREATE_UNICODE_ENVIRONMENT, else ANSI)
// replaces the caller's; the folder is a Windows path.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags, LPVOID environment,
                    LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo, LPPROCESS_INFORMATION processInformation);
// STILL_ACTIVE while it runs, then its exit status (128 + the signal that ended it).
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// A further handle of a child this process started and that still runs; null (ERROR_INVALID_PARAMETER)
// for any other process. The access asked for is not checked.
HANDLE OpenProcess(DWORD access, BOOL inheritHandle, DWORD processId);
#define PROCESS_TERMINATE 0x0001
// Kills the process at once; its exit code is then the one given. FALSE when it has already ended.
BOOL TerminateProcess(HANDLE process, UINT exitCode);

// Starts the program a command line (in the ANSI code page) names, as CreateProcessW does: the
// line split by the quoting rules into an argument vector, the program found through the module
// resolver, no shell. The status only: above 31 once started, 2 (ERROR_FILE_NOT_FOUND) when the
// program does not exist, 0 when it could not be started otherwise. The window state is ignored.
UINT WinExec(LPCSTR cmdLine, UINT cmdShow);

namespace ovw {
// The command line's arguments by the platform's quoting rules, the first one as a program name.
std::vector<std::u16string> command_line_arguments(const std::u16string& commandLine);
// The command line that command_line_arguments takes back to exactly these arguments, whatever
// characters they hold (blanks, quotes, backslashes, empty arguments); the first one is the program
// name, which cannot hold a quote.
std::u16string command_line_from_arguments(const std::vector<std::u16string>& arguments);
}  // namespace ovw
