#pragma once
// A device context that draws into an off-screen bitmap and copies it to its target when it goes
// out of scope; on a printer it draws straight to the printer and copies nothing.
#include <afxwin.h>

class CMemDC : public CDC {
 public:
  // The area in the target's logical coordinates; null: the target's clip box.
  explicit CMemDC(CDC* target, const RECT* area = nullptr);
  ~CMemDC() override;
  CMemDC(const CMemDC&) = delete;
  CMemDC& operator=(const CMemDC&) = delete;
  BOOL IsOffScreen() const { return m_bMemDC; }
  const CRect& GetArea() const { return m_rect; }

 private:
  CBitmap m_bitmap;
  CBitmap* m_oldBitmap = nullptr;
  CDC* m_pDC = nullptr;
  CRect m_rect;
  BOOL m_bMemDC = FALSE;
};
