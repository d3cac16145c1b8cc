#pragma once
// The class library's window-side classes over the Win32 stand-in, as far as the system uses them:
// the module state with its resource handle, the GDI object wrappers, device contexts, and a window
// wrapper that answers for its handle.
//
// The map-mode, extent, origin and conversion calls are the GDI's, on the attribute DC (and the
// output DC when it differs).
#include <afx.h>
#include <win32/prsht.h>


// ---- Module state ---------------------------------------------------------------------------------
// The module's instance and the module that resources are loaded from by id. One module state
// serves the process; changing the resource handle is for the calling thread to undo.
struct AFX_MODULE_STATE {
  HINSTANCE m_hCurrentInstanceHandle;
  HINSTANCE m_hCurrentResourceHandle;
};

AFX_MODULE_STATE* AfxGetModuleState();
HINSTANCE AfxGetInstanceHandle();
// A window class of the framework's procedure with these class style, cursor, background brush
// and icon, registered once per combination; its name stays valid for the process.
LPCWSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr, HICON icon = nullptr);
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE resource);

// ---- Extension modules -----------------------------------------------------------------------------
// A library that shares the program's module state registers itself as an extension module; each
// CDynLinkLibrary made for it joins the resource chain, which is searched after the current
// resource handle when a resource is looked up by id.
struct AFX_EXTENSION_MODULE {
  BOOL bInitialized;
  HMODULE hModule;
  HMODULE hResource;
};
// Records the module; FALSE for a null module. A second call for an initialised record does nothing.
BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& module, HMODULE instance);
// Deletes the module's libraries of the chain and marks the record not initialised.
void AfxTermExtensionModule(AFX_EXTENSION_MODULE& module, BOOL all = FALSE);

class CDynLinkLibrary {
 public:
  // Joins the resource chain (at its head) with the module's code and resource handles.
  explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& module, BOOL system = FALSE);
  CDynLinkLibrary(HINSTANCE module, HINSTANCE resource);
  CDynLinkLibrary(const CDynLinkLibrary&) = delete;
  CDynLinkLibrary& operator=(const CDynLinkLibrary&) = delete;
  virtual ~CDynLinkLibrary();  // leaves the chain

  HMODULE m_hModule;
  HMODULE m_hResource;
  BOOL m_bSystem;
};
// The libraries of the chain, most recent first.
std::vector<CDynLinkLibrary*> AfxDynLinkLibraries();
// The module that holds the resource: the current resource handle when it does, else the first
// library of the chain that does, else the current resource handle.
HINSTANCE AfxFindResourceHandle(LPCWSTR name, LPCWSTR type);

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
  // The bitmap resource of that id, from the module the resource search finds it in.
  BOOL LoadBitmap(UINT id);
  int GetBitmap(BITMAP* out) const;
};

class CPen : public CGdiObject {
  DECLARE_DYNAMIC(CPen)
 public:
  CPen() = default;
  CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
  operator HPEN() const { return static_cast<HPEN>(m_hObject); }
  BOOL CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
};

class CFont : public CGdiObject {
  DECLARE_DYNAMIC(CFont)
 public:
  static CFont* FromHandle(HFONT font);
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }
  BOOL CreateFontIndirect(const LOGFONTW* font) { return Attach(::CreateFontIndirectW(font)); }
  // A font of a size in tenths of a point, measured for the screen's resolution.
  BOOL CreatePointFont(int pointSize, LPCWSTR faceName, class CDC* dc = nullptr);
  int GetLogFont(LOGFONTW* out) const { return GetObject(sizeof(LOGFONTW), out); }
};

class CRgn : public CGdiObject {
  DECLARE_DYNAMIC(CRgn)
 public:
  operator HRGN() const { return static_cast<HRGN>(m_hObject); }
  BOOL CreateRectRgn(int l, int t, int r, int b) { return Attach(::CreateRectRgn(l, t, r, b)); }
};

class CBrush : public CGdiObject {
  DECLARE_DYNAMIC(CBrush)
 public:
  CBrush() = default;
  explicit CBrush(COLORREF color);
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
  BOOL CreateSolidBrush(COLORREF color);
};

class CPalette : public CGdiObject {
  DECLARE_DYNAMIC(CPalette)
 public:
  operator HPALETTE() const { return static_cast<HPALETTE>(m_hObject); }
  BOOL CreatePalette(const LOGPALETTE* palette) { return Attach(::CreatePalette(palette)); }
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
  int SetMapMode(int mode);  // the previous mode; 0 (and no change) for a mode the GDI refuses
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

  // A wrapper of a DC made elsewhere, kept for the calling thread (never deletes the DC).
  static CDC* FromHandle(HDC dc);
  // The object selected before, as a temporary wrapper.
  class CFont* SelectObject(class CFont* font);
  class CPen* SelectObject(class CPen* pen);
  CBrush* SelectObject(CBrush* brush);
  HGDIOBJ SelectStockObject(int index) { return ::SelectObject(m_hDC, GetStockObject(index)); }
  int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
  int GetBkMode() const { return ::GetBkMode(m_hDC); }
  COLORREF SetTextColor(COLORREF color) { return ::SetTextColor(m_hDC, color); }
  int DrawText(LPCWSTR text, int count, LPRECT rect, UINT format) { return ::DrawTextW(m_hDC, text, count, rect, format); }
  BOOL DrawEdge(LPRECT rect, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, rect, edge, flags); }
  // A rectangle's outline one pixel wide: top and left in one colour, right and bottom in the other.
  void Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight) {
    Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft, bottomRight);
  }
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
  void FrameRect(LPCRECT rect, CBrush* brush);
  void DrawFocusRect(LPCRECT rect) { ::DrawFocusRect(m_hDC, rect); }
  // The 8 x 8 dither of alternate pixels, one brush for the process: drawn in the DC's text colour
  // and background colour.
  static CBrush* GetHalftoneBrush();
  BOOL DrawState(POINT pt, SIZE size, HICON icon, UINT flags, HBRUSH brush = nullptr) {
    return ::DrawStateW(m_hDC, brush, nullptr, reinterpret_cast<LPARAM>(icon), 0, pt.x, pt.y, size.cx, size.cy,
                        flags | DST_ICON);
  }
  BOOL DrawState(POINT pt, SIZE size, HBITMAP bitmap, UINT flags, HBRUSH brush = nullptr) {
    return ::DrawStateW(m_hDC, brush, nullptr, reinterpret_cast<LPARAM>(bitmap), 0, pt.x, pt.y, size.cx, size.cy,
                        flags | DST_BITMAP);
  }
  BOOL DrawState(POINT pt, SIZE size, LPCWSTR text, UINT flags, BOOL prefixText, int length, HBRUSH brush = nullptr) {
    return ::DrawStateW(m_hDC, brush, nullptr, reinterpret_cast<LPARAM>(text), WPARAM(length), pt.x, pt.y, size.cx,
                        size.cy, flags | (prefixText ? DST_PREFIXTEXT : DST_TEXT));
  }
  BOOL Polygon(const POINT* points, int count) { return ::Polygon(m_hDC, points, count); }
  POINT MoveTo(int x, int y) {
    POINT prev{};
    ::MoveToEx(m_hDC, x, y, &prev);
    return prev;
  }
  BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
  int SelectClipRgn(class CRgn* region);
  SIZE GetTextExtent(LPCWSTR text, int count) const {
    SIZE size{};
    ::GetTextExtentPoint32W(m_hAttribDC ? m_hAttribDC : m_hDC, text, count, &size);
    return size;
  }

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

