#pragma once
// The class library's window-side classes over the Win32 stand-in, as far as the system uses them:
// the module state with its resource handle, the GDI object wrappers, device contexts, and a window
// wrapper that answers for its handle.
//
// Drawing here is in the text mapping mode only (logical units are device pixels, shifted by the
// window and viewport origins), which is all the stand-in's GDI offers: the map-mode and extent
// calls report MM_TEXT and its unit extents and refuse other modes.
#include <afx.h>

#ifndef MM_TEXT
#define MM_TEXT 1
#endif

// ---- Module state ---------------------------------------------------------------------------------
// The module's instance and the module that resources are loaded from by id. One module state
// serves the process; changing the resource handle is for the calling thread to undo.
struct AFX_MODULE_STATE {
  HINSTANCE m_hCurrentInstanceHandle;
  HINSTANCE m_hCurrentResourceHandle;
};

AFX_MODULE_STATE* AfxGetModuleState();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE resource);

// ---- GDI objects ----------------------------------------------------------------------------------
class CGdiObject : public CObject {
  DECLARE_DYNAMIC(CGdiObject)
 public:
  CGdiObject() = default;
  ~CGdiObject() override;  // deletes the object it still holds

  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  operator HGDIOBJ() const { return m_hObject; }
  BOOL Attach(HGDIOBJ object);  // FALSE when one is held already or object is null
  HGDIOBJ Detach();
  BOOL DeleteObject();  // FALSE when none is held
  int GetObject(int size, LPVOID out) const;

  HGDIOBJ m_hObject = nullptr;
};

class CBitmap : public CGdiObject {
  DECLARE_DYNAMIC(CBitmap)
 public:
  // A wrapper of the handle that never deletes it, kept for the calling thread; the same handle
  // gives the same wrapper.
  static CBitmap* FromHandle(HBITMAP bitmap);

  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
  BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
  BOOL CreateCompatibleBitmap(class CDC* dc, int width, int height);
  int GetBitmap(BITMAP* out) const;
};

class CBrush : public CGdiObject {
  DECLARE_DYNAMIC(CBrush)
 public:
  CBrush() = default;
  explicit CBrush(COLORREF color);
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
  BOOL CreateSolidBrush(COLORREF color);
};

// ---- Device contexts --------------------------------------------------------------------------------
// m_hDC receives the output and m_hAttribDC answers questions about the DC (both the same handle
// except where a class borrows them, as a print preview does). m_bPrinting marks a DC that prints.
class CDC : public CObject {
  DECLARE_DYNAMIC(CDC)
 public:
  CDC() = default;
  ~CDC() override;  // deletes a DC it still holds

  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }
  BOOL Attach(HDC dc);  // FALSE when one is held already or dc is null
  HDC Detach();
  BOOL DeleteDC();
  BOOL CreateCompatibleDC(CDC* dc);  // null: compatible with the screen
  BOOL IsPrinting() const { return m_bPrinting; }

  CBitmap* SelectObject(CBitmap* bitmap);  // the bitmap selected before (a FromHandle wrapper)
  HGDIOBJ SelectObject(HGDIOBJ object);

  int GetDeviceCaps(int index) const;
  int GetMapMode() const;
  int SetMapMode(int mode);  // the previous mode; 0 (and no change) for a mode other than MM_TEXT
  SIZE GetWindowExt() const;
  SIZE SetWindowExt(SIZE extent);    // the previous extent; fixed in MM_TEXT
  SIZE GetViewportExt() const;
  SIZE SetViewportExt(SIZE extent);  // the previous extent; fixed in MM_TEXT
  POINT GetWindowOrg() const;
  POINT SetWindowOrg(int x, int y);  // the previous origin
  POINT GetViewportOrg() const;
  POINT SetViewportOrg(int x, int y);
  void LPtoDP(LPRECT rect) const;  // with the attribute DC
  void DPtoLP(LPRECT rect) const;
  void LPtoDP(LPPOINT points, int count = 1) const;
  void DPtoLP(LPPOINT points, int count = 1) const;

  COLORREF GetBkColor() const;
  COLORREF SetBkColor(COLORREF color);
  void FillSolidRect(LPCRECT rect, COLORREF color);  // keeps the background colour as it was
  void FillSolidRect(int x, int y, int width, int height, COLORREF color);
  int FillRect(LPCRECT rect, CBrush* brush);
  BOOL BitBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, DWORD rop);
  COLORREF GetPixel(int x, int y) const;
  COLORREF SetPixel(int x, int y, COLORREF color);

  HDC m_hDC = nullptr;
  HDC m_hAttribDC = nullptr;
  BOOL m_bPrinting = FALSE;
};

class CWnd;

// A window's DC for painting: BeginPaint on construction, EndPaint on destruction.
class CPaintDC : public CDC {
  DECLARE_DYNAMIC(CPaintDC)
 public:
  explicit CPaintDC(CWnd* window);
  ~CPaintDC() override;

  HWND m_hWnd;
  PAINTSTRUCT m_ps;
};

// A window's DC from GetDC, released on destruction; CClientDC(nullptr) is the screen.
class CClientDC : public CDC {
  DECLARE_DYNAMIC(CClientDC)
 public:
  explicit CClientDC(CWnd* window);
  ~CClientDC() override;

  HWND m_hWnd;
};

// ---- Windows --------------------------------------------------------------------------------------
// The handle of a window made elsewhere; the wrapper neither creates nor destroys it.
class CWnd : public CObject {
  DECLARE_DYNAMIC(CWnd)
 public:
  CWnd() = default;
  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }
  BOOL Attach(HWND window);
  HWND Detach();
  void GetClientRect(LPRECT rect) const;

  HWND m_hWnd = nullptr;
};

// ---- Menus ----------------------------------------------------------------------------------------
// The handle of a menu made elsewhere; the wrapper neither creates nor destroys it.
class CMenu : public CObject {
  DECLARE_DYNAMIC(CMenu)
 public:
  CMenu() = default;
  HMENU GetSafeHmenu() const { return m_hMenu; }
  operator HMENU() const { return m_hMenu; }
  BOOL Attach(HMENU menu);
  HMENU Detach();

  HMENU m_hMenu = nullptr;
};
