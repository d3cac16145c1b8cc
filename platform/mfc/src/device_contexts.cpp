// Device contexts: memory DCs, window DCs and painting DCs, in the text mapping mode of the GDI.
#include <afxwin.h>

IMPLEMENT_DYNAMIC(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)

CDC::~CDC() {
  // Whatever is still attached is deleted, so a class that holds a borrowed DC must detach it in
  // its own destructor, as CPaintDC and CClientDC do.
  if (m_hDC) DeleteDC();
}

// Takes over the DC for both output and attributes. It refuses when one is already attached, so
// the caller then still owns the new handle.
BOOL CDC::Attach(HDC dc) {
  if (m_hDC || !dc) return FALSE;
  m_hDC = m_hAttribDC = dc;
  return TRUE;
}

HDC CDC::Detach() {
  HDC dc = m_hDC;
  m_hDC = m_hAttribDC = nullptr;
  return dc;
}

BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  // Detaching first leaves the object empty, so the destructor cannot delete the DC a second time.
  return ::DeleteDC(Detach());
}

// Without a source DC the new one is compatible with the screen.
BOOL CDC::CreateCompatibleDC(CDC* dc) { return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr)); }

// The lower and right edges own the shared corners. For 10 by 10 at 0, 0 the top line covers x 0
// to 8 and the left line y 0 to 8, while the right column x = 9 and the bottom row y = 9 run the
// full length.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
  FillSolidRect(x, y, cx - 1, 1, topLeft);
  FillSolidRect(x, y, 1, cy - 1, topLeft);
  FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
  FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
}

void CDC::FrameRect(LPCRECT rect, CBrush* brush) {
  if (brush) ::FrameRect(m_hDC, rect, static_cast<HBRUSH>(brush->m_hObject));
}

// The brush is made once and shared by all callers, who must not delete it.
CBrush* CDC::GetHalftoneBrush() {
  // Alternate bits in alternate rows: a checkerboard of single pixels, repeated every 8.
  static CBrush* brush = [] {
    // Rows are padded to a WORD, of which a width of 8 uses one byte; both bytes are alike, so
    // their order does not matter.
    const WORD rows[8] = {0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA};
    HBITMAP pattern = ::CreateBitmap(8, 8, 1, 1, rows);
    auto* made = new CBrush;
    made->Attach(::CreatePatternBrush(pattern));
    ::DeleteObject(pattern);
    return made;
  }();
  return brush;
}

// Returns the bitmap selected before. Keep it and select it back before deleting the new one, as
// GDI does not delete a selected object.
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  if (!m_hDC || !bitmap) return nullptr;
  return CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, bitmap->m_hObject)));
}

HGDIOBJ CDC::SelectObject(HGDIOBJ object) { return m_hDC ? ::SelectObject(m_hDC, object) : nullptr; }

int CDC::GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hAttribDC, index); }

int CDC::GetMapMode() const { return ::GetMapMode(m_hAttribDC); }

// Setters change both DCs when output and attributes are separate and return the attribute DC's
// old value. With a single DC the first call is skipped, since a second one would report the new
// value as the old.
int CDC::SetMapMode(int mode) {
  if (m_hDC != m_hAttribDC) ::SetMapMode(m_hDC, mode);
  return ::SetMapMode(m_hAttribDC, mode);
}

SIZE CDC::GetWindowExt() const {
  SIZE extent{0, 0};
  ::GetWindowExtEx(m_hAttribDC, &extent);
  return extent;
}

SIZE CDC::SetWindowExt(SIZE extent) {
  SIZE previous{0, 0};
  if (m_hDC != m_hAttribDC) ::SetWindowExtEx(m_hDC, extent.cx, extent.cy, nullptr);
  ::SetWindowExtEx(m_hAttribDC, extent.cx, extent.cy, &previous);
  return previous;
}

SIZE CDC::GetViewportExt() const {
  SIZE extent{0, 0};
  ::GetViewportExtEx(m_hAttribDC, &extent);
  return extent;
}