// ---- Points, sizes, rectangles ---------------------------------------------------------------------
struct CPoint : POINT {
  CPoint() : POINT{0, 0} {}
  CPoint(int x0, int y0) : POINT{x0, y0} {}
  CPoint(POINT p) : POINT(p) {}  // NOLINT
  explicit CPoint(LPARAM l) : POINT{short(LOWORD(l)), short(HIWORD(l))} {}
};

struct CSize : SIZE {
  CSize() : SIZE{0, 0} {}
  CSize(int cx0, int cy0) : SIZE{cx0, cy0} {}
  CSize(SIZE s) : SIZE(s) {}  // NOLINT
};

struct CRect : RECT {
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CRect(const RECT& r) : RECT(r) {}  // NOLINT
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  BOOL IsRectEmpty() const { return right <= left || bottom <= top; }
  BOOL PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  void OffsetRect(int dx, int dy) {
    left += dx, right += dx;
    top += dy, bottom += dy;
  }
  void DeflateRect(int dx, int dy) {
    left += dx, right -= dx;
    top += dy, bottom -= dy;
  }
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }
};

// ---- Message maps ---------------------------------------------------------------------------------
// A class's map is a static table of entries; each entry's handler is a small function that
// unpacks the message's parameters and calls the member the map names on the class that declared
// the map (so a derived class's member of the same name is reached only through its own map, as
// on the platform). A handler answers TRUE when it handled the message, with *result the result.
class CCmdTarget;
class CWnd;
using AFX_MSGHANDLER = BOOL (*)(CCmdTarget* target, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // WM_COMMAND and WM_NOTIFY entries name a code and an id range
  UINT nCode;
  UINT nID;
  UINT nLastID;
  AFX_MSGHANDLER handler;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// Messages a parent reflects to the child they come from, and the framework's private ones.
#define WM_REFLECT_BASE 0xBC00
#define WM_CTLCOLOR 0x0019  // the map's one entry for the WM_CTLCOLOR* family
#define WM_FLOATSTATUS 0x036D
// Sent by a frame to its children when it lays them out; a child that fits itself answers 1.
#define WM_SIZEPARENT 0x0361
// The kinds of colour request an OnCtlColor handler is given.
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6
#define WM_IDLEUPDATECMDUI 0x0363

#define DECLARE_MESSAGE_MAP()                    \
 protected:                                      \
  static const AFX_MSGMAP* GetThisMessageMap();  \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                       \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
    using ThisClass [[maybe_unused]] = theClass;                                    \
    using TheBaseClass = baseClass;                                                 \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                             \
  {0, 0, 0, 0, nullptr}                                                               \
  }                                                                                   \
  ;                                                                                   \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                 \
  }

#define OV_MSG_ENTRY(msg, code, id, last, body)                                                          \
  {msg, code, id, last, [](CCmdTarget* t_, UINT m_, WPARAM w_, LPARAM l_, LRESULT* r_) -> BOOL {          \
     auto* self_ = static_cast<ThisClass*>(t_);                                                          \
     (void)self_, (void)m_, (void)w_, (void)l_, (void)r_;                                                \
     body                                                                                                \
   }},
#define OV_VOID(call) { call; *r_ = 0; return TRUE; }

