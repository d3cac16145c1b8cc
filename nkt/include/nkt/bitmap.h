#pragma once
// CNKTBitmap: the library's bitmap, one GDI bitmap handle in the class library's wrapper. Bitmaps
// that the library hands out in one are the caller's.
#include <afxwin.h>

#include "nkt/image_io.h"

class CNKTString;

class CNKTBitmap : public CBitmap {
 public:
  // 0 when there is no bitmap or its description cannot be read.
  int GetWidth() const;
  int GetHeight() const;
  int GetBitsPerPixel() const;
  // Reverses the order of the rows (the bottom row becomes the top one), through 24-bit rows; when
  // the pixels cannot be read nothing changes.
  void FlipVertically();

  // Writes the bitmap (24 or 32 bits deep) as a BMP or Targa file, by the path's extension, with
  // the library's own writers at bitsPerPixel (24 or 32; the alpha callback, or 255, fills the
  // fourth byte). FALSE when the image-support library is asked for (it is not part of this
  // library), for any other extension and when the write fails.
  static BOOL WriteToFile(HBITMAP bitmap, const WCHAR* path, BOOL useSupportLibrary, int bitsPerPixel,
                          INKTBitmapAlphaCallback* alpha);

  // Loads the image-support library at path for every bitmap of the process, replacing the one
  // before (which stays loaded); its handle, or null (and no library) when the file cannot be loaded.
  static HMODULE LoadImageSupportLibrary(const CNKTString& path);
  static HMODULE ImageSupportLibrary();
};

// A new bitmap of width x height (each cut to 16 bits) made by the image-support library's
// "GetRescaledImage" (rescale) or "GetResampledImage"; null when the library is not loaded, lacks
// the function or fails. The caller deletes the result.
HBITMAP NKTScaleBitmap(HBITMAP bitmap, int width, int height, bool rescale);

// A new 32-bit bitmap (the caller's) holding the rectangle of the bitmap, rows and columns as the
// bitmap shows them top down; null when the rectangle holds no pixel of the bitmap or the copy
// fails. A rectangle reaching past the bitmap is cut to it.
HBITMAP NKTCropBitmap(HBITMAP bitmap, const RECT& rectangle);
