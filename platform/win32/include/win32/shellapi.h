#pragma once
// Opening documents and help. Nothing is started here: every request is recorded, as the platform
// would have received it, for tests to read; the answer is that of a request the shell accepted.
#include "types.h"

#include <string>
#include <vector>

// ShellExecute: a result above 32 means success; these are the failures.
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

// Records the request; returns a value above 32, or SE_ERR_FNF for a request without a file.
HINSTANCE ShellExecuteW(HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        INT showCommand);

// ShellExecuteEx: the target is a file, or with SEE_MASK_IDLIST an item list (the file may then be
// null); SEE_MASK_CLASSNAME names the class whose verb is used.
#define SEE_MASK_CLASSNAME 0x00000001
#define SEE_MASK_IDLIST 0x00000004
#define SEE_MASK_NOCLOSEPROCESS 0x00000040
#define SEE_MASK_FLAG_NO_UI 0x00000400

struct SHELLEXECUTEINFOW {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;  // out: above 32 on success, as ShellExecuteW answers
  void* lpIDList;
  LPCWSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;
  HANDLE hProcess;  // out: always null here, nothing is started
};

// Records the request (the item list copied); FALSE (ERROR_FILE_NOT_FOUND, SE_ERR_FNF) without a
// file or item list, or for a size other than the structure's.
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info);

// WinHelp commands.
#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_INDEX 0x0003
#define HELP_CONTENTS 0x0003
#define HELP_HELPONHELP 0x0004
#define HELP_SETINDEX 0x0005
#define HELP_SETCONTENTS 0x0005
#define HELP_CONTEXTPOPUP 0x0008
#define HELP_FORCEFILE 0x0009
#define HELP_KEY 0x0101
#define HELP_COMMAND 0x0102
#define HELP_PARTIALKEY 0x0105
#define HELP_FINDER 0x000b
#define HELP_WM_HELP 0x000c
#define HELP_CONTEXTMENU 0x000a

// Records the request; TRUE, or FALSE for a request without a help file (HELP_QUIT needs none).
// The data is pointer-sized here; for HELP_KEY and HELP_PARTIALKEY it points to a keyword, which is
// recorded as text.
BOOL WinHelpW(HWND owner, LPCWSTR helpFile, UINT command, ULONG_PTR data);

namespace ovw {

struct ShellRequest {
  HWND owner = nullptr;
  std::u16string operation;  // empty for the default verb (a null operation)
  std::u16string file;
  std::u16string parameters;
  std::u16string directory;
  bool hasParameters = false;  // null and empty are told apart
  bool hasDirectory = false;
  int showCommand = 0;
  // ShellExecuteExW only: its mask, class and item list (with its terminator).
  ULONG mask = 0;
  std::u16string className;
  std::vector<BYTE> idList;
};
std::vector<ShellRequest> shell_requests();  // oldest first
void shell_requests_clear();

struct HelpRequest {
  HWND owner = nullptr;
  std::u16string file;
  UINT command = 0;
  ULONG_PTR data = 0;
  std::u16string keyword;  // HELP_KEY, HELP_PARTIALKEY
};
std::vector<HelpRequest> help_requests();  // oldest first
void help_requests_clear();

}  // namespace ovw

// The icons of a resource module (the file as named when it is found on the search path, else the
// module that name stands for), in the order of their ids. index >= 0 is a position in that order,
// a negative index -id names one icon by id. Up to `icons` large and small icons are handed out
// (either array may be null); the result is their number, or with index -1 and both arrays null the
// number of icons the module holds. The module stays loaded for the icons' sake.
UINT ExtractIconExW(LPCWSTR file, int index, HICON* large, HICON* small, UINT icons);

// One large icon of a resource module by its position (ExtractIconExW's index >= 0); null when the
// module has no icon there. index UINT(-1) answers the number of icons the module holds.
HICON ExtractIconW(HINSTANCE instance, LPCWSTR file, UINT index);
HICON ExtractIconA(HINSTANCE instance, LPCSTR file, UINT index);