#define ON_WM_CREATE() OV_MSG_ENTRY(WM_CREATE, 0, 0, 0, { *r_ = self_->OnCreate(reinterpret_cast<LPCREATESTRUCTW>(l_)); return TRUE; })
#define ON_WM_DESTROY() OV_MSG_ENTRY(WM_DESTROY, 0, 0, 0, OV_VOID(self_->OnDestroy()))
#define ON_WM_CLOSE() OV_MSG_ENTRY(WM_CLOSE, 0, 0, 0, OV_VOID(self_->OnClose()))
#define ON_WM_SIZE() OV_MSG_ENTRY(WM_SIZE, 0, 0, 0, OV_VOID(self_->OnSize(UINT(w_), short(LOWORD(l_)), short(HIWORD(l_)))))
#define ON_WM_PAINT() OV_MSG_ENTRY(WM_PAINT, 0, 0, 0, OV_VOID(self_->OnPaint()))
#define ON_WM_ERASEBKGND() OV_MSG_ENTRY(WM_ERASEBKGND, 0, 0, 0, { *r_ = self_->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(w_))); return TRUE; })
#define ON_WM_CTLCOLOR() OV_MSG_ENTRY(WM_CTLCOLOR, 0, 0, 0, { *r_ = reinterpret_cast<LRESULT>(self_->OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(w_)), CWnd::FromHandle(reinterpret_cast<HWND>(l_)), m_ - WM_CTLCOLORMSGBOX)); return TRUE; })
#define ON_WM_CTLCOLOR_REFLECT() OV_MSG_ENTRY(WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, 0, { HBRUSH b_ = self_->CtlColor(CDC::FromHandle(reinterpret_cast<HDC>(w_)), m_ - WM_REFLECT_BASE - WM_CTLCOLORMSGBOX); *r_ = reinterpret_cast<LRESULT>(b_); return b_ != nullptr; })
#define ON_WM_TIMER() OV_MSG_ENTRY(WM_TIMER, 0, 0, 0, OV_VOID(self_->OnTimer(UINT_PTR(w_))))
#define ON_WM_SYSCOMMAND() OV_MSG_ENTRY(WM_SYSCOMMAND, 0, 0, 0, OV_VOID(self_->OnSysCommand(UINT(w_), l_)))
#define ON_WM_NCHITTEST() OV_MSG_ENTRY(WM_NCHITTEST, 0, 0, 0, { *r_ = self_->OnNcHitTest(CPoint(l_)); return TRUE; })
#define ON_WM_LBUTTONDOWN() OV_MSG_ENTRY(WM_LBUTTONDOWN, 0, 0, 0, OV_VOID(self_->OnLButtonDown(UINT(w_), CPoint(l_))))
#define ON_WM_LBUTTONUP() OV_MSG_ENTRY(WM_LBUTTONUP, 0, 0, 0, OV_VOID(self_->OnLButtonUp(UINT(w_), CPoint(l_))))
#define ON_WM_RBUTTONUP() OV_MSG_ENTRY(WM_RBUTTONUP, 0, 0, 0, OV_VOID(self_->OnRButtonUp(UINT(w_), CPoint(l_))))
#define ON_WM_MOUSEMOVE() OV_MSG_ENTRY(WM_MOUSEMOVE, 0, 0, 0, OV_VOID(self_->OnMouseMove(UINT(w_), CPoint(l_))))
#define ON_WM_NCLBUTTONUP() OV_MSG_ENTRY(WM_NCLBUTTONUP, 0, 0, 0, OV_VOID(self_->OnNcLButtonUp(UINT(w_), CPoint(l_))))
#define ON_WM_SETFOCUS() OV_MSG_ENTRY(WM_SETFOCUS, 0, 0, 0, OV_VOID(self_->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(w_)))))
#define ON_WM_KILLFOCUS() OV_MSG_ENTRY(WM_KILLFOCUS, 0, 0, 0, OV_VOID(self_->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(w_)))))
#define ON_WM_ENABLE() OV_MSG_ENTRY(WM_ENABLE, 0, 0, 0, OV_VOID(self_->OnEnable(BOOL(w_))))
#define ON_WM_SETCURSOR() OV_MSG_ENTRY(WM_SETCURSOR, 0, 0, 0, { *r_ = self_->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(w_)), LOWORD(l_), HIWORD(l_)); return TRUE; })
#define ON_WM_ACTIVATE() OV_MSG_ENTRY(WM_ACTIVATE, 0, 0, 0, OV_VOID(self_->OnActivate(LOWORD(w_), CWnd::FromHandle(reinterpret_cast<HWND>(l_)), BOOL(HIWORD(w_)))))
#define ON_WM_CANCELMODE() OV_MSG_ENTRY(WM_CANCELMODE, 0, 0, 0, OV_VOID(self_->OnCancelMode()))
#define ON_WM_SYSCOLORCHANGE() OV_MSG_ENTRY(WM_SYSCOLORCHANGE, 0, 0, 0, OV_VOID(self_->OnSysColorChange()))
#define ON_WM_SHOWWINDOW() OV_MSG_ENTRY(WM_SHOWWINDOW, 0, 0, 0, OV_VOID(self_->OnShowWindow(BOOL(w_), UINT(l_))))
#define ON_WM_CONTEXTMENU() OV_MSG_ENTRY(WM_CONTEXTMENU, 0, 0, 0, OV_VOID(self_->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(w_)), CPoint(l_))))
#define ON_WM_HELPINFO() OV_MSG_ENTRY(WM_HELP, 0, 0, 0, { *r_ = self_->OnHelpInfo(reinterpret_cast<HELPINFO*>(l_)); return TRUE; })
#define ON_WM_STYLECHANGING() OV_MSG_ENTRY(WM_STYLECHANGING, 0, 0, 0, OV_VOID(self_->OnStyleChanging(int(w_), reinterpret_cast<LPSTYLESTRUCT>(l_))))
#define ON_WM_STYLECHANGED() OV_MSG_ENTRY(WM_STYLECHANGED, 0, 0, 0, OV_VOID(self_->OnStyleChanged(int(w_), reinterpret_cast<LPSTYLESTRUCT>(l_))))
#define ON_WM_VSCROLL() OV_MSG_ENTRY(WM_VSCROLL, 0, 0, 0, OV_VOID(self_->OnVScroll(LOWORD(w_), short(HIWORD(w_)), reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(l_))))))
#define ON_WM_HSCROLL() OV_MSG_ENTRY(WM_HSCROLL, 0, 0, 0, OV_VOID(self_->OnHScroll(LOWORD(w_), short(HIWORD(w_)), reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(l_))))))
#define ON_WM_KEYDOWN() OV_MSG_ENTRY(WM_KEYDOWN, 0, 0, 0, OV_VOID(self_->OnKeyDown(UINT(w_), LOWORD(l_), HIWORD(l_))))
#define ON_WM_MBUTTONDOWN() OV_MSG_ENTRY(WM_MBUTTONDOWN, 0, 0, 0, OV_VOID(self_->OnMButtonDown(UINT(w_), CPoint(l_))))
#define ON_WM_LBUTTONDBLCLK() OV_MSG_ENTRY(WM_LBUTTONDBLCLK, 0, 0, 0, OV_VOID(self_->OnLButtonDblClk(UINT(w_), CPoint(l_))))
#define ON_WM_MOVE() OV_MSG_ENTRY(WM_MOVE, 0, 0, 0, OV_VOID(self_->OnMove(short(LOWORD(l_)), short(HIWORD(l_)))))
#define ON_MESSAGE(msg, fn) OV_MSG_ENTRY(msg, 0, 0, 0, { *r_ = self_->fn(w_, l_); return TRUE; })
#define ON_COMMAND(id, fn) OV_MSG_ENTRY(WM_COMMAND, 0, id, id, OV_VOID(self_->fn()))
#define ON_CONTROL(code, id, fn) OV_MSG_ENTRY(WM_COMMAND, code, id, id, OV_VOID(self_->fn()))
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_NOTIFY(code, id, fn) OV_MSG_ENTRY(WM_NOTIFY, UINT(code), id, id, OV_VOID(self_->fn(reinterpret_cast<NMHDR*>(l_), r_)))
#define ON_NOTIFY_EX_RANGE(code, id, last, fn) OV_MSG_ENTRY(WM_NOTIFY, UINT(code), id, last, { return self_->fn(UINT(w_), reinterpret_cast<NMHDR*>(l_), r_); })
#define ON_CONTROL_REFLECT(code, fn) OV_MSG_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, OV_VOID(self_->fn()))
// The handler answers whether the parent is spared the notification: FALSE lets it reach the parent too.
#define ON_CONTROL_REFLECT_EX(code, fn) OV_MSG_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, { *r_ = 0; return self_->fn(); })
#define ON_NOTIFY_REFLECT(code, fn) OV_MSG_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, UINT(code), 0, 0, OV_VOID(self_->fn(reinterpret_cast<NMHDR*>(l_), r_)))

