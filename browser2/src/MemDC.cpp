// The off-screen device context of flicker-free painting.
#include <browser2/MemDC.h>

CMemDC::CMemDC(CDC* target, const RECT* area) : m_pDC(target) {
  m_bMemDC = !target->IsPrinting();
  if (area) m_rect = *area;
  else ::GetClipBox(target->m_hDC, &m_rect);
  if (m_bMemDC) {
    CreateCompatibleDC(target);
    target->LPtoDP(&m_rect);
    m_bitmap.CreateCompatibleBitmap(target, m_rect.Width(), m_rect.Height());
    m_oldBitmap = SelectObject(&m_bitmap);
    SetMapMode(target->GetMapMode());
    SetWindowExt(target->GetWindowExt());
    SetViewportExt(target->GetViewportExt());
    target->DPtoLP(&m_rect);
    SetWindowOrg(m_rect.left, m_rect.top);
  } else {
    // The printer's own handles, shared for the drawing and given back before this DC goes.
    m_bPrinting = target->m_bPrinting;
    m_hDC = target->m_hDC;
    m_hAttribDC = target->m_hAttribDC;
  }
  FillSolidRect(&m_rect, target->GetBkColor());
}

CMemDC::~CMemDC() {
  if (m_bMemDC) {
    m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left, m_rect.top, SRCCOPY);
    SelectObject(m_oldBitmap);
  } else {
    m_hDC = m_hAttribDC = nullptr;
  }
}
