// Reaches the visual-styles library by name only, so that the library runs where it is missing.
#include "nkt/diagnostics.h"

namespace {
using OpenThemeDataFn = HTHEME (*)(HWND, LPCWSTR);
using CloseThemeDataFn = HRESULT (*)(HTHEME);
using DrawThemeBackgroundFn = HRESULT (*)(HTHEME, HDC, int, int, const RECT*, const RECT*);
using DrawThemeParentBackgroundFn = HRESULT (*)(HWND, HDC, const RECT*);
using DrawThemeTextFn = HRESULT (*)(HTHEME, HDC, int, int, LPCWSTR, int, DWORD, DWORD, const RECT*);
using BoolFn = BOOL (*)();
using EnableThemeDialogTextureFn = HRESULT (*)(HWND, DWORD);

constexpr DWORD kEnableTabTexture = 6;

// A null address stays null through both casts, so callers can test the result before calling it.
template <class Fn>
Fn as(FARPROC proc) {
  // Through void(*)() so the compiler accepts the by-name binding the platform does.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
}
}  // namespace

// Loading may fail. The handle is then null, lookup() answers null for each name, and the wrappers
// return their fallback values.
CThemeHelperST::CThemeHelperST() : m_theme_library(LoadLibraryW(u"UxTheme.dll")) {}

CThemeHelperST::~CThemeHelperST() {
  if (m_theme_library) {
    FreeLibrary(m_theme_library);
    m_theme_library = nullptr;
  }
}

// Addresses are looked up afresh for each call and not stored, so no function pointer outlives the
// library reference that the destructor gives back.
FARPROC CThemeHelperST::lookup(const char* name) const {
  return m_theme_library ? GetProcAddress(m_theme_library, name) : nullptr;
}

// Null can mean a missing library or function as well as no theme data for the class list. A
// handle that is returned has to go back through CloseThemeData.
HTHEME CThemeHelperST::OpenThemeData(HWND window, LPCWSTR classList) {
  auto fn = as<OpenThemeDataFn>(lookup("OpenThemeData"));
  return fn ? fn(window, classList) : nullptr;
}

HRESULT CThemeHelperST::CloseThemeData(HTHEME theme) {
  auto fn = as<CloseThemeDataFn>(lookup("CloseThemeData"));
  return fn ? fn(theme) : E_FAIL;
}

// The window parameter is unnamed because the library function takes none.
HRESULT CThemeHelperST::DrawThemeBackground(HTHEME theme, HWND, HDC dc, int part, int state, const RECT* rect,
                                            const RECT* clip) {
  auto fn = as<DrawThemeBackgroundFn>(lookup("DrawThemeBackground"));
  return fn ? fn(theme, dc, part, state, rect, clip) : E_FAIL;
}

// The parent's background goes down first so that a part with transparent areas shows it through;
// the other order would paint over the part. A null window or a missing function skips that step,
// and its result is ignored: the return value is that of the part alone.
HRESULT CThemeHelperST::DrawThemeParentAndBackground(HTHEME theme, HWND window, HDC dc, int part, int state,
                                                     const RECT* rect, const RECT* clip) {
  auto parent = as<DrawThemeParentBackgroundFn>(lookup("DrawThemeParentBackground"));
  if (parent && window) parent(window, dc, rect);
  return DrawThemeBackground(theme, window, dc, part, state, rect, clip);
}

HRESULT CThemeHelperST::DrawThemeText(HTHEME theme, HDC dc, int part, int state, LPCWSTR text, int count,
                                      DWORD flags, DWORD flags2, const RECT* rect) {
  auto fn = as<DrawThemeTextFn>(lookup("DrawThemeText"));
  return fn ? fn(theme, dc, part, state, text, count, flags, flags2, rect) : E_FAIL;
}

BOOL CThemeHelperST::IsAppThemed() {
  // A missing library or function reads as "not themed", so callers can take their unthemed path
  // without a separate check.
  auto fn = as<BoolFn>(lookup("IsAppThemed"));
  return fn ? fn() : FALSE;
}

BOOL CThemeHelperST::IsThemeActive() {
  auto fn = as<BoolFn>(lookup("IsThemeActive"));
  return fn ? fn() : FALSE;
}

// The direct calls keep what they load: the library stays for the process, as callers expect.
void NKTEnableThemeDialogTexture(HWND window) {
  if (!window) return;
  HMODULE library = LoadLibraryW(u"uxtheme.dll");
  if (!library) return;
  // Without the function the window simply keeps its plain background; the caller is not told.
  if (auto fn = as<EnableThemeDialogTextureFn>(GetProcAddress(library, "EnableThemeDialogTexture")))
    fn(window, kEnableTabTexture);
}

BOOL NKTIsAppThemed() {
  HMODULE library = LoadLibraryW(u"uxtheme.dll");
  if (!library) return FALSE;
  // Works without a CThemeHelperST object, taking its own library reference.
  auto fn = as<BoolFn>(GetProcAddress(library, "IsAppThemed"));
  return fn ? fn() : FALSE;
}
