// Off-screen device contexts: a DC with a bitmap of its own, and the flicker-free painting DC.
#include "nkt/memory_dc.h"

#include <cstring>
#include <vector>

int CNKTBitmap::GetWidth() const {
  BITMAP bm{};
  return m_hObject && GetBitmap(&bm) ? int(bm.bmWidth) : 0;
}

int CNKTBitmap::GetHeight() const {
  BITMAP bm{};
  return m_hObject && GetBitmap(&bm) ? int(bm.bmHeight) : 0;
}

int CNKTBitmap::GetBitsPerPixel() const {
  BITMAP bm{};
  return m_hObject && GetBitmap(&bm) ? int(bm.bmBitsPixel) : 0;
}

void CNKTBitmap::FlipVertically() {
  const int width = GetWidth(), height = GetHeight();
  if (width <= 0 || height <= 0) return;
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 24;
  bmi.bmiHeader.biCompression = BI_RGB;
  const size_t row = ((size_t(width) * 24 + 31) / 32) * 4;
  std::vector<BYTE> rows(row * size_t(height)), flipped(rows.size());
  const HDC screen = ::GetDC(nullptr);
  const HBITMAP bitmap = static_cast<HBITMAP>(m_hObject);
  if (::GetDIBits(screen, bitmap, 0, UINT(height), rows.data(), &bmi, DIB_RGB_COLORS) == int(height)) {
    for (int y = 0; y < height; ++y)
      std::memcpy(flipped.data() + row * size_t(height - 1 - y), rows.data() + row * size_t(y), row);
    ::SetDIBits(screen, bitmap, 0, UINT(height), flipped.data(), &bmi, DIB_RGB_COLORS);
  }
  ::ReleaseDC(nullptr, screen);
}

// ---- Bitmap DC ----------------------------------------------------------------------------------------

CNKTBitmapDC::CNKTBitmapDC(const SIZE& size, CDC* reference, COLORREF fill)
    : m_bitmap(new CNKTBitmap), m_previous(nullptr) {
  CClientDC screen(nullptr);
  CDC* like = reference ? reference : &screen;
  m_bitmap->CreateCompatibleBitmap(like, int(size.cx), int(size.cy));
  CreateCompatibleDC(like);
  m_previous = SelectObject(m_bitmap);
  SetMapMode(like->GetMapMode());
  FillSolidRect(0, 0, int(size.cx), int(size.cy), fill);
}

CNKTBitmapDC::~CNKTBitmapDC() { delete DetachBitmap(); }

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

void CNKTMemDC::begin(CDC* target, const RECT& rectangle) {
  m_target = target;
  m_bitmap = &m_embedded;
  m_rect = rectangle;
  m_offScreen = !target->IsPrinting();
  if (m_offScreen) {
    CreateCompatibleDC(target);
    RECT device = m_rect;
    target->LPtoDP(&device);
    m_embedded.CreateCompatibleBitmap(target, int(device.right - device.left), int(device.bottom - device.top));
    m_previous = SelectObject(&m_embedded);
    SetMapMode(target->GetMapMode());
    SetWindowExt(target->GetWindowExt());
    SetViewportExt(target->GetViewportExt());
    target->DPtoLP(&device);
    m_rect = device;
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
    m_target->BitBlt(int(m_rect.left), int(m_rect.top), int(m_rect.right - m_rect.left), int(m_rect.bottom - m_rect.top),
                     this, int(m_rect.left), int(m_rect.top), SRCCOPY);
    if (m_previous) SelectObject(m_previous);
  } else {
    // The handles are the printer's: they must outlive this object.
    m_hDC = m_hAttribDC = nullptr;
  }
}