SIZE CDC::SetViewportExt(SIZE extent) {
  SIZE previous{0, 0};
  if (m_hDC != m_hAttribDC) ::SetViewportExtEx(m_hDC, extent.cx, extent.cy, nullptr);
  ::SetViewportExtEx(m_hAttribDC, extent.cx, extent.cy, &previous);
  return previous;
}

POINT CDC::GetWindowOrg() const {
  POINT origin{0, 0};
  ::GetWindowOrgEx(m_hAttribDC, &origin);
  return origin;
}

POINT CDC::GetViewportOrg() const {
  POINT origin{0, 0};
  ::GetViewportOrgEx(m_hAttribDC, &origin);
  return origin;
}

POINT CDC::SetWindowOrg(int x, int y) {
  POINT previous{0, 0};
  if (m_hDC != m_hAttribDC) ::SetWindowOrgEx(m_hDC, x, y, nullptr);
  ::SetWindowOrgEx(m_hAttribDC, x, y, &previous);
  return previous;
}

POINT CDC::SetViewportOrg(int x, int y) {
  POINT previous{0, 0};
  if (m_hDC != m_hAttribDC) ::SetViewportOrgEx(m_hDC, x, y, nullptr);
  ::SetViewportOrgEx(m_hAttribDC, x, y, &previous);
  return previous;
}

void CDC::LPtoDP(LPPOINT points, int count) const { ::LPtoDP(m_hAttribDC, points, count); }
void CDC::DPtoLP(LPPOINT points, int count) const { ::DPtoLP(m_hAttribDC, points, count); }

// A RECT has the layout of two POINTs, left-top and right-bottom. If an axis runs upward in the
// mapping mode, top and bottom come out in reverse order.
void CDC::LPtoDP(LPRECT rect) const { LPtoDP(reinterpret_cast<LPPOINT>(rect), 2); }
void CDC::DPtoLP(LPRECT rect) const { DPtoLP(reinterpret_cast<LPPOINT>(rect), 2); }

COLORREF CDC::GetBkColor() const { return ::GetBkColor(m_hAttribDC); }

COLORREF CDC::SetBkColor(COLORREF color) {
  if (m_hDC != m_hAttribDC) ::SetBkColor(m_hDC, color);
  return ::SetBkColor(m_hAttribDC, color);
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
  HBRUSH brush = ::CreateSolidBrush(color);
  ::FillRect(m_hDC, rect, brush);
  ::DeleteObject(brush);
}

void CDC::FillSolidRect(int x, int y, int width, int height, COLORREF color) {
  // The right and bottom edges are not painted, so x 5 with width 3 fills the columns 5, 6 and 7.
  const RECT rect{x, y, x + width, y + height};
  FillSolidRect(&rect, color);
}

int CDC::FillRect(LPCRECT rect, CBrush* brush) {
  return ::FillRect(m_hDC, rect, brush ? static_cast<HBRUSH>(brush->m_hObject) : nullptr);
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, DWORD rop) {
  return ::BitBlt(m_hDC, x, y, width, height, source ? source->m_hDC : nullptr, xSource, ySource, rop);
}

COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
COLORREF CDC::SetPixel(int x, int y, COLORREF color) { return ::SetPixel(m_hDC, x, y, color); }

// Constructing it outside WM_PAINT is wrong, as BeginPaint validates the window's update region.
CPaintDC::CPaintDC(CWnd* window) : m_hWnd(window ? window->m_hWnd : nullptr), m_ps{} {
  Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC() {
  ::EndPaint(m_hWnd, &m_ps);
  Detach();  // the window manager's DC: EndPaint gives it back
}

// A null window gives the DC of the whole screen.
CClientDC::CClientDC(CWnd* window) : m_hWnd(window ? window->m_hWnd : nullptr) { Attach(::GetDC(m_hWnd)); }

// A DC from GetDC has to be released, not deleted; Detach empties the object so that the base
// destructor leaves the handle alone.
CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }
