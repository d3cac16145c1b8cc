// Wrappers of the module, window, dialog, menu and message-box calls that take or return text.
#include <string>

#include "ov3/sys_calls.h"
#include "sys/narrow.h"

namespace {

// Text going into these calls passes through OvTextArg with a byte limit set per call, while
// window and menu text coming back goes through a narrow buffer and is widened again. Both change
// the text only where narrow_system holds. Arguments that can be a number instead of a pointer are
// told apart first, because converting a number would read memory at that address.
bool narrow_system() { return ov_get_os_version() != OV_OS_NT; }

// Below this value a class "name" is an atom, which the narrow call takes unchanged.
constexpr UINT_PTR kClassNamePointers = 0xC0000;

}  // namespace

OV3_API HMODULE ov_LoadLibrary(LPCWSTR name) {
  OvTextArg module(name, 1024);
  return LoadLibraryW(module.get());
}

OV3_API BOOL ov_SetWindowText(HWND window, LPCWSTR text) {
  OvTextArg t(text, 1024);
  return SetWindowTextW(window, t.get());
}

OV3_API int ov_GetWindowText(HWND window, LPWSTR buffer, int buffer_bytes) {
  // The size is in bytes while the wide call counts units: 20 bytes hold nine characters and the
  // terminator.
  if (!narrow_system()) return GetWindowTextW(window, buffer, buffer_bytes / 2);
  // The narrow text is read into 1024 bytes and converted back into the caller's buffer; the
  // count reported is the narrow one.
  WCHAR wide[1024];
  GetWindowTextW(window, wide, 1024);
  char narrow[1024];
  ov_wcstombs(wide, narrow, sizeof narrow);
  ov_mbstowcs(narrow, buffer, buffer_bytes);
  // Counted before the cut to the caller's buffer: 30 single-byte characters with buffer_bytes 20
  // report 30, though nine are stored.
  return lstrlenA(narrow);
}

OV3_API HWND ov_CreateDialogParam(HINSTANCE module, int template_id, HWND parent, DLGPROC procedure,
                                  LPARAM parameter) {
  return CreateDialogParamW(module, MAKEINTRESOURCEW(template_id), parent, procedure, parameter);
}

OV3_API INT_PTR ov_DialogBoxParam(HINSTANCE module, int template_id, HWND parent, DLGPROC procedure,
                                  LPARAM parameter) {
  return DialogBoxParamW(module, MAKEINTRESOURCEW(template_id), parent, procedure, parameter);
}

OV3_API HWND ov_CreateWindow(LPCWSTR window_class, LPCWSTR title, DWORD style, int x, int y, int width,
                             int height, HWND parent, HMENU menu, HINSTANCE module, LPVOID parameter) {
  bool class_is_name = reinterpret_cast<UINT_PTR>(window_class) >= kClassNamePointers;
  // An atom is replaced by null, which OvTextArg leaves alone; the call below then passes the
  // original value.
  OvTextArg cls(class_is_name ? window_class : nullptr, 512);
  OvTextArg t(title, 512);
  return CreateWindowExW(0, class_is_name ? cls.get() : window_class, t.get(), style, x, y, width, height, parent,
                         menu, module, parameter);
}

OV3_API HWND ov_CreateWindowEx(DWORD ex_style, LPCWSTR window_class, LPCWSTR title, DWORD style, int x, int y,
                               int width, int height, HWND parent, HMENU menu, HINSTANCE module,
                               LPVOID parameter) {
  // Only values that fit in 16 bits are atoms here, unlike in ov_CreateWindow: 0xC001 is an atom
  // to both, 0x20000 only there.
  bool class_is_name = IS_INTRESOURCE(window_class) == 0;
  OvTextArg cls(class_is_name ? window_class : nullptr, 256);
  OvTextArg t(title, 256);
  return CreateWindowExW(ex_style, class_is_name ? cls.get() : window_class, t.get(), style, x, y, width, height,
                         parent, menu, module, parameter);
}

OV3_API ATOM ov_RegisterClass(const WNDCLASSW* window_class) {
  // A null record goes straight to the system call, since the copy below would dereference it.
  if (!window_class || !narrow_system()) return RegisterClassW(window_class);
  // Menu and class names are converted when they are names rather than numbers.
  WNDCLASSW copy = *window_class;
  // Both must live until RegisterClassW returns, because the copied record points into them. The
  // caller's record is never written. A null menu name counts as a number and so stays null.
  OvTextArg menu(IS_INTRESOURCE(copy.lpszMenuName) ? nullptr : copy.lpszMenuName, 256);
  OvTextArg name(IS_INTRESOURCE(copy.lpszClassName) ? nullptr : copy.lpszClassName, 256);
  if (!IS_INTRESOURCE(copy.lpszMenuName)) copy.lpszMenuName = menu.get();
  if (!IS_INTRESOURCE(copy.lpszClassName)) copy.lpszClassName = name.get();
  return RegisterClassW(&copy);
}

OV3_API LRESULT ov_DefWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window, message, wparam, lparam);
}

// Nothing is converted here, so a message whose lparam points to text, such as WM_SETTEXT, must
// carry UTF-16.
OV3_API LRESULT ov_SendMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return SendMessageW(window, message, wparam, lparam);
}

OV3_API BOOL ov_IsDialogMessage(HWND dialog, LPMSG message) { return IsDialogMessageW(dialog, message); }

OV3_API int ov_GetMenuString(HMENU menu, UINT position, LPWSTR buffer, int buffer_bytes) {
  if (!narrow_system()) return GetMenuStringW(menu, position, buffer, buffer_bytes / 2, MF_BYPOSITION);
  WCHAR wide[512];
  int count = GetMenuStringW(menu, position, wide, 512, MF_BYPOSITION);
  char narrow[512];
  ov_wcstombs(wide, narrow, sizeof narrow);
  ov_mbstowcs(narrow, buffer, buffer_bytes);
  // A result of zero or less is handed on as it came; otherwise bytes are counted, so a two-byte
  // character counts twice.
  return count > 0 ? lstrlenA(narrow) : count;
}

OV3_API BOOL ov_ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR new_id, LPCWSTR new_text) {
  // Only a string item's text is a text; bitmap and owner-drawn items pass a value.
  bool is_text = (flags & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR)) == 0;
  // MF_STRING is zero, so a string item shows only by the absence of the other kinds.
  OvTextArg t(is_text ? new_text : nullptr, 512);
  return ModifyMenuW(menu, position, flags, new_id, is_text ? t.get() : new_text);
}

OV3_API int ov_MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  // The 512 bytes include the terminator: on Windows 9x a message of 600 single-byte characters
  // shows its first 511.
  OvTextArg t(text, 512);
  OvTextArg c(caption, 512);
  return MessageBoxW(owner, t.get(), c.get(), type);
}

OV3_API void ov_DrawStatusText(HDC dc, LPCRECT rect, LPCWSTR text, UINT flags) {
  OvTextArg t(text, 512);
  DrawStatusTextW(dc, rect, t.get(), flags);
}
