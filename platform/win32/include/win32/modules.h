#pragma once
// Modules: the system's DLLs, ARX/DBX modules and plug-ins are shared objects built by the project.
// One resolver maps a module name as the code gives it to the file built here:
//  - the folder part, if any, is a Windows path (mapped through ovw_host_path) and the only place
//    looked in; a bare name is looked for beside the executable, then in each folder of
//    OV_MODULE_PATH (':'-separated);
//  - ".dll", ".arx", ".dbx" or no extension give lib<stem>.so, ".exe" gives the program <stem>, any
//    other extension (".pep") is kept as it is;
//  - the stem matches a file's without regard to case;
//  - a name registered with ovw::module_add_alias stands for its new name.
#include "types.h"
#include "errors.h"

#include <string>

using FARPROC = INT_PTR (*)();

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001u
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002u
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008u

// Loading an already loaded module counts one more reference and gives the same handle. A module's
// own export "DllMain" (BOOL (HINSTANCE, DWORD reason, LPVOID)) is its entry: the first load calls
// it with DLL_PROCESS_ATTACH (FALSE fails the load with ERROR_DLL_INIT_FAILED), the last
// FreeLibrary with DLL_PROCESS_DETACH. Data files are not attached.
HMODULE LoadLibraryW(LPCWSTR name);
// A data file is just loaded. LOAD_WITH_ALTERED_SEARCH_PATH: the libraries the module needs are
// looked for in its own folder first.
HMODULE LoadLibraryExW(LPCWSTR name, HANDLE reserved, DWORD flags);
HMODULE LoadLibraryExA(LPCSTR name, HANDLE reserved, DWORD flags);  // the name in the ANSI code page
BOOL FreeLibrary(HMODULE module);  // unloads when the last reference goes
// Only the module's own exports are found, never those of the libraries it uses. A null module is
// the program; an ordinal (IS_INTRESOURCE) is not supported and gives ERROR_PROC_NOT_FOUND.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
// Null: the program. Otherwise a module already in the process (loaded or linked) by its name; it
// is not loaded and its reference count does not change.
HMODULE GetModuleHandleW(LPCWSTR name);
// The module's file as a Windows path; cut to size - 1 characters (and ERROR_INSUFFICIENT_BUFFER,
// result size) when it does not fit.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
BOOL DisableThreadLibraryCalls(HMODULE module);
// The ANSI forms: the name or file name in the ANSI code page.
HMODULE GetModuleHandleA(LPCSTR name);
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

namespace ovw {
// The host file a module name stands for, or empty when there is no such file.
std::string module_resolve(LPCWSTR name);
// Makes oldName (its stem, without regard to case) stand for newName wherever a module is named.
void module_add_alias(LPCWSTR oldName, LPCWSTR newName);
}  // namespace ovw