struct STYLESTRUCT {
  DWORD styleOld;
  DWORD styleNew;
};
using LPSTYLESTRUCT = STYLESTRUCT*;

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  // Looks the command or notification up in the maps, this class's first: TRUE when handled.
  virtual BOOL OnCmdMsg(UINT id, UINT message, UINT code, WPARAM wParam, LPARAM lParam, LRESULT* result);

  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;

  // The object's automation interface (null when it offers none), with a reference added on
  // request. A class that offers automation sets m_pDispatch to the interface it owns.
  IDispatch* GetIDispatch(BOOL addRef) {
    if (m_pDispatch && addRef) m_pDispatch->AddRef();
    return m_pDispatch;
  }

 protected:
  IDispatch* m_pDispatch = nullptr;
};

// ---- Windows --------------------------------------------------------------------------------------
// A CWnd is a window of the window layer: its handle maps to it in the thread's handle map while it
// is attached, and its procedure is the framework's, which routes each message through the maps and
// passes what nobody handles to the procedure the window had before (m_pfnSuper).
class CScrollBar;
class CToolTipCtrl;
struct CCreateContext;

namespace ovmfc {
void pre_subclass(CWnd* wnd);  // the framework's creation calls PreSubclassWindow
}

#define WF_CONTINUEMODAL 0x0001
#define WF_MODALLOOP 0x0002
#define WF_TOOLTIPS 0x0004

class CWnd : public CCmdTarget {
  DECLARE_DYNCREATE(CWnd)
  DECLARE_MESSAGE_MAP()
 public:
  CWnd() = default;
  ~CWnd() override;  // destroys a window it still has

  // The attached wrapper of the handle, or a temporary wrapper kept for the calling thread.
  static CWnd* FromHandle(HWND window);
  // The attached wrapper only, or null.
  static CWnd* FromHandlePermanent(HWND window);
  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  BOOL Attach(HWND window);
  HWND Detach();
  BOOL SubclassWindow(HWND window);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();

