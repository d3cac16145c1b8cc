#pragma once
// The plug-in's utilities for the registry, files, the shell and other modules.
#include <afxwin.h>
#include <nkt/wide_string.h>
#include <win32/shell.h>
#include <win32/shlobj.h>

#define OV4_SETTINGS_KEY u"Software\\Halvek\\Orvista\\Version 4.0\\Settings"

// Per-user DWORD settings under the settings key; reading a missing one stores the default.
DWORD GetUserDWORDValue(const WCHAR* name, DWORD defaultValue);
void SetUserDWORDValue(const WCHAR* name, DWORD value);
// Field index of the semicolon list stored under the machine's settings key; FALSE when it is
// missing or empty (an unreadable value shows "Long Integer expected").
BOOL GetSemicolonDelimitedValue(UINT index, const WCHAR* name, CString& out);
// The host's key of its current profile under the user's root.
CString GetCurrentProfileKey();

// The product's companion modules: loaded from the installation root, unloaded by name; failures
// are printed on the command line and the caller goes on.
BOOL LoadArxModule(const WCHAR* fileName);
BOOL UnloadArxModule(const WCHAR* moduleName);
// The Properties-palette module's refresh, when that module is loaded: its result, else 0.
int OV4PropertyRefresh();

// The content-library namespace: the absolute list of its root (computer folder, then the
// namespace's junction), or null; the caller frees it with the shell's allocator.
LPITEMIDLIST GetPidlToNamespaceRoot();
// The target of a shortcut file ("lnk", in any case) that the list names, as a new list; null for
// anything else or a shortcut that does not resolve.
LPITEMIDLIST ResolveNSEShortcut(ITEMIDLIST* list);
// The desktop's name of the list with the given SHGDN flags.
BOOL GetStringFromPidl(const ITEMIDLIST* list, DWORD flags, CString& out);
// The list's parsing path is the common application-data folder's "Orvista\Current DWG Content".
BOOL IsCurrentDwgContentFolder(ITEMIDLIST* list);
// The folder picker: TRUE with the chosen file-system folder.
BOOL BrowseForFolder(HWND owner, const WCHAR* title, const WCHAR* initialFolder, CString& out);

// Content paths: the library (before the first '\') and the rest; always TRUE.
BOOL SplitContentPath(const WCHAR* path, WCHAR* library, WCHAR* rest);
BOOL SplitContentPath(const char* path, char* library, char* rest);
// A content name or path in the namespace extension's language, when that extension is loaded.
CNKTString GetLocalizedContentText(const CNKTString& text);

// The help file of the locale (English when it has none) at the topic ("idh_welcome" when empty).
void ShowHelpTopic(const CString& topic);
// Runs the command line and waits for its end; nothing is reported.
void RunProcessAndWait(const WCHAR* commandLine);
HINSTANCE ShellOpenFile(const WCHAR* file);
BOOL IsTargaOrTiffFile(const WCHAR* file);
BOOL IsJpegFile(const WCHAR* file);
// A language code in hexadecimal text ("409", "40C" ...) as the locale id of the language files.
int ConvertToHalvekLocaleID(const WCHAR* code);
int GetLinearUnitsCode();
void WarnIf16BitDisplay();

// Paths for the namespace extension, bound by their C names.
extern "C" __attribute__((visibility("default"))) BOOL ExtGetPathToActiveDoc(WCHAR* out, int length);
extern "C" __attribute__((visibility("default"))) BOOL ExtGetPathToRoot(WCHAR* out, int length);

// The machine's key of the product's paths and its installation root, read afresh.
bool OV4ReadRootPath(CNKTString& root);
