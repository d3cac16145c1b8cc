#pragma once
// The rest of the core's system-call wrappers: modules, windows, dialogs, menus, message boxes,
// files, file dialogs, opening documents, help and property sheets. Like those of ov3/sys.h they
// take UTF-16 texts and report what the platform call reports; on Windows 9x they pass each text
// through the ANSI code page in a buffer of fixed size.
#include <windows.h>

#include <cstdio>

#include "ov3/api.h"
#include "ov3/strings.h"
#include "ov3/sys.h"
#include "win32/prsht.h"
#include "win32/shellapi.h"

OV3_API HMODULE ov_LoadLibrary(LPCWSTR name);
OV3_API BOOL ov_SetWindowText(HWND window, LPCWSTR text);
// The buffer's size is given in bytes; at most bytes / 2 - 1 characters and the terminator.
OV3_API int ov_GetWindowText(HWND window, LPWSTR buffer, int buffer_bytes);
OV3_API HWND ov_CreateDialogParam(HINSTANCE module, int template_id, HWND parent, DLGPROC procedure,
                                  LPARAM parameter);
OV3_API INT_PTR ov_DialogBoxParam(HINSTANCE module, int template_id, HWND parent, DLGPROC procedure,
                                  LPARAM parameter);
OV3_API HWND ov_CreateWindow(LPCWSTR window_class, LPCWSTR title, DWORD style, int x, int y, int width,
                             int height, HWND parent, HMENU menu, HINSTANCE module, LPVOID parameter);
OV3_API HWND ov_CreateWindowEx(DWORD ex_style, LPCWSTR window_class, LPCWSTR title, DWORD style, int x, int y,
                               int width, int height, HWND parent, HMENU menu, HINSTANCE module,
                               LPVOID parameter);
OV3_API ATOM ov_RegisterClass(const WNDCLASSW* window_class);
OV3_API LRESULT ov_DefWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
OV3_API LRESULT ov_SendMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
OV3_API BOOL ov_IsDialogMessage(HWND dialog, LPMSG message);
// The text of the item at a position; the buffer's size is given in bytes.
OV3_API int ov_GetMenuString(HMENU menu, UINT position, LPWSTR buffer, int buffer_bytes);
OV3_API BOOL ov_ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR new_id, LPCWSTR new_text);
OV3_API int ov_MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
OV3_API void ov_DrawStatusText(HDC dc, LPCRECT rect, LPCWSTR text, UINT flags);

OV3_API BOOL ov_DeleteFile(LPCWSTR name);
OV3_API BOOL ov_CopyFile(LPCWSTR existing, LPCWSTR copy, BOOL fail_if_exists);
OV3_API BOOL ov_CreateDirectory(LPCWSTR path, LPSECURITY_ATTRIBUTES security);
// A C stream on a file named in UTF-16; null when it cannot be opened.
OV3_API FILE* ov_open_file(const WCHAR* name, const WCHAR* mode);

OV3_API BOOL ov_GetOpenFileName(LPOPENFILENAMEW dialog);
OV3_API BOOL ov_GetSaveFileName(LPOPENFILENAMEW dialog);

OV3_API BOOL ov_WinHelp(HWND owner, LPCWSTR help_file, UINT command, ULONG_PTR data);
OV3_API HINSTANCE ov_ShellExecute(HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters,
                                  LPCWSTR directory, INT show_command);

// ---- Help -----------------------------------------------------------------------------------------
// The help file's name holds at most 255 characters; "Orvista.hlp" until a host sets another.
#define OV3_HELP_NAME_CHARS 256
typedef int (*OV3_HELP_FN)(int topic);
OV3_API int ov_set_help_filename(const WCHAR* name);
// Copies the name into a buffer of at least OV3_HELP_NAME_CHARS characters.
OV3_API int ov_get_help_filename(WCHAR* buffer);
// Installs the host's help function (null removes it); ov_help then calls it instead.
OV3_API int ov_install_help(OV3_HELP_FN help);
OV3_API int ov_help(int topic);
// Opens the help file at a context number, or at its keyword index for topic 0.
OV3_API int ov_help_topic(int topic);
OV3_API int ov_display_context_help(HWND window, int context);
// One control and the help context its pop-up shows.
typedef struct _OV3_CONTEXT_HELP_PAIR {
  int control_id;
  int context;
} _OV3_CONTEXT_HELP_PAIR;
// 1 when the control of the help request is among the pairs and its pop-up was shown, else 0.
OV3_API int ov_context_help(HWND window, const _OV3_CONTEXT_HELP_PAIR* pairs, int count, const HELPINFO* request);

// ---- Property sheets --------------------------------------------------------------------------------
// One page as the dialogs keep them in their constant tables: the title (plain, or a key "^^NNNN"
// and a default text), the page's procedure, where the module handle of its template is kept, the
// template's id and a word these calls do not read.
typedef struct _OV3_PROP_PAGE {
  const WCHAR* title;
  DLGPROC procedure;
  HINSTANCE* module;
  WORD template_id;
  DWORD reserved;
} _OV3_PROP_PAGE;
// Pages with more than this are cut to it when their titles are keys.
#define OV3_MAX_SHEET_PAGES 64

// A modal sheet of the pages, each given parameter; the start page is kept within the pages. The
// result is the sheet's: 1 after OK, 0 after Cancel, -1 when it cannot be made.
OV3_API INT_PTR ov_PropertySheetStartPage(const _OV3_PROP_PAGE* pages, int count, HWND parent, const WCHAR* caption,
                                          int flags, int parameter, int start_page);
OV3_API INT_PTR ov_PropertySheet(const _OV3_PROP_PAGE* pages, int count, HWND parent, const WCHAR* caption,
                                 int flags, int parameter);
// As above, with page titles that are keys shown as texts of the table (the main table when null).
OV3_API INT_PTR ov_PropertySheetExStartPage(const _OV3_PROP_PAGE* pages, int count, HWND parent,
                                            const WCHAR* caption, int flags, int parameter,
                                            _OV3_STRING_TABLE table, int start_page);
OV3_API INT_PTR ov_PropertySheetEx(const _OV3_PROP_PAGE* pages, int count, HWND parent, const WCHAR* caption,
                                   int flags, int parameter, _OV3_STRING_TABLE table);

// ---- Text order ---------------------------------------------------------------------------------------
// CompareStringW with both texts in their Windows 9x form there (1024 bytes each); counts of -1 run to
// the terminator, and a count never reads past one.
OV3_API int ov_CompareString(LCID locale, DWORD flags, LPCWSTR a, int count_a, LPCWSTR b, int count_b);

// ---- Metafiles ------------------------------------------------------------------------------------
// GetEnhMetaFileW and GetMetaFileW with the name in its Windows 9x form there (512 bytes).
OV3_API HENHMETAFILE ov_GetEnhMetaFile(LPCWSTR name);
OV3_API HMETAFILE ov_GetMetaFile(LPCWSTR name);