  virtual BOOL PreCreateWindow(CREATESTRUCTW& cs);
  virtual BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                      CCreateContext* context = nullptr);
  BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id, LPVOID param = nullptr);
  virtual BOOL DestroyWindow();

  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  static BOOL ReflectLastMsg(HWND child, LRESULT* result = nullptr);
  LRESULT Default();  // the message being handled, to DefWindowProc

  // Tooltips for child windows: the framework's tooltip control shows the tool under the pointer,
  // each child window a tool whose text is asked of this window by TTN_NEEDTEXT.
  BOOL EnableToolTips(BOOL enable = TRUE);
  virtual INT_PTR OnToolHitTest(CPoint point, TOOLINFOW* info) const;
  CToolTipCtrl* GetToolTipCtrl() const { return m_pToolTip; }

  virtual int RunModalLoop(DWORD flags = 0);
  virtual BOOL ContinueModal();
  virtual void EndModalLoop(int result);

  // Window operations.
  CWnd* GetDlgItem(int id) const;
  int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
  CWnd* GetParent() const;
  CWnd* GetWindow(UINT cmd) const;
  void SetWindowText(LPCWSTR text) { ::SetWindowTextW(m_hWnd, text); }
  int GetWindowText(LPWSTR buf, int max) const { return ::GetWindowTextW(m_hWnd, buf, max); }
  void GetWindowText(CString& out) const;
  int GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
  void GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
  void GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
  void ScreenToClient(LPPOINT pt) const { ::ScreenToClient(m_hWnd, pt); }
  void ScreenToClient(LPRECT rect) const;
  void ClientToScreen(LPPOINT pt) const { ::ClientToScreen(m_hWnd, pt); }
  void ClientToScreen(LPRECT rect) const;
  void MoveWindow(int x, int y, int w, int h, BOOL repaint = TRUE) { ::MoveWindow(m_hWnd, x, y, w, h, repaint); }
  void MoveWindow(LPCRECT r, BOOL repaint = TRUE) { MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, repaint); }
  BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
    return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
  }
  BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
  BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
  void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
  void InvalidateRect(LPCRECT rect, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, rect, erase); }
  void UpdateWindow() { ::UpdateWindow(m_hWnd); }
  void ScrollWindow(int dx, int dy, LPCRECT rect = nullptr, LPCRECT clip = nullptr) { ::ScrollWindow(m_hWnd, dx, dy, rect, clip); }
  BOOL RedrawWindow(LPCRECT rect = nullptr, HRGN region = nullptr, UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE) {
    return ::RedrawWindow(m_hWnd, rect, region, flags);
  }
  void SetRedraw(BOOL redraw = TRUE) { ::SendMessageW(m_hWnd, WM_SETREDRAW, WPARAM(redraw), 0); }
  DWORD GetStyle() const { return DWORD(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }
  DWORD GetExStyle() const { return DWORD(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE)); }
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
  }
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
  }
  CWnd* SetFocus();
  static CWnd* GetFocus();
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) { return ::SetTimer(m_hWnd, id, elapse, proc); }
  BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
  CFont* GetFont() const;
  void SetFont(CFont* font, BOOL redraw = TRUE);
  CDC* GetDC();
  int ReleaseDC(CDC* dc);
  HICON SetIcon(HICON icon, BOOL big) { return reinterpret_cast<HICON>(SendMessage(WM_SETICON, big, reinterpret_cast<LPARAM>(icon))); }
  BOOL IsWindowFlagSet(UINT flag) const { return (m_nFlags & flag) != 0; }

  HWND m_hWnd = nullptr;
  WNDPROC m_pfnSuper = nullptr;  // the procedure the window had before the framework's
  friend LRESULT AfxWndProc(HWND, UINT, WPARAM, LPARAM);
  friend void ovmfc::pre_subclass(CWnd* wnd);
  UINT m_nFlags = 0;
  int m_nModalResult = 0;

 protected:
  virtual void PreSubclassWindow() {}
  virtual void PostNcDestroy() {}
  virtual WNDPROC* GetSuperWndProcAddr() { return &m_pfnSuper; }
  void OnNcDestroy();
  BOOL FilterToolTipMessage(MSG* msg);

  // Default handlers: each passes its message on (Default).
  int OnCreate(LPCREATESTRUCTW) { return int(Default()); }
  void OnDestroy() { Default(); }
  void OnClose() { Default(); }
  void OnSize(UINT, int, int) { Default(); }
  void OnPaint() { Default(); }
  BOOL OnEraseBkgnd(CDC*) { return BOOL(Default()); }
  HBRUSH OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
  void OnTimer(UINT_PTR) { Default(); }
  void OnSysCommand(UINT, LPARAM) { Default(); }
  LRESULT OnNcHitTest(CPoint) { return Default(); }
  void OnLButtonDown(UINT, CPoint) { Default(); }
  void OnLButtonUp(UINT, CPoint) { Default(); }
  void OnRButtonUp(UINT, CPoint) { Default(); }
  void OnMouseMove(UINT, CPoint) { Default(); }
  void OnNcLButtonUp(UINT, CPoint) { Default(); }
  void OnSetFocus(CWnd*) { Default(); }
  void OnKillFocus(CWnd*) { Default(); }
  void OnEnable(BOOL) { Default(); }
  BOOL OnSetCursor(CWnd*, UINT, UINT) { return BOOL(Default()); }
  void OnActivate(UINT, CWnd*, BOOL) { Default(); }
  void OnCancelMode() { Default(); }
  void OnSysColorChange() { Default(); }
  void OnShowWindow(BOOL, UINT) { Default(); }
  void OnContextMenu(CWnd*, CPoint) { Default(); }
  BOOL OnHelpInfo(HELPINFO*) { return BOOL(Default()); }
  void OnStyleChanging(int, LPSTYLESTRUCT) { Default(); }
  void OnStyleChanged(int, LPSTYLESTRUCT) { Default(); }
  void OnVScroll(UINT, UINT, CScrollBar*) { Default(); }

  CToolTipCtrl* m_pToolTip = nullptr;
  HWND m_hWndLastTool = nullptr;
};

LRESULT AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR AfxDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Offers the message to PreTranslateMessage of its window and that window's parents.
BOOL AfxPreTranslateMessage(MSG* msg);
// Takes one message from the calling thread's queue and handles it as the framework's loop does;
// FALSE when none was waiting.
BOOL AfxPumpMessage();
int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT helpId = 0);
// The number of windows attached to wrappers on the calling thread.
size_t AfxGetPermanentWindowCount();
void AfxThrowUserException();

class CUserException : public CException {
  DECLARE_DYNAMIC(CUserException)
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

// ---- Dialogs --------------------------------------------------------------------------------------
class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
  HWND PrepareCtrl(int id);      // the control, remembered as the one a failure returns to
  HWND PrepareEditCtrl(int id);  // likewise; a failure selects its text
  // A value failed validation: the last control prepared takes the focus and the exchange stops
  // (CUserException). Loading values never fails.
  void Fail();

  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  HWND m_hWndLastControl = nullptr;
  BOOL m_bEditLastControl = FALSE;
};

void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);
void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue);
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue);
void DDV_MinMaxDouble(CDataExchange* dx, double value, double minValue, double maxValue);
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars);

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
  DECLARE_MESSAGE_MAP()
 public:
  CDialog() = default;
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  explicit CDialog(LPCWSTR templateName, CWnd* parent = nullptr);
  ~CDialog() override;
  using CWnd::Create;

  virtual INT_PTR DoModal();
  // A modeless dialog from the template of the current resource module.
  virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
  virtual BOOL Create(LPCWSTR templateName, CWnd* parent = nullptr);
  void EndDialog(int result);
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  void NextDlgCtrl() const { SendMessage(WM_NEXTDLGCTL, 0, 0); }
  void GotoDlgCtrl(CWnd* control) { SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), 1); }

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  LPCWSTR m_lpszTemplateName = nullptr;
  UINT m_nIDHelp = 0;
  CWnd* m_pParentWnd = nullptr;
  HINSTANCE m_hResource = nullptr;  // null: the current resource module

 protected:
  virtual void DoDataExchange(CDataExchange*) {}
  BOOL CreateDlg(LPCWSTR templateName, CWnd* parent);
};

// ---- Controls -------------------------------------------------------------------------------------
// Thin wrappers: each sends its control's messages.
class CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)
 public:
  using CWnd::Create;
  BOOL Create(LPCWSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(u"BUTTON", caption, style, rect, parent, id);
  }
  int GetCheck() const { return int(SendMessage(BM_GETCHECK)); }
  void SetCheck(int check) { SendMessage(BM_SETCHECK, WPARAM(check)); }
  UINT GetState() const { return UINT(SendMessage(BM_GETSTATE)); }
  UINT GetButtonStyle() const { return GetStyle() & 0xFFFF; }
  void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, redraw); }

  // An owner-drawn button draws itself: the parent's WM_DRAWITEM for it comes here.
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)
 public:
  using CWnd::Create;
  BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF) {
    return CWnd::Create(u"STATIC", text, style, rect, parent, id);
  }
};

class CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)
 public:
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) { return CWnd::Create(u"EDIT", u"", style, rect, parent, id); }
  void SetSel(int start, int end, BOOL noScroll = FALSE) {
    (void)noScroll;
    SendMessage(EM_SETSEL, WPARAM(start), LPARAM(end));
  }
  void LimitText(int chars = 0) { SendMessage(EM_LIMITTEXT, WPARAM(chars)); }
  void SetReadOnly(BOOL readOnly = TRUE) { SendMessage(EM_SETREADONLY, WPARAM(readOnly)); }
};

class CListBox : public CWnd {
  DECLARE_DYNAMIC(CListBox)
 public:
  int AddString(LPCWSTR text) { return int(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
  int GetCount() const { return int(SendMessage(LB_GETCOUNT)); }
  int GetCurSel() const { return int(SendMessage(LB_GETCURSEL)); }
  int SetCurSel(int index) { return int(SendMessage(LB_SETCURSEL, WPARAM(index))); }
  void ResetContent() { SendMessage(LB_RESETCONTENT); }
  void GetText(int index, CString& out) const;
};

class CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)
 public:
  int AddString(LPCWSTR text) { return int(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
  int GetCount() const { return int(SendMessage(CB_GETCOUNT)); }
  int GetCurSel() const { return int(SendMessage(CB_GETCURSEL)); }
  int SetCurSel(int index) { return int(SendMessage(CB_SETCURSEL, WPARAM(index))); }
  void ResetContent() { SendMessage(CB_RESETCONTENT); }
  void GetLBText(int index, CString& out) const;
  DWORD_PTR GetItemData(int index) const { return DWORD_PTR(SendMessage(CB_GETITEMDATA, WPARAM(index))); }
  int SelectString(int startAfter, LPCWSTR text) {
    return int(SendMessage(CB_SELECTSTRING, WPARAM(startAfter), reinterpret_cast<LPARAM>(text)));
  }
  void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, WPARAM(show)); }
};

class CScrollBar : public CWnd {
  DECLARE_DYNAMIC(CScrollBar)
 public:
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) { return CWnd::Create(u"SCROLLBAR", u"", style, rect, parent, id); }
  int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
  int SetScrollPos(int pos, BOOL redraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, pos, redraw); }
  void SetScrollRange(int minPos, int maxPos, BOOL redraw = TRUE) { ::SetScrollRange(m_hWnd, SB_CTL, minPos, maxPos, redraw); }
  BOOL SetScrollInfo(LPSCROLLINFO info, BOOL redraw = TRUE) { return ::SetScrollInfo(m_hWnd, SB_CTL, info, redraw) != 0; }
  BOOL GetScrollInfo(LPSCROLLINFO info) const { return ::GetScrollInfo(m_hWnd, SB_CTL, info); }
  // The largest position the thumb can reach: the range's maximum less the page beyond its first line.
  int GetScrollLimit() const {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    if (!::GetScrollInfo(m_hWnd, SB_CTL, &info)) return 0;
    const int page = int(info.nPage) - 1;
    return info.nMax - (page > 0 ? page : 0);
  }
};

class CSliderCtrl : public CWnd {
  DECLARE_DYNAMIC(CSliderCtrl)
 public:
  void SetRange(int minPos, int maxPos, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGE, redraw, MAKELPARAM(minPos, maxPos)); }
  int GetPos() const { return int(SendMessage(TBM_GETPOS)); }
  void SetPos(int pos) { SendMessage(TBM_SETPOS, TRUE, pos); }
};

class CTabCtrl : public CWnd {
  DECLARE_DYNAMIC(CTabCtrl)
 public:
  int InsertItem(int index, LPCWSTR text);
  int InsertItem(int index, const TCITEMW* item) {
    return int(SendMessage(TCM_INSERTITEMW, WPARAM(index), reinterpret_cast<LPARAM>(item)));
  }
  BOOL GetItem(int index, TCITEMW* item) const {
    return BOOL(SendMessage(TCM_GETITEMW, WPARAM(index), reinterpret_cast<LPARAM>(item)));
  }
  BOOL SetItem(int index, const TCITEMW* item) {
    return BOOL(SendMessage(TCM_SETITEMW, WPARAM(index), reinterpret_cast<LPARAM>(item)));
  }
  BOOL DeleteItem(int index) { return BOOL(SendMessage(TCM_DELETEITEM, WPARAM(index))); }
  BOOL DeleteAllItems() { return BOOL(SendMessage(TCM_DELETEALLITEMS)); }
  int GetItemCount() const { return int(SendMessage(TCM_GETITEMCOUNT)); }
  int GetCurSel() const { return int(SendMessage(TCM_GETCURSEL)); }
  int SetCurSel(int index) { return int(SendMessage(TCM_SETCURSEL, WPARAM(index))); }
  void SetCurFocus(int index) { SendMessage(TCM_SETCURFOCUS, WPARAM(index)); }
  int GetRowCount() const { return int(SendMessage(TCM_GETROWCOUNT)); }
  BOOL GetItemRect(int index, LPRECT rect) const {
    return BOOL(SendMessage(TCM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(rect)));
  }
  void AdjustRect(BOOL larger, LPRECT rect) { SendMessage(TCM_ADJUSTRECT, WPARAM(larger), reinterpret_cast<LPARAM>(rect)); }
  HIMAGELIST SetImageList(HIMAGELIST list) {
    return reinterpret_cast<HIMAGELIST>(SendMessage(TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list)));
  }
};

