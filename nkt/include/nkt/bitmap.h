#pragma once
// CNKTBitmap: the library's bitmap, one GDI bitmap handle in the class library's wrapper. Bitmaps
// that the library hands out in one are the caller's.
#include <afxwin.h>

class CNKTBitmap : public CBitmap {
 public:
  // 0 when there is no bitmap or its description cannot be read.
  int GetWidth() const;
  int GetHeight() const;
  int GetBitsPerPixel() const;
  // Reverses the order of the rows (the bottom row becomes the top one), through 24-bit rows; when
  // the pixels cannot be read nothing changes.
  void FlipVertically();
};
