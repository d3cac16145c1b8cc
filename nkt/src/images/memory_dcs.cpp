// Off-screen device contexts: a DC with a bitmap of its own, and the flicker-free painting DC.
#include "nkt/memory_dc.h"

// ---- Bitmap DC ----------------------------------------------------------------------------------------

CNKTBitmapDC::CNKTBitmapDC(const SIZE& size, CDC* reference, COLORREF fill)
    : m_bitmap(new CNKTBitmap), m_previous(nullptr) {
  CClientDC screen(nullptr);
  CDC* like = reference ? reference : &screen;
  // The bitmap is made compatible with the reference, not with this DC: a new memory DC holds a
  // monochrome bitmap, and one compatible with it would be monochrome too.
  m_bitmap->CreateCompatibleBitmap(like, int(size.cx), int(size.cy));
  CreateCompatibleDC(like);
  m_previous = SelectObject(m_bitmap);
  SetMapMode(like->GetMapMode());
  FillSolidRect(0, 0, int(size.cx), int(size.cy), fill);
}

CNKTBitmapDC::~CNKTBitmapDC() { delete DetachBitmap(); }

// Hands the bitmap to the caller, who must delete it; a second call gives null, and the destructor
// then deletes nothing. It is selected out first because GDI does not delete a bitmap that is
// still selected into a DC.
CNKTBitmap* CNKTBitmapDC::DetachBitmap() {
  CNKTBitmap* bitmap = m_bitmap;
  if (!bitmap) return nullptr;
  if (m_previous) SelectObject(m_previous);
  m_previous = nullptr;
  m_bitmap = nullptr;
  return bitmap;
}

// ---- Painting DC ---------------------------------------------------------------------------------------

namespace {

RECT client_rect(HWND window) {
  RECT rect{};
  ::GetClientRect(window, &rect);
  return rect;
}

}  // namespace

CNKTMemDC::CNKTMemDC(CPaintDC* paintDC) {
  const RECT rect = client_rect(paintDC->m_hWnd);
  begin(paintDC, rect);
}

CNKTMemDC::CNKTMemDC(CDC* target, const RECT* rectangle) { begin(target, *rectangle); }

CNKTMemDC::CNKTMemDC(CWnd* window, CDC* target) {
  const RECT rect = client_rect(window->m_hWnd);
  begin(target, rect);
}

// The target is kept by pointer and drawn to in the destructor, so it must outlive this object.
void CNKTMemDC::begin(CDC* target, const RECT& rectangle) {
  m_target = target;
  m_bitmap = &m_embedded;
  m_rect = rectangle;
  m_offScreen = !target->IsPrinting();
  if (m_offScreen) {
    CreateCompatibleDC(target);
    RECT device = m_rect;
    // A bitmap is sized in device pixels while the rectangle is in the target's logical units,
    // hence the conversion here and the one back below.
    target->LPtoDP(&device);
    m_embedded.CreateCompatibleBitmap(target, int(device.right - device.left), int(device.bottom - device.top));
    m_previous = SelectObject(&m_embedded);
    SetMapMode(target->GetMapMode());
    SetWindowExt(target->GetWindowExt());
    SetViewportExt(target->GetViewportExt());
    target->DPtoLP(&device);
    m_rect = device;
    // Lets callers draw with the target's coordinates. With one unit per pixel, a rectangle from
    // (10,20) to (110,70) needs a 100 by 50 bitmap, and drawing at (10,20) lands on its first
    // pixel.
    SetWindowOrg(int(m_rect.left), int(m_rect.top));
  } else {
    // Printing: draw straight onto the printer with the target's own handles.
    m_bPrinting = target->m_bPrinting;
    m_hDC = target->m_hDC;
    m_hAttribDC = target->m_hAttribDC;
  }
  FillSolidRect(&m_rect, target->GetBkColor());
}

CNKTMemDC::~CNKTMemDC() {
  if (m_offScreen) {
    // The drawing reaches the target only now, in one copy. The window origin set in begin lets
    // both sides use the same coordinates.
    m_target->BitBlt(int(m_rect.left), int(m_rect.top), int(m_rect.right - m_rect.left), int(m_rect.bottom - m_rect.top),
                     this, int(m_rect.left), int(m_rect.top), SRCCOPY);
    // Releases m_embedded from this DC before the members are destroyed.
    if (m_previous) SelectObject(m_previous);
  } else {
    // The handles are the printer's: they must outlive this object.
    m_hDC = m_hAttribDC = nullptr;
  }
}
