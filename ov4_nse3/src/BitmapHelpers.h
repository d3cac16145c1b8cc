#pragma once
// Device-independent bitmaps held in memory (a header, its colour table, the pixels) and the
// integer area-weighted scaler of the thumbnails. A header of 40 bytes is a BITMAPINFOHEADER, any
// other size the older 12-byte core header.
#include <windows.h>

#include <vector>

DWORD DIBWidth(const BYTE* dib);
DWORD DIBHeight(const BYTE* dib);
// Colours in the table: the header's colours-used when it is a BITMAPINFOHEADER and non-zero, else
// 2, 16 or 256 for 1, 4 or 8 bits a pixel and 0 for deeper pictures.
WORD DIBNumColors(const BYTE* dib);
// Bytes of the colour table: 4 an entry after an info header, 3 after a core header.
WORD PaletteSize(const BYTE* dib);
// The first pixel byte: after the header and the colour table.
BYTE* FindDIBBits(BYTE* dib);
// Writes the colour (red in the lowest byte) into the table; FALSE without a table or for an index
// at or past its number of colours.
BOOL SetDIBPaletteColor(BYTE* dib, int index, COLORREF colour);
COLORREF GetDIBPaletteColor(const BYTE* dib, int index);
// Whether `size` bytes hold the whole DIB its header describes: the header, the table and every
// row of pixels, for a picture of a size the system may hold. The helpers above are used only on
// DIBs that passed this.
bool DIBIsWhole(const BYTE* dib, SIZE_T size);

// One pair of weights of the scaler (4096 = 1); see CreateCoeffInt.
struct CoeffPair {
  int w0;
  int w1;
};
// The n weight pairs of n positions scaled to m (shrink: n source positions into m; enlarge: n
// destination positions from m).
std::vector<CoeffPair> CreateCoeffInt(int n, int m, int shrink);
// A 24-bit header for width x height, both taken as 16-bit values, with the padded image size.
BITMAPINFOHEADER PrepareRGBBitmapInfo(int width, int height);
// A new screen-compatible bitmap of the picture scaled to the new size (taken as 16-bit values);
// null when one side grows while the other shrinks, or for a size of 0.
HBITMAP ResizeBitmap(HBITMAP bitmap, int newWidth, int newHeight);