class CListCtrl : public CWnd {
  DECLARE_DYNAMIC(CListCtrl)
 public:
  int InsertColumn(int column, LPCWSTR heading, int format = LVCFMT_LEFT, int width = -1);
  int InsertItem(int index, LPCWSTR text);
  BOOL SetItemText(int item, int subItem, LPCWSTR text);
  CString GetItemText(int item, int subItem) const;
  int GetItemCount() const { return int(SendMessage(LVM_GETITEMCOUNT)); }
  BOOL DeleteAllItems() { return BOOL(SendMessage(LVM_DELETEALLITEMS)); }
  BOOL DeleteItem(int item) { return BOOL(SendMessage(LVM_DELETEITEM, WPARAM(item))); }
  BOOL EnsureVisible(int item, BOOL partialOK) { return BOOL(SendMessage(LVM_ENSUREVISIBLE, WPARAM(item), partialOK)); }
  BOOL Scroll(CSize size) { return BOOL(SendMessage(LVM_SCROLL, WPARAM(size.cx), LPARAM(size.cy))); }
  BOOL GetColumn(int column, LVCOLUMNW* info) const { return BOOL(SendMessage(LVM_GETCOLUMNW, WPARAM(column), reinterpret_cast<LPARAM>(info))); }
  int GetColumnWidth(int column) const { return int(SendMessage(LVM_GETCOLUMNWIDTH, WPARAM(column))); }
  // The cell's rectangle of the part (LVIR_BOUNDS, LVIR_ICON, LVIR_LABEL).
  BOOL GetSubItemRect(int item, int subItem, int area, CRect& rect) const;
  int SubItemHitTest(LVHITTESTINFO* info) const { return int(SendMessage(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(info))); }
  int GetSelectionMark() const { return int(SendMessage(LVM_GETSELECTIONMARK)); }
  int SetSelectionMark(int item) { return int(SendMessage(LVM_SETSELECTIONMARK, 0, LPARAM(item))); }
  BOOL SetItemState(int item, UINT state, UINT mask);
  DWORD SetExtendedStyle(DWORD styles) { return DWORD(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LPARAM(styles))); }
  DWORD GetExtendedStyle() const { return DWORD(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
  HIMAGELIST SetImageList(HIMAGELIST list, int kind) {
    return reinterpret_cast<HIMAGELIST>(SendMessage(LVM_SETIMAGELIST, WPARAM(kind), reinterpret_cast<LPARAM>(list)));
  }
  // The cell's image (LVS_EX_SUBITEMIMAGES for columns past the first).
  BOOL SetItemImage(int item, int subItem, int image) {
    LVITEMW in{};
    in.mask = LVIF_IMAGE;
    in.iItem = item;
    in.iSubItem = subItem;
    in.iImage = image;
    return BOOL(SendMessage(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&in)));
  }
  DWORD_PTR GetItemData(int item) const {
    LVITEMW out{};
    out.mask = LVIF_PARAM;
    out.iItem = item;
    return SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&out)) ? DWORD_PTR(out.lParam) : 0;
  }
  BOOL SetItemData(int item, DWORD_PTR data) {
    LVITEMW in{};
    in.mask = LVIF_PARAM;
    in.iItem = item;
    in.lParam = LPARAM(data);
    return BOOL(SendMessage(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&in)));
  }
  UINT GetItemState(int item, UINT mask) const { return UINT(SendMessage(LVM_GETITEMSTATE, WPARAM(item), LPARAM(mask))); }
};

class CTreeCtrl : public CWnd {
  DECLARE_DYNAMIC(CTreeCtrl)
 public:
  HTREEITEM InsertItem(LPCWSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
  HTREEITEM GetSelectedItem() const {
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, TVGN_CARET, 0));
  }
  BOOL SelectItem(HTREEITEM item) { return BOOL(SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item))); }
  CString GetItemText(HTREEITEM item) const;
};

class CToolTipCtrl : public CWnd {
  DECLARE_DYNAMIC(CToolTipCtrl)
 public:
  using CWnd::Create;
  BOOL Create(CWnd* parent, DWORD style = 0);
  BOOL AddTool(const TOOLINFOW& info) { return BOOL(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info))); }
  void DelTool(const TOOLINFOW& info) { SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info)); }
  void RelayEvent(LPMSG msg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
  // A tool over a rectangle of the window (its whole client area when null) with the text.
  BOOL AddTool(CWnd* window, LPCWSTR text, LPCRECT rect = nullptr, UINT_PTR id = 0);
  void UpdateTipText(LPCWSTR text, CWnd* window, UINT_PTR id = 0);
  void Activate(BOOL activate) { SendMessage(TTM_ACTIVATE, WPARAM(activate)); }
  int GetToolCount() const { return int(SendMessage(TTM_GETTOOLCOUNT)); }
  void Pop() { SendMessage(TTM_POP); }
};

// ---- Control bars ---------------------------------------------------------------------------------
// The base of the frame's bars: a child window that paints its own face and passes the commands of
// its controls on to its owner.
// The sides a bar docks to (the frame's dock bars) and the alignments a bar allows.
#define AFX_IDW_DOCKBAR_TOP 0xE81B
#define AFX_IDW_DOCKBAR_LEFT 0xE81C
#define AFX_IDW_DOCKBAR_RIGHT 0xE81D
#define AFX_IDW_DOCKBAR_BOTTOM 0xE81E
#define AFX_IDW_DOCKBAR_FLOAT 0xE81F
#define CBRS_ALIGN_LEFT 0x1000L
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_RIGHT 0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_ALIGN_ANY 0xF000L

class CControlBar : public CWnd {
  DECLARE_DYNAMIC(CControlBar)
  DECLARE_MESSAGE_MAP()
 public:
  CControlBar() = default;
  BOOL IsFloating() const { return m_bFloating; }
  void SetFloating(BOOL floating) { m_bFloating = floating; }
  // Shown: the window has WS_VISIBLE.
  BOOL IsVisible() const { return m_hWnd && (GetStyle() & WS_VISIBLE) != 0; }
  // The sides (CBRS_ALIGN_*) the bar may dock to.
  void EnableDocking(DWORD style) { m_dwDockStyle = style & CBRS_ALIGN_ANY; }
  DWORD GetDockStyle() const { return m_dwDockStyle; }
  // The side it is docked to (AFX_IDW_DOCKBAR_*), or AFX_IDW_DOCKBAR_FLOAT.
  UINT GetDockSide() const { return m_bFloating ? AFX_IDW_DOCKBAR_FLOAT : m_nDockSide; }
  DWORD m_dwStyle = 0;
  DWORD m_dwDockStyle = 0;
  UINT m_nDockSide = AFX_IDW_DOCKBAR_RIGHT;

 protected:
  BOOL m_bFloating = TRUE;
  BOOL OnEraseBkgnd(CDC* dc);
  void OnPaint();
};

