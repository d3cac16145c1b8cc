#pragma once
// CNKTBitmap: the library's bitmap, one GDI bitmap handle in the class library's wrapper, with
// operations to read and write image files, to make scaled, cropped and re-formatted copies and to
// move its pixels to and from plain buffers.
//
// Image files go through the image-support library when it is loaded and asked for (one module for
// every bitmap of the process, its four functions bound by name at each use: a missing function
// fails that operation), else through the library's own BMP and Targa readers and writers, chosen
// by the file's extension. Scaled copies likewise: the library's resampling or rescaling, else the
// library's own area-weighted scaler for 24-bit pixels.
//
// Pixel buffers: 24-bit rows are blue, green, red, padded to a multiple of 4 bytes; 32-bit rows are
// blue, green, red, alpha; both start with the bottom row. Bitmaps an operation returns are new and
// belong to the caller; only ReadFromFile replaces the object's own bitmap.
#include <afxwin.h>

#include "nkt/image_io.h"

#include <vector>

class CNKTString;

class CNKTBitmap : public CBitmap {
 public:
  // 0 when there is no bitmap or its description cannot be read.
  int GetWidth() const;
  int GetHeight() const;
  int GetBitsPerPixel() const;
  int GetBytesPerPixel() const { return GetBitsPerPixel() / 8; }
  // The bytes of the pixels as a bottom-up DIB of the bitmap's own depth, as the system reports
  // them; 0 on failure. GetBytesPerRow is that divided by the height.
  int GetImageSize() const;
  int GetBytesPerRow() const;
  // The bytes of the pixels as 24-bit (padded) and as 32-bit rows.
  int GetImageSize24() const;
  int GetImageSize32() const;

  // All rows as 24-bit rows into the buffer, or from it into the bitmap (the system converts from
  // or to the bitmap's own depth); the buffer holds GetImageSize24 bytes. The rows copied.
  int GetBits24(void* buffer) const;
  int SetBits24(const void* buffer);
  // Reverses the order of the rows (the bottom row becomes the top one), through 24-bit rows; when
  // the pixels cannot be read nothing changes.
  void FlipVertically();

  // Replaces the bitmap by the image in the file (the object is empty from the start, also when
  // reading fails): through the image-support library when asked for and loaded, else by the
  // extension ("bmp", "tga"; case is ignored).
  BOOL ReadFromFile(const CNKTString& path, BOOL useSupportLibrary);
  // Writes the bitmap: through the library's "WriteToFile" when asked for and loaded (depth and
  // alpha are not used there), else by the extension with the library's own writers at depth -1
  // (the bitmap's own), 24 or 32; alpha (may be null) fills the fourth byte of 32-bit files.
  BOOL WriteToFile(const CNKTString& path, BOOL useSupportLibrary, int bitsPerPixel,
                   INKTBitmapAlphaCallback* alpha) const;
  // The same for a bitmap the caller keeps.
  static BOOL WriteToFile(HBITMAP bitmap, const CNKTString& path, BOOL useSupportLibrary, int bitsPerPixel,
                          INKTBitmapAlphaCallback* alpha);

  // A new bitmap of width x height: the library's "GetRescaledImage" (rescale) or
  // "GetResampledImage" when it is loaded and asked for; otherwise the own scaler, only when both
  // sides change (null when one stays). Null on failure.
  HBITMAP GetScaledCopy(int width, int height, bool rescale, bool useSupportLibrary) const;

  // A new DIB section of 24 or 32 bits per pixel with the bitmap's pixels; *bits receives its
  // pixel memory (null on failure). Another source depth than 24 or 32 gives a section of zeros.
  HBITMAP CreateDIBCopy(int bitsPerPixel, void** bits) const;
  HBITMAP CreateDIBCopy24(void** bits) const { return CreateDIBCopy(24, bits); }
  HBITMAP CreateDIBCopy32(void** bits) const { return CreateDIBCopy(32, bits); }
  // The pixels of a 32-bit bitmap as 24-bit rows (alpha dropped; the padding bytes are left as they
  // were), or of a 24-bit bitmap as 32-bit rows with alpha 255 (in the last width x height x 4
  // bytes of the buffer). The buffer size, or 0 for another depth or a buffer too small.
  UINT Get24BitsFrom32(UINT bufferSize, void* buffer) const;
  UINT Get32BitsFrom24(UINT bufferSize, void* buffer) const;
  // A new 24-bit grey DIB section, each pixel 255 minus the alpha of a 32-bit DIB section's pixel
  // (opaque black, transparent white); null for any other bitmap.
  HBITMAP CreateInvertedAlphaBitmap() const;
  // A new 32-bit DIB section holding the rectangle (top-down pixel coordinates, right and bottom
  // exclusive) as the bitmap shows it; the rectangle is cut to the bitmap, and one that holds no
  // pixel of it gives null. The fourth byte of a pixel from a shallower bitmap is 0.
  HBITMAP CreateCroppedCopy(const RECT& rectangle) const;

  // The horizontal resolution the system reports for the bitmap, in dots per inch (rounded); GDI
  // bitmaps carry none, so this is 0 for them. SetResolution hands the resolution to the system,
  // which leaves the bitmap unchanged.
  int GetResolution() const;
  void SetResolution(int dotsPerInch);

  // Loads the image-support library at path for every bitmap of the process, replacing the one
  // before (which stays loaded); its handle, or null (and no library) when the file cannot be loaded.
  static HMODULE LoadImageSupportLibrary(const CNKTString& path);
};

// GetScaledCopy of the bitmap with the width and height cut to 16 bits, using the image-support
// library when it is loaded (the own scaler otherwise).
HBITMAP NKTScaleBitmap(HBITMAP bitmap, int width, int height, bool rescale);

// The library's own area-weighted scaler: a new screen-compatible bitmap of width x height, or null
// (a size of 0, shrinking in one direction while enlarging in the other, a failed allocation).
HBITMAP NKTSmoothScaleBitmap(HBITMAP bitmap, WORD width, WORD height);

// CreateCroppedCopy for a bitmap the caller keeps.
HBITMAP NKTCropBitmap(HBITMAP bitmap, const RECT& rectangle);

// ---- The own scaler's steps ------------------------------------------------------------------------
// One entry of a weight table: 12-bit fixed-point weights (4096 is 1.0). A non-zero w1 ends a step;
// a positive one carries the share of the next step, -1 marks an exact boundary.
struct NKTScaleWeight {
  int w0;
  int w1;
};
// The weights for L positions scaled to N (shrinking: one entry a source position, L > N; enlarging:
// one entry a destination position, L > N too). Empty for L or N of 0 or below.
std::vector<NKTScaleWeight> NKTMakeScaleWeights(int L, int N, bool shrink);
// The 24-bit rows (bottom first, padded) of a width x height picture shrunk (newWidth <= width,
// newHeight <= height) or enlarged (newWidth >= width, newHeight >= height) into dest, which holds
// newHeight padded rows of newWidth. Each destination byte is its weighted sum divided by the total
// weight it received, the remainder dropped. False for sizes of 0 or below or the wrong direction.
bool NKTShrinkPixels24(const BYTE* source, int width, int height, BYTE* dest, int newWidth, int newHeight);
bool NKTEnlargePixels24(const BYTE* source, int width, int height, BYTE* dest, int newWidth, int newHeight);
// A 24-bit bottom-up header for width x height with the padded image size.
BITMAPINFOHEADER NKTCreateBitmapInfo24(int width, int height);
