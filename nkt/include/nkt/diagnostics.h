#pragma once
// Small services every part of the library may call: the assertion box and trace line, the
// resource library with the library's cursors and icons, the theme helper that reaches the
// visual-styles library without linking it, and free helpers (numbers, colours, wildcards, child
// window clipping, message pumping, random choice, file-type sniffing).
#include <windows.h>

#include "nkt/wide_string.h"

// ---- Assertion box and trace --------------------------------------------------------------------
// Shows the library's assertion box (owner none, OK, warning icon); returns 1 once it is closed.
int NKTAssertFailed(const CNKTString& expression, const char* file, int line);
// Writes "NKT_TRACE: ", the formatted text and "\n" to the debugger output.
void NKTTrace(const WCHAR* format, ...);

// ---- Resource library ---------------------------------------------------------------------------
// Ids of the library's own resources in "NKTLibResources.dll".
#define IDC_NKT_NUMBER_EDIT_DRAG 6023
#define IDC_NKT_SCROLL_DIALOG 861
#define IDC_NKT_TAB_DRAG 864
#define IDI_NKT_ON 5007
#define IDI_NKT_OFF 5008

// The folder holding the resource library, or the library file itself; returns 1.
int NKTSetResourceFolder(const WCHAR* path);
// Loads the resource library again (never freed, so the handle lives as long as the process);
// null when neither the resource folder nor the system search path has it.
HMODULE NKTGetResourceLibrary();

// While it lives, the class library loads resources by id from the resource library; the resource
// handle that was current before comes back when it goes. Make and end it on the same thread.
class CNKTResourceScope {
 public:
  CNKTResourceScope();
  ~CNKTResourceScope();
  CNKTResourceScope(const CNKTResourceScope&) = delete;
  CNKTResourceScope& operator=(const CNKTResourceScope&) = delete;

 private:
  HINSTANCE m_previous;
};

// ---- Theme helper -------------------------------------------------------------------------------
using HTHEME = HANDLE;

// Forwards to the visual-styles library when it and the function are present; otherwise each
// call answers so that the caller draws its unthemed look.
class CThemeHelperST {
 public:
  CThemeHelperST();
  virtual ~CThemeHelperST();
  CThemeHelperST(const CThemeHelperST&) = delete;
  CThemeHelperST& operator=(const CThemeHelperST&) = delete;

  HTHEME OpenThemeData(HWND window, LPCWSTR classList);
  HRESULT CloseThemeData(HTHEME theme);
  HRESULT DrawThemeBackground(HTHEME theme, HWND window, HDC dc, int part, int state, const RECT* rect,
                              const RECT* clip);
  HRESULT DrawThemeParentAndBackground(HTHEME theme, HWND window, HDC dc, int part, int state,
                                       const RECT* rect, const RECT* clip);
  HRESULT DrawThemeText(HTHEME theme, HDC dc, int part, int state, LPCWSTR text, int count, DWORD flags,
                        DWORD flags2, const RECT* rect);
  BOOL IsAppThemed();
  BOOL IsThemeActive();

  HMODULE GetThemeLibrary() const { return m_theme_library; }

 private:
  FARPROC lookup(const char* name) const;
  HMODULE m_theme_library = nullptr;
};

// Direct calls: each loads the visual-styles library by name at every call.
void NKTEnableThemeDialogTexture(HWND window);
BOOL NKTIsAppThemed();

// ---- Free helpers -------------------------------------------------------------------------------
bool NKTIsEqual(double a, double b);
bool NKTIsEqual(float a, float b);
int NKTRound(double x);
// Hexadecimal digits without prefix; nothing is validated.
int NKTHexToInt(const CNKTString& hex);
// Hue in degrees (0 to 360), saturation and value 0 to 1; both work in place and return true.
bool NKTHSVToRGB(double& h_r, double& s_g, double& v_b);
bool NKTRGBToHSV(double& r_h, double& g_s, double& b_v);
// '*' any run, '?' any one character but '.', other characters equal without regard to case.
bool NKTWildcardMatch(const WCHAR* pattern, const WCHAR* text);
// Takes the visible direct children of the window out of the DC's clip region before the window
// paints its background; group boxes keep their inside paintable.
void NKTExcludeChildWindows(HWND window, HDC dc);
// Asked of each group box by NKTExcludeChildWindows: a non-zero answer (the library's own group
// box) says the box paints its frame itself, so the frame is kept out too. A number of its own,
// apart from the section protocol (0x8300 to 0x8304, 0x8320), so that no window takes one message
// for the other.
#define WM_NKT_GROUPBOX_PROBE 0x8310
int NKTCountChildWindows(HWND window);
void NKTSetChildFonts(HWND window);
void NKTDispatchPaintMessages();
// Handles waiting messages until `count` (10000 for -1) have been handled or the queue is empty.
void NKTPumpMessages(int count);
// True about once in n calls; n must be at least 1.
bool NKTRandomOneIn(int n);
int NKTDistanceSquared(const POINT& a, const POINT& b);
double NKTStringToDouble(const CNKTString& text);
// Sets the header's row stride (bmWidthBytes) for its width and depth: rows padded to 32 bits.
void NKTComputeStride(BITMAP& header);
bool NKTIsRadianceFile(const CNKTString& path);
// True when the JPEG file carries a segment beyond its first one that decoders must look at; the
// flag says the segment is an Adobe marker.
bool NKTJpegHasExtraSegment(const WCHAR* path, bool& adobe);