// ---- Frames ---------------------------------------------------------------------------------------
// A frame that holds control bars: it shows and hides them, floats them at a point and docks them
// to one of its sides. A docked bar lies along that side of the frame's client area, a floating
// one keeps its size with its top-left corner at the point (screen coordinates).
class CFrameWnd : public CWnd {
  DECLARE_DYNAMIC(CFrameWnd)
 public:
  void ShowControlBar(CControlBar* bar, BOOL show, BOOL delay);
  void FloatControlBar(CControlBar* bar, CPoint point, DWORD style = CBRS_ALIGN_TOP);
  // FALSE for a side the bar does not allow.
  BOOL DockControlBar(CControlBar* bar, UINT dockBarId = AFX_IDW_DOCKBAR_RIGHT);
};
class CMDIFrameWnd;  // with the document classes, in afxmdi.h

// ---- Property sheets ------------------------------------------------------------------------------
// Pages are class-library dialogs made by the window layer's sheet from their templates; the sheet
// is a class-library window of the layer's sheet frame.
class CPropertySheet;

class CPropertyPage : public CDialog {
  DECLARE_DYNAMIC(CPropertyPage)
 public:
  explicit CPropertyPage(UINT templateId, UINT captionId = 0);
  virtual BOOL OnSetActive();   // values into the controls when the page shows again
  virtual BOOL OnKillActive();  // values out of the controls, validated; FALSE keeps the page
  virtual BOOL OnApply();       // OnOK, then TRUE
  virtual void OnReset();       // OnCancel
  void OnOK() override {}
  void OnCancel() override {}
  void SetModified(BOOL changed = TRUE);
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  PROPSHEETPAGEW m_psp{};

 private:
  friend INT_PTR AfxPropPageDlgProc(HWND, UINT, WPARAM, LPARAM);
  BOOL m_bFirstSetActive = TRUE;
  CString m_caption;
};
INT_PTR AfxPropPageDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

class CPropertySheet : public CWnd {
  DECLARE_DYNAMIC(CPropertySheet)
 public:
  explicit CPropertySheet(LPCWSTR caption, CWnd* parent = nullptr, UINT selectPage = 0);
  void AddPage(CPropertyPage* page) { m_pages.push_back(page); }
  int GetPageCount() const { return int(m_pages.size()); }
  CPropertyPage* GetPage(int index) const { return m_pages.at(size_t(index)); }
  virtual INT_PTR DoModal();  // IDOK or IDCANCEL; -1 when the sheet cannot be made

  PROPSHEETHEADERW m_psh{};

 private:
  std::vector<CPropertyPage*> m_pages;
  CString m_caption;
  CWnd* m_pParentWnd;
};

// ---- A module's application object ------------------------------------------------------------------
// A library with an application object of its own (a regular module) starts and ends it from its
// entry: AfxModuleAppEntry records the module's instance and runs InitInstance at the process
// attach (its answer is the entry's: FALSE fails the load) and ExitInstance at the detach. The host
// program has one too, offering its automation through the command target's interface.
class CWinApp : public CCmdTarget {
 public:
  explicit CWinApp(LPCWSTR appName = nullptr);
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;
  virtual ~CWinApp();
  virtual BOOL InitInstance();  // TRUE
  virtual int ExitInstance();   // 0

  HINSTANCE m_hInstance = nullptr;
  LPCWSTR m_pszAppName = nullptr;

  // A program of documents (afxmdi.h holds the classes): its main window, templates, recent files,
  // command line, the settings under HKEY_CURRENT_USER "Software\<registry key>\<profile name>",
  // and the message loop that runs until the main window is gone.
  virtual int Run();
  virtual BOOL PreTranslateMessage(MSG* msg);
  BOOL OnCmdMsg(UINT id, UINT message, UINT code, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void SetRegistryKey(LPCWSTR key);
  UINT GetProfileInt(LPCWSTR section, LPCWSTR entry, int defaultValue);
  BOOL WriteProfileInt(LPCWSTR section, LPCWSTR entry, int value);
  CString GetProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue = nullptr);
  BOOL WriteProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR value);
  // The bytes are new[]'d for the caller.
  BOOL GetProfileBinary(LPCWSTR section, LPCWSTR entry, LPBYTE* data, UINT* bytes);
  BOOL WriteProfileBinary(LPCWSTR section, LPCWSTR entry, LPBYTE data, UINT bytes);
  void LoadStdProfileSettings(UINT maxRecent = 4);
  void AddDocTemplate(class CDocTemplate* docTemplate);
  virtual class CDocument* OpenDocumentFile(LPCWSTR path);
  virtual void AddToRecentFileList(LPCWSTR path);
  void ParseCommandLine(class CCommandLineInfo& info);
  BOOL ProcessShellCommand(class CCommandLineInfo& info);
  void OnFileOpen();
  void OnFileNew();
  void OnAppExit();
  void OnOpenRecentFile(UINT id);

  // The print dialog over the application's printer settings: the dialog starts from the settings
  // kept by the last one answered OK, which keeps the settings it returned (the application frees
  // them when it ends). IDOK or IDCANCEL.
  INT_PTR DoPrintDialog(class CPrintDialog* dialog);
  HGLOBAL m_hDevMode = nullptr;
  HGLOBAL m_hDevNames = nullptr;

  CWnd* m_pMainWnd = nullptr;
  int m_nCmdShow = SW_SHOWNORMAL;
  // Texts that outlive the application (SetRegistryKey points them at its own copies).
  LPCWSTR m_pszRegistryKey = nullptr;
  LPCWSTR m_pszProfileName = nullptr;
  class CDocManager* m_pDocManager = nullptr;        // owned
  class CRecentFileList* m_pRecentFileList = nullptr;  // owned
  std::vector<CString> m_arguments;  // the program's arguments, its name first

 private:
  CString m_registryKey, m_profileName;
};
// The application's main window; null when it has none.
CWnd* AfxGetMainWnd();
// The application object made last that still exists; null when none.
CWinApp* AfxGetApp();
BOOL AfxModuleAppEntry(CWinApp& app, HINSTANCE instance, DWORD reason);
