#pragma once
// The library's two off-screen device contexts.
//  - CNKTBitmapDC draws into a bitmap of its own, filled with a colour at the start, and can hand
//    the bitmap out.
//  - CNKTMemDC is the flicker-free painting DC: drawing at the target's logical coordinates lands in
//    an off-screen bitmap, which is copied to the target in one step when the object goes. On a
//    printer it draws straight to the target instead.
#include <afxwin.h>

#include "nkt/bitmap.h"

class CNKTBitmapDC : public CDC {
 public:
  // A bitmap of size compatible with the reference (the screen when null), filled with fill.
  CNKTBitmapDC(const SIZE& size, CDC* reference, COLORREF fill);
  ~CNKTBitmapDC() override;  // deletes a bitmap not handed out
  // Selects the previous bitmap back and gives the bitmap to the caller; null the second time.
  CNKTBitmap* DetachBitmap();

 private:
  CNKTBitmap* m_bitmap;
  CBitmap* m_previous;
};

class CNKTMemDC : public CDC {
 public:
  explicit CNKTMemDC(CPaintDC* paintDC);  // the client rectangle of the painted window
  CNKTMemDC(CDC* target, const RECT* rectangle);  // the rectangle in the target's logical units
  CNKTMemDC(CWnd* window, CDC* target);  // the window's client rectangle
  ~CNKTMemDC() override;  // copies the picture to the target

 private:
  void begin(CDC* target, const RECT& rectangle);

  CDC* m_target = nullptr;
  CBitmap* m_bitmap = nullptr;
  CBitmap* m_previous = nullptr;
  RECT m_rect{};
  BOOL m_offScreen = FALSE;
  CBitmap m_embedded;
};
